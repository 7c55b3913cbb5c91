// SPDX-License-Identifier: GPL-3.0-or-later
// SongDetailsDrawer: the song details drawer. It shows the tags of the song selected in
// the main window's list (artist, album, title, track, size, year) and its
// cover, and plays
// the song with a volume and a pitch control. The main window makes one when
// the selection first changes or "File infos" is first pressed, shows it on
// its right edge, and destroys it, with any song it plays, when it closes.
#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "drawer.h"

class MediaPlayer;
namespace library {
class IpodSongs;
}
class QImage;
class QGroupBox;
class QLabel;
class QMainWindow;
class QPushButton;
class QSlider;

class SongDetailsDrawer : public Drawer {
  Q_OBJECT
public:
  // The path held by the list's first selected row, or nothing when no row is
  // selected. "Play" asks it for the song to play.
  using SelectedSong = std::function<std::optional<QString>()>;

  SongDetailsDrawer(std::unique_ptr<MediaPlayer> player, SelectedSong selectedSong, QMainWindow* parent);
  ~SongDetailsDrawer() override;

  // The playback rate for a pitch slider value: 0.9 to 1.1.
  static double PlaybackRate(int pitch);
  // The pitch text: the value in tenths of a percent, "-10%" to "10%".
  static QString PitchText(int pitch);

  // The list's selection changed to the song at path: stops and rewinds the
  // player, sets the pitch back to 0, and shows the song's tags, and where
  // they have no value what the iPod's library knows of it (ipod, if the
  // list came from it). Its cover, the song's own picture or the iPod's,
  // follows when it has been read, off the user-interface thread
  // (coverShown).
  void ShowSong(const QString& path, std::shared_ptr<const library::IpodSongs> ipod = nullptr);

  // Stops the song and lets go of its file, so that its volume can be
  // ejected; Play loads it again.
  void ReleaseSong();

  // Handlers.
  void Play();
  void Stop();  // Stop
  void PitchChanged(int value);
  void VolumeChanged(int value);

  // Controls.
  QGroupBox* infoGroup;   // "Infos"
  QLabel* artistCaption;  // "Artist:"
  QLabel* artistText;
  QLabel* albumCaption;  // "Album:"
  QLabel* albumText;
  QLabel* titleCaption;  // "Title:"
  QLabel* titleText;
  QLabel* trackCaption;  // "Track:"
  QLabel* trackText;
  QLabel* sizeCaption;  // "Size:"
  QLabel* sizeText;
  QLabel* yearCaption;  // "Year:"
  QLabel* yearText;
  QGroupBox* playerGroup;  // "Player"
  QPushButton* playButton;
  QPushButton* stopButton;  // "Stop"
  QLabel* volumeCaption;    // "Volume"
  QSlider* volumeSlider;
  QLabel* pitchCaption;  // "Pitch"
  QSlider* pitchSlider;
  QLabel* pitchText;
  QGroupBox* coverGroup;  // "Cover"
  QLabel* coverPicture;   // the cover, or "No cover"

  // Holds and plays the loaded song; it has no control of its own.
  MediaPlayer& Player() { return *player_; }

signals:
  // The cover of the song last shown is in place (or "No cover").
  void coverShown();

private:
  void StopAndRewind();
  void ShowCover(const QImage& cover);

  std::unique_ptr<MediaPlayer> player_;
  SelectedSong selectedSong_;
  int coverGeneration_ = 0;  // covers of songs shown before the last are dropped
  // The generation whose cover is still wanted, shared with the reads: one
  // no longer wanted (or any, once the drawer is gone) stops between reads.
  std::shared_ptr<std::atomic<int>> wantedCover_ = std::make_shared<std::atomic<int>>(0);
};
