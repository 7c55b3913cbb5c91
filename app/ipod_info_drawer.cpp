// SPDX-License-Identifier: GPL-3.0-or-later
#include "ipod_info_drawer.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "ipod.h"
#include "ipod_model.h"
#include "itunes_db.h"
#include "lossless_text.h"
#include "one_instance.h"
#include "program_font.h"
#include "run_off_thread.h"
#include "small_file.h"

namespace {
OneInstance<IpodInfoDrawer> shared;

QLabel* Value(QWidget* parent, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

}  // namespace

IpodInfoDrawer* IpodInfoDrawer::Shared(QMainWindow* parent) {
  return shared.Get([parent] { return new IpodInfoDrawer(parent); });
}

IpodInfoDrawer* IpodInfoDrawer::Existing() { return shared.Existing(); }

IpodInfoDrawer::IpodInfoDrawer(QMainWindow* parent) : Drawer(Qt::BottomDockWidgetArea, parent) {
  setObjectName("IpodInfoDrawer");
  setAttribute(Qt::WA_DeleteOnClose);

  auto* content = new QWidget(this);
  content->setObjectName("content");
  setWidget(content);

  model_ = Value(content, "model");
  capacity_ = Value(content, "capacity");
  free_ = Value(content, "free");
  songs_ = Value(content, "songs");
  playlists_ = Value(content, "playlists");
  auto* facts = new QFormLayout;
  facts->addRow(tr("Model:"), model_);
  facts->addRow(tr("Capacity:"), capacity_);
  facts->addRow(tr("Free:"), free_);
  facts->addRow(tr("Songs:"), songs_);
  facts->addRow(tr("Playlists:"), playlists_);

  sysInfoText_ = new QPlainTextEdit(content);
  sysInfoText_->setObjectName("sysInfoText");
  sysInfoText_->setAccessibleName(tr("SysInfo"));
  UseProgramFont(sysInfoText_);
  // The text is the iPod's own file: it can be read and copied from, but
  // typing in it would suggest the iPod changes.
  sysInfoText_->setReadOnly(true);
  sysInfoText_->setLineWrapMode(QPlainTextEdit::NoWrap);

  auto* layout = new QVBoxLayout(content);
  // The drawer is never smaller than its facts and a few lines of SysInfo,
  // whatever the font: the main window's minimum grows with it.
  layout->setSizeConstraint(QLayout::SetMinimumSize);
  layout->addLayout(facts);
  layout->addWidget(new QLabel(tr("SysInfo, as the iPod writes it:"), content));
  layout->addWidget(sysInfoText_, 1);
  // Room for a few lines at least; the drawer's edge can be dragged for more.
  sysInfoText_->setMinimumHeight(4 * sysInfoText_->fontMetrics().lineSpacing());

  connect(&counting_, &QFutureWatcher<Counts>::finished, this, [this] {
    if (!counting_.isCanceled()) ShowCounts(counting_.result());
  });
}

IpodInfoDrawer::Counts IpodInfoDrawer::CountLibrary(const QString& root) {
  const std::optional<library::Library> known = library::ReadIpodLibrary(BytesFromText(root).toStdString());
  Counts counts;
  if (!known) return counts;
  counts.known = true;
  counts.songs = static_cast<qsizetype>(known->tracks.size());
  for (const library::Playlist& playlist : known->playlists) counts.playlists += playlist.master ? 0 : 1;
  return counts;
}

void IpodInfoDrawer::ShowIpod(const QString& root, const QByteArray& sysInfo) {
  const std::optional<SmallFile> extended = ReadSmallFile(ipod::SysInfoExtendedPath(root), 1 << 20);
  const QString model = ipod::ModelDescription(ipod::ModelNumber(sysInfo, extended ? extended->bytes : QByteArray()));
  model_->setText(model.isEmpty() ? tr("not said in SysInfo") : model);
  const ipod::DiskSpace space = ipod::SpaceOf(root);
  const QLocale locale;
  capacity_->setText(space.total < 0 ? tr("unknown") : locale.formattedDataSize(space.total));
  free_->setText(space.free < 0 ? tr("unknown") : locale.formattedDataSize(space.free));
  sysInfoText_->setPlainText(QString::fromUtf8(sysInfo));

  // A slow iPod takes seconds to give its library.
  songs_->setText(tr("counting…"));
  playlists_->setText(tr("counting…"));
  counting_.cancel();
  counting_.setFuture(RunOffThread([root] { return CountLibrary(root); }));
}

void IpodInfoDrawer::ShowCounts(const Counts& counts) {
  if (!counts.known) {
    songs_->setText(tr("the iPod has no library of its own"));
    playlists_->setText(tr("none"));
  } else {
    songs_->setText(QLocale().toString(counts.songs));
    playlists_->setText(QLocale().toString(counts.playlists));
  }
  emit countsShown();
}

void IpodInfoDrawer::closeEvent(QCloseEvent* event) {
  Drawer::closeEvent(event);
  // Gone for the program at once, even before Qt deletes it.
  if (event->isAccepted() && shared.Existing() == this) shared.Forget();
}
