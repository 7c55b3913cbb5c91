// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <atomic>
#include <csignal>
#include <unistd.h>

#include <QItemSelectionModel>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTreeView>

#include "app_fixture.h"
#include "test_files.h"
#include "lossless_text.h"
#include "song_copier.h"
#include "song_list.h"

namespace {

QByteArray Bytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void Write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// An iPod with three songs, scanned, and an empty folder to copy into.
class CopyTest : public AppTest {
protected:
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_TRUE(out_.isValid());
    ipod_ = ScanThreeSongIpod();
  }

  QString Song(const QString& name) const {
    for (const char* folder : {"F00", "F01", "F02", "F03"}) {
      QString path = QString("%1/iPod_Control/Music/%2/%3").arg(ipod_, folder, name);
      if (QFileInfo::exists(path)) return path;
    }
    return {};
  }

  QStringList Copies() const { return QDir(out_.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

  QString ipod_;
  QTemporaryDir out_;
};

TEST_F(CopyTest, OneRowIsCopiedUnderTheConfirmedName) {
  SelectRows({0});
  platform_.savedFileName = out_.filePath("mine.mp3");
  window_->SaveSongs();
  EXPECT_EQ(platform_.proposedNames, QStringList{"ABCD.mp3"});
  EXPECT_EQ(Copies(), QStringList{"mine.mp3"});
  EXPECT_EQ(Bytes(out_.filePath("mine.mp3")), Bytes(TestData("id3v2_3.mp3")));
  EXPECT_EQ(platform_.messages, QStringList{"File copied"});
  EXPECT_EQ(Find<QTreeView>(window_, "songView")->selectionModel()->selectedRows().size(), 1) << "the selection stays";
}

// The save dialog asked about replacing; a copy that fails keeps the old file
// whole and says why, and leaves no partial copy behind.
TEST_F(CopyTest, OneRowReplacesAFileOnlyWithAWholeCopy) {
  Write(out_.filePath("mine.mp3"), "old");
  platform_.savedFileName = out_.filePath("mine.mp3");
  SelectRows({1});
  window_->SaveSongs();
  EXPECT_EQ(Bytes(out_.filePath("mine.mp3")), Bytes(TestData("aac_mutagen.m4a")));
  EXPECT_EQ(platform_.messages, QStringList{"File copied"});

  Write(out_.filePath("mine.mp3"), "old");
  ASSERT_TRUE(QFile::remove(Song("ABCD.mp3")));
  SelectRows({0});
  window_->SaveSongs();
  EXPECT_EQ(Bytes(out_.filePath("mine.mp3")), "old");
  EXPECT_EQ(platform_.messages.value(1), "ABCD.mp3 could not be copied: it is no longer on the iPod.");
  EXPECT_EQ(Copies(), QStringList{"mine.mp3"});

  platform_.savedFileName = out_.filePath("no such folder/mine.mp3");
  SelectRows({2});
  window_->SaveSongs();
  EXPECT_EQ(platform_.messages.value(2), "IJKL.mp3 could not be copied: no such file or directory.");
  EXPECT_EQ(platform_.messages.size(), 3);
}

TEST_F(CopyTest, OneRowCancelledOrAnInformationRowCopiesNothingAndSaysNothing) {
  SelectRows({0});
  window_->SaveSongs();  // the dialog is cancelled
  window_->FindIpod();   // adds "Found an iPod : IPOD" as row 3
  SelectRows({3});
  platform_.savedFileName = out_.filePath("info.mp3");
  window_->SaveSongs();
  EXPECT_EQ(platform_.proposedNames, (QStringList{"ABCD.mp3", "Found an iPod : IPOD"}));
  EXPECT_TRUE(Copies().isEmpty());
  EXPECT_TRUE(platform_.messages.isEmpty());
}

// Any number of rows but one goes into a chosen folder; the message counts
// the files really copied and says what went wrong with the others.
TEST_F(CopyTest, SeveralRowsGoIntoTheFolderAndTheMessageCountsRealCopies) {
  struct Case {
    const char* what;
    QList<int> rows;
    const char* removed;  // a song gone from the iPod meanwhile
    bool cancelChooser;
    QStringList copies;
    QStringList messages;
  };
  const QList<Case> cases = {
      {"three rows", {0, 1, 2}, nullptr, false, {"ABCD.mp3", "EFGH.m4a", "IJKL.mp3"}, {"3 files copied"}},
      {"no row", {}, nullptr, false, {}, {"0 files copied"}},
      {"a removed file",
       {0, 1, 2},
       "EFGH.m4a",
       false,
       {"ABCD.mp3", "IJKL.mp3"},
       {"2 files copied\n\n1 file could not be copied:\nEFGH.m4a: it is no longer on the iPod"}},
      {"a cancelled chooser", {0, 2}, nullptr, true, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir out;
    if (c.removed) {
      ASSERT_TRUE(QFile::remove(Song(c.removed)));
    }
    platform_.chosenFolder = c.cancelChooser ? QString() : out.path();
    platform_.messages.clear();
    SelectRows(c.rows);
    window_->SaveSongs();
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), c.copies);
    EXPECT_EQ(platform_.messages, c.messages);
    for (const QString& name : c.copies) {
      EXPECT_EQ(Bytes(out.filePath(name)), Bytes(Song(name))) << name.toStdString();
    }
  }
}

TEST_F(CopyTest, ATakenNameGetsTheNextFreeOneAndNoFileIsReplaced) {
  Write(out_.filePath("ABCD.mp3"), "mine");
  Write(out_.filePath("ABCD 2.mp3"), "mine too");
  platform_.chosenFolder = out_.path();
  SelectRows({0, 2});
  window_->SaveSongs();
  window_->SaveSongs();
  EXPECT_EQ(Copies(), (QStringList{"ABCD 2.mp3", "ABCD 3.mp3", "ABCD 4.mp3", "ABCD.mp3", "IJKL 2.mp3", "IJKL.mp3"}));
  EXPECT_EQ(Bytes(out_.filePath("ABCD.mp3")), "mine");
  EXPECT_EQ(Bytes(out_.filePath("ABCD 2.mp3")), "mine too");
  EXPECT_EQ(Bytes(out_.filePath("ABCD 4.mp3")), Bytes(Song("ABCD.mp3")));
  EXPECT_EQ(platform_.messages, (QStringList{"2 files copied", "2 files copied"}));
}

// A copy is named after its song where the list knows the song's artist and
// title, since the iPod's own name says nothing; by the iPod's name
// otherwise. The dialogs say what they are for.
TEST_F(CopyTest, CopiesAreNamedArtistDashTitleWhereTheSongsNamesAreKnown) {
  SongList& songs = window_->Songs();
  songs.SetCell(0, SongList::kArtist, "AC/DC");
  songs.SetCell(0, SongList::kTrack, "Back: In Black");
  songs.SetCell(1, SongList::kArtist, "Bj\u00f6rk");
  songs.SetCell(1, SongList::kTrack, "J\u00f3ga");
  songs.SetCell(2, SongList::kArtist, "Only An Artist");
  SelectRows({0});
  window_->SaveSongs();  // cancelled
  EXPECT_EQ(platform_.proposedNames, QStringList{"AC_DC - Back_ In Black.mp3"});

  platform_.chosenFolder = out_.path();
  SelectRows({0, 1, 2});
  window_->SaveSongs();
  EXPECT_EQ(Copies(), (QStringList{"AC_DC - Back_ In Black.mp3", "Bj\u00f6rk - J\u00f3ga.m4a", "IJKL.mp3"}));
  EXPECT_EQ(Bytes(out_.filePath("Bj\u00f6rk - J\u00f3ga.m4a")), Bytes(Song("EFGH.m4a")));
  EXPECT_EQ(platform_.messages, QStringList{"3 files copied"});
  EXPECT_EQ(platform_.dialogTitles, (QStringList{"Save a Copy of the Song", "Choose a Folder to Copy the Songs Into"}));
}

// Before the user has chosen a folder, the dialogs open in their Music
// folder as the desktop names it, else in their home.
TEST_F(CopyTest, TheDialogsStartInTheUsersMusicFolder) {
  Write(config_.filePath("user-dirs.dirs"), "XDG_MUSIC_DIR=\"" + QFile::encodeName(out_.path()) + "\"\n");
  EXPECT_EQ(DesktopPlatform::MusicFolder(), out_.path());
}

// A 400 MB song: long enough to copy that something can happen meanwhile.
bool WriteLongSong(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  const QByteArray block(1 << 20, 'a');
  for (int i = 0; i < 400; ++i)
    if (file.write(block) != block.size()) return false;
  return true;
}

// A named pipe on the iPod is no song: its copy fails at once with the
// reason, and leaves nothing behind.
TEST(SongCopierTest, ANamedPipeFailsAtOnceAndLeavesNothing) {
  QTemporaryDir in, out;
  const QString fifo = in.filePath("PIPE.mp3");
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
  SongCopier copier({{fifo, out.path(), true}, {fifo, out.filePath("chosen.mp3"), false}});
  EXPECT_TRUE(testfiles::EndsWithoutAWriter(QFile::encodeName(fifo).toStdString(), [&] { copier.Run(); }));
  for (const CopyOutcome& outcome : copier.Outcomes()) {
    EXPECT_EQ(outcome.result, CopyOutcome::kFailed);
    EXPECT_EQ(outcome.error, "it is not a file");
  }
  EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// A song cut short while it is copied gives no copy and no success; nor
// does one that grows.
TEST(SongCopierTest, ASongThatChangesDuringTheCopyIsAFailure) {
  for (const bool truncate : {true, false}) {
    SCOPED_TRACE(truncate ? "truncated" : "appended to");
    QTemporaryDir in, out;
    const QString song = in.filePath("LONG.mp3");
    ASSERT_TRUE(WriteLongSong(song));
    SongCopier copier({{song, out.path(), true}});
    bool changed = false;
    // The first report while data moves comes from the copying thread, in
    // the middle of the copy.
    QObject::connect(
        &copier, &SongCopier::progress, &copier,
        [&](qint64 done, qint64 total, int) {
          if (changed || done == 0 || done >= total) return;
          changed = true;
          QFile file(song);
          if (truncate) {
            file.resize(done);
          } else if (file.open(QIODevice::Append)) {
            file.write("more");
          }
        },
        Qt::DirectConnection);
    copier.Run();
    if (!changed) GTEST_SKIP() << "the copy was over before it reported progress";
    ASSERT_EQ(copier.Outcomes().size(), 1);
    EXPECT_EQ(copier.Outcomes()[0].result, CopyOutcome::kFailed);
    EXPECT_EQ(copier.Outcomes()[0].error, "it changed while it was copied");
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
  }
}

// A copy over a chosen file keeps that file's mode, and over a link it
// replaces the file the link points to, leaving the link a link.
TEST_F(CopyTest, ReplacingKeepsTheModeAndWritesThroughALink) {
  const QString mine = out_.filePath("mine.mp3");
  Write(mine, "old");
  ASSERT_TRUE(QFile::setPermissions(mine, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
  ASSERT_TRUE(QFile::link(mine, out_.filePath("link.mp3")));
  platform_.savedFileName = out_.filePath("link.mp3");
  SelectRows({1});
  window_->SaveSongs();
  EXPECT_EQ(platform_.messages, QStringList{"File copied"});
  EXPECT_TRUE(QFileInfo(out_.filePath("link.mp3")).isSymLink());
  EXPECT_EQ(Bytes(mine), Bytes(TestData("aac_mutagen.m4a")));
  struct stat status {};
  ASSERT_EQ(::stat(QFile::encodeName(mine).constData(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  EXPECT_EQ(Copies().size(), 2);  // the file and the link, nothing else
}

// Names are the file system's bytes: one that is not UTF-8 (a Latin-1
// "café", cut UTF-8) survives the trip through the program's text unchanged.
TEST(NativePathTest, BytesThatAreNotUtf8RoundTrip) {
  for (const QByteArray& bytes : {QByteArray("plain/ABCD.mp3"), QByteArray("Bj\xC3\xB6rk \xE6\x9D\xB1.mp3"),
                                  QByteArray("caf\xE9.mp3"), QByteArray("cut \xE6\x9D"), QByteArray("\xF0\x9F\x8E\xB5"),
                                  QByteArray("overlong \xC0\xAF and \xED\xA0\x80 and \xFF")}) {
    EXPECT_EQ(BytesFromText(TextFromBytes(bytes)), bytes) << bytes.toHex().toStdString();
  }
  EXPECT_EQ(TextFromBytes("Bj\xC3\xB6rk"), QString::fromUtf8("Bj\xC3\xB6rk"));
}

// A song whose name is not UTF-8 is listed, and Save file copies it under
// its own bytes rather than calling it gone from the iPod.
TEST_F(CopyTest, ASongNamedInAnotherEncodingIsCopied) {
  const QByteArray name("caf\xE9.mp3");
  const QByteArray path = QFile::encodeName(ipod_) + "/iPod_Control/Music/F00/" + name;
  {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "song", 4), 4);
    ::close(fd);
  }
  ScanAndWait();
  int row = -1;
  for (int r = 0; r < window_->Songs().rowCount(); ++r)
    if (window_->Songs().Cell(r, SongList::kFileName).startsWith("caf")) row = r;
  ASSERT_GE(row, 0);
  SelectRows({row, 0});
  platform_.chosenFolder = out_.path();
  window_->SaveSongs();
  EXPECT_EQ(platform_.messages, QStringList{"2 files copied"});
  const int fd = ::open((QFile::encodeName(out_.path()) + "/" + name).constData(), O_RDONLY);
  ASSERT_GE(fd, 0) << "the copy does not carry the song's own name";
  char bytes[8] = {};
  EXPECT_EQ(::read(fd, bytes, sizeof bytes), 4);
  ::close(fd);
}

// A copy killed half-way leaves nothing under the song's name: a shorter
// file there would play as a whole, shorter song.
TEST(SongCopierTest, ACopyKilledHalfWayLeavesNoSongBehind) {
  QTemporaryDir in, out;
  const QString song = in.filePath("LONG.mp3");
  ASSERT_TRUE(WriteLongSong(song));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SongCopier copier({{song, out.path(), true}});
    copier.Run();
    _exit(0);
  }
  // Killed once the copy has begun to fill the disk.
  const QString folder = out.path();
  for (int i = 0; i < 1000; ++i) {
    bool begun = false;
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) begun |= file.size() > 0;
    if (begun) break;
    usleep(1000);
  }
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the copy was over before it could be killed";
  EXPECT_FALSE(QFileInfo::exists(out.filePath("LONG.mp3")));
  for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
    EXPECT_TRUE(name.startsWith(".songhaul-")) << name.toStdString();
}

TEST(SongCopierTest, NumberedNameGoesBeforeTheLastExtension) {
  EXPECT_EQ(SongCopier::NumberedName("ABCD.mp3", 2), "ABCD 2.mp3");
  EXPECT_EQ(SongCopier::NumberedName("a.b.m4a", 3), "a.b 3.m4a");
  EXPECT_EQ(SongCopier::NumberedName("README", 2), "README 2");
  EXPECT_EQ(SongCopier::NumberedName(".hidden", 2), ".hidden 2");
}

TEST(SongCopierTest, TheMessageListsTenReasonsAndWhatACancelLeftOut) {
  CopySummary summary;
  summary.copied = 1;
  for (int i = 0; i < 12; ++i) summary.failures.append({QString("S%1.mp3").arg(i), "Input/output error"});
  summary.notTried = 5;
  QString message = FolderCopyMessage(summary);
  EXPECT_TRUE(message.startsWith("1 file copied\n\n12 files could not be copied:\nS0.mp3: Input/output error\n"));
  EXPECT_TRUE(message.contains("S9.mp3")) << message.toStdString();
  EXPECT_FALSE(message.contains("S10.mp3")) << message.toStdString();
  EXPECT_TRUE(message.endsWith("\nand 2 more\n\nCancelled: 5 files were not copied.")) << message.toStdString();
}

// More than a few files: copied on another thread behind a progress dialog,
// whose Cancel stops the copy; the message counts what was copied.
class ManyCopyTest : public CopyTest {
protected:
  void SetUp() override {
    CopyTest::SetUp();
    ASSERT_TRUE(QDir().mkpath(ipod_ + "/iPod_Control/Music/F03"));
    for (int i = 0; i < 5; ++i)
      ASSERT_TRUE(
          QFile::copy(TestData("untagged.mp3"), QString("%1/iPod_Control/Music/F03/S%2.mp3").arg(ipod_).arg(i)));
    ScanAndWait();
    ASSERT_EQ(window_->Songs().rowCount(), 8);
    SelectRows({0, 1, 2, 3, 4, 5, 6, 7});
    platform_.chosenFolder = out_.path();
  }
};

TEST_F(ManyCopyTest, CopiesOffTheInterfaceThreadBehindAProgressDialog) {
  bool offThread = false;
  bool dialogShown = false;
  QObject::connect(window_, &MainWindow::copyStarting, [&](SongCopier* copier) {
    QObject::connect(
        copier, &SongCopier::fileDone, copier,
        [&] {
          offThread = QThread::currentThread() != window_->thread();
          QMetaObject::invokeMethod(
              window_,
              [&] {
                auto* dialog = window_->findChild<QProgressDialog*>("copyProgress");
                dialogShown = dialog && dialog->isVisible() && dialog->windowModality() == Qt::WindowModal;
              },
              Qt::BlockingQueuedConnection);
        },
        Qt::DirectConnection);
  });
  window_->SaveSongs();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !platform_.messages.isEmpty(); }, 20000));
  EXPECT_TRUE(offThread);
  EXPECT_TRUE(dialogShown);
  EXPECT_EQ(Copies().size(), 8);
  EXPECT_EQ(platform_.messages, QStringList{"8 files copied"});
  EXPECT_EQ(window_->findChild<QProgressDialog*>("copyProgress"), nullptr) << "the dialog is gone";
}

TEST_F(ManyCopyTest, CancelStopsTheCopyAndTheMessageCountsWhatWasCopied) {
  QObject::connect(window_, &MainWindow::copyStarting, [&](SongCopier* copier) {
    QObject::connect(
        copier, &SongCopier::fileDone, copier,
        [&](int file) {
          if (file != 1) return;
          // Press Cancel while the copy waits, so no more files slip through.
          QMetaObject::invokeMethod(
              window_,
              [&] {
                auto* dialog = window_->findChild<QProgressDialog*>("copyProgress");
                dialog->findChild<QPushButton*>()->click();
              },
              Qt::BlockingQueuedConnection);
        },
        Qt::DirectConnection);
  });
  window_->SaveSongs();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !platform_.messages.isEmpty(); }, 20000));
  EXPECT_EQ(Copies(), (QStringList{"ABCD.mp3", "EFGH.m4a"}));
  EXPECT_EQ(platform_.messages, QStringList{"2 files copied\n\nCancelled: 6 files were not copied."});
}

// The copy runs off the event loop: Save file returns at once, the window
// answers meanwhile, and quitting cancels the copy and waits for it.
TEST_F(ManyCopyTest, SaveFileReturnsAtOnceAndQuittingStopsTheCopy) {
  std::atomic<int> copied{0};
  QObject::connect(window_, &MainWindow::copyStarting, [&](SongCopier* copier) {
    QObject::connect(
        copier, &SongCopier::fileDone, copier,
        [&] {
          ++copied;
          QThread::msleep(100);  // a slow iPod
        },
        Qt::DirectConnection);
  });
  window_->SaveSongs();
  EXPECT_LT(copied, 8) << "the copy ran before Save file returned";
  ASSERT_TRUE(QTest::qWaitFor([&] { return copied > 0; }, 10000));
  QElapsedTimer quitting;
  quitting.start();
  app_->Quit();
  EXPECT_LT(quitting.elapsed(), 1000);
  EXPECT_LT(Copies().size(), 8);
  EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(200)) << "the copy outlived the window";
  QCoreApplication::processEvents();
  EXPECT_TRUE(platform_.messages.isEmpty()) << "no message after quitting";
}

}  // namespace
