// SPDX-License-Identifier: GPL-3.0-or-later
// SongDetailsDrawer: the song details drawer. It shows the tags of the song
// selected in the main window's list (artist, album, title, genre, track,
// size, year, disc, rating, plays, kind of file, bit rate, date added) and
// its cover, and plays the song with a volume and a pitch control. The main
// window makes one when the selection first changes or "File infos" is first
// pressed, shows it on its right edge, and destroys it, with any song it
// plays, when it closes.
#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QPointer>
#include <QImage>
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
class QLabel;
class QMainWindow;
class QSlider;

class SongDetailsDrawer : public Drawer {
  Q_OBJECT
public:
  // The path held by the list's first selected row, or nothing when no row is
  // selected. "Play" asks it for the song to play.
  using SelectedSong = std::function<std::optional<QString>()>;

  SongDetailsDrawer(std::unique_ptr<MediaPlayer> player, SelectedSong selectedSong, QMainWindow* parent);
  // Waits for a cover still being read: it may hold the iPod's listing.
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
  // (coverShown); the read of an earlier song's cover is cancelled.
  void ShowSong(const QString& path, std::shared_ptr<const library::IpodSongs> ipod = nullptr);

  // Stops the song and lets go of its file, so that its volume can be
  // ejected; Play loads it again.
  void ReleaseSong();

  // Handlers.
  void Play();
  void Stop();  // Stop
  void PitchChanged(int value);
  void VolumeChanged(int value);

  // Holds and plays the loaded song; it has no control of its own.
  MediaPlayer& Player() { return *player_; }

  // Cancels the cover read still running, if any, and waits for it: the
  // main window has nothing left running when the program quits.
  void StopCoverRead();

signals:
  // The cover of the song last shown is in place (or "No cover").
  void coverShown();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void StopAndRewind();
  void ShowCover();

  std::unique_ptr<MediaPlayer> player_;
  SelectedSong selectedSong_;

  QLabel* artistText_;
  QLabel* albumText_;
  QLabel* titleText_;
  QLabel* genreText_;
  QLabel* trackText_;
  QLabel* sizeText_;
  QLabel* yearText_;
  QLabel* discText_;
  QLabel* ratingText_;
  QLabel* playsText_;
  QLabel* kindText_;
  QLabel* bitrateText_;
  QLabel* addedText_;
  QSlider* volumeSlider_;
  QSlider* pitchSlider_;
  QLabel* pitchText_;
  QLabel* playProblem_;  // why Play could not play, shown only then
  QLabel* coverPicture_;

  QImage cover_;  // at its own size; the picture shows it scaled to its room
  QFuture<QImage> coverRead_;
  QPointer<QFutureWatcher<QImage>> coverWatcher_;
};
