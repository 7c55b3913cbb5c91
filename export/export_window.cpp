// SPDX-License-Identifier: GPL-3.0-or-later
#include "export_window.h"

#include "plural.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QFutureWatcher>
#include <QTimer>
#include <QVBoxLayout>

#include "remembered.h"
#include "exporter.h"
#include "lossless_text.h"
#include "platform.h"
#include "run_off_thread.h"

namespace {

// An export that took longer than this is also told by a notification, as
// the user has likely turned to something else.
constexpr qint64 kNotifyAfterMs = 10000;
constexpr int kPreviewNames = 3;

QString Megabytes(qint64 bytes) {
  if (bytes >= 10'000'000'000) return QString::number(static_cast<double>(bytes) / 1e9, 'f', 1) + " GB";
  return QString::number(static_cast<double>(bytes) / 1e6, 'f', bytes < 10'000'000 ? 1 : 0) + " MB";
}

QString TimeText(qint64 seconds) {
  return seconds >= 3600 ? QStringLiteral("%1:%2:%3")
                               .arg(seconds / 3600)
                               .arg(seconds / 60 % 60, 2, 10, QChar('0'))
                               .arg(seconds % 60, 2, 10, QChar('0'))
                         : QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QChar('0'));
}

// A window-modal progress dialog for the export: songs and megabytes done,
// the song being copied, the time left; its Cancel cancels the export. It
// follows the copier's progress through queued signals.
QProgressDialog* ShowExportProgress(QWidget* window, const std::shared_ptr<exporting::Exporter>& exporter) {
  SongCopier& copier = exporter->Copier();
  auto* dialog = new QProgressDialog(window);
  dialog->setObjectName("exportProgress");
  dialog->setWindowTitle(ExportWindow::tr("Export Songs"));
  dialog->setWindowModality(Qt::WindowModal);
  dialog->setAutoClose(false);
  dialog->setAutoReset(false);
  dialog->setMinimumDuration(0);
  dialog->setRange(0, 1000);
  dialog->setMinimumWidth(420);
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  // The exporter outlives the dialog: the window holds it until the run
  // has ended, and the dialog goes then.
  const QList<CopyJob>* jobs = &copier.Jobs();
  auto show = [dialog, clock, jobs](qint64 done, qint64 total, int file) {
    QString text = ExportWindow::tr("Song %1 of %2, %3 of %4")
                       .arg(std::min<qsizetype>(file + 1, jobs->size()))
                       .arg(jobs->size())
                       .arg(Megabytes(done), Megabytes(total));
    if (done > 0 && total > done && clock->elapsed() > 2000)
      text += ExportWindow::tr(", %1 left").arg(TimeText((total - done) * clock->elapsed() / done / 1000 + 1));
    if (file >= 0 && file < jobs->size()) text += '\n' + QFileInfo((*jobs)[file].target).fileName();
    dialog->setLabelText(text);
    dialog->setValue(total > 0 ? static_cast<int>(done * 1000 / total) : 0);
  };
  show(0, copier.TotalBytes(), 0);
  QObject::connect(dialog, &QProgressDialog::canceled, dialog, [exporter] { exporter->Cancel(); });
  QObject::connect(&copier, &SongCopier::progress, dialog, show, Qt::QueuedConnection);
  dialog->show();
  return dialog;
}

// Runs work on the thread pool and then done(result) on receiver's thread;
// nothing when receiver is gone by then or the work was cancelled. The
// future lets the caller cancel the work and wait for it.
template <class Result, class Work, class Done>
QFuture<Result> RunInBackground(QObject* receiver, Work work, Done done) {
  QFuture<Result> future = RunOffThread(std::move(work));
  auto* watcher = new QFutureWatcher<Result>(receiver);
  QObject::connect(watcher, &QFutureWatcher<Result>::finished, receiver, [watcher, done = std::move(done)] {
    watcher->deleteLater();
    if (!watcher->isCanceled() && watcher->future().resultCount() > 0) done(watcher->future().result());
  });
  watcher->setFuture(future);
  return future;
}

}  // namespace

ExportWindow::ExportWindow(Platform& platform, const QString& ipod, std::shared_ptr<const library::IpodSongs> listing,
                           const QStringList& paths, int playlist, QWidget* parent)
    : QDialog(parent), platform_(platform) {
  setObjectName("ExportWindow");
  setWindowTitle(tr("Export Songs"));

  folder =
      new QLineEdit(Remembered::Get("ExportFolder", QStandardPaths::writableLocation(QStandardPaths::MusicLocation)));
  folder->setObjectName("folder");
  folder->setAccessibleName(tr("Export folder"));
  choose = new QPushButton(tr("Choose…"));
  choose->setObjectName("choose");
  names = new QComboBox;
  names->setObjectName("names");
  names->setEditable(true);
  names->setAccessibleName(tr("File names"));
  names->setToolTip(QCoreApplication::translate("Export", exporting::kTemplateHelp));
  for (const exporting::NamedTemplate& t : exporting::kTemplates) {
    names->addItem(t.text);
    names->setItemData(names->count() - 1, QCoreApplication::translate("Export", t.label), Qt::ToolTipRole);
  }
  names->setCurrentText(Remembered::Get("ExportNames", exporting::kDefaultTemplate));
  // Wide enough for the default template whole.
  names->setMinimumWidth(names->fontMetrics().horizontalAdvance(exporting::kDefaultTemplate) +
                         names->fontMetrics().averageCharWidth() * 6);
  templateProblem = new QLabel;
  templateProblem->setObjectName("templateProblem");
  templateProblem->setTextFormat(Qt::PlainText);
  templateProblem->setWordWrap(true);
  templateProblem->hide();
  preview = new QLabel(tr("Reading the songs' tags…"));
  preview->setObjectName("preview");
  preview->setTextFormat(Qt::PlainText);
  preview->setTextInteractionFlags(Qt::TextSelectableByMouse);
  playlists = new QCheckBox(tr("Write the iPod's playlists"));
  playlists->setObjectName("playlists");
  playlists->setChecked(Remembered::Get("ExportPlaylists", "true") == "true");
  fillTags = new QCheckBox(tr("Write what the iPod knows into the copies"));
  fillTags->setObjectName("fillTags");
  fillTags->setToolTip(
      tr("The names a song's own tags lack, its rating and its play count, from the iPod's library, go into the "
         "copy's tags, and its album's cover when it carries no picture. The iPod's files and the audio stay as "
         "they are."));
  fillTags->setChecked(Remembered::Get("ExportFillTags", "false") == "true");
  itunesLibrary = new QCheckBox(tr("Write an iTunes library file"));
  itunesLibrary->setObjectName("itunesLibrary");
  itunesLibrary->setToolTip(
      tr("\"iTunes Library.xml\" in the folder lists every song with its ratings, play and skip counts, dates "
         "added and last played, and the iPod's playlists, for players that import an iTunes library (MusicBee, "
         "JRiver, rekordbox, Traktor, Serato, Swinsian)."));
  itunesLibrary->setChecked(Remembered::Get("ExportItunesLibrary", "false") == "true");
  summary = new QLabel;
  summary->setObjectName("summary");
  summary->setWordWrap(true);
  buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
  buttons->addButton(tr("Export"), QDialogButtonBox::AcceptRole)->setObjectName("export");
  buttons->button(QDialogButtonBox::Cancel)->setObjectName("cancel");

  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(folder, 1);
  folderRow->addWidget(choose);
  auto* form = new QFormLayout;
  form->addRow(tr("Into:"), folderRow);
  form->addRow(tr("Names:"), names);
  form->addRow(QString(), templateProblem);
  form->addRow(tr("For example:"), preview);
  form->addRow(QString(), playlists);
  form->addRow(QString(), fillTags);
  form->addRow(QString(), itunesLibrary);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(summary);
  layout->addStretch(1);
  layout->addWidget(buttons);

  replanSoon_ = new QTimer(this);
  replanSoon_->setSingleShot(true);
  replanSoon_->setInterval(250);
  connect(replanSoon_, &QTimer::timeout, this, &ExportWindow::Replan);
  // A changed choice makes the plan shown stale at once: Export waits for
  // the new one, so that it never runs an export the window no longer shows.
  auto choiceChanged = [this] {
    plan_.reset();
    ++planGeneration_;
    ShowPlan();
    replanSoon_->start();
  };
  connect(folder, &QLineEdit::textChanged, this, choiceChanged);
  connect(names, &QComboBox::currentTextChanged, this, choiceChanged);
  connect(playlists, &QCheckBox::toggled, this, choiceChanged);
  connect(fillTags, &QCheckBox::toggled, this, choiceChanged);
  connect(itunesLibrary, &QCheckBox::toggled, this, choiceChanged);
  connect(choose, &QPushButton::clicked, this, &ExportWindow::ChooseFolder);
  connect(buttons, &QDialogButtonBox::accepted, this, &ExportWindow::Export);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  ShowPlan();

  // The songs' records: the tags the scan read, else the library's names
  // (the copies' own tags settle them as they are written), and only songs
  // that nothing names have their tags read here. Without a scan's listing
  // the iPod is listed first, off this thread: a slow iPod takes seconds.
  const std::string root = BytesFromText(ipod).toStdString();
  if (listing && listing->Root() != root) listing.reset();
  std::vector<std::string> wanted;
  for (const QString& path : paths) wanted.push_back(BytesFromText(path).toStdString());
  struct Read {
    std::shared_ptr<const library::IpodSongs> ipod;
    std::vector<library::IpodSong> songs;
    std::vector<library::IpodPlaylist> playlists;
    QStringList notes;
  };
  auto readSoFar = reading_;
  work_.append(QFuture<void>(RunInBackground<Read>(
      this,
      [listing, root, wanted, playlist, readSoFar](QPromise<Read>& promise) {
        const std::shared_ptr<const library::IpodSongs> songs =
            listing ? listing
                    : std::make_shared<const library::IpodSongs>(root, [&promise] { return promise.isCanceled(); });
        if (promise.isCanceled()) return;
        Read read;
        read.ipod = songs;
        std::vector<library::SongFile> files;
        if (wanted.empty())
          files = songs->Files().songs;
        else
          for (const std::string& path : wanted) files.push_back({path, songs->TrackOf(path)});
        readSoFar->total = static_cast<int>(files.size());
        // Each song's tags are a read of the iPod: a window closed or a
        // program quitting meanwhile stops between them.
        for (const library::SongFile& file : files) {
          if (promise.isCanceled()) return;
          read.songs.push_back(songs->Recall(file));
          ++readSoFar->done;
        }
        read.playlists = songs->Playlists();
        if (playlist >= 0) {
          std::vector<library::IpodPlaylist> chosen;
          if (static_cast<size_t>(playlist) < read.playlists.size()) chosen.push_back(read.playlists[playlist]);
          read.playlists = std::move(chosen);
        }
        for (const std::string& note : songs->Notes("will not be copied"))
          read.notes.append(TextFromBytes(QByteArray::fromStdString(note)));
        promise.addResult(std::move(read));
      },
      [this](Read read) {
        ipod_ = std::move(read.ipod);
        songs_ = std::make_shared<const std::vector<library::IpodSong>>(std::move(read.songs));
        playlists_ = std::move(read.playlists);
        notes_ = std::move(read.notes);
        readingShown_->stop();
        Replan();
      })));
  // A count while songs are read, for an iPod without a scan's listing.
  readingShown_ = new QTimer(this);
  readingShown_->setInterval(200);
  connect(readingShown_, &QTimer::timeout, this, &ExportWindow::ShowPlan);
  readingShown_->start();
}

ExportWindow::~ExportWindow() { StopPlanning(); }

void ExportWindow::StopPlanning() {
  // An export under way is cancelled too: what it copied so far stays.
  if (exporter_) exporter_->Cancel();
  exportRun_.waitForFinished();
  exporter_.reset();
  for (QFuture<void>& work : work_) work.cancel();
  for (QFuture<void>& work : work_) work.waitForFinished();
  work_.clear();
}

exporting::Options ExportWindow::Choices() const {
  exporting::Options options;
  options.folder = folder->text().trimmed();
  options.nameTemplate = names->currentText();
  options.playlists = playlists->isChecked();
  options.fillTags = fillTags->isChecked();
  options.itunesLibrary = itunesLibrary->isChecked();
  return options;
}

void ExportWindow::ChooseFolder() {
  const QString chosen = platform_.ChooseFolder(this, folder->text(), tr("Choose the Folder to Export Into"));
  if (!chosen.isEmpty()) folder->setText(chosen);
}

// Plans on a thread of its own; only the newest plan is shown.
void ExportWindow::Replan() {
  const exporting::Options options = Choices();
  const QString problem = exporting::TemplateProblem(options.nameTemplate);
  templateProblem->setText(problem);
  templateProblem->setVisible(!problem.isEmpty());
  if (!songs_ || !problem.isEmpty()) return ShowPlan();
  // The preview needs no plan: three songs' names now.
  QStringList examples;
  for (size_t i = 0; i < songs_->size() && examples.size() < kPreviewNames; ++i)
    examples.append(exporting::TargetName((*songs_)[i], options));
  preview->setText(examples.join('\n'));
  const int generation = ++planGeneration_;
  // A plan for earlier choices is no longer wanted.
  for (QFuture<void>& work : work_) work.cancel();
  work_.removeIf([](const QFuture<void>& work) { return work.isFinished(); });
  work_.append(QFuture<void>(RunInBackground<std::shared_ptr<exporting::Plan>>(
      this,
      [songs = songs_, playlists = playlists_, options, ipod = ipod_] {
        // A playlist's songs outside the selection are looked for where an
        // earlier export put them.
        return std::make_shared<exporting::Plan>(exporting::PlanExport(
            *songs, playlists, options,
            [ipod](const std::string& path) -> std::optional<library::IpodSong> { return ipod->Describe(path); }));
      },
      [this, generation](const std::shared_ptr<exporting::Plan>& plan) {
        if (generation != planGeneration_) return;
        plan_ = std::make_unique<exporting::Plan>(std::move(*plan));
        ShowPlan();
        emit planned();
      })));
}

void ExportWindow::ShowPlan() {
  QPushButton* exportButton = buttons->findChild<QPushButton*>("export");
  const bool ready = plan_ && !folder->text().trimmed().isEmpty() && templateProblem->isHidden();
  if (!templateProblem->isHidden()) {
    summary->clear();
  } else if (!plan_) {
    const int done = reading_->done, total = reading_->total;
    summary->setText(songs_      ? tr("Looking at the folder…")
                     : total > 0 ? tr("Reading the songs' tags… %1 of %2").arg(done).arg(total)
                                 : tr("Reading the songs' tags…"));
  } else {
    QString text =
        EnglishPlural(tr("%n song(s), %1", nullptr, static_cast<int>(plan_->copies.size())), plan_->copies.size())
            .arg(Megabytes(plan_->bytesTotal));
    if (plan_->alreadyThere) text += tr(", %1 already there").arg(plan_->alreadyThere);
    if (!plan_->playlists.isEmpty())
      text += EnglishPlural(tr(", %n playlist(s)", nullptr, static_cast<int>(plan_->playlists.size())),
                            plan_->playlists.size());
    if (plan_->freeBytes >= 0) text += tr("; %1 free").arg(Megabytes(plan_->freeBytes));
    text += '.';
    if (!plan_->problem.isEmpty())
      text += '\n' + plan_->problem + '.';
    else if (!plan_->Fits())
      text += '\n' + tr("The folder's disk is too small: %1 are needed.").arg(Megabytes(plan_->bytesToCopy));
    for (const QString& note : notes_ + plan_->notes) text += '\n' + note.left(1).toUpper() + note.mid(1) + '.';
    summary->setText(text);
  }
  exportButton->setEnabled(ready && plan_->Fits() && plan_->problem.isEmpty() && !plan_->copies.isEmpty());
}

void ExportWindow::Export() {
  if (!plan_ || exportRun_.isRunning()) return;
  const exporting::Options options = Choices();
  Remembered::Set("ExportFolder", options.folder);
  Remembered::Set("ExportNames", options.nameTemplate);
  Remembered::Set("ExportPlaylists", options.playlists ? "true" : "false");
  Remembered::Set("ExportFillTags", options.fillTags ? "true" : "false");
  Remembered::Set("ExportItunesLibrary", options.itunesLibrary ? "true" : "false");
  // The plan shown is the one carried out; the folder may have changed
  // since, which the copier's own checks cover.
  auto exporter = std::make_shared<exporting::Exporter>(*plan_, ipod_);
  exporter_ = exporter;
  QProgressDialog* dialog = ShowExportProgress(this, exporter);
  QElapsedTimer clock;
  clock.start();
  exportRun_ = RunOffThread([exporter] { exporter->Run(); });
  auto* watcher = new QFutureWatcher<void>(this);
  connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher, dialog, exporter, clock, options] {
    watcher->deleteLater();
    delete dialog;
    if (exporter_ != exporter) return;  // stopped by quitting: nothing to tell
    exporter_.reset();
    Exported(exporter->Result(), clock.elapsed(), options.folder);
  });
  watcher->setFuture(exportRun_);
}

// Tells the user what the export did, once it has ended.
void ExportWindow::Exported(const exporting::Summary& result, qint64 elapsedMs, const QString& target) {
  const QString message = exporting::SummaryMessage(result);
  if (elapsedMs > kNotifyAfterMs) platform_.Notify(tr("Export finished"), message.section('\n', 0, 0));
  // Where the songs went is where the user goes next.
  if (QDir(target).exists()) {
    if (platform_.MessageBoxWithAction(this, message, tr("Open Folder"))) platform_.OpenFolder(target);
  } else {
    platform_.MessageBox(this, message);
  }
  emit exported();
  if (result.Complete())
    accept();
  else
    Replan();
}
