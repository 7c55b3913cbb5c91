// SPDX-License-Identifier: GPL-3.0-or-later
// A fresh application for each test: an empty configuration folder, a fake
// platform, the real App and main window under the offscreen platform.
#pragma once

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTreeView>
#include <QTemporaryDir>
#include <memory>
#include <ostream>

#include "app.h"
#include "desktop_platform.h"
#include "preference_file.h"
#include "fake_platform.h"
#include "main_window.h"

// Lets test failures show text rather than bytes.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

// A window's control by its object name; a failure, and nullptr, when it
// has none of that name and kind.
template <class Control = QWidget>
Control* Find(const QObject* window, const char* name) {
  Control* control = window ? window->findChild<Control*>(QString::fromLatin1(name)) : nullptr;
  if (!control) ADD_FAILURE() << "no control named " << name;
  return control;
}

inline QString TestData(const char* name) { return QStringLiteral(SONGHAUL_TEST_DATA "/") + name; }

// Why a FAT32 image cannot be mounted through FUSE here, as a desktop whose
// kernel has no vfat mounts one; empty when it can.
inline std::string FuseFatMissing() {
  if (geteuid() != 0 || access("/dev/fuse", R_OK | W_OK) != 0) return "FUSE needs root and /dev/fuse here";
  for (const char* tool : {"mkfs.vfat", "mmd", "mcopy", "fusefat"})
    if (std::system((std::string("command -v ") + tool + " >/dev/null").c_str()) != 0)
      return std::string(tool) + " is not installed";
  return {};
}

// Makes image a 40 MB FAT32 iPod labelled IPOD whose one song is a copy of
// the sample id3v2_3.mp3; false when it could not.
inline bool MakeFatIpodImage(const QString& image) {
  const QString make = QString(
                           "truncate -s 40M '%1' && mkfs.vfat -F 32 -n IPOD '%1' >/dev/null && "
                           "mmd -i '%1' ::/iPod_Control ::/iPod_Control/Music ::/iPod_Control/Music/F00 && "
                           "mcopy -i '%1' '%2' ::/iPod_Control/Music/F00/ABCD.mp3")
                           .arg(image, TestData("id3v2_3.mp3"));
  return std::system(make.toLocal8Bit().constData()) == 0;
}

// The real desktop, but its messages are kept rather than shown: a modal box
// would wait for a person.
class QuietDesktop : public DesktopPlatform {
public:
  using DesktopPlatform::DesktopPlatform;
  QStringList messages;
  void MessageBox(QWidget*, const QString& text) override { messages.append(text); }
  void Warning(QWidget*, const QString& text) override { messages.append(text); }
  bool MessageBoxWithAction(QWidget*, const QString& text, const QString&) override {
    messages.append(text);
    return false;
  }
};

class AppTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(config_.isValid());
    ASSERT_TRUE(disks_.isValid());
    savedConfig_ = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
    // The desktop's Music folder, where the export window proposes to
    // export, is the test's own: never the user's.
    ASSERT_TRUE(music_.isValid());
    QFile dirs(config_.filePath("user-dirs.dirs"));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_MUSIC_DIR=\"" + QFile::encodeName(music_.path()) + "\"\n");
    dirs.close();
    PreferenceFile::Reset();
  }
  void TearDown() override {
    app_.reset();
    for (const QString& point : mounts_) umount(point.toLocal8Bit().constData());
    PreferenceFile::Reset();
    qputenv("XDG_CONFIG_HOME", savedConfig_);
  }

  // Starts the program as main does, after any preference file the test wrote.
  void Start() {
    app_ = std::make_unique<App>(platform_);
    app_->Open();
    window_ = app_->Window();
    window_->show();
  }

  // Whether every control of the lock group is enabled.
  bool IpodControlsEnabled() const {
    for (QWidget* control : window_->IpodControls())
      if (!control->isEnabled()) return false;
    return true;
  }

  // Selects these rows of the song list, and only them.
  void SelectRows(const QList<int>& rows) {
    QTreeView* view = Find<QTreeView>(window_, "songView");
    QItemSelectionModel* selection = view->selectionModel();
    selection->clearSelection();
    for (int row : rows)
      selection->select(view->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }

  // Presses Find Songs and waits for the scan to end: every song listed and
  // every tag the scan reads read.
  void ScanAndWait() {
    QSignalSpy finished(window_, &MainWindow::tagsFinished);
    window_->FindSongs();
    ASSERT_TRUE(finished.wait(20000)) << "the scan did not finish";
  }

  // An iPod of three songs (an ID3v2 MP3, an AAC song and an untagged MP3,
  // one a song folder), found and scanned; its root folder.
  QString ScanThreeSongIpod() {
    const QString root = MakeVolume("IPOD", {{"iPod_Control/Music/F00/ABCD.mp3", TestData("id3v2_3.mp3")},
                                             {"iPod_Control/Music/F01/EFGH.m4a", TestData("aac_mutagen.m4a")},
                                             {"iPod_Control/Music/F02/IJKL.mp3", TestData("untagged.mp3")}});
    Start();
    window_->FindIpod();
    ScanAndWait();
    EXPECT_EQ(window_->Songs().rowCount(), 3);
    return root;
  }

#ifdef SONGHAUL_MAKE_ITUNESDB
  // Writes the iPod's library at root with libgpod, from lines of tracks and
  // playlists (make_itunesdb.c).
  void WriteLibrary(const QString& root, const QByteArray& lines) {
    QDir().mkpath(root + "/iPod_Control/iTunes");
    QTemporaryDir folder;
    QFile input(folder.filePath("tracks"));
    ASSERT_TRUE(input.open(QIODevice::WriteOnly));
    input.write(lines);
    input.close();
    ASSERT_EQ(std::system(QString("%1 '%2/iPod_Control/iTunes/iTunesDB' < '%3'")
                              .arg(SONGHAUL_MAKE_ITUNESDB, root, input.fileName())
                              .toLocal8Bit()
                              .constData()),
              0);
  }
#endif

  // A 1 MB tmpfs mounted at a new folder of the volumes' folder and
  // unmounted when the test ends; empty, with the reason in why, where
  // mounting is not allowed.
  QString MountTmpfs(const QString& name, std::string* why) {
    const QString point = disks_.filePath(name);
    QDir().mkpath(point);
    if (mount("tmpfs", point.toLocal8Bit().constData(), "tmpfs", 0, "size=1m") != 0) {
      *why = std::string("cannot mount a tmpfs here (") + std::strerror(errno) + "); run as root to include this test";
      return {};
    }
    mounts_.append(point);
    return point;
  }

  QString PrefPath() const { return config_.filePath("Songhaul"); }
  void WritePrefs(const QByteArray& content) {
    QFile file(PrefPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
  }
  QByteArray ReadPrefs() const {
    QFile file(PrefPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }

  // A folder standing for a mounted volume, named name, with optional files
  // given by relative path; a path ending in '/' is a folder, a source of ""
  // an empty file.
  QString MakeVolume(const QString& name, const QList<std::pair<QString, QString>>& items = {}) {
    QString root = disks_.filePath(name);
    QDir().mkpath(root);
    for (const auto& [path, source] : items) {
      QString target = QDir(root).filePath(path);
      if (path.endsWith('/')) {
        QDir().mkpath(target);
        continue;
      }
      QDir().mkpath(QFileInfo(target).absolutePath());
      if (source.isEmpty()) {
        QFile file(target);
        file.open(QIODevice::WriteOnly);
      } else {
        QFile::copy(source, target);
      }
    }
    platform_.volumes.append({name, root});
    return root;
  }

  FakePlatform platform_;
  std::unique_ptr<App> app_;
  MainWindow* window_ = nullptr;
  QTemporaryDir config_;
  QTemporaryDir disks_;
  QTemporaryDir music_;
  QByteArray savedConfig_;
  QStringList mounts_;
};
