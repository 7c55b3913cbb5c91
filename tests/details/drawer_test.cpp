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
    window_->songView->selectionModel()->select(window_->Songs().index(row, 0), how | QItemSelectionModel::Rows);
  }
  SongDetailsDrawer* Drawer() { return window_->ExistingSongDetails(); }
  FakeMediaPlayer& Player() { return *platform_.lastPlayer; }
  // What the value texts show: artist, album, title, track, size, year.
  QStringList Texts() {
    SongDetailsDrawer* d = Drawer();
    return {d->artistText->text(), d->albumText->text(), d->titleText->text(),
            d->trackText->text(),  d->sizeText->text(),  d->yearText->text()};
  }
};

TEST_F(DrawerTest, ControlsHaveTheirTextsPlacesAndStartingValues) {
  StartWithSongs({"id3v2_3.mp3"});
  window_->ShowSongDetails();
  SongDetailsDrawer* d = Drawer();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->widget()->size(), QSize(590, 200));
  struct Expected {
    QWidget* control;
    QString text;
    QRect geometry;
  };
  const Expected table[] = {
      {d->infoGroup, "Infos", {6, 4, 437, 113}},
      {d->artistCaption, "Artist:", {12, 27, 100, 20}},
      {d->artistText, "", {62, 27, 335, 20}},
      {d->albumCaption, "Album:", {12, 48, 100, 20}},
      {d->albumText, "", {62, 48, 335, 20}},
      {d->titleCaption, "Title:", {12, 69, 100, 20}},
      {d->titleText, "", {62, 69, 335, 20}},
      {d->trackCaption, "Track:", {12, 89, 100, 20}},
      {d->trackText, "", {62, 89, 112, 20}},
      {d->sizeCaption, "Size:", {180, 89, 100, 20}},
      {d->sizeText, "", {217, 89, 116, 20}},
      {d->yearCaption, "Year:", {336, 89, 33, 20}},
      {d->yearText, "", {373, 89, 61, 20}},
      {d->playerGroup, "Player", {6, 117, 437, 76}},
      {d->playButton, "Play", {22, 138, 90, 20}},
      {d->stopButton, "Stop", {22, 164, 90, 20}},
      {d->volumeCaption, "Volume", {165, 134, 100, 20}},
      {d->volumeSlider, "", {224, 138, 161, 16}},
      {d->pitchCaption, "Pitch", {165, 164, 100, 20}},
      {d->pitchSlider, "", {224, 168, 161, 16}},
      {d->pitchText, "0%", {398, 164, 36, 20}},
      {d->coverGroup, "Cover", {449, 4, 135, 189}},
      {d->coverPicture, "", {455, 27, 123, 123}},
  };
  for (const Expected& e : table) {
    SCOPED_TRACE(e.control->objectName().toStdString());
    if (auto* label = qobject_cast<QLabel*>(e.control)) {
      EXPECT_EQ(label->text(), e.text);
    }
    if (auto* button = qobject_cast<QPushButton*>(e.control)) {
      EXPECT_EQ(button->text(), e.text);
    }
    if (auto* group = qobject_cast<QGroupBox*>(e.control)) {
      EXPECT_EQ(group->title(), e.text);
    }
    // A value starts where its bold caption leaves room, at the latest at
    // its place, and keeps its right edge.
    const bool value =
        QList<QWidget*>{d->artistText, d->albumText, d->titleText, d->trackText, d->sizeText, d->yearText}.contains(
            e.control);
    const bool caption = QList<QWidget*>{d->artistCaption, d->albumCaption, d->titleCaption,
                                         d->trackCaption,  d->sizeCaption,  d->yearCaption}
                             .contains(e.control);
    if (value) {
      EXPECT_GE(e.control->x(), e.geometry.x());
      EXPECT_EQ(e.control->geometry().right(), e.geometry.right());
      EXPECT_EQ(e.control->y(), e.geometry.y());
    } else if (caption) {
      EXPECT_EQ(e.control->pos(), e.geometry.topLeft());  // as wide as its text
    } else {
      EXPECT_EQ(e.control->geometry(), e.geometry);
    }
    EXPECT_EQ(e.control->font().pointSize(), 12);
  }
  EXPECT_TRUE(d->artistCaption->font().bold());
  EXPECT_FALSE(d->volumeCaption->font().bold());
  EXPECT_EQ(d->volumeSlider->minimum(), 0);
  EXPECT_EQ(d->volumeSlider->maximum(), 256);
  EXPECT_EQ(d->volumeSlider->value(), 200);
  EXPECT_EQ(d->pitchSlider->minimum(), -100);
  EXPECT_EQ(d->pitchSlider->maximum(), 100);
  EXPECT_EQ(d->pitchSlider->value(), 0);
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
  EXPECT_FALSE(window_->songDetailsOpen);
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
    d->pitchSlider->setValue(e.pitch);
    EXPECT_EQ(d->pitchText->text(), e.text) << e.pitch;
    EXPECT_DOUBLE_EQ(Player().rate, e.rate) << e.pitch;
    EXPECT_FALSE(Player().playing) << "a rate change started the player";
  }
  // Play takes the slider's rate; moving the slider changes the speed of the
  // song playing.
  Select(0);
  d->pitchSlider->setValue(-30);
  d->Play();
  EXPECT_DOUBLE_EQ(Player().rate, 0.97);
  d->pitchSlider->setValue(20);
  EXPECT_DOUBLE_EQ(Player().rate, 1.02);
  EXPECT_TRUE(Player().playing);
  d->volumeSlider->setValue(128);
  EXPECT_EQ(Player().volume, 128);
}

TEST_F(DrawerTest, StopRewindsAndResetsThePitchButKeepsTheSongAndVolume) {
  StartWithSongs({"id3v2_3.mp3"});
  Select(0);
  SongDetailsDrawer* d = Drawer();
  d->volumeSlider->setValue(40);
  d->pitchSlider->setValue(70);
  d->Play();
  Player().position = 1500;  // as if it had played a while
  d->Stop();
  EXPECT_FALSE(Player().playing);
  EXPECT_EQ(Player().position, 0);
  EXPECT_DOUBLE_EQ(Player().rate, 1.0);
  EXPECT_EQ(d->pitchSlider->value(), 0);
  EXPECT_EQ(d->pitchText->text(), "0%");
  EXPECT_EQ(d->volumeSlider->value(), 40);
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
  d->pitchSlider->setValue(-50);
  d->Play();
  Player().position = 900;
  Select(2);
  EXPECT_FALSE(Player().playing) << "the new selection did not stop the song";
  EXPECT_EQ(Player().position, 0);
  EXPECT_EQ(d->pitchSlider->value(), 0);
  EXPECT_DOUBLE_EQ(Player().rate, 1.0);
  EXPECT_EQ(Player().loaded, TestData("id3v2_3.mp3")) << "stays attached until Play";
  EXPECT_EQ(d->titleText->text(), "Morning Light");

  // Rows 2 and 1 selected, in that order: the lower row counts.
  Select(1, QItemSelectionModel::Select);
  EXPECT_EQ(d->titleText->text(), "Morning Light");
  EXPECT_EQ(d->trackText->text(), "") << "shows row 1, an ID3v1 song without a track";
  d->Play();
  EXPECT_EQ(Player().loaded, TestData("id3v1.mp3"));
  EXPECT_TRUE(Player().playing);
  // Play while playing starts the selected song again from the beginning.
  Player().position = 700;
  d->Play();
  EXPECT_EQ(Player().position, 0);
  EXPECT_TRUE(Player().playing);

  window_->songView->clearSelection();
  EXPECT_EQ(d->titleText->text(), "Morning Light") << "no selection leaves the drawer as it was";
}

TEST_F(DrawerTest, OpensOnTheRightWideningTheWindowAndClosingDestroysIt) {
  StartWithSongs({"id3v2_3.mp3", "id3v1.mp3"});
  const QSize window = window_->size();
  const QSize content = window_->centralWidget()->size();

  // Selecting while closed, then opening, shows the last selected song.
  Select(1);
  Select(0);
  window_->ShowSongDetails();
  QPointer<SongDetailsDrawer> first = Drawer();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(window_->songDetailsOpen);
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(first->titleText->text(), "Café Ünïcode");
  EXPECT_EQ(window_->dockWidgetArea(first), Qt::RightDockWidgetArea);
  EXPECT_GE(first->geometry().left(), window_->centralWidget()->geometry().right());
  EXPECT_EQ(window_->centralWidget()->size(), content) << "the main controls lost room to the drawer";
  EXPECT_GE(window_->width(), window.width() + 590);

  first->volumeSlider->setValue(20);
  first->pitchSlider->setValue(30);
  first->Play();
  window_->ShowSongDetails();
  EXPECT_FALSE(window_->songDetailsOpen);
  EXPECT_TRUE(first.isNull()) << "closing kept the drawer";
  EXPECT_EQ(window_->size(), window);
  EXPECT_EQ(window_->centralWidget()->size(), content);

  // A third press makes a new, empty drawer at its starting values.
  window_->ShowSongDetails();
  SongDetailsDrawer* second = Drawer();
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->isVisible());
  EXPECT_EQ(Texts(), QStringList(6, QString()));
  EXPECT_EQ(second->volumeSlider->value(), 200);
  EXPECT_EQ(second->pitchSlider->value(), 0);
  EXPECT_EQ(second->pitchText->text(), "0%");
  EXPECT_TRUE(Player().loaded.isEmpty());
  Select(1);
  EXPECT_EQ(second->titleText->text(), "Morning Light");
}

// The drawer speaks in the main window's font, and no bold caption runs into
// its value.
TEST_F(DrawerTest, TextsUseTheWindowsFontAndCaptionsKeepClearOfTheirValues) {
  StartWithSongs({"id3v2_3.mp3"});
  window_->ShowSongDetails();
  SongDetailsDrawer* d = Drawer();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->albumText->font().pointSize(), window_->font().pointSize());
  const std::pair<QLabel*, QLabel*> captioned[] = {{d->artistCaption, d->artistText}, {d->albumCaption, d->albumText},
                                                   {d->titleCaption, d->titleText},   {d->trackCaption, d->trackText},
                                                   {d->sizeCaption, d->sizeText},     {d->yearCaption, d->yearText}};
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
  auto coverOfRow = [&](int row) {
    shown.clear();
    Select(row);
    EXPECT_TRUE(shown.wait(5000)) << "no cover shown for row " << row;
    return d->coverPicture->pixmap().toImage();
  };

  const QImage ipodCover = coverOfRow(0);
  ASSERT_FALSE(ipodCover.isNull());
  const QColor middle = ipodCover.pixelColor(ipodCover.rect().center());
  EXPECT_NEAR(middle.red(), 0xE0, 8);
  EXPECT_NEAR(middle.green(), 0x20, 8);
  EXPECT_NEAR(middle.blue(), 0x10, 8);

  const QImage ownCover = coverOfRow(1);
  EXPECT_FALSE(ownCover.isNull());
  EXPECT_NE(ownCover.pixelColor(ownCover.rect().center()), middle);

  EXPECT_TRUE(coverOfRow(2).isNull());
  EXPECT_EQ(d->coverPicture->text(), "No cover");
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
