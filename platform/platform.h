// SPDX-License-Identifier: GPL-3.0-or-later
// What the program needs from the desktop beyond Qt's widgets: the mounted
// volumes and word of their comings and goings, unmounting, the folder
// chooser, the save dialog, the message boxes, opening a folder in the file
// manager, desktop notifications and a media player. The windows reach the desktop only through this
// interface, so tests drive them with a fake that answers in place of a
// person or a device (tests/app/fake_platform.h).
#pragma once

#include <QList>
#include <QString>
#include <memory>

#include "volume_watch.h"

class QWidget;

struct Volume {
  QString name;  // the label, else the last part of the root's path
  QString root;  // absolute path of the volume's root folder
};

// Plays one song file at a time.
class MediaPlayer {
public:
  virtual ~MediaPlayer() = default;
  // Attaches the song at path, replacing any other, stopped at its start. A
  // file that cannot be played leaves nothing to play.
  virtual void Load(const QString& path) = 0;
  virtual void Play() = 0;
  virtual void Stop() = 0;
  virtual void SetPosition(qint64 milliseconds) = 0;
  // Speed factor around 1.0; changes speed and pitch together and never
  // starts a stopped player.
  virtual void SetRate(double rate) = 0;
  // 0 to 256, 256 being full volume.
  virtual void SetVolume(int volume) = 0;
  // What keeps the song from being heard (no sound device, a file that
  // cannot be played), in words for the user; empty when nothing does.
  virtual QString Problem() const { return {}; }
};

// What became of a volume asked to unmount.
enum class Unmounted {
  kYes,       // it is no longer mounted
  kNotADisk,  // a folder that is no disk of its own: closed, nothing to unmount
  kRefused,   // it stays mounted
};

class Platform {
public:
  virtual ~Platform() = default;

  // Every volume to look at for an iPod, in a stable order.
  virtual QList<Volume> MountedVolumes() = 0;
  // Emits changed() after volumes were mounted or unmounted, for as long as
  // it lives.
  virtual std::unique_ptr<VolumeWatch> WatchVolumes() = 0;
  // Unmounts the volume that holds path. When refused, why says, in words
  // for the user, what stopped it ("it is busy: ...").
  virtual Unmounted Unmount(const QString& path, QString* why) = 0;
  // A folder the user picks, starting at start (when given), or an empty
  // string when they cancel. title says what the folder is for.
  virtual QString ChooseFolder(QWidget* parent, const QString& start, const QString& title) = 0;
  // A file name the user confirms, starting from proposedName, or an empty
  // string when they cancel. title says what is saved.
  virtual QString SaveFileName(QWidget* parent, const QString& proposedName, const QString& title) = 0;
  // A modal message with one button.
  virtual void MessageBox(QWidget* parent, const QString& text) = 0;
  // The same with a warning sign: what the user asked for failed.
  virtual void Warning(QWidget* parent, const QString& text) = 0;
  // A modal message with OK and one more button labelled action: true when
  // the user pressed that one.
  virtual bool MessageBoxWithAction(QWidget* parent, const QString& text, const QString& action) = 0;
  // Shows a folder in the desktop's file manager.
  virtual void OpenFolder(const QString& folder) = 0;
  // A desktop notification, for the end of long work; nothing where no
  // notification service runs.
  virtual void Notify(const QString& title, const QString& body) = 0;
  virtual std::unique_ptr<MediaPlayer> NewMediaPlayer() = 0;
};
