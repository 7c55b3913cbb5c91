// SPDX-License-Identifier: GPL-3.0-or-later
#include <QLineEdit>
#include <QTreeView>

#include "app_fixture.h"

namespace {

class SearchTest : public AppTest {
protected:
  void SetUp() override {
    AppTest::SetUp();
    Start();
  }
  void AddRows(const QStringList& names) {
    for (const QString& name : names) window_->Songs().AddRow(name);
  }
  QList<int> Selected() {
    QList<int> rows;
    for (const QModelIndex& index : Find<QTreeView>(window_, "songView")->selectionModel()->selectedRows())
      rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  void Search(const QString& text) {
    Find<QLineEdit>(window_, "searchField")->setText(text);
    window_->FindNext();
  }
};

TEST_F(SearchTest, FindsTheNextMatchIgnoringCaseAndStopsAtTheEnd) {
  AddRows({"ABCD.mp3", "WXYZ.mp3", "abce.m4a", "QRST.mp3"});
  Search("ab");
  EXPECT_EQ(Selected(), QList<int>{0});
  Search("ab");
  EXPECT_EQ(Selected(), QList<int>{2});
  Search("ab");
  EXPECT_EQ(Selected(), QList<int>{3}) << "moved on although nothing matched";
  Search("ab");
  EXPECT_EQ(Selected(), QList<int>{3}) << "at the last row there is nowhere to go; no wrap";
}

TEST_F(SearchTest, EmptyFieldAndInvalidExpressionChangeNothing) {
  AddRows({"ABCD.mp3", "WXYZ.mp3"});
  SelectRows({0});
  Search("");
  EXPECT_EQ(Selected(), QList<int>{0});
  Search("(");
  EXPECT_EQ(Selected(), QList<int>{0});
}

TEST_F(SearchTest, TheTextIsAnExpressionOverFileNamesArtistsTitlesAndAlbums) {
  AddRows({"one.mp3", "two.mp3", "", "three.mp3"});
  window_->Songs().SetCell(1, 2, "Beatles");
  Search(".");
  EXPECT_EQ(Selected(), QList<int>{0});
  Search(".");
  EXPECT_EQ(Selected(), QList<int>{1});
  Search(".");
  EXPECT_EQ(Selected(), QList<int>{3}) << "the empty name does not match";
  SelectRows({});
  Search("beatles");
  EXPECT_EQ(Selected(), QList<int>{1}) << "the artist is searched";
  window_->Songs().SetCell(3, SongList::kAlbum, "Abbey Road");
  window_->Songs().SetCell(0, SongList::kTrack, "Come Together");
  Search("road");
  EXPECT_EQ(Selected(), QList<int>{3}) << "the album is searched";
  SelectRows({});
  Search("^come");
  EXPECT_EQ(Selected(), QList<int>{0}) << "the title is searched, each field on its own";
  SelectRows({});
  window_->Songs().SetCell(2, SongList::kPath, "/ipod/t3");
  Search("^t.*3$");
  EXPECT_EQ(Selected(), QList<int>{1}) << "the path is not searched";
}

TEST_F(SearchTest, StartsAfterTheFirstSelectedRow) {
  AddRows({"ab1", "ab2", "ab3", "ab4"});
  SelectRows({1, 3});
  Search("ab");
  EXPECT_EQ(Selected(), QList<int>{2});
}

}  // namespace
