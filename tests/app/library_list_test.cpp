// SPDX-License-Identifier: GPL-3.0-or-later
// The list built from the iPod's library: every song named at once, the tags
// read behind it and its rows updated in place, songs the library does not
// know and library songs without a file, ratings and plays, and the
// playlists.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include "app_fixture.h"
#include "export_window.h"
#include "plays_saving.h"
#include "song_scan.h"
#include "test_files.h"

namespace {

class LibraryListTest : public AppTest {
protected:
  // Four songs: two stripped of their tags and named by the library only,
  // one whose tags name it otherwise than the library, one the library does
  // not know; and a library song whose file is gone. Two playlists, one
  // repeating a song.
  void SetUp() override {
    AppTest::SetUp();
    root_ = MakeVolume("IPOD", {{"iPod_Control/Music/F00/AAAA.mp3", TestData("untagged.mp3")},
                                {"iPod_Control/Music/F00/BBBB.mp3", TestData("untagged.mp3")},
                                {"iPod_Control/Music/F01/CCCC.mp3", TestData("id3v2_3.mp3")},
                                {"iPod_Control/Music/F01/DDDD.m4a", TestData("aac_mutagen.m4a")}});
    WriteLibrary(root_,
                 "track\tZebra Song\tLibrary Band\tLibrary Album\t\t\t\t\t:iPod_Control:Music:F00:AAAA.mp3\t2\t\t\t"
                 "\t1999\t61000\t100\t7\t\t\n"
                 "track\tApple Song\tLibrary Band\tLibrary Album\t\t\t\t\t:iPod_Control:Music:F00:BBBB.mp3\t1\t\t\t"
                 "\t1999\t62000\t40\t12\t\t\n"
                 "track\tLibrary Title\tLibrary Artist\t\t\t\t\t\t:iPod_Control:Music:F01:CCCC.mp3\t\t\t\t\t\t\t60"
                 "\t1\t\t\n"
                 "track\tGone\tNobody\t\t\t\t\t\t:iPod_Control:Music:F09:GONE.mp3\n"
                 "playlist\tRoad Trip\t1\t2\t1\t3\n"
                 "playlist\tQuiet\t0\n");
  }
  QStringList Column(int column) const {
    QStringList cells;
    for (int row = 0; row < window_->Songs().rowCount(); ++row) cells.append(window_->Songs().Cell(row, column));
    return cells;
  }
  QString root_;
};

}  // namespace

// With details off no song file the library names is opened: the rows are
// named at once, and the one file it does not know is named by its tags.
TEST_F(LibraryListTest, EverySongIsNamedFromTheLibraryWithoutOpeningItsFile) {
  Start();
  window_->FindIpod();
  const int64_t before = testfiles::BytesReadSoFar();
  ScanAndWait();
  const int64_t read = testfiles::BytesReadSoFar() - before;
  // In a music player's order: artist, album, track; the song the library
  // does not know takes its place once its tags are read.
  EXPECT_EQ(Column(SongList::kFileName), (QStringList{"DDDD.m4a", "CCCC.mp3", "BBBB.mp3", "AAAA.mp3"}));
  EXPECT_EQ(Column(SongList::kArtist), (QStringList{"Björk Ålund", "Library Artist", "Library Band", "Library Band"}));
  EXPECT_EQ(Column(SongList::kTrack), (QStringList{"Café Noir", "Library Title", "Apple Song", "Zebra Song"}));
  EXPECT_GT(Find<QTreeView>(window_, "songView")->header()->sectionSize(SongList::kArtist), 0)
      << "the three columns are shown";
  const qint64 database = QFileInfo(root_ + "/iPod_Control/iTunes/iTunesDB").size();
  const qint64 unknownSong = QFileInfo(TestData("aac_mutagen.m4a")).size();
  EXPECT_LE(read, database + unknownSong + 65536) << "no more than the library and the one song it does not know";
  EXPECT_EQ(Find<QLabel>(window_, "scanNotes")->text(), "1 song in the iPod's library has no file");
}

// With details on, the list is named from the library first; the tags then
// come in behind it and win where they have a value, row by row in place.
TEST_F(LibraryListTest, TagsReadAfterTheListingUpdateTheRowsInPlace) {
  WritePrefs("cbDetail\ntrue\n");
  Start();
  window_->FindIpod();
  QStringList artistsAtFirst;
  QObject::connect(window_, &MainWindow::scanFinished, window_, [&] { artistsAtFirst = Column(SongList::kArtist); });
  ScanAndWait();
  EXPECT_EQ(artistsAtFirst.value(0), "Library Artist") << "named by the library as soon as the list is there";
  EXPECT_EQ(Column(SongList::kArtist), (QStringList{"Björk Ålund", "Library Band", "Library Band", "The Testers"}));
  EXPECT_EQ(Column(SongList::kTrack), (QStringList{"Café Noir", "Apple Song", "Zebra Song", "Café Ünïcode"}));
  EXPECT_EQ(Column(SongList::kAlbum), (QStringList{"Über Straße", "Library Album", "Library Album", "Fixtures"}));
  EXPECT_FALSE(Find<QProgressBar>(window_, "readingBar")->isVisible());
}

// The list is the user's while the tags are read: it sorts and exports,
// and Stop ends the reading, keeping the rows as they are.
TEST_F(LibraryListTest, TheListCanBeUsedAndTheReadingStoppedMeanwhile) {
  WritePrefs("cbDetail\ntrue\n");
  Start();
  window_->FindIpod();
  // The scan thread is held once it has read tags, until the test has used
  // the list.
  QSemaphore held;
  QObject::connect(window_, &MainWindow::scanStarting, window_, [&](SongScan* thread) {
    QObject::connect(
        thread, &SongScan::tagsRead, thread, [&] { held.acquire(); }, Qt::DirectConnection);
  });
  QSignalSpy tagsDone(window_, &MainWindow::tagsFinished);
  window_->FindSongs();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Find<QProgressBar>(window_, "readingBar")->isVisible(); }, 20000));
  EXPECT_TRUE(Find<QPushButton>(window_, "stopReadingButton")->isVisible());
  EXPECT_TRUE(Find<QTreeView>(window_, "songView")->isEnabled());
  EXPECT_TRUE(Find<QPushButton>(window_, "saveFileButton")->isEnabled());
  Find<QTreeView>(window_, "songView")->header()->setSortIndicator(SongList::kTrack, Qt::AscendingOrder);
  EXPECT_EQ(Column(SongList::kTrack).first(), "Apple Song");
  Find<QPushButton>(window_, "stopReadingButton")->click();
  held.release(1000);
  ASSERT_TRUE(tagsDone.count() || tagsDone.wait(20000));
  EXPECT_FALSE(Find<QProgressBar>(window_, "readingBar")->isVisible());
  EXPECT_FALSE(Find<QPushButton>(window_, "stopReadingButton")->isVisible());
}

// Rating and Plays: columns a user adds from the header, the plays counting
// those the iPod recorded since the last sync; they sort by value.
TEST_F(LibraryListTest, RatingsAndPlaysAreColumnsThatSort) {
  // Play Counts: three more plays of the first track since the last sync.
  QByteArray counts("mhdp");
  auto le32 = [](uint32_t v) {
    const char bytes[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    return QByteArray(bytes, 4);
  };
  counts += le32(0x60) + le32(0x1C) + le32(4);
  counts.resize(0x60, '\0');
  counts += le32(3) + QByteArray(0x18, '\0');
  counts += QByteArray(3 * 0x1C, '\0');
  QFile file(root_ + "/iPod_Control/iTunes/Play Counts");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(counts);
  file.close();
  Start();
  window_->ShowExtraColumn(SongList::kRating, true);
  window_->ShowExtraColumn(SongList::kPlays, true);
  window_->FindIpod();
  ScanAndWait();
  EXPECT_EQ(Find<QTreeView>(window_, "songView")->model()->headerData(SongList::kRating, Qt::Horizontal).toString(),
            "Rating");
  EXPECT_FALSE(Find<QTreeView>(window_, "songView")->header()->isSectionHidden(SongList::kPlays));
  EXPECT_EQ(Column(SongList::kRating), (QStringList{"", "★★★☆☆", "★★☆☆☆", "★★★★★"}));
  EXPECT_EQ(Column(SongList::kPlays), (QStringList{"", "1", "12", "10"}));
  Find<QTreeView>(window_, "songView")->header()->setSortIndicator(SongList::kPlays, Qt::DescendingOrder);
  EXPECT_EQ(Column(SongList::kFileName), (QStringList{"BBBB.mp3", "AAAA.mp3", "CCCC.mp3", "DDDD.m4a"}));
  Find<QTreeView>(window_, "songView")->header()->setSortIndicator(SongList::kRating, Qt::AscendingOrder);
  EXPECT_EQ(Column(SongList::kFileName), (QStringList{"BBBB.mp3", "CCCC.mp3", "AAAA.mp3", "DDDD.m4a"}));
}

// Each playlist shows its songs in its order, repeats kept; "All Songs"
// returns to the order the user chose for every song; Export offers the
// playlist shown.
TEST_F(LibraryListTest, PlaylistsShowTheirSongsInOrderAndTheExportFollows) {
  Start();
  window_->FindIpod();
  ScanAndWait();
  QComboBox* playlists = Find<QComboBox>(window_, "playlistChoice");
  ASSERT_TRUE(playlists->isEnabled());
  EXPECT_EQ(playlists->accessibleName(), "Playlists");
  QStringList names;
  for (int i = 0; i < playlists->count(); ++i) names.append(playlists->itemText(i));
  EXPECT_EQ(names, (QStringList{"All Songs", "Road Trip", "Quiet"}));

  Find<QTreeView>(window_, "songView")->header()->setSortIndicator(SongList::kTrack, Qt::AscendingOrder);
  playlists->setCurrentIndex(1);
  EXPECT_EQ(Column(SongList::kFileName), (QStringList{"BBBB.mp3", "CCCC.mp3", "BBBB.mp3"}))
      << "the playlist's order, the repeat kept; its track without a file left out";
  EXPECT_EQ(Find<QTreeView>(window_, "songView")->header()->sortIndicatorSection(), -1);
  playlists->setCurrentIndex(2);
  EXPECT_EQ(Column(SongList::kFileName), QStringList{"AAAA.mp3"});
  playlists->setCurrentIndex(0);
  EXPECT_EQ(Find<QTreeView>(window_, "songView")->header()->sortIndicatorSection(), SongList::kTrack);
  QStringList titles = Column(SongList::kTrack);
  EXPECT_TRUE(std::is_sorted(titles.begin(), titles.end(), [](const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) < 0;
  })) << "still sorted by title";

  playlists->setCurrentIndex(1);
  window_->ExportSongs();
  ExportWindow* exporting = window_->ExistingExportWindow();
  ASSERT_NE(exporting, nullptr);
  QSignalSpy planned(exporting, &ExportWindow::planned);
  ASSERT_TRUE(exporting->CurrentPlan() || planned.wait(10000));
  EXPECT_EQ(exporting->CurrentPlan()->copies.size(), 2);
  ASSERT_EQ(exporting->CurrentPlan()->playlists.size(), 1);
  EXPECT_EQ(exporting->CurrentPlan()->playlists.first().name, "Road Trip");
}

// Save Plays for Scrobbling… reads the plays from the library, the scan's or
// read afresh off the user-interface thread, offers a file only when there
// are plays, and says what it saved.
TEST_F(LibraryListTest, SavePlaysWritesTheLogTheUserNames) {
  Start();
  QSignalSpy offered(window_, &MainWindow::playsOffered);
  window_->SavePlays();
  ASSERT_EQ(offered.count(), 1);
  EXPECT_EQ(platform_.messages.value(0), "Find your iPod first: its plays are kept in its library.");

  window_->FindIpod();
  window_->SavePlays();  // no Play Counts yet: nothing to save
  ASSERT_TRUE(offered.wait(5000));
  EXPECT_EQ(platform_.messages.value(1), "The iPod has recorded no plays since its last sync.");
  EXPECT_TRUE(platform_.proposedNames.isEmpty());

  QFile counts(root_ + "/iPod_Control/iTunes/Play Counts");
  ASSERT_TRUE(counts.open(QIODevice::WriteOnly));
  const std::string bytes = testfiles::PlayCountsFile({{2, 1700000000}, {0, 0}, {1, 1700000500}, {0, 0}});
  counts.write(bytes.data(), qint64(bytes.size()));
  counts.close();
  QTemporaryDir target;
  platform_.savedFileName = target.filePath(".scrobbler.log");
  window_->SavePlays();  // read afresh, off the user-interface thread
  ASSERT_TRUE(offered.wait(5000));
  EXPECT_EQ(platform_.proposedNames, QStringList{".scrobbler.log"});
  EXPECT_EQ(platform_.messages.value(2),
            "Saved 3 plays of 2 songs for scrobbling in .scrobbler.log. 3 of them began more than 14 days ago: "
            "Last.fm ignores plays older than two weeks; ListenBrainz accepts them. The time of 1 repeat play is "
            "estimated, since the iPod keeps only the time of a song's last play.");
  QFile log(platform_.savedFileName);
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = log.readAll().split('\n');
  ASSERT_EQ(lines.size(), 7);  // three header lines, three plays and the last line break
  EXPECT_EQ(lines[3], "Library Band\tLibrary Album\tZebra Song\t2\t61\tL\t1699999938\t");
  EXPECT_EQ(lines[5], "Library Artist\t\tLibrary Title\t\t0\tL\t1700000500\t");

  // After a scan its library is used; a cancelled save writes nothing.
  ScanAndWait();
  QFile::remove(platform_.savedFileName);
  platform_.savedFileName.clear();
  window_->SavePlays();
  ASSERT_EQ(offered.count(), 4);
  EXPECT_EQ(platform_.proposedNames.size(), 2);
  EXPECT_EQ(platform_.messages.size(), 3);
  EXPECT_FALSE(QFile::exists(target.filePath(".scrobbler.log")));
}

// Play Counts of another library is not applied: saving the plays says so
// rather than that there are none, and the status line says it after a scan.
TEST_F(LibraryListTest, PlayCountsOfAnotherLibraryIsSaidNotSaved) {
  Start();
  QFile counts(root_ + "/iPod_Control/iTunes/Play Counts");
  ASSERT_TRUE(counts.open(QIODevice::WriteOnly));
  const std::string bytes =
      testfiles::PlayCountsFile({{2, 1700000000}, {0, 0}, {1, 1700000500}, {0, 0}, {4, 1700000000}});
  counts.write(bytes.data(), qint64(bytes.size()));
  counts.close();
  QSignalSpy offered(window_, &MainWindow::playsOffered);
  window_->FindIpod();
  window_->SavePlays();
  ASSERT_TRUE(offered.wait(5000));
  EXPECT_EQ(platform_.messages.value(0),
            "No plays could be saved. The iPod's Play Counts was left out, since it has entries for 5 songs but the "
            "library holds 4, so it is another library's: the plays and ratings since its last sync are not known.");
  EXPECT_TRUE(platform_.proposedNames.isEmpty());
  ScanAndWait();
  EXPECT_TRUE(Find<QLabel>(window_, "scanNotes")
                  ->toolTip()
                  .contains("The iPod's Play Counts was left out, since it has entries for "
                            "5 songs but the library holds 4"))
      << Find<QLabel>(window_, "scanNotes")->toolTip().toStdString();
}

// A file the save dialog gives that is a named pipe is never replaced by
// the log.
TEST(PlaysSaving, NeverWritesOverANamedPipe) {
  QTemporaryDir folder;
  const QString pipe = folder.filePath("pipe");
  ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  PlaysOffer offer;
  offer.log.text = "#AUDIOSCROBBLER/1.1\n";
  offer.log.plays = 1;
  EXPECT_EQ(SavePlaysLog(offer, pipe), "The plays could not be saved in pipe: it is not a file.");
  EXPECT_TRUE(QFileInfo(pipe).exists() && !QFileInfo(pipe).isFile());
}

// Sorted and scrolled while the tags come in: the rows in view are read
// next, before the rest, and the list stays in the chosen order as every
// row's tags arrive.
TEST_F(AppTest, TheRowsInViewAreReadFirstAndTheSortHoldsAsTagsArrive) {
  // Enough songs that reading them takes several batches. The first few
  // carry tags naming them otherwise than the library ("Café Ünïcode"), so
  // sorted by title they stay at the top, above the rows in view.
  constexpr int kSongs = 2000, kTagged = 50;
  const QString root = MakeVolume("IPOD", {{"iPod_Control/Music/F00/", ""}});
  QByteArray library;
  for (int i = 0; i < kSongs; ++i) {
    const QString name = QString("iPod_Control/Music/F00/S%1.mp3").arg(i, 4, 10, QChar('0'));
    // One copy of each file, the other songs hard links to it.
    const int base = i < kTagged ? 0 : kTagged;
    const QString baseName = QString("/iPod_Control/Music/F00/S%1.mp3").arg(base, 4, 10, QChar('0'));
    if (i == base)
      ASSERT_TRUE(QFile::copy(TestData(i < kTagged ? "id3v2_3.mp3" : "untagged.mp3"), root + baseName));
    else
      ASSERT_EQ(link((root + baseName).toLocal8Bit().constData(), (root + '/' + name).toLocal8Bit().constData()), 0);
    library += QString("track\tSong %1\tBand\t\t\t\t\t\t:%2\n")
                   .arg(i, 4, 10, QChar('0'))
                   .arg(QString(name).replace('/', ':'))
                   .toUtf8();
  }
  WriteLibrary(root, library);
  WritePrefs("cbDetail\ntrue\n");
  Start();
  window_->FindIpod();
  // The scan is held after its first batch of tags until the list is
  // sorted and scrolled; every song read is recorded in turn.
  QSemaphore held;
  std::atomic<bool> first{true};
  QStringList readOrder;
  QObject::connect(window_, &MainWindow::scanStarting, window_, [&](SongScan* thread) {
    QObject::connect(
        thread, &SongScan::tagsRead, thread,
        [&](const QList<SongRow>& rows) {
          QMetaObject::invokeMethod(window_, [&readOrder, rows] {
            for (const SongRow& row : rows) readOrder.append(row.path);
          });
          if (first.exchange(false)) held.acquire();
        },
        Qt::DirectConnection);
  });
  QSignalSpy tagsDone(window_, &MainWindow::tagsFinished);
  window_->FindSongs();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !readOrder.isEmpty(); }, 20000));
  auto* view = Find<QTreeView>(window_, "songView");
  view->header()->setSortIndicator(SongList::kTrack, Qt::AscendingOrder);
  view->scrollTo(view->model()->index(kSongs / 2, 0), QAbstractItemView::PositionAtTop);
  const QStringList readBefore = readOrder;
  QStringList wanted;
  for (int row = view->indexAt(QPoint(0, 0)).row();
       row >= 0 && view->visualRect(view->model()->index(row, 0)).top() < view->viewport()->height(); ++row)
    if (const QString path = view->model()->index(row, SongList::kPath).data().toString(); !readBefore.contains(path))
      wanted.append(path);
  ASSERT_GT(wanted.size(), 3) << readBefore.size() << " read before the list was scrolled";
  held.release();
  ASSERT_TRUE(tagsDone.count() > 0 || tagsDone.wait(20000));
  QCoreApplication::processEvents();

  QStringList readNext = readOrder.mid(readBefore.size(), wanted.size());
  std::sort(readNext.begin(), readNext.end());
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(readNext, wanted) << "the rows in view are read before the rest";

  QStringList expected;
  for (int i = 0; i < kTagged; ++i) expected.append("Café Ünïcode");
  for (int i = kTagged; i < kSongs; ++i) expected.append(QString("Song %1").arg(i, 4, 10, QChar('0')));
  QStringList titles;
  for (int row = 0; row < window_->Songs().rowCount(); ++row)
    titles.append(window_->Songs().Cell(row, SongList::kTrack));
  EXPECT_EQ(titles, expected) << "still sorted by title";
}
