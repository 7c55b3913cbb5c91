// SPDX-License-Identifier: GPL-3.0-or-later
// The song list as a desktop list: sorting by a clicked column, the columns a
// user adds from the header's menu, widths that survive a window resize,
// Enter for File infos, and the window and columns as the user left them.
#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include "app_fixture.h"
#include "song_details_drawer.h"

namespace {

// Fixture for the list tests: every test gets the same four songs on one iPod volume, with details
// turned on, so the artist, album, year and length cells come from the files' tags.
class ListTest : public AppTest {
protected:
  void SetUp() override {
    AppTest::SetUp();
    // After a scan the rows are in file name order: ABCD, EFGH, IJKL, MNOP. IJKL is untagged, so
    // its tag cells are empty, which is what the sorting test uses to check where empty cells go.
    MakeVolume("IPOD", {{"iPod_Control/Music/F00/ABCD.mp3", TestData("id3v2_3.mp3")},
                        {"iPod_Control/Music/F01/EFGH.m4a", TestData("aac_mutagen.m4a")},
                        {"iPod_Control/Music/F02/IJKL.mp3", TestData("untagged.mp3")},
                        {"iPod_Control/Music/F02/MNOP.mp3", TestData("id3v1_1.mp3")}});
    // Turns details on before the program starts. The restart test later checks that the file
    // still holds exactly this text.
    WritePrefs("cbDetail\ntrue\n");
  }
  // The calls must run in this order: the program must be running before Find iPod, and an iPod
  // must be found before the scan.
  void StartAndScan() {
    Start();
    window_->FindIpod();
    ScanAndWait();
  }
  // Reads the cells in the order the list model holds its rows, so a sort shows up here as a
  // reordered list.
  QStringList Column(int column) const {
    QStringList cells;
    for (int row = 0; row < window_->Songs().rowCount(); ++row) cells.append(window_->Songs().Cell(row, column));
    return cells;
  }
  QHeaderView* Header() const { return Find<QTreeView>(window_, "songView")->header(); }
  // Returns the first header-menu action whose text matches exactly, or nullptr; callers that
  // trigger an action assert it is found first.
  QAction* MenuItem(const QString& text) const {
    for (QAction* action : window_->HeaderMenu()->actions())
      if (action->text() == text) return action;
    return nullptr;
  }
  // Quits and starts the program again, as a user would.
  void Restart() {
    // Closes the program before dropping it, as a quit does, so the window size and column layout
    // are stored; StartAndScan then reads them back.
    app_->Close();
    app_.reset();
    PreferenceFile::Reset();
    StartAndScan();
  }
};

}  // namespace

// Ascending by artist, EFGH (Björk Ålund) comes first, then ABCD and MNOP (The Testers) in their
// scan order, then IJKL (empty). Descending reverses the named artists but still puts IJKL last.
TEST_F(ListTest, AClickedColumnSortsBothWaysEmptyCellsLastAndTheSelectionStays) {
  StartAndScan();
  ASSERT_EQ(Column(SongList::kFileName), (QStringList{"ABCD.mp3", "EFGH.m4a", "IJKL.mp3", "MNOP.mp3"}));
  SelectRows({1});                                                    // EFGH.m4a
  Header()->setSortIndicator(SongList::kArtist, Qt::AscendingOrder);  // what a click on the header does
  EXPECT_EQ(Column(SongList::kArtist), (QStringList{"Björk Ålund", "The Testers", "The Testers", ""}));
  EXPECT_EQ(Column(SongList::kFileName), (QStringList{"EFGH.m4a", "ABCD.mp3", "MNOP.mp3", "IJKL.mp3"}))
      << "equal artists keep their order";
  ASSERT_TRUE(window_->SelectedSong());
  EXPECT_TRUE(window_->SelectedSong()->endsWith("/EFGH.m4a"));
  Header()->setSortIndicator(SongList::kArtist, Qt::DescendingOrder);
  EXPECT_EQ(Column(SongList::kArtist), (QStringList{"The Testers", "The Testers", "Björk Ålund", ""}));
  // A number column sorts by value; a new scan is in file name order again.
  Header()->setSortIndicator(SongList::kLength, Qt::AscendingOrder);
  // Ascending by length puts the longest song, MNOP, in the last row.
  EXPECT_EQ(Column(SongList::kFileName).last(), "MNOP.mp3") << "the 15 s song is the longest";
  // A fresh scan drops the length sort and returns to file name order, with the sort indicator on
  // the file name column.
  ScanAndWait();
  EXPECT_EQ(Column(SongList::kFileName), (QStringList{"ABCD.mp3", "EFGH.m4a", "IJKL.mp3", "MNOP.mp3"}));
  EXPECT_EQ(Header()->sortIndicatorSection(), SongList::kFileName);
}

TEST_F(ListTest, AddedColumnsAreFilledByTheScanAndRememberedWithTheirWidthsAndTheWindow) {
  Start();
  // On a first start, every column from kFirstExtraColumn up to kColumnCount is hidden.
  for (int column = SongList::kFirstExtraColumn; column < SongList::kColumnCount; ++column)
    EXPECT_TRUE(Header()->isSectionHidden(column)) << "a newcomer sees the described layout";
  ASSERT_NE(MenuItem("Album"), nullptr);
  // The columns are added before the scan, and the scan then fills them.
  MenuItem("Album")->trigger();
  MenuItem("Year")->trigger();
  window_->FindIpod();
  ScanAndWait();
  EXPECT_FALSE(Header()->isSectionHidden(SongList::kAlbum));
  // IJKL is untagged, so its Album and Year cells stay empty.
  EXPECT_EQ(Column(SongList::kAlbum), (QStringList{"Fixtures", "Über Straße", "", "Fixtures"}));
  EXPECT_EQ(Column(SongList::kYear), (QStringList{"2005", "2004", "", "2004"}));
  EXPECT_GT(Header()->sectionSize(SongList::kArtist), 0);
  Header()->resizeSection(SongList::kAlbum, 123);  // as a user's drag does
  window_->resize(900, 600);

  Restart();
  EXPECT_FALSE(Header()->isSectionHidden(SongList::kAlbum));
  EXPECT_FALSE(Header()->isSectionHidden(SongList::kYear));
  EXPECT_TRUE(Header()->isSectionHidden(SongList::kGenre));
  EXPECT_EQ(Header()->sectionSize(SongList::kAlbum), 123);
  EXPECT_TRUE(MenuItem("Album")->isChecked());
  EXPECT_EQ(window_->size(), QSize(900, 600));
  // The column layout and window size are stored somewhere other than this file, so the file keeps
  // only its own keys.
  EXPECT_EQ(ReadPrefs(), "cbDetail\ntrue\n") << "the preference file keeps its own keys only";
}

TEST_F(ListTest, WidthsTheUserSetSurviveAWindowResizeUntilTheLayoutIsAppliedAgain) {
  StartAndScan();
  Header()->resizeSection(SongList::kFileName, 60);
  window_->resize(window_->width() + 200, window_->height() + 100);
  // Delivers the pending resize events before the width is checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(Header()->sectionSize(SongList::kFileName), 60);
  // Applying the layout again replaces the user's width of 60.
  window_->ApplyColumnLayout();  // as confirming the preferences does
  EXPECT_NE(Header()->sectionSize(SongList::kFileName), 60);
}

TEST_F(ListTest, EnterOpensFileInfosAndDeleteRemovesNothing) {
  StartAndScan();
  SelectRows({0});
  QTreeView* view = Find<QTreeView>(window_, "songView");
  // Sets a current row so the key presses below act on a row.
  view->setCurrentIndex(view->model()->index(0, 0));
  Find<QTreeView>(window_, "songView")->setFocus();
  // Delete must leave all four rows and must not open the details drawer; Return must open it.
  QTest::keyClick(Find<QTreeView>(window_, "songView"), Qt::Key_Delete);
  EXPECT_EQ(window_->Songs().rowCount(), 4);
  EXPECT_FALSE(window_->SongDetailsOpen());
  QTest::keyClick(Find<QTreeView>(window_, "songView"), Qt::Key_Return);
  EXPECT_TRUE(window_->SongDetailsOpen());
  QTest::keyClick(Find<QTreeView>(window_, "songView"), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(Find<QTreeView>(window_, "songView")->selectionModel()->selectedRows().size(), 4);
}

namespace {

// Sorted by a column, rows whose tags arrive after the sort move to their
// places, within All Songs; a playlist keeps its own order.
TEST_F(AppTest, TheListStaysSortedAsTagsArrive) {
  // Uses AppTest directly with no volume, and fills the list by hand through AddRows.
  Start();
  SongList& songs = window_->Songs();
  QList<SongRow> rows;
  for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) {
    SongRow row;
    row.name = name;
    row.path = QStringLiteral("/ipod/") + name;
    rows.append(row);
  }
  songs.AddRows(rows);
  Find<QTreeView>(window_, "songView")->header()->setSortIndicator(SongList::kArtist, Qt::AscendingOrder);
  auto artists = [&songs] {
    QStringList cells;
    for (int row = 0; row < songs.rowCount(); ++row) cells.append(songs.Cell(row, SongList::kArtist));
    return cells;
  };
  const char* arriving[] = {"Beta", "Gamma", "Alpha"};
  // The tags arrive one song at a time: Beta for a, Gamma for b, Alpha for c. Each Update puts its
  // row in place in the artist sort, ending with Alpha, Beta, Gamma.
  for (int i = 0; i < 3; ++i) {
    rows[i].artist = arriving[i];
    songs.Update({rows[i]});
  }
  EXPECT_EQ(artists(), (QStringList{"Alpha", "Beta", "Gamma"}));

  // After ShowSongs the list shows c.mp3 and then a.mp3. The updates give c Aardvark and a Zulu,
  // and the rows stay in the playlist's order.
  songs.ShowSongs({2, 0});  // a playlist: c.mp3, then a.mp3
  rows[2].artist = "Aardvark";
  rows[0].artist = "Zulu";
  songs.Update({rows[0], rows[2]});
  EXPECT_EQ(artists(), (QStringList{"Aardvark", "Zulu"})) << "the playlist's order";
}

}  // namespace
