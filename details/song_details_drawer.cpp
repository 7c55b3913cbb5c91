// SPDX-License-Identifier: GPL-3.0-or-later
#include "song_details_drawer.h"

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QThreadPool>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <algorithm>
#include <utility>

#include "audio_tag.h"
#include "ipod_songs.h"
#include "song_cover.h"
#include "lossless_text.h"
#include "program_font.h"
#include "platform.h"

namespace {

// Room on the right for the cover.
constexpr int kDrawerWidth = 590;
constexpr int kDrawerHeight = 200;

QLabel* NewLabel(const char* name, const QString& text, const QRect& place, bool bold, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setGeometry(place);
  if (bold) {
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
  }
  return label;
}

QGroupBox* NewGroup(const char* name, const char* title, const QRect& place, QWidget* parent) {
  auto* group = new QGroupBox(title, parent);
  group->setObjectName(name);
  group->setGeometry(place);
  return group;
}

QPushButton* NewButton(const char* name, const char* caption, const QRect& place, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  button->setGeometry(place);
  return button;
}

QSlider* NewSlider(const char* name, int minimum, int maximum, int value, const QRect& place, QWidget* parent) {
  auto* slider = new QSlider(Qt::Horizontal, parent);
  slider->setObjectName(name);
  slider->setRange(minimum, maximum);
  slider->setValue(value);
  slider->setGeometry(place);
  return slider;
}

}  // namespace

SongDetailsDrawer::SongDetailsDrawer(std::unique_ptr<MediaPlayer> player, SelectedSong selectedSong,
                                     QMainWindow* parent)
    : Drawer(Qt::RightDockWidgetArea, parent), player_(std::move(player)), selectedSong_(std::move(selectedSong)) {
  setObjectName("SongDetailsDrawer");
  setWindowTitle("File infos");

  auto* content = new QWidget(this);
  content->setObjectName("content");
  content->setFixedSize(kDrawerWidth, kDrawerHeight);
  // The main window's font, so that the drawer reads as part of it.
  UseProgramFont(content);
  setWidget(content);

  // Every place is relative to the drawer; the group boxes come first so the
  // controls lie on top of them.
  infoGroup = NewGroup("infoGroup", "Infos", {6, 4, 437, 113}, content);
  playerGroup = NewGroup("playerGroup", "Player", {6, 117, 437, 76}, content);

  artistCaption = NewLabel("artistCaption", "Artist:", {12, 27, 100, 20}, true, content);
  artistText = NewLabel("artistText", {}, {62, 27, 335, 20}, false, content);
  albumCaption = NewLabel("albumCaption", "Album:", {12, 48, 100, 20}, true, content);
  albumText = NewLabel("albumText", {}, {62, 48, 335, 20}, false, content);
  titleCaption = NewLabel("titleCaption", "Title:", {12, 69, 100, 20}, true, content);
  titleText = NewLabel("titleText", {}, {62, 69, 335, 20}, false, content);
  trackCaption = NewLabel("trackCaption", "Track:", {12, 89, 100, 20}, true, content);
  trackText = NewLabel("trackText", {}, {62, 89, 112, 20}, false, content);
  sizeCaption = NewLabel("sizeCaption", "Size:", {180, 89, 100, 20}, true, content);
  sizeText = NewLabel("sizeText", {}, {217, 89, 116, 20}, false, content);
  yearCaption = NewLabel("yearCaption", "Year:", {336, 89, 33, 20}, true, content);
  yearText = NewLabel("yearText", {}, {373, 89, 61, 20}, false, content);
  // Tag texts are the file's, never markup. Each caption is as wide as its
  // bold text, however wide the font makes it, and its value starts just
  // after it and keeps its right edge.
  const std::pair<QLabel*, QLabel*> captioned[] = {{artistCaption, artistText}, {albumCaption, albumText},
                                                   {titleCaption, titleText},   {trackCaption, trackText},
                                                   {sizeCaption, sizeText},     {yearCaption, yearText}};
  for (const auto& [caption, value] : captioned) {
    value->setTextFormat(Qt::PlainText);
    caption->resize(caption->sizeHint().width(), caption->height());
    const int left = std::max(value->x(), caption->x() + caption->sizeHint().width() + 4);
    value->setGeometry(left, value->y(), value->geometry().right() + 1 - left, value->height());
  }

  playButton = NewButton("playButton", "Play", {22, 138, 90, 20}, content);
  stopButton = NewButton("stopButton", "Stop", {22, 164, 90, 20}, content);
  volumeCaption = NewLabel("volumeCaption", "Volume", {165, 134, 100, 20}, false, content);
  volumeSlider = NewSlider("volumeSlider", 0, 256, 200, {224, 138, 161, 16}, content);
  volumeSlider->setAccessibleName("Volume");
  pitchCaption = NewLabel("pitchCaption", "Pitch", {165, 164, 100, 20}, false, content);
  pitchSlider = NewSlider("pitchSlider", -100, 100, 0, {224, 168, 161, 16}, content);
  pitchSlider->setAccessibleName("Pitch");
  pitchText = NewLabel("pitchText", "0%", {398, 164, 36, 20}, false, content);
  coverGroup = NewGroup("coverGroup", "Cover", {449, 4, 135, 189}, content);
  coverPicture = NewLabel("coverPicture", {}, {455, 27, 123, 123}, false, content);
  coverPicture->setAlignment(Qt::AlignCenter);
  coverPicture->setAccessibleName("Cover");
  coverPicture->setForegroundRole(QPalette::PlaceholderText);

  connect(playButton, &QPushButton::clicked, this, &SongDetailsDrawer::Play);
  connect(stopButton, &QPushButton::clicked, this, &SongDetailsDrawer::Stop);
  connect(pitchSlider, &QSlider::valueChanged, this, &SongDetailsDrawer::PitchChanged);
  connect(volumeSlider, &QSlider::valueChanged, this, &SongDetailsDrawer::VolumeChanged);

  // The player starts at the sliders' settings, so what is heard matches
  // what they show.
  VolumeChanged(volumeSlider->value());
  PitchChanged(pitchSlider->value());
}

SongDetailsDrawer::~SongDetailsDrawer() { wantedCover_->store(-1); }

double SongDetailsDrawer::PlaybackRate(int pitch) { return 1.0 + pitch / 1000.0; }

QString SongDetailsDrawer::PitchText(int pitch) { return QString::number(pitch / 10.0) + "%"; }

// Stop and every selection change leave the song loaded, stopped at its
// start, at normal speed.
void SongDetailsDrawer::StopAndRewind() {
  player_->Stop();
  player_->SetPosition(0);
  pitchSlider->setValue(0);  // and with it the rate, through its handler
}

void SongDetailsDrawer::ShowSong(const QString& path, std::shared_ptr<const library::IpodSongs> ipod) {
  StopAndRewind();
  const library::Track* known = ipod ? ipod->TrackOf(BytesFromText(path).toStdString()) : nullptr;
  // A fresh record: a file that cannot be read shows empty texts rather than
  // the previous song's. What its tags leave empty, the library may know.
  AudioTagX tag;
  tag.Read(BytesFromText(path).toStdString());
  const library::Track none;
  const library::Track& library = known ? *known : none;
  auto text = [](const std::string& fromTags, const std::string& fromLibrary) {
    return QString::fromStdString(fromTags.empty() ? fromLibrary : fromTags);
  };
  auto number = [](uint32_t value) { return value ? std::to_string(value) : std::string(); };
  titleText->setText(text(tag.Title, library.title));
  artistText->setText(text(tag.Artist, library.artist));
  albumText->setText(text(tag.Album, library.album));
  const QString track = text(tag.Track, number(library.trackNumber));
  const QString tracks = text(tag.TotTracks, number(library.trackCount));
  trackText->setText(track.isEmpty() || tracks.isEmpty() ? track : track + " of " + tracks);
  sizeText->setText(QString::fromStdString(tag.SizeMB) + " MB");
  yearText->setText(text(tag.Year, number(library.year)));

  // A cover takes a read of the song's tag or of the iPod's artwork, which
  // a slow iPod makes long.
  coverPicture->clear();
  const int generation = ++coverGeneration_;
  wantedCover_->store(generation);
  QPointer<SongDetailsDrawer> drawer(this);
  QThreadPool::globalInstance()->start([drawer, generation, wanted = wantedCover_, path, ipod = std::move(ipod)] {
    QImage cover = SongCover(path, ipod.get(), [&wanted, generation] { return wanted->load() != generation; });
    QMetaObject::invokeMethod(
        qApp,
        [drawer, generation, cover = std::move(cover)] {
          if (drawer && generation == drawer->coverGeneration_) drawer->ShowCover(cover);
        },
        Qt::QueuedConnection);
  });
}

void SongDetailsDrawer::ShowCover(const QImage& cover) {
  if (cover.isNull()) {
    coverPicture->setText("No cover");
  } else {
    const qreal ratio = coverPicture->devicePixelRatioF();
    QPixmap pixmap =
        QPixmap::fromImage(cover.scaled(coverPicture->size() * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(ratio);
    coverPicture->setPixmap(pixmap);
  }
  emit coverShown();
}

// Play: the selected song from its beginning, at the pitch slider's rate,
// also when a song is playing already.
void SongDetailsDrawer::Play() {
  std::optional<QString> path = selectedSong_();
  if (!path) return;
  player_->Load(*path);
  player_->SetRate(PlaybackRate(pitchSlider->value()));
  player_->Play();
}

void SongDetailsDrawer::Stop() { StopAndRewind(); }

void SongDetailsDrawer::ReleaseSong() {
  StopAndRewind();
  player_->Load(QString());
}

void SongDetailsDrawer::PitchChanged(int value) {
  player_->SetRate(PlaybackRate(value));
  pitchText->setText(PitchText(value));
}

void SongDetailsDrawer::VolumeChanged(int value) { player_->SetVolume(value); }
