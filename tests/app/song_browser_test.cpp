// SPDX-License-Identifier: GPL-3.0-or-later
// The device view's models without a window: what the filter text matches,
// how the Artists and Albums lists count, narrow and follow the list, and
// the list's album order within an artist or album.
#include <gtest/gtest.h>

#include <QStringList>

#include "song_browser.h"

namespace {

SongRow Song(const QString& name, const QString& artist, const QString& album, const QString& track = {}, int disc = 0,
             const QString& title = {}) {
  SongRow row;
  row.name = name;
  row.path = "/ipod/" + name;
  row.artist = artist;
  row.album = album;
  row.trackNumber = track.section('/', 0, 0).toInt();  // "9" of "9/12"
  row.disc = disc;
  row.title = title;
  return row;
}

QStringList Shown(QAbstractItemModel& model) {
  QStringList texts;
  for (int row = 0; row < model.rowCount(); ++row) texts.append(model.index(row, 0).data().toString());
  return texts;
}

TEST(TextMatchesTest, PlainTextInAnyNameLetterCaseIgnored) {
  const SongRow song = Song("QRST.mp3", "Björk", "Post (Deluxe)", "1", 0, "Army of Me");
  const struct {
    const char* text;
    bool matches;
  } cases[] = {
      {"", true},        {"bjö", true},      {"ARMY", true},  {"(deluxe)", true}, {"qrst.MP3", true},
      {"(", true},       {".", true},        {"a.my", false}, {"^post", false},   {"/ipod", false},  // the path is not
      {"Army Of", true}, {"Me Army", false},
  };
  for (const auto& c : cases) EXPECT_EQ(TextMatches(song, QString::fromUtf8(c.text)), c.matches) << c.text;
}

class SongBrowserTest : public testing::Test {
protected:
  void SetUp() override {
    songs_.AddRows({Song("a.mp3", "Abba", "Arrival", "2", 1), Song("b.mp3", "Björk", "Post", "1"),
                    Song("c.mp3", "abba", "Gold", "1"), Song("d.mp3", "Abba", "Arrival", "1/10", 2),
                    Song("e.mp3", "", "", ""), Song("f.mp3", "Björk", "Debut", "1"),
                    Song("g.mp3", "Abba", "Arrival", "1", 1)});
  }
  SongList songs_;
};

TEST_F(SongBrowserTest, ListsCountSongsAndChoosingNarrows) {
  SongBrowser browser(songs_);
  // Spellings that differ only in case are one artist; the unknown comes last.
  EXPECT_EQ(Shown(browser.Artists()), (QStringList{"All (7)", "Abba (4)", "Björk (2)", "Unknown Artist (1)"}));
  EXPECT_EQ(Shown(browser.Albums()),
            (QStringList{"All (7)", "Arrival (3)", "Debut (1)", "Gold (1)", "Post (1)", "Unknown Album (1)"}));

  browser.ChooseArtist(browser.Artists().KeyAt(1));
  EXPECT_EQ(Shown(browser.Albums()), (QStringList{"All (4)", "Arrival (3)", "Gold (1)"}));
  EXPECT_EQ(Shown(browser.Songs()), (QStringList{"a.mp3", "c.mp3", "d.mp3", "g.mp3"}));
  // An album shows in disc and track order.
  browser.ChooseAlbum(browser.Albums().KeyAt(1));
  EXPECT_EQ(Shown(browser.Songs()), (QStringList{"g.mp3", "a.mp3", "d.mp3"}));
  // Another artist drops the album; "All" shows every song again, in the
  // list's order.
  browser.ChooseArtist(browser.Artists().KeyAt(3));
  EXPECT_EQ(browser.Filter().album, std::nullopt);
  EXPECT_EQ(Shown(browser.Songs()), QStringList{"e.mp3"});
  browser.ChooseArtist(std::nullopt);
  EXPECT_EQ(Shown(browser.Songs()), (QStringList{"a.mp3", "b.mp3", "c.mp3", "d.mp3", "e.mp3", "f.mp3", "g.mp3"}));
}

TEST_F(SongBrowserTest, TheTextNarrowsTheListsAndDropsChoicesItEmpties) {
  SongBrowser browser(songs_);
  browser.ChooseArtist(BrowseKey("Björk"));
  browser.ChooseAlbum(BrowseKey("Post"));
  browser.SetText("DEB");
  EXPECT_EQ(Shown(browser.Artists()), (QStringList{"All (1)", "Björk (1)"}));
  EXPECT_EQ(browser.Filter().artist, BrowseKey("Björk")) << "the artist still has a song";
  EXPECT_EQ(browser.Filter().album, std::nullopt) << "Post has none";
  EXPECT_EQ(Shown(browser.Songs()), QStringList{"f.mp3"});
  browser.SetText("gold");
  EXPECT_EQ(browser.Filter().artist, std::nullopt);
  EXPECT_EQ(Shown(browser.Songs()), QStringList{"c.mp3"});
  browser.SetText("nothing like it");
  EXPECT_EQ(Shown(browser.Artists()), QStringList{"All (0)"});
  EXPECT_EQ(browser.Songs().rowCount(), 0);
}

// The lists follow what the song list shows: a playlist, new rows, new tags.
TEST_F(SongBrowserTest, FollowsThePlaylistAndTheRowsAsTheyChange) {
  SongBrowser browser(songs_);
  browser.ChooseArtist(BrowseKey("Björk"));
  songs_.ShowSongs({0, 1, 1});
  browser.Refresh();
  EXPECT_EQ(Shown(browser.Artists()), (QStringList{"All (3)", "Abba (1)", "Björk (2)"}));
  EXPECT_EQ(Shown(browser.Songs()), (QStringList{"b.mp3", "b.mp3"})) << "repeats kept";
  songs_.ShowAll();
  SongRow retagged = songs_.Row(4);
  retagged.artist = "Björk";
  songs_.Update({retagged});
  EXPECT_EQ(Shown(browser.Songs()), (QStringList{"b.mp3", "e.mp3", "f.mp3"})) << "the filter follows at once";
  browser.Refresh();
  EXPECT_EQ(Shown(browser.Artists()), (QStringList{"All (7)", "Abba (4)", "Björk (3)"}));
  songs_.RemoveAllRows();
  browser.Refresh();
  EXPECT_EQ(Shown(browser.Artists()), QStringList{"All (0)"});
  EXPECT_EQ(browser.Filter().artist, std::nullopt);
}

// Sorted by artist either way, an artist's songs go by album, disc and
// track number; by album, by disc and track number.
TEST(SongListSortTest, AnArtistsOrAlbumsSongsGoInAlbumOrder) {
  SongList songs;
  songs.AddRows({Song("1", "B", "Y", "2", 1), Song("2", "A", "X", "1"), Song("3", "B", "X", "10"),
                 Song("4", "B", "Y", "1", 2), Song("5", "b", "X", "9/12"), Song("6", "", "Y", "1", 1)});
  const struct {
    int column;
    Qt::SortOrder order;
    QStringList names;
  } cases[] = {
      {SongList::kArtist, Qt::AscendingOrder, {"2", "5", "3", "1", "4", "6"}},
      {SongList::kArtist, Qt::DescendingOrder, {"5", "3", "1", "4", "2", "6"}},
      {SongList::kAlbum, Qt::AscendingOrder, {"2", "5", "3", "6", "1", "4"}},
  };
  for (const auto& c : cases) {
    songs.sort(c.column, c.order);
    EXPECT_EQ(Shown(songs), c.names) << c.column << " " << c.order;
  }
}

}  // namespace
