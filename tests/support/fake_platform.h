// SPDX-License-Identifier: GPL-3.0-or-later
// A platform that answers from fields the test sets, and records what the
// program asked of it.
#pragma once

#include <QPointer>
#include <QStringList>

#include "platform.h"

class FakeMediaPlayer : public MediaPlayer {
public:
  explicit FakeMediaPlayer(FakeMediaPlayer** last) : last_(last) { *last_ = this; }
  ~FakeMediaPlayer() override {
    if (*last_ == this) *last_ = nullptr;
  }
  QString loaded;
  bool playing = false;
  qint64 position = 0;
  double rate = 1.0;
  int volume = -1;
  QString problem;  // what Problem says

  void Load(const QString& path) override { loaded = path, playing = false, position = 0; }
  void Play() override { playing = !loaded.isEmpty(); }
  void Stop() override { playing = false; }
  void SetPosition(qint64 milliseconds) override { position = milliseconds; }
  void SetRate(double value) override { rate = value; }
  void SetVolume(int value) override { volume = value; }
  QString Problem() const override { return problem; }

private:
  FakeMediaPlayer** last_;  // the platform's last player, forgotten when this one goes
};

class FakePlatform : public Platform {
public:
  QList<Volume> volumes;
  bool unmountSucceeds = true;
  bool isADisk = true;  // false: a folder with nothing to unmount
  QStringList unmounted;
  QString chosenFolder;   // empty: the user cancels
  QString savedFileName;  // empty: the user cancels
  QStringList proposedNames;
  QStringList messages;
  FakeMediaPlayer* lastPlayer = nullptr;  // while it exists

  QList<Volume> MountedVolumes() override { return volumes; }
  // The program's watch on the volumes while it has one: a test changes
  // volumes, then calls VolumesChanged.
  QPointer<VolumeWatch> watch;
  std::unique_ptr<VolumeWatch> WatchVolumes() override {
    auto made = std::make_unique<VolumeWatch>();
    watch = made.get();
    return made;
  }
  void VolumesChanged() {
    if (watch) emit watch->changed();
  }
  QString unmountRefusal = QStringLiteral("it is busy");
  QString loadedAtUnmount;  // what the last player held when asked to unmount
  Unmounted Unmount(const QString& path, QString* why) override {
    unmounted.append(path);
    loadedAtUnmount = lastPlayer ? lastPlayer->loaded : QString();
    if (!unmountSucceeds) *why = unmountRefusal;
    return !unmountSucceeds ? Unmounted::kRefused : isADisk ? Unmounted::kYes : Unmounted::kNotADisk;
  }
  QStringList folderStarts;  // where each folder chooser started
  QStringList dialogTitles;  // what each dialog said it was for
  QString ChooseFolder(QWidget*, const QString& start, const QString& title) override {
    folderStarts.append(start);
    dialogTitles.append(title);
    return chosenFolder;
  }
  QStringList notifications;  // "title: body"
  void Notify(const QString& title, const QString& body) override { notifications.append(title + ": " + body); }
  QString SaveFileName(QWidget*, const QString& proposedName, const QString& title) override {
    proposedNames.append(proposedName);
    dialogTitles.append(title);
    return savedFileName;
  }
  void MessageBox(QWidget*, const QString& text) override { messages.append(text); }
  QStringList warnings;
  void Warning(QWidget*, const QString& text) override { warnings.append(text); }
  // A message with a second button: recorded with "[action]" after it, and
  // answered with pressAction.
  bool pressAction = false;
  bool MessageBoxWithAction(QWidget*, const QString& text, const QString& action) override {
    messages.append(text + " [" + action + "]");
    return pressAction;
  }
  QStringList openedFolders;
  void OpenFolder(const QString& folder) override { openedFolders.append(folder); }
  std::unique_ptr<MediaPlayer> NewMediaPlayer() override { return std::make_unique<FakeMediaPlayer>(&lastPlayer); }
};
