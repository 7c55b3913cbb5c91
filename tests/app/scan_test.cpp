// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTreeView>
#include <cstdlib>
#include <atomic>
#include <chrono>
#include <thread>

#include "app_fixture.h"
#include "song_details_drawer.h"
#include "audio_tag.h"
#include "song_scan.h"
#include "scan_progress_window.h"

namespace {

class ScanTest : public AppTest {
protected:
  // Presses Find iPod and Find Songs and waits for the scan to end.
  void Scan() {
    window_->FindIpod();
    ScanAndWait();
  }
  QStringList Column(int column) {
    QStringList cells;
    for (int row = 0; row < window_->Songs().rowCount(); ++row) cells.append(window_->Songs().Cell(row, column));
    return cells;
  }
};

// Song folders walked in whatever order the disk gives, with the things a
// scan must leave out.
QList<std::pair<QString, QString>> MixedIpod() {
  return {
      {"iPod_Control/Music/F02/b.mp3", TestData("id3v2_3.mp3")},
      {"iPod_Control/Music/F02/.DS_Store", ""},
      {"iPod_Control/Music/F00/.ds_store", ""},
      {"iPod_Control/Music/F00/Zed.mp3", TestData("untagged.mp3")},
      {"iPod_Control/Music/F00/A.m4a", TestData("aac_mutagen.m4a")},
      {"iPod_Control/Music/F01/apple.mp3", TestData("id3v1.mp3")},
      {"iPod_Control/Music/F01/Nested/inner.mp3", TestData("untagged.mp3")},
      {"iPod_Control/Music/loose.mp3", TestData("untagged.mp3")},
  };
}

TEST_F(ScanTest, ListsSongFolderItemsSortedByNameIgnoringCase) {
  QString root = MakeVolume("IPOD", MixedIpod());
  Start();
  Scan();
  EXPECT_EQ(Column(0), (QStringList{"A.m4a", "apple.mp3", "b.mp3", "Nested", "Zed.mp3"}));
  EXPECT_EQ(Column(1), (QStringList{root + "/iPod_Control/Music/F00/A.m4a", root + "/iPod_Control/Music/F01/apple.mp3",
                                    root + "/iPod_Control/Music/F02/b.mp3", root + "/iPod_Control/Music/F01/Nested",
                                    root + "/iPod_Control/Music/F00/Zed.mp3"}));
  EXPECT_EQ(Column(2), QStringList(5, QString())) << "details off: no artist";
  EXPECT_EQ(Column(3), QStringList(5, QString())) << "details off: no title";
  EXPECT_TRUE(Find<QTreeView>(window_, "songView")->isEnabled());
  for (QWidget* control : window_->IpodControls()) EXPECT_TRUE(control->isEnabled());
  EXPECT_TRUE(Find<QTreeView>(window_, "songView")->selectionModel()->selectedRows().isEmpty());
}

TEST_F(ScanTest, DetailsFillArtistAndTitleFromTheTags) {
  MakeVolume("IPOD", MixedIpod());
  WritePrefs("cbDetail\ntrue\n");
  Start();
  Scan();
  ASSERT_EQ(Column(0), (QStringList{"A.m4a", "apple.mp3", "b.mp3", "Nested", "Zed.mp3"}));
  AudioTagX aac, v1, v23;
  aac.Read(TestData("aac_mutagen.m4a").toStdString());
  v1.Read(TestData("id3v1.mp3").toStdString());
  v23.Read(TestData("id3v2_3.mp3").toStdString());
  ASSERT_FALSE(v23.Artist.empty());
  EXPECT_EQ(Column(2), (QStringList{QString::fromStdString(aac.Artist), QString::fromStdString(v1.Artist),
                                    QString::fromStdString(v23.Artist), "", ""}));
  EXPECT_EQ(Column(3), (QStringList{QString::fromStdString(aac.Title), QString::fromStdString(v1.Title),
                                    QString::fromStdString(v23.Title), "", ""}));
}

// A named pipe in a song folder is listed like any item but read as no song:
// the scan with details ends, and selecting its row does not freeze the
// window.
TEST_F(ScanTest, ANamedPipeAmongTheSongsNeitherHoldsUpTheScanNorTheDrawer) {
  const QString root = MakeVolume("IPOD", {{"iPod_Control/Music/F00/ABCD.mp3", TestData("id3v2_3.mp3")}});
  const QString pipe = root + "/iPod_Control/Music/F00/PIPE.mp3";
  ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
  // Should the program wait on it after all, a writer lets it go on, and the
  // test fails instead of hanging.
  std::atomic<bool> done{false};
  std::thread rescue([&] {
    for (int i = 0; i < 100 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!done) ::close(::open(QFile::encodeName(pipe).constData(), O_RDWR | O_NONBLOCK));
  });
  QElapsedTimer took;
  took.start();
  WritePrefs("cbDetail\ntrue\n");
  Start();
  Scan();
  EXPECT_EQ(Column(0), (QStringList{"ABCD.mp3", "PIPE.mp3"}));
  EXPECT_EQ(Column(2).value(1), "");
  SelectRows({1});
  EXPECT_EQ(Find<QLabel>(window_->ExistingSongDetails(), "titleText")->text(), "");
  done = true;
  rescue.join();
  EXPECT_LT(took.elapsed(), 5000) << "the program waited on the pipe";
}

// A song whose tags were stripped takes its artist and title from the
// iPod's own library; tags, where they are, come first.
TEST_F(ScanTest, TheIpodsLibraryFillsWhatTheTagsLeaveEmpty) {
  const QString root = MakeVolume("IPOD", {{"iPod_Control/Music/F00/ABCD.mp3", TestData("untagged.mp3")},
                                           {"iPod_Control/Music/F01/EFGH.mp3", TestData("id3v2_3.mp3")},
                                           {"iPod_Control/iTunes/", ""}});
  // Locations in another letter case, as a FAT iPod may hold them.
  WriteLibrary(root,
               "track\tFrom the Library\tLibrary Band\tLibrary Album\t\t\t\t\t:iPod_Control:Music:f00:abcd.mp3"
               "\t3\t\t\t\t1999\n"
               "track\tNot Shown\tNot Shown\t\t\t\t\t\t:iPod_Control:Music:F01:EFGH.mp3\n");
  WritePrefs("cbDetail\ntrue\n");
  Start();
  Scan();
  ASSERT_EQ(Column(0), (QStringList{"ABCD.mp3", "EFGH.mp3"}));
  AudioTagX tags;
  tags.Read(TestData("id3v2_3.mp3").toStdString());
  EXPECT_EQ(Column(2), (QStringList{"Library Band", QString::fromStdString(tags.Artist)}));
  EXPECT_EQ(Column(3), (QStringList{"From the Library", QString::fromStdString(tags.Title)}));

  // The details drawer shows what the list shows: the library where the
  // tags say nothing, and a track without a total as it is.
  SelectRows({0});
  const SongDetailsDrawer* drawer = window_->ExistingSongDetails();
  ASSERT_NE(drawer, nullptr);
  EXPECT_EQ(Find<QLabel>(drawer, "titleText")->text(), "From the Library");
  EXPECT_EQ(Find<QLabel>(drawer, "artistText")->text(), "Library Band");
  EXPECT_EQ(Find<QLabel>(drawer, "albumText")->text(), "Library Album");
  EXPECT_EQ(Find<QLabel>(drawer, "trackText")->text(), "3");
  EXPECT_EQ(Find<QLabel>(drawer, "yearText")->text(), "1999");
  SelectRows({1});
  EXPECT_EQ(Find<QLabel>(drawer, "titleText")->text(), QString::fromStdString(tags.Title));
  EXPECT_EQ(Find<QLabel>(drawer, "trackText")->text(), QString::fromStdString(tags.Track + " of " + tags.TotTracks));
}

TEST_F(ScanTest, WhileScanningTheGroupAndListAreLockedBehindTheProgressWindow) {
  MakeVolume("IPOD", MixedIpod());
  Start();
  window_->FindIpod();
  QSignalSpy finished(window_, &MainWindow::scanFinished);
  window_->FindSongs();
  EXPECT_EQ(window_->Songs().rowCount(), 0) << "the announcement rows are gone";
  EXPECT_FALSE(Find<QTreeView>(window_, "songView")->isEnabled());
  for (QWidget* control : window_->IpodControls()) EXPECT_FALSE(control->isEnabled());
  EXPECT_TRUE(Find<QPushButton>(window_, "findIpodButton")->isEnabled());
  ScanProgressWindow* progress = ScanProgressWindow::Existing();
  ASSERT_NE(progress, nullptr);
  EXPECT_TRUE(progress->isVisible());
  EXPECT_EQ(progress->windowTitle(), "Finding songs...");
  EXPECT_EQ(Find<QLabel>(progress, "message")->text(), "Songhaul is finding your songs, please wait... ");
  ASSERT_TRUE(finished.wait(20000));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(ScanProgressWindow::Existing(), nullptr) << "closed and gone";
}

TEST_F(ScanTest, FindIpodDuringAScanKeepsTheGroupLockedAndNoSecondScanStarts) {
  MakeVolume("IPOD", {{"iPod_Control/Music/F00/one.mp3", ""}});
  Start();
  window_->FindIpod();
  bool lockedDuringScan = false;
  SongScan* running = nullptr;
  // Runs once the scan owns the list and the group is locked.
  QObject::connect(window_, &MainWindow::scanStarting, window_, [&](SongScan* thread) {
    running = thread;
    window_->FindIpod();
    lockedDuringScan = !Find<QPushButton>(window_, "findSongsButton")->isEnabled() &&
                       !Find<QPushButton>(window_, "ejectButton")->isEnabled();
    window_->FindSongs();
  });
  ScanAndWait();
  EXPECT_TRUE(lockedDuringScan);
  EXPECT_NE(running, nullptr);
  EXPECT_EQ(Column(0), (QStringList{"Found an iPod : IPOD", "one.mp3"}));
  for (QWidget* control : window_->IpodControls()) EXPECT_TRUE(control->isEnabled());
}

TEST_F(ScanTest, ScansTheIpodChosenInThePopup) {
  MakeVolume("ONE", {{"iPod_Control/Music/F00/one.mp3", ""}});
  MakeVolume("TWO", {{"iPod_Control/Music/F00/two.mp3", ""}});
  Start();
  window_->FindIpod();
  Find<QComboBox>(window_, "ipodChoice")->setCurrentIndex(1);
  ScanAndWait();
  EXPECT_EQ(Column(0), QStringList{"two.mp3"});
}

TEST_F(ScanTest, IpodWithoutMusicFolderGivesAnEmptyListAndUnlocks) {
  MakeVolume("ODD", {{"iPod_Control", ""}});
  Start();
  Scan();
  EXPECT_EQ(window_->Songs().rowCount(), 0);
  EXPECT_TRUE(Find<QTreeView>(window_, "songView")->isEnabled());
  for (QWidget* control : window_->IpodControls()) EXPECT_TRUE(control->isEnabled());
}

// Turns the details flag over once the first file is listed, on the scan's
// own thread, and records the order files were listed in.
class FlagTurner : public QObject {
public:
  FlagTurner(App& app, bool to) : app_(app), to_(to) {}
  void Listed(const QString& name) {
    listed.append(name);
    app_.showDetails = to_;
  }
  QStringList listed;

private:
  App& app_;
  bool to_;
};

class DetailsFlagDuringScan : public ScanTest, public testing::WithParamInterface<bool> {};

TEST_P(DetailsFlagDuringScan, IsReadAgainForEveryFile) {
  const bool startsOn = GetParam();
  MakeVolume("IPOD", {{"iPod_Control/Music/F00/t1.mp3", TestData("id3v2_3.mp3")},
                      {"iPod_Control/Music/F00/t2.mp3", TestData("id3v2_3.mp3")},
                      {"iPod_Control/Music/F00/t3.mp3", TestData("id3v2_3.mp3")}});
  if (startsOn) WritePrefs("cbDetail\ntrue\n");
  Start();
  window_->FindIpod();
  FlagTurner turner(*app_, !startsOn);
  QObject::connect(window_, &MainWindow::scanStarting, &turner, [&turner](SongScan* thread) {
    QObject::connect(thread, &SongScan::itemListed, &turner, &FlagTurner::Listed, Qt::DirectConnection);
  });
  ScanAndWait();
  ASSERT_EQ(turner.listed.size(), 3);
  for (int row = 0; row < 3; ++row) {
    QString name = window_->Songs().Cell(row, 0);
    // Only the first file is read under the starting state; a scan that
    // starts without details reads no tags at all.
    bool expectArtist = startsOn && name == turner.listed[0];
    EXPECT_EQ(!window_->Songs().Cell(row, 2).isEmpty(), expectArtist) << name.toStdString();
    EXPECT_EQ(!window_->Songs().Cell(row, 3).isEmpty(), expectArtist) << name.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(StartingState, DetailsFlagDuringScan, testing::Bool());

TEST_F(ScanTest, QuittingDuringAScanStopsItAndStillWritesThePreferences) {
  QString root = MakeVolume("IPOD", {{"iPod_Control/Music/F0/s0.mp3", TestData("id3v2_3.mp3")}});
  QString first = root + "/iPod_Control/Music/F0/s0.mp3";
  for (int i = 1; i < 2000; ++i) {
    QString folder = QString("%1/iPod_Control/Music/F%2").arg(root).arg(i % 10);
    QDir().mkpath(folder);
    ASSERT_EQ(link(first.toLocal8Bit().constData(), QString("%1/s%2.mp3").arg(folder).arg(i).toLocal8Bit().constData()),
              0);
  }
  WritePrefs("cbDetail\ntrue\n");
  Start();
  window_->FindIpod();
  window_->FindSongs();
  ASSERT_NE(window_->RunningScan(), nullptr);
  QFile::remove(PrefPath());
  app_->Quit();
  EXPECT_EQ(window_->RunningScan(), nullptr);
  EXPECT_EQ(ReadPrefs(), QByteArray("cbDetail\ntrue\n"));
  QCoreApplication::processEvents();  // queued rows of the stopped scan arrive harmlessly
}

// Fills folder with count songs, S00000.mp3 on: one file, the rest hard
// links to it, so that a big iPod costs the disk one song.
void FillWithLinks(const QString& folder, int count) {
  const QByteArray first = (folder + "/S00000.mp3").toLocal8Bit();
  ASSERT_TRUE(QFile::copy(TestData("id3v2_3.mp3"), QString::fromLocal8Bit(first)));
  for (int i = 1; i < count; ++i)
    ASSERT_EQ(
        link(first.constData(), QString("%1/S%2.mp3").arg(folder).arg(i, 5, 10, QChar('0')).toLocal8Bit().constData()),
        0);
}

}  // namespace

// A long scan shows how many songs it has found; Cancel stops it, and the
// songs found so far stay in the list, sorted, with the controls unlocked.
TEST_F(ScanTest, CancelStopsALongScanAndKeepsTheSongsFound) {
  const QString root = MakeVolume("IPOD", {{"iPod_Control/Music/F00/", ""}});
  constexpr int kSongs = 20000;
  ASSERT_NO_FATAL_FAILURE(FillWithLinks(root + "/iPod_Control/Music/F00", kSongs));
  WritePrefs("cbDetail\ntrue\n");
  Start();
  window_->FindIpod();
  QSignalSpy finished(window_, &MainWindow::scanFinished);
  window_->FindSongs();
  ScanProgressWindow* progress = ScanProgressWindow::Existing();
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(Find<QLabel>(progress, "found")->text(), "0 songs found");
  // Once some songs are in, the user cancels.
  QElapsedTimer waited;
  waited.start();
  while (window_->Songs().rowCount() == 0 && waited.elapsed() < 20000) QCoreApplication::processEvents();
  // The label counts what the list holds (the first batch may be one song).
  const int found = window_->Songs().rowCount();
  EXPECT_EQ(Find<QLabel>(progress, "found")->text(),
            found == 1 ? QString("1 song found") : QString("%1 songs found").arg(found));
  Find<QPushButton>(progress, "cancel")->click();
  ASSERT_TRUE(finished.count() || finished.wait(20000));
  const int kept = window_->Songs().rowCount();
  EXPECT_GT(kept, 0);
  EXPECT_LT(kept, kSongs) << "the scan stopped early";
  EXPECT_TRUE(IpodControlsEnabled());
  EXPECT_LT(window_->Songs().Cell(0, SongList::kFileName), window_->Songs().Cell(kept - 1, SongList::kFileName))
      << "sorted by name";
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(ScanProgressWindow::Existing(), nullptr);
}

namespace {

// Quitting while a scan reads the tags of many songs, the export window
// reads the same iPod and the details drawer reads covers: every one of
// them stops, the program is done within a second, and nothing is left
// running on the thread pool to outlive the window it reports to.
TEST_F(ScanTest, QuittingWithAScanAnExportAndCoverReadsRunningEndsThemAllWithinASecond) {
  const QString root = MakeVolume("IPOD", {{"iPod_Control/Music/F00/", ""}});
  constexpr int kSongs = 20000;
  ASSERT_NO_FATAL_FAILURE(FillWithLinks(root + "/iPod_Control/Music/F00", kSongs));
  WritePrefs("cbDetail\ntrue\n");
  Start();
  window_->FindIpod();
  window_->ExportSongs();  // reads every song's tags before it plans
  ASSERT_NE(window_->ExistingExportWindow(), nullptr);
  window_->FindSongs();
  ASSERT_NE(window_->RunningScan(), nullptr);
  QTest::qWait(50);
  // A cover read for each row shown so far, the last one wanted.
  for (int row = 0; row < std::min(10, window_->Songs().rowCount()); ++row) SelectRows({row});

  QElapsedTimer quitting;
  quitting.start();
  app_->Quit();
  EXPECT_LT(quitting.elapsed(), 1000);
  EXPECT_EQ(window_->RunningScan(), nullptr);
  EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(200)) << "work left running after quitting";
  QCoreApplication::processEvents();  // what the stopped work had queued arrives harmlessly
}

}  // namespace
