// SPDX-License-Identifier: GPL-3.0-or-later
// The search field filters the list as the user types (plain text over
// artist, title, album and file name), Return selects the first match,
// "Search" steps through the matches and wraps, and a text that matches
// nothing leaves the list and the selection as they were and says so.
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include "app_fixture.h"

namespace {

class SearchTest : public AppTest {
protected:
  void SetUp() override {
    AppTest::SetUp();
    Start();
    app_->UnlockIpodControls();
    view_ = Find<QTreeView>(window_, "songView");
    field_ = Find<QLineEdit>(window_, "searchField");
    // name, artist, title, album
    const char* songs[][4] = {{"ABCD.mp3", "The Beatles", "Come Together", "Abbey Road"},
                              {"WXYZ.mp3", "Queen", "(Untitled)", "A Night"},
                              {"abce.m4a", "", "", ""},
                              {"QRST.mp3", "Abba", "Waterloo", "Gold"}};
    QList<SongRow> rows;
    for (const auto& song : songs) {
      SongRow row;
      row.name = song[0], row.artist = song[1], row.title = song[2], row.album = song[3];
      row.path = "/ipod/iPod_Control/Music/F00/" + row.name;
      rows.append(row);
    }
    window_->Songs().AddRows(rows);
  }
  // The file names the list shows, and those selected.
  QStringList Shown() const {
    QStringList names;
    for (int row = 0; row < view_->model()->rowCount(); ++row)
      names.append(view_->model()->index(row, SongList::kFileName).data().toString());
    return names;
  }
  QStringList Selected() const {
    QStringList names;
    for (const QModelIndex& index : view_->selectionModel()->selectedRows()) names.append(index.data().toString());
    return names;
  }
  // As a paste does; each key typed changes the text the same way.
  void Type(const QString& text) { field_->setText(text); }
  void PressSearch() { Find<QPushButton>(window_, "searchButton")->click(); }
  QString Status() const { return Find<QLabel>(window_, "searchNote")->text(); }
  QString Count() const { return Find<QLabel>(window_, "songCount")->text(); }

  QTreeView* view_;
  QLineEdit* field_;
};

TEST_F(SearchTest, TypingFiltersByPlainTextOverTheNamesAndCounts) {
  EXPECT_EQ(field_->accessibleName(), "Search artists, titles, albums and file names");
  QTest::qWait(200);  // the count follows the list a moment later
  EXPECT_EQ(Count(), "4 songs");
  const struct {
    const char* text;
    QStringList shown;
  } cases[] = {
      {"ab", {"ABCD.mp3", "abce.m4a", "QRST.mp3"}},  // file name, album, artist
      {"BEATLES", {"ABCD.mp3"}},
      {"(", {"WXYZ.mp3"}},  // literally, not an expression
      {"come tog", {"ABCD.mp3"}},
      {"a night", {"WXYZ.mp3"}},
      {".m4a", {"abce.m4a"}},
      {"", {"ABCD.mp3", "WXYZ.mp3", "abce.m4a", "QRST.mp3"}},
  };
  for (const auto& c : cases) {
    Type(c.text);
    EXPECT_EQ(Shown(), c.shown) << c.text;
    EXPECT_TRUE(Status().isEmpty()) << c.text;
  }
  Type("ab");
  EXPECT_EQ(Count(), "3 of 4 songs");
}

TEST_F(SearchTest, ReturnSelectsTheFirstMatchAndSearchStepsOnAndWraps) {
  Type("ab");
  QTest::keyClick(field_, Qt::Key_Return);
  EXPECT_EQ(Selected(), QStringList{"ABCD.mp3"});
  PressSearch();
  EXPECT_EQ(Selected(), QStringList{"abce.m4a"});
  PressSearch();
  EXPECT_EQ(Selected(), QStringList{"QRST.mp3"});
  PressSearch();
  EXPECT_EQ(Selected(), QStringList{"ABCD.mp3"}) << "from the top after the last";
  // An empty field: Search changes nothing, not even the selection.
  field_->clear();
  PressSearch();
  EXPECT_EQ(Selected(), QStringList{"ABCD.mp3"});
}

TEST_F(SearchTest, AMissKeepsTheListAndTheSelectionAndSaysSo) {
  Type("ab");
  QTest::keyClick(field_, Qt::Key_Return);
  for (const char* text : {"abx", "/ipod"}) {  // the path is not searched
    Type(text);
    EXPECT_EQ(Shown(), (QStringList{"ABCD.mp3", "abce.m4a", "QRST.mp3"})) << text;
    EXPECT_EQ(Selected(), QStringList{"ABCD.mp3"}) << text;
    EXPECT_EQ(Status(), QString("No song matches “%1”").arg(text));
    PressSearch();
    QTest::keyClick(field_, Qt::Key_Return);
    EXPECT_EQ(Selected(), QStringList{"ABCD.mp3"}) << text;
  }
  Type("");
  EXPECT_TRUE(Status().isEmpty());
  EXPECT_EQ(Shown().size(), 4);
  EXPECT_EQ(Selected(), QStringList{"ABCD.mp3"}) << "the selection stays with its song";
}

}  // namespace
