// SPDX-License-Identifier: GPL-3.0-or-later
// The platform of a Linux desktop: volumes from QStorageInfo plus the folders
// given with --volume, Qt's standard dialogs and Qt Multimedia's player.
#pragma once

#include <QStringList>

#include "platform.h"

class DesktopPlatform : public Platform {
public:
  // extraVolumes: folders to treat as mounted volumes, ahead of the real ones.
  explicit DesktopPlatform(const QStringList& extraVolumes = {});

  QList<Volume> MountedVolumes() override;
  std::unique_ptr<VolumeWatch> WatchVolumes() override;
  Unmounted Unmount(const QString& path, QString* why) override;
  QString ChooseFolder(QWidget* parent, const QString& start, const QString& title) override;
  void Notify(const QString& title, const QString& body) override;
  QString SaveFileName(QWidget* parent, const QString& proposedName, const QString& title) override;
  void MessageBox(QWidget* parent, const QString& text) override;
  void Warning(QWidget* parent, const QString& text) override;
  bool MessageBoxWithAction(QWidget* parent, const QString& text, const QString& action) override;
  void OpenFolder(const QString& folder) override;
  std::unique_ptr<MediaPlayer> NewMediaPlayer() override;

  // A volume's name: its label, else the last part of its root's path.
  static QString VolumeName(const QString& label, const QString& root);
  // Where the dialogs start before the user has chosen anything: the
  // user's Music folder (XDG_MUSIC_DIR), else their home.
  static QString MusicFolder();
  // How wide a message box must be for a window manager to show its title
  // whole.
  static int TitleWidth(const QWidget& box);
  // A message as rich text, its web addresses made links.
  static QString LinkedText(const QString& text);

private:
  QStringList extraVolumes_;
};
