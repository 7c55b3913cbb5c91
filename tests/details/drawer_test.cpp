// SPDX-License-Identifier: GPL-3.0-or-later
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSlider>
#include <QThreadPool>
#include <QTreeView>

#include "app_fixture.h"
#include "ipod_songs.h"
#include "song_details_drawer.h"
#include "test_files.h"

namespace {

class DrawerTest : public AppTest {
protected:
  // The main window with one row per sample song, as a scan leaves it.
  void StartWithSongs(const QStringList& names) {
    Start();
    QList<SongRow> rows;
    for (const QString& name : names) {
      SongRow row;
      row.name = name;
      row.path = TestData(name.toUtf8().constData());
      rows.append(row);
    }
    window_->Songs().AddRows(rows);
  }
  void Select(int row, QItemSelectionModel::SelectionFlags how = QItemSelectionModel::ClearAndSelect) {
    QTreeView* view = Find<QTreeView>(window_, "songView");
    view->selectionModel()->select(view->model()->index(row, 0), how | QItemSelectionModel::Rows);
  }
  SongDetailsDrawer* Drawer() { return window_->ExistingSongDetails(); }
  FakeMediaPlayer& Player() { return *platform_.lastPlayer; }
  // What the value texts show: artist, album, title, track, size, year.
  QStringList Texts() {
    SongDetailsDrawer* d = Drawer();
    return {Find<QLabel>(d, "artistText")->text(), Find<QLabel>(d, "albumText")->text(),
            Find<QLabel>(d, "titleText")->text(),  Find<QLabel>(d, "trackText")->text(),
            Find<QLabel>(d, "sizeText")->text(),   Find<QLabel>(d, "yearText")->text()};
  }
};

TEST_F(DrawerTest, ControlsHaveTheirTextsOrderAndStartingValues) {
  StartWithSongs({"id3v2_3.mp3"});
  window_->ShowSongDetails();
  SongDetailsDrawer* d = Drawer();
  ASSERT_NE(d, nullptr);
  struct Expected {
    const char* name;
    QString text;
  };
  const Expected table[] = {
      {"infoGroup", "Infos"},     {"artistCaption", "Artist:"}, {"albumCaption", "Album:"},  {"titleCaption", "Title:"},
      {"trackCaption", "Track:"}, {"sizeCaption", "Size:"},     {"yearCaption", "Year:"},    {"playerGroup", "Player"},
      {"playButton", "Play"},     {"stopButton", "Stop"},       {"volumeCaption", "Volume"}, {"pitchCaption", "Pitch"},
      {"pitchText", "0%"},        {"coverGroup", "Cover"},      {"coverPicture", ""},
  };
  for (const Expected& e : table) {
    SCOPED_TRACE(e.name);
    QWidget* control = Find(d, e.name);
    ASSERT_NE(control, nullptr);
    if (auto* label = qobject_cast<QLabel*>(control)) {
      EXPECT_EQ(label->text(), e.text);
    }
    if (auto* button = qobject_cast<QPushButton*>(control)) {
      EXPECT_EQ(button->text(), e.text);
    }
    if (auto* group = qobject_cast<QGroupBox*>(control)) {
      EXPECT_EQ(group->title(), e.text);
    }
    EXPECT_EQ(control->font().pointSize(), 12);
  }
  // Infos above the player, the cover below; in Infos a bold caption before
  // each value, artist, album and title one under the other, then track,
  // size and year side by side; in the player Play over Stop, each slider
  // after its caption, the pitch's text after its slider.
  auto at = [d](const char* name) { return QRect(Find(d, name)->mapTo(d, QPoint(0, 0)), Find(d, name)->size()); };
  EXPECT_LT(at("infoGroup").bottom(), at("playerGroup").top());
  EXPECT_LT(at("playerGroup").bottom(), at("coverGroup").top());
  EXPECT_LT(at("artistCaption").bottom(), at("albumCaption").top());
  EXPECT_LT(at("albumCaption").bottom(), at("titleCaption").top());
  EXPECT_LT(at("titleCaption").bottom(), at("trackCaption").top());
  for (const char* caption : {"albumCaption", "titleCaption", "trackCaption"})
    EXPECT_EQ(at(caption).left(), at("artistCaption").left()) << caption;
  const char* line[] = {"trackCaption", "trackText", "sizeCaption", "sizeText", "yearCaption", "yearText"};
  for (size_t i = 1; i < std::size(line); ++i) {
    EXPECT_GT(at(line[i]).left(), at(line[i - 1]).right()) << line[i];
    EXPECT_EQ(at(line[i]).center().y(), at(line[0]).center().y()) << line[i];
  }
  EXPECT_LT(at("playButton").bottom(), at("stopButton").top());
  EXPECT_GT(at("volumeSlider").left(), at("volumeCaption").right());
  EXPECT_GT(at("pitchSlider").left(), at("pitchCaption").right());
  EXPECT_GT(at("pitchText").left(), at("pitchSlider").right());
  EXPECT_TRUE(Find<QLabel>(d, "artistCaption")->font().bold());
  EXPECT_FALSE(Find<QLabel>(d, "volumeCaption")->font().bold());
  EXPECT_EQ(Find<QSlider>(d, "volumeSlider")->minimum(), 0);
  EXPECT_EQ(Find<QSlider>(d, "volumeSlider")->maximum(), 256);
  EXPECT_EQ(Find<QSlider>(d, "volumeSlider")->value(), 200);
  EXPECT_EQ(Find<QSlider>(d, "pitchSlider")->minimum(), -100);
  EXPECT_EQ(Find<QSlider>(d, "pitchSlider")->maximum(), 100);
  EXPECT_EQ(Find<QSlider>(d, "pitchSlider")->value(), 0);
  // The player starts at the volume the slider shows.
  EXPECT_EQ(Player().volume, 200);
}

TEST_F(DrawerTest, ShowsTheTagsOfTheSelectedSong) {
  StartWithSongs({"id3v2_3.mp3", "id3v1_1.mp3", "aac_mutagen.m4a", "untagged.mp3", "id3v1.mp3", "missing.mp3"});
  struct Expected {
    int row;
    QStringList texts;
  };
  // In this order, so an empty track follows a song that had one.
  const Expected table[] = {
      {0, {"The Testers", "Fixtures", "Café Ünïcode", "5 of 12", "0.01 MB", "2005"}},
      {1, {"The Testers", "Fixtures", "Evening Song", "7", "0.06 MB", "2004"}},  // no total
      {2, {"Björk Ålund", "Über Straße", "Café Noir", "5 of 9", "0.01 MB", "2004"}},
      {3, {"", "", "", "", "0.01 MB", ""}},  // no tags: the audio's size only
      {0, {"The Testers", "Fixtures", "Café Ünïcode", "5 of 12", "0.01 MB", "2005"}},
      {4, {"The Testers", "Fixtures", "Morning Light", "", "0.06 MB", "2003"}},  // no track number
      {5, {"", "", "", "", " MB", ""}},                                          // cannot be opened
  };
  for (const Expected& e : table) {
    Select(e.row);
    ASSERT_NE(Drawer(), nullptr);
    EXPECT_EQ(Texts(), e.texts) << "row " << e.row;
  }
  // Selecting made the drawer but did not show it.
  EXPECT_FALSE(Drawer()->isVisible());
  EXPECT_FALSE(window_->SongDetailsOpen());
}

TEST_F(DrawerTest, PitchSetsTheRateAndItsText) {
  StartWithSongs({"id3v2_3.mp3"});
  SongDetailsDrawer* d = window_->SongDetails();
  const struct {
    int pitch;
    const char* text;
    double rate;
  } table[] = {{-100, "-10%", 0.9}, {55, "5.5%", 1.055}, {100, "10%", 1.1}, {-5, "-0.5%", 0.995}, {0, "0%", 1.0}};
  for (const auto& e : table) {
    Find<QSlider>(d, "pitchSlider")->setValue(e.pitch);
    EXPECT_EQ(Find<QLabel>(d, "pitchText")->text(), e.text) << e.pitch;
    EXPECT_DOUBLE_EQ(Player().rate, e.rate) << e.pitch;
    EXPECT_FALSE(Player().playing) << "a rate change started the player";
  }
  // Play takes the slider's rate; moving the slider changes the speed of the
  // song playing.
  Select(0);
  Find<QSlider>(d, "pitchSlider")->setValue(-30);
  d->Play();
  EXPECT_DOUBLE_EQ(Player().rate, 0.97);
  Find<QSlider>(d, "pitchSlider")->setValue(20);
  EXPECT_DOUBLE_EQ(Player().rate, 1.02);
  EXPECT_TRUE(Player().playing);
  Find<QSlider>(d, "volumeSlider")->setValue(128);
  EXPECT_EQ(Player().volume, 128);
}

TEST_F(DrawerTest, StopRewindsAndResetsThePitchButKeepsTheSongAndVolume) {
  StartWithSongs({"id3v2_3.mp3"});
  Select(0);
  SongDetailsDrawer* d = Drawer();
  Find<QSlider>(d, "volumeSlider")->setValue(40);
  Find<QSlider>(d, "pitchSlider")->setValue(70);
  d->Play();
  Player().position = 1500;  // as if it had played a while
  d->Stop();
  EXPECT_FALSE(Player().playing);
  EXPECT_EQ(Player().position, 0);
  EXPECT_DOUBLE_EQ(Player().rate, 1.0);
  EXPECT_EQ(Find<QSlider>(d, "pitchSlider")->value(), 0);
  EXPECT_EQ(Find<QLabel>(d, "pitchText")->text(), "0%");
  EXPECT_EQ(Find<QSlider>(d, "volumeSlider")->value(), 40);
  EXPECT_EQ(Player().volume, 40);
  EXPECT_EQ(Player().loaded, TestData("id3v2_3.mp3"));
  d->Play();
  EXPECT_TRUE(Player().playing);
}

TEST_F(DrawerTest, SelectionStopsThePlayingSongAndPlayTakesTheFirstSelectedRow) {
  StartWithSongs({"id3v2_3.mp3", "id3v1.mp3", "aac_ffmpeg.m4a"});
  SongDetailsDrawer* d = window_->SongDetails();
  d->Play();
  EXPECT_EQ(Player().loaded, QString()) << "Play without a selection loaded something";
  EXPECT_FALSE(Player().playing);

  Select(0);
  Find<QSlider>(d, "pitchSlider")->setValue(-50);
  d->Play();
  Player().position = 900;
  Select(2);
  EXPECT_FALSE(Player().playing) << "the new selection did not stop the song";
  EXPECT_EQ(Player().position, 0);
  EXPECT_EQ(Find<QSlider>(d, "pitchSlider")->value(), 0);
  EXPECT_DOUBLE_EQ(Player().rate, 1.0);
  EXPECT_EQ(Player().loaded, TestData("id3v2_3.mp3")) << "stays attached until Play";
  EXPECT_EQ(Find<QLabel>(d, "titleText")->text(), "Morning Light");

  // Rows 2 and 1 selected, in that order: the lower row counts.
  Select(1, QItemSelectionModel::Select);
  EXPECT_EQ(Find<QLabel>(d, "titleText")->text(), "Morning Light");
  EXPECT_EQ(Find<QLabel>(d, "trackText")->text(), "") << "shows row 1, an ID3v1 song without a track";
  d->Play();
  EXPECT_EQ(Player().loaded, TestData("id3v1.mp3"));
  EXPECT_TRUE(Player().playing);
  // Play while playing starts the selected song again from the beginning.
  Player().position = 700;
  d->Play();
  EXPECT_EQ(Player().position, 0);
  EXPECT_TRUE(Player().playing);

  Find<QTreeView>(window_, "songView")->clearSelection();
  EXPECT_EQ(Find<QLabel>(d, "titleText")->text(), "Morning Light") << "no selection leaves the drawer as it was";
}

TEST_F(DrawerTest, OpensBesideTheListAndClosingDestroysIt) {
  StartWithSongs({"id3v2_3.mp3", "id3v1.mp3"});
  const QSize window = window_->size();

  // Selecting while closed, then opening, shows the last selected song.
  Select(1);
  Select(0);
  window_->ShowSongDetails();
  QPointer<SongDetailsDrawer> first = Drawer();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(window_->SongDetailsOpen());
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(Find<QLabel>(first, "titleText")->text(), "Café Ünïcode");
  EXPECT_EQ(window_->dockWidgetArea(first), Qt::RightDockWidgetArea);
  EXPECT_GE(first->geometry().left(), window_->centralWidget()->geometry().right());
  // The list gives up what it can spare, the window grows by the rest, by
  // its layout.
  EXPECT_EQ(window_->centralWidget()->size(),
            window_->centralWidget()->size().expandedTo(window_->centralWidget()->minimumSizeHint()));
  EXPECT_GE(window_->width(), window.width());

  Find<QSlider>(first, "volumeSlider")->setValue(20);
  Find<QSlider>(first, "pitchSlider")->setValue(30);
  first->Play();
  window_->ShowSongDetails();
  EXPECT_FALSE(window_->SongDetailsOpen());
  EXPECT_TRUE(first.isNull()) << "closing kept the drawer";
  QCoreApplication::processEvents();
  EXPECT_EQ(window_->centralWidget()->width(), window_->width()) << "the list has the room back";

  // A third press makes a new, empty drawer at its starting values.
  window_->ShowSongDetails();
  SongDetailsDrawer* second = Drawer();
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->isVisible());
  EXPECT_EQ(Texts(), QStringList(6, QString()));
  EXPECT_EQ(Find<QSlider>(second, "volumeSlider")->value(), 200);
  EXPECT_EQ(Find<QSlider>(second, "pitchSlider")->value(), 0);
  EXPECT_EQ(Find<QLabel>(second, "pitchText")->text(), "0%");
  EXPECT_TRUE(Player().loaded.isEmpty());
  Select(1);
  EXPECT_EQ(Find<QLabel>(second, "titleText")->text(), "Morning Light");
}

// The drawer speaks in the main window's font, and no bold caption runs into
// its value.
TEST_F(DrawerTest, TextsUseTheWindowsFontAndCaptionsKeepClearOfTheirValues) {
  StartWithSongs({"id3v2_3.mp3"});
  window_->ShowSongDetails();
  SongDetailsDrawer* d = Drawer();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(Find<QLabel>(d, "albumText")->font().pointSize(), window_->font().pointSize());
  const std::pair<QLabel*, QLabel*> captioned[] = {{Find<QLabel>(d, "artistCaption"), Find<QLabel>(d, "artistText")},
                                                   {Find<QLabel>(d, "albumCaption"), Find<QLabel>(d, "albumText")},
                                                   {Find<QLabel>(d, "titleCaption"), Find<QLabel>(d, "titleText")},
                                                   {Find<QLabel>(d, "trackCaption"), Find<QLabel>(d, "trackText")},
                                                   {Find<QLabel>(d, "sizeCaption"), Find<QLabel>(d, "sizeText")},
                                                   {Find<QLabel>(d, "yearCaption"), Find<QLabel>(d, "yearText")}};
  for (const auto& [caption, value] : captioned) {
    EXPECT_LT(caption->x() + caption->fontMetrics().horizontalAdvance(caption->text()), value->x())
        << caption->text().toStdString();
    EXPECT_GE(caption->width(), caption->fontMetrics().horizontalAdvance(caption->text()))
        << caption->text().toStdString();
    EXPECT_GT(value->width(), 30) << caption->text().toStdString();
  }
}

// The cover is the song's own picture, else the one the iPod keeps in its
// artwork database for it, else "No cover".
TEST_F(DrawerTest, ShowsTheSongsCoverOrTheIpodsOrNone) {
  const QString root = MakeVolume("IPOD", {{"iPod_Control/Music/F00/ART1.mp3", TestData("untagged.mp3")},
                                           {"iPod_Control/Music/F00/OWN1.mp3", TestData("id3v2_2.mp3")},
                                           {"iPod_Control/Music/F00/PLAN.mp3", TestData("untagged.mp3")}});
  QImage art(120, 120, QImage::Format_RGB32);
  art.fill(QColor(0xE0, 0x20, 0x10));
  const QString artFile = root + "/../art.png";
  ASSERT_TRUE(art.save(artFile));
  ASSERT_TRUE(testfiles::MakeIpodWithModel(root.toStdString(), "xB029",
                                           "track\tOne\tBand\tWith Art\t\t\t\t\t:iPod_Control:Music:F00:ART1.mp3\n"
                                           "track\tTwo\tBand\tOwn Art\t\t\t\t\t:iPod_Control:Music:F00:OWN1.mp3\n"
                                           "track\tThree\tBand\tPlain\t\t\t\t\t:iPod_Control:Music:F00:PLAN.mp3\n"
                                           "artwork\t0\t" +
                                               artFile.toStdString() + "\n"));
  Start();
  window_->FindIpod();
  ScanAndWait();
  ASSERT_EQ(window_->Songs().rowCount(), 3);
  SongDetailsDrawer* d = window_->SongDetails();
  QSignalSpy shown(d, &SongDetailsDrawer::coverShown);
  // The list goes by album, so the songs are found by their names.
  auto coverOf = [&](const QString& name) {
    shown.clear();
    for (int row = 0; row < window_->Songs().rowCount(); ++row)
      if (window_->Songs().Cell(row, SongList::kFileName) == name) Select(row);
    EXPECT_TRUE(shown.wait(5000)) << "no cover shown for " << name.toStdString();
    return Find<QLabel>(d, "coverPicture")->pixmap().toImage();
  };

  const QImage ipodCover = coverOf("ART1.mp3");
  ASSERT_FALSE(ipodCover.isNull());
  const QColor middle = ipodCover.pixelColor(ipodCover.rect().center());
  EXPECT_NEAR(middle.red(), 0xE0, 8);
  EXPECT_NEAR(middle.green(), 0x20, 8);
  EXPECT_NEAR(middle.blue(), 0x10, 8);

  const QImage ownCover = coverOf("OWN1.mp3");
  EXPECT_FALSE(ownCover.isNull());
  EXPECT_NE(ownCover.pixelColor(ownCover.rect().center()), middle);

  EXPECT_TRUE(coverOf("PLAN.mp3").isNull());
  EXPECT_EQ(Find<QLabel>(d, "coverPicture")->text(), "No cover");
}

}  // namespace

namespace {

// The kind of file and its bit rate come from the file itself; Play says
// when nothing can be heard, and the next song or Stop takes the words away.
TEST_F(DrawerTest, ShowsTheKindAndBitRateAndSaysWhyPlayIsNotHeard) {
  StartWithSongs({"id3v2_3.mp3", "aac_mutagen.m4a"});
  window_->ShowSongDetails();
  Select(0);
  SongDetailsDrawer* d = Drawer();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(Find<QLabel>(d, "kindText")->text(), "MP3 audio file");
  EXPECT_TRUE(Find<QLabel>(d, "bitrateText")->text().endsWith(" kbit/s"));
  Select(1);
  EXPECT_EQ(Find<QLabel>(d, "kindText")->text(), "AAC audio file");

  QLabel* problem = Find<QLabel>(d, "playProblem");
  d->Play();
  EXPECT_FALSE(problem->isVisible()) << "nothing to say when the song is heard";
  Player().problem = "No sound device was found: the song cannot be heard.";
  d->Play();
  EXPECT_TRUE(problem->isVisible());
  EXPECT_EQ(problem->text(), Player().problem);
  d->Stop();
  EXPECT_FALSE(problem->isVisible());
}

// A cover read still waiting when the drawer goes (closed, or the program
// quitting, which waits for every read) reads nothing of the iPod's
// artwork, so that it holds nothing up.
TEST_F(DrawerTest, ACoverReadStillWaitingWhenTheDrawerGoesReadsNoArtwork) {
  const QString root = MakeVolume("IPOD", {{"iPod_Control/Music/F00/ART1.mp3", TestData("untagged.mp3")}});
  QImage art(120, 120, QImage::Format_RGB32);
  art.fill(Qt::red);
  const QString artFile = root + "/../art.png";
  ASSERT_TRUE(art.save(artFile));
  ASSERT_TRUE(testfiles::MakeIpodWithModel(root.toStdString(), "xB029",
                                           "track\tOne\tBand\tWith Art\t\t\t\t\t:iPod_Control:Music:F00:ART1.mp3\n"
                                           "artwork\t0\t" +
                                               artFile.toStdString() + "\n"));
  const auto ipod = std::make_shared<const library::IpodSongs>(root.toStdString());
  Start();
  window_->ShowSongDetails();
  ASSERT_NE(Drawer(), nullptr);
  // Every pool thread held, so that the read waits in the pool's queue.
  QThreadPool* pool = QThreadPool::globalInstance();
  QSemaphore held;
  const int threads = pool->maxThreadCount();
  for (int i = 0; i < threads; ++i) pool->start([&held] { held.acquire(); });
  Drawer()->ShowSong(root + "/iPod_Control/Music/F00/ART1.mp3", ipod);
  window_->ShowSongDetails();
  ASSERT_EQ(Drawer(), nullptr);
  const int64_t before = testfiles::BytesReadSoFar();
  held.release(threads);
  pool->waitForDone();
  // The song's own tag is read (12 KB); the database and a 200 KB
  // thumbnail are not.
  EXPECT_LT(testfiles::BytesReadSoFar() - before, 100000);
}

}  // namespace
