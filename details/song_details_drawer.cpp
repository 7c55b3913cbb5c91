// SPDX-License-Identifier: GPL-3.0-or-later
#include "song_details_drawer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "run_off_thread.h"
#include "song_tags.h"
#include "text.h"
#include "ipod_songs.h"
#include "lossless_text.h"
#include "platform.h"
#include "program_font.h"
#include "song_cover.h"

namespace {

QLabel* NewCaption(const QString& text, const char* name, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  return label;
}

// A value: the file's text, never markup, selectable for copying.
QLabel* NewValue(const char* name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // A long title is cut at the drawer's edge rather than widening it.
  label->setMinimumWidth(1);
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  return label;
}

QSlider* NewSlider(const char* name, const QString& accessibleName, int minimum, int maximum, int value,
                   QWidget* parent) {
  auto* slider = new QSlider(Qt::Horizontal, parent);
  slider->setObjectName(name);
  slider->setAccessibleName(accessibleName);
  slider->setRange(minimum, maximum);
  slider->setValue(value);
  return slider;
}

QPushButton* NewButton(const QString& caption, const char* name, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  return button;
}

QString KindText(const std::string& fileType, const std::string& fromLibrary) {
  if (fileType == "MP3") return QCoreApplication::translate("SongDetailsDrawer", "MP3 audio file");
  if (fileType == "AAC") return QCoreApplication::translate("SongDetailsDrawer", "AAC audio file");
  return QString::fromStdString(fileType.empty() ? fromLibrary : fileType);
}

}  // namespace

SongDetailsDrawer::SongDetailsDrawer(std::unique_ptr<MediaPlayer> player, SelectedSong selectedSong,
                                     QMainWindow* parent)
    : Drawer(Qt::RightDockWidgetArea, parent), player_(std::move(player)), selectedSong_(std::move(selectedSong)) {
  setObjectName("SongDetailsDrawer");
  setWindowTitle(tr("File infos"));

  auto* content = new QWidget(this);
  content->setObjectName("content");
  // The main window's font, so that the drawer reads as part of it.
  UseProgramFont(content);
  setWidget(content);

  // Infos: a bold caption before each value, three short ones to a line.
  auto* infoGroup = new QGroupBox(tr("Infos"), content);
  infoGroup->setObjectName("infoGroup");
  auto* infos = new QGridLayout(infoGroup);
  infos->setHorizontalSpacing(6);
  infos->setVerticalSpacing(2);
  int row = 0;
  auto wholeLine = [&](const QString& caption, const char* captionName, QLabel*& value, const char* valueName) {
    infos->addWidget(NewCaption(caption, captionName, infoGroup), row, 0);
    value = NewValue(valueName, infoGroup);
    infos->addWidget(value, row++, 1, 1, 5);
  };
  struct Short {
    QString caption;
    const char* captionName;
    QLabel** value;
    const char* valueName;
  };
  auto threeOnALine = [&](const std::initializer_list<Short>& items) {
    int column = 0;
    for (const Short& item : items) {
      infos->addWidget(NewCaption(item.caption, item.captionName, infoGroup), row, column++);
      *item.value = NewValue(item.valueName, infoGroup);
      infos->addWidget(*item.value, row, column++);
    }
    ++row;
  };
  wholeLine(tr("Artist:"), "artistCaption", artistText_, "artistText");
  wholeLine(tr("Album:"), "albumCaption", albumText_, "albumText");
  wholeLine(tr("Title:"), "titleCaption", titleText_, "titleText");
  threeOnALine({{tr("Track:"), "trackCaption", &trackText_, "trackText"},
                {tr("Size:"), "sizeCaption", &sizeText_, "sizeText"},
                {tr("Year:"), "yearCaption", &yearText_, "yearText"}});
  wholeLine(tr("Genre:"), "genreCaption", genreText_, "genreText");
  threeOnALine({{tr("Disc:"), "discCaption", &discText_, "discText"},
                {tr("Rating:"), "ratingCaption", &ratingText_, "ratingText"},
                {tr("Plays:"), "playsCaption", &playsText_, "playsText"}});
  wholeLine(tr("Kind:"), "kindCaption", kindText_, "kindText");
  wholeLine(tr("Bit rate:"), "bitrateCaption", bitrateText_, "bitrateText");
  wholeLine(tr("Added:"), "addedCaption", addedText_, "addedText");
  // The values share what the captions leave; the group opens as wide as
  // a long title needs, wider where the captions ask for more.
  for (int column : {1, 3, 5}) infos->setColumnStretch(column, 1);
  infos->addItem(new QSpacerItem(420, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), row++, 0, 1, 6);

  // Player: Play and Stop on the left, the sliders with their captions
  // beside them, the pitch's percentage at the right.
  auto* playerGroup = new QGroupBox(tr("Player"), content);
  playerGroup->setObjectName("playerGroup");
  auto* playerGrid = new QGridLayout(playerGroup);
  auto* playButton = NewButton(tr("Play"), "playButton", playerGroup);
  auto* stopButton = NewButton(tr("Stop"), "stopButton", playerGroup);
  auto* volumeCaption = new QLabel(tr("Volume"), playerGroup);
  volumeCaption->setObjectName("volumeCaption");
  volumeSlider_ = NewSlider("volumeSlider", tr("Volume"), 0, 256, 200, playerGroup);
  auto* pitchCaption = new QLabel(tr("Pitch"), playerGroup);
  pitchCaption->setObjectName("pitchCaption");
  pitchSlider_ = NewSlider("pitchSlider", tr("Pitch"), -100, 100, 0, playerGroup);
  pitchText_ = new QLabel(QStringLiteral("0%"), playerGroup);
  pitchText_->setObjectName("pitchText");
  pitchText_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Room for the widest text, so that the slider keeps still as it moves.
  pitchText_->setMinimumWidth(pitchText_->fontMetrics().horizontalAdvance(PitchText(-55)) + 4);
  playProblem_ = new QLabel(playerGroup);
  playProblem_->setObjectName("playProblem");
  playProblem_->setWordWrap(true);
  playProblem_->setTextFormat(Qt::PlainText);
  playProblem_->hide();
  playerGrid->addWidget(playButton, 0, 0);
  playerGrid->addWidget(volumeCaption, 0, 1);
  playerGrid->addWidget(volumeSlider_, 0, 2);
  playerGrid->addWidget(stopButton, 1, 0);
  playerGrid->addWidget(pitchCaption, 1, 1);
  playerGrid->addWidget(pitchSlider_, 1, 2);
  playerGrid->addWidget(pitchText_, 1, 3);
  playerGrid->addWidget(playProblem_, 2, 0, 1, 4);
  playerGrid->setColumnStretch(2, 1);
  playerGrid->setColumnMinimumWidth(1, 12);

  // Cover: as large as the drawer's height leaves room for.
  auto* coverGroup = new QGroupBox(tr("Cover"), content);
  coverGroup->setObjectName("coverGroup");
  auto* coverBox = new QVBoxLayout(coverGroup);
  coverPicture_ = new QLabel(coverGroup);
  coverPicture_->setObjectName("coverPicture");
  coverPicture_->setAccessibleName(tr("Cover"));
  coverPicture_->setAlignment(Qt::AlignCenter);
  coverPicture_->setForegroundRole(QPalette::PlaceholderText);
  coverPicture_->setMinimumSize(96, 96);
  // The picture follows the room, never the other way round.
  coverPicture_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  coverPicture_->installEventFilter(this);
  coverBox->addWidget(coverPicture_);

  auto* column = new QVBoxLayout(content);
  column->addWidget(infoGroup);
  column->addWidget(playerGroup);
  column->addWidget(coverGroup, 1);
  // The dock keeps to the content's minimum size, which the layout sets.
  column->setSizeConstraint(QLayout::SetMinimumSize);

  connect(playButton, &QPushButton::clicked, this, &SongDetailsDrawer::Play);
  connect(stopButton, &QPushButton::clicked, this, &SongDetailsDrawer::Stop);
  connect(pitchSlider_, &QSlider::valueChanged, this, &SongDetailsDrawer::PitchChanged);
  connect(volumeSlider_, &QSlider::valueChanged, this, &SongDetailsDrawer::VolumeChanged);

  // The player starts at the sliders' settings, so what is heard matches
  // what they show.
  VolumeChanged(volumeSlider_->value());
  PitchChanged(pitchSlider_->value());
}

SongDetailsDrawer::~SongDetailsDrawer() { StopCoverRead(); }

void SongDetailsDrawer::StopCoverRead() {
  delete coverWatcher_;
  coverRead_.cancel();
  coverRead_.waitForFinished();
}

double SongDetailsDrawer::PlaybackRate(int pitch) { return 1.0 + pitch / 1000.0; }

QString SongDetailsDrawer::PitchText(int pitch) { return QString::number(pitch / 10.0) + "%"; }

// Stop and every selection change leave the song loaded, stopped at its
// start, at normal speed.
void SongDetailsDrawer::StopAndRewind() {
  player_->Stop();
  player_->SetPosition(0);
  pitchSlider_->setValue(0);  // and with it the rate, through its handler
  playProblem_->hide();
}

void SongDetailsDrawer::ShowSong(const QString& path, std::shared_ptr<const library::IpodSongs> ipod) {
  StopAndRewind();
  const library::Track* known = ipod ? ipod->TrackOf(BytesFromText(path).toStdString()) : nullptr;
  // A fresh record: a file that cannot be read shows empty texts rather than
  // the previous song's. What its tags leave empty, the library may know.
  const tags::SongTags song = tags::Read(BytesFromText(path).toStdString());
  const tags::Tag& tag = song.tag;
  const library::Track none;
  const library::Track& library = known ? *known : none;
  auto text = [](const std::string& fromTags, const std::string& fromLibrary) {
    return QString::fromStdString(fromTags.empty() ? fromLibrary : fromTags);
  };
  auto number = [](int64_t fromTags, uint32_t fromLibrary) {
    const int64_t value = fromTags > 0 ? fromTags : fromLibrary;
    return value > 0 ? QString::number(value) : QString();
  };
  auto ofTotal = [](const QString& one, const QString& all) {
    return one.isEmpty() || all.isEmpty() ? one : tr("%1 of %2").arg(one, all);
  };
  const QLocale locale;
  titleText_->setText(text(tag.title, library.title));
  artistText_->setText(text(tag.artist, library.artist));
  albumText_->setText(text(tag.album, library.album));
  genreText_->setText(text(tag.genre, library.genre));
  trackText_->setText(ofTotal(number(tag.track, library.trackNumber), number(tag.trackCount, library.trackCount)));
  discText_->setText(ofTotal(number(tag.disc, library.discNumber), number(tag.discCount, library.discCount)));
  sizeText_->setText(tr("%1 MB").arg(
      song.audio.size > 0 ? QString::fromStdString(text::TwoDecimalsPattern(song.audio.size, 1000000)) : QString()));
  yearText_->setText(number(tag.year, library.year));
  // The iPod's rating is the one the user gave on it, and its plays its own;
  // a song's tags give neither to the reader.
  const int stars = known ? static_cast<int>(std::min<uint32_t>(library.rating, 100) / 20) : 0;
  ratingText_->setText(stars > 0
                           ? QString(std::min(stars, 5), QChar(0x2605)) + QString(5 - std::min(stars, 5), QChar(0x2606))
                           : QString());
  ratingText_->setAccessibleName(stars > 0 ? tr("%1 of 5 stars").arg(std::min(stars, 5)) : QString());
  playsText_->setText(known ? locale.toString(library.playCount) : QString());
  kindText_->setText(KindText(song.audio.format, library.fileType));
  const QString bitrate = number(song.audio.bitrate, library.bitrate);
  bitrateText_->setText(bitrate.isEmpty() ? QString() : tr("%1 kbit/s").arg(bitrate));
  // The date is on the iPod's clock, shown here on this machine's.
  addedText_->setText(
      library.dateAdded && ipod && ipod->Known()
          ? locale.toString(QDateTime::fromSecsSinceEpoch(::library::UtcOfIpodTime(library.dateAdded, *ipod->Known())),
                            QLocale::ShortFormat)
          : QString());

  // A cover takes a read of the song's tag or of the iPod's artwork, which
  // a slow iPod makes long: off this thread, and an earlier song's read is
  // no longer wanted.
  coverPicture_->clear();
  cover_ = QImage();
  coverRead_.cancel();
  delete coverWatcher_;  // what it would still say is about the earlier song
  coverRead_ = RunOffThread([path, ipod = std::move(ipod)](QPromise<QImage>& promise) {
    if (promise.isCanceled()) return;
    // A read no longer wanted stops between the artwork database's reads.
    promise.addResult(SongCover(path, ipod.get(), [&promise] { return promise.isCanceled(); }));
  });
  coverWatcher_ = new QFutureWatcher<QImage>(this);
  connect(coverWatcher_, &QFutureWatcher<QImage>::finished, this, [this] {
    cover_ = coverRead_.resultCount() > 0 ? coverRead_.result() : QImage();
    ShowCover();
  });
  coverWatcher_->setFuture(coverRead_);
}

// The cover at the picture's size, or "No cover".
void SongDetailsDrawer::ShowCover() {
  if (cover_.isNull()) {
    coverPicture_->setText(tr("No cover"));
  } else {
    const qreal ratio = coverPicture_->devicePixelRatioF();
    QPixmap pixmap = QPixmap::fromImage(
        cover_.scaled(coverPicture_->contentsRect().size() * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(ratio);
    coverPicture_->setPixmap(pixmap);
  }
  emit coverShown();
}

bool SongDetailsDrawer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == coverPicture_ && event->type() == QEvent::Resize && !cover_.isNull()) {
    const qreal ratio = coverPicture_->devicePixelRatioF();
    QPixmap pixmap = QPixmap::fromImage(
        cover_.scaled(coverPicture_->contentsRect().size() * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(ratio);
    coverPicture_->setPixmap(pixmap);
  }
  return Drawer::eventFilter(watched, event);
}

// Play: the selected song from its beginning, at the pitch slider's rate,
// also when a song is playing already. What keeps it from being heard is
// said under the controls.
void SongDetailsDrawer::Play() {
  std::optional<QString> path = selectedSong_();
  if (!path) return;
  player_->Load(*path);
  player_->SetRate(PlaybackRate(pitchSlider_->value()));
  player_->Play();
  const QString problem = player_->Problem();
  playProblem_->setText(problem);
  playProblem_->setVisible(!problem.isEmpty());
}

void SongDetailsDrawer::Stop() { StopAndRewind(); }

void SongDetailsDrawer::ReleaseSong() {
  StopAndRewind();
  player_->Load(QString());
}

void SongDetailsDrawer::PitchChanged(int value) {
  player_->SetRate(PlaybackRate(value));
  pitchText_->setText(PitchText(value));
}

void SongDetailsDrawer::VolumeChanged(int value) { player_->SetVolume(value); }
