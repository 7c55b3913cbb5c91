// SPDX-License-Identifier: GPL-3.0-or-later
#include "main_window.h"

#include "save_name.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QEvent>
#include <QHeaderView>
#include <QLocale>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStatusBar>
#include <QKeyEvent>
#include <QGridLayout>
#include <QBoxLayout>
#include <QMenu>
#include <QSignalBlocker>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QRegularExpression>
#include <QSplitter>
#include <QThreadPool>
#include <QFutureWatcher>
#include <QTreeView>
#include <algorithm>

#include "app.h"
#include "copy_progress.h"
#include "ipod.h"
#include "ipod_picture.h"
#include "plays_saving.h"
#include "lossless_text.h"
#include "song_scan.h"
#include "platform.h"
#include "program_font.h"
#include "remembered.h"
#include "run_off_thread.h"
#include "export_window.h"
#include "song_copier.h"
#include "scan_progress_window.h"
#include "ipod_info_drawer.h"
#include "browser_panes.h"
#include "ipod_watch.h"

namespace {

// The size the window first opens at, where the font leaves it room: the
// list then takes what the controls leave.
constexpr int kFirstWidth = 571;
constexpr int kFirstHeight = 411;

QPushButton* NewButton(const QString& caption, const char* name, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  return button;
}

}  // namespace

MainWindow::MainWindow(App& app) : app_(app), ipods_{QString()} {
  setObjectName("MainWindow");
  setWindowTitle(tr("Songhaul"));
  setMenuBar(app.Menu());
  UseProgramFont(this);

  MakeControls();
  MakeSongView();
  BuildLayout();
  MakeStatusLine();

  for (QWidget* control : IpodControls()) control->setEnabled(false);
  // Tab goes down the left side, into the list, then along the bottom.
  const QList<QWidget*> readingOrder{findIpodButton_,
                                     ejectButton_,
                                     ipodChoice_,
                                     ipodInfoButton_,
                                     findSongsButton_,
                                     playlistChoice_,
                                     exportButton_,
                                     browserPanes_->ArtistList(),
                                     browserPanes_->AlbumList(),
                                     songView_,
                                     searchField_,
                                     searchButton_,
                                     browseButton_,
                                     fileInfosButton_,
                                     saveFileButton_};
  for (qsizetype i = 1; i < readingOrder.size(); ++i) setTabOrder(readingOrder[i - 1], readingOrder[i]);

  connect(findIpodButton_, &QPushButton::clicked, this, &MainWindow::FindIpod);
  connect(findSongsButton_, &QPushButton::clicked, this, &MainWindow::FindSongs);
  connect(searchButton_, &QPushButton::clicked, this, &MainWindow::FindNext);
  connect(saveFileButton_, &QPushButton::clicked, this, &MainWindow::SaveSongs);
  connect(ipodInfoButton_, &QPushButton::clicked, this, &MainWindow::ShowIpodInfo);
  connect(ejectButton_, &QPushButton::clicked, this, &MainWindow::EjectIpod);
  connect(fileInfosButton_, &QPushButton::clicked, this, &MainWindow::ShowSongDetails);
  connect(playlistChoice_, &QComboBox::currentIndexChanged, this, &MainWindow::ShowPlaylist);
  connect(exportButton_, &QPushButton::clicked, this, &MainWindow::ExportSongs);
  connect(searchField_, &QLineEdit::textChanged, this, &MainWindow::FilterSongs);
  connect(searchField_, &QLineEdit::returnPressed, this, &MainWindow::SelectFirstMatch);
  connect(browseButton_, &QPushButton::toggled, this, &MainWindow::ShowBrowser);
  connect(&browser_, &SongBrowser::refreshed, this, &MainWindow::ShowSongCount);

  ShowPlaylists();
  ApplyColumnLayout();

  // The first size where the font lets it be, else what the controls need.
  layout()->activate();
  resize(size() + (QSize(kFirstWidth, kFirstHeight) - centralWidget()->size()));
  // Where the user left the window last time, if it still fits a screen.
  if (const QByteArray geometry = QByteArray::fromBase64(Remembered::Get("WindowGeometry", QString()).toLatin1());
      !geometry.isEmpty())
    restoreGeometry(geometry);
  browseButton_->setChecked(Remembered::Get("BrowserShown", "true") == "true");
  ShowBrowser(browseButton_->isChecked());

  ipodWatch_ = new IpodWatch(app_.platform(), this);
  connect(ipodWatch_, &IpodWatch::ipodsChanged, this, &MainWindow::IpodsMounted);
}

void MainWindow::MakeControls() {
  findIpodButton_ = NewButton(tr("Find iPod"), "findIpodButton", this);
  ejectButton_ = NewButton(tr("Eject iPod"), "ejectButton", this);
  ipodChoice_ = new QComboBox(this);
  ipodChoice_->setObjectName("ipodChoice");
  ipodChoice_->setAccessibleName(tr("iPods found"));
  ipodInfoButton_ = NewButton(tr("iPod Info"), "ipodInfoButton", this);
  findSongsButton_ = NewButton(tr("Find Songs"), "findSongsButton", this);
  // Under "Find Songs", whose scan fills it.
  playlistChoice_ = new QComboBox(this);
  playlistChoice_->setObjectName("playlistChoice");
  playlistChoice_->setAccessibleName(tr("Playlists"));
  ipodPicture_ = new IpodPicture(this);
  ipodPicture_->setObjectName("ipodPicture");
  ipodPicture_->setFixedSize(128, 128);

  searchField_ = new QLineEdit(this);
  searchField_->setObjectName("searchField");
  searchField_->setAccessibleName(tr("Search artists, titles, albums and file names"));
  searchField_->setPlaceholderText(tr("Artist, title, album or file"));
  QPalette white = searchField_->palette();
  white.setColor(QPalette::Base, Qt::white);
  searchField_->setPalette(white);
  searchButton_ = NewButton(tr("Search"), "searchButton", this);
  fileInfosButton_ = NewButton(tr("File infos"), "fileInfosButton", this);
  saveFileButton_ = NewButton(tr("Save file"), "saveFileButton", this);
  exportButton_ = NewButton(tr("Export Songs…"), "exportButton", this);
  browseButton_ = NewButton(tr("Browse"), "browseButton", this);
  browseButton_->setCheckable(true);
  browseButton_->setAccessibleName(tr("Artists and albums"));
  browseButton_->setToolTip(tr("Show the Artists and Albums lists"));
  browserPanes_ = new BrowserPanes(browser_, this);
}

// Down the left side "Find iPod", "Eject iPod", the popup, "iPod Info",
// "Find Songs" with its playlists, and the picture at the foot; the list
// takes the rest; the search field, "Search", "File infos" and "Save file"
// along the bottom, the first two on the left and the last two on the right.
void MainWindow::BuildLayout() {
  auto* left = new QVBoxLayout;
  left->setSpacing(6);
  left->addWidget(findIpodButton_);
  left->addWidget(ejectButton_);
  left->addSpacing(4);
  left->addWidget(ipodChoice_);
  left->addSpacing(4);
  left->addWidget(ipodInfoButton_);
  left->addWidget(findSongsButton_);
  left->addWidget(playlistChoice_);
  left->addWidget(exportButton_);
  left->addStretch(1);
  left->addWidget(ipodPicture_, 0, Qt::AlignHCenter);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(searchField_);
  bottom->addSpacing(6);
  bottom->addWidget(searchButton_);
  bottom->addSpacing(6);
  bottom->addWidget(browseButton_);
  bottom->addStretch(1);
  bottom->addWidget(fileInfosButton_);
  bottom->addSpacing(4);
  bottom->addWidget(saveFileButton_);
  // Room for a few words to search for.
  searchField_->setMinimumWidth(140);

  auto* content = new QWidget(this);
  content->setObjectName("content");
  auto* grid = new QGridLayout(content);
  grid->setContentsMargins(16, 9, 7, 8);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(9);
  grid->addLayout(left, 0, 0);
  // The Artists and Albums lists above the songs, as a music player's
  // browser shows a device.
  songArea_ = new QSplitter(Qt::Vertical, content);
  songArea_->setObjectName("songArea");
  songArea_->setChildrenCollapsible(false);
  songArea_->addWidget(browserPanes_);
  songArea_->addWidget(songView_);
  songArea_->setStretchFactor(1, 2);
  grid->addWidget(songArea_, 0, 1);
  grid->addLayout(bottom, 1, 0, 1, 2);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(0, 1);
  // The left column is as wide as its widest control, and never narrower
  // than the picture.
  grid->setColumnMinimumWidth(0, 128);
  setCentralWidget(content);
}

void MainWindow::MakeSongView() {
  songView_ = new QTreeView(this);
  songView_->setObjectName("songView");
  songView_->setModel(&browser_.Songs());
  songView_->setRootIsDecorated(false);
  songView_->setUniformRowHeights(true);  // lets the view lay out 10,000 rows at once
  songView_->setItemsExpandable(false);
  songView_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  songView_->setSelectionBehavior(QAbstractItemView::SelectRows);
  songView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  songView_->setMinimumSize(200, 150);
  songView_->header()->setStretchLastSection(false);
  songView_->header()->setMinimumSectionSize(0);
  songView_->header()->setSectionsMovable(false);
  songView_->setAccessibleName(tr("Songs"));
  songView_->viewport()->installEventFilter(this);
  songView_->installEventFilter(this);
  connect(songView_->verticalScrollBar(), &QScrollBar::valueChanged, this, &MainWindow::ReadRowsInViewFirst);
  connect(&browser_.Songs(), &QAbstractItemModel::layoutChanged, this, &MainWindow::ReadRowsInViewFirst);
  connect(&browser_.Songs(), &QAbstractItemModel::modelReset, this, &MainWindow::ReadRowsInViewFirst);
  connect(songView_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &MainWindow::SelectionChanged);

  // The list's context menu offers what the buttons below it do, and the
  // export.
  listMenu_ = new QMenu(this);
  listMenu_->setObjectName("listMenu");
  listMenu_->addAction(tr("Save file"), this, &MainWindow::SaveSongs);
  listMenu_->addAction(tr("File infos"), this, &MainWindow::ShowSongDetails);
  listMenu_->addSeparator();
  listMenu_->addAction(tr("Export Songs…"), this, &MainWindow::ExportSongs);
  songView_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(songView_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // Like the buttons, the menu waits for a scan to end.
    if (!saveFileButton_->isEnabled()) return;
    listMenu_->popup(songView_->viewport()->mapToGlobal(at));
  });

  // Clicking a column's header sorts by it; the scan's own order is by
  // file name. The header's context menu adds and removes columns.
  QHeaderView* header = songView_->header();
  header->setSectionsClickable(true);
  header->setSortIndicatorShown(true);
  header->setSortIndicator(SongList::kFileName, Qt::AscendingOrder);
  connect(header, &QHeaderView::sortIndicatorChanged, this, [this](int column, Qt::SortOrder order) {
    // The list's order wins over an album's track order.
    browser_.Songs().sort(-1);
    songs_.sort(column, order);
    // All Songs keeps its order while a playlist is shown.
    if (songs_.ShowsAll()) allSongsSort_ = {column, order};
  });
  connect(header, &QHeaderView::sectionResized, this, [this](int column, int, int width) {
    if (layingOutColumns_) return;
    userSizedColumns_ = true;
    if (column >= SongList::kFirstExtraColumn && width > 0) {
      extraWidths_[column] = width;
    }
  });
  headerMenu_ = new QMenu(this);
  headerMenu_->setObjectName("headerMenu");
  for (int column = SongList::kFirstExtraColumn; column < SongList::kColumnCount; ++column) {
    QAction* action = headerMenu_->addAction(songs_.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
    action->setCheckable(true);
    connect(action, &QAction::toggled, this, [this, column](bool shown) { ShowExtraColumn(column, shown); });
  }
  header->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(header, &QWidget::customContextMenuRequested, this,
          [this, header](const QPoint& at) { headerMenu_->popup(header->mapToGlobal(at)); });
  // The columns added and their widths, as the user left them.
  const QString columns = Remembered::Get("ListColumns", QString());
  columnsChosen_ = !columns.isEmpty();
  for (const QString& column : columns.split(',', Qt::SkipEmptyParts)) {
    const QStringList parts = column.split(':');
    const int number = parts.value(0).toInt();
    if (number < SongList::kFirstExtraColumn || number >= SongList::kColumnCount || extraShown_.contains(number))
      continue;
    extraShown_.append(number);
    if (const int width = parts.value(1).toInt(); width > 0) extraWidths_[number] = width;
    headerMenu_->actions()[number - SongList::kFirstExtraColumn]->setChecked(true);
  }
}

// The status line under the controls: what a scan had to leave out, and how
// far the reading of the tags is.
void MainWindow::MakeStatusLine() {
  scanNotes_ = new QLabel(this);
  scanNotes_->setObjectName("scanNotes");
  scanNotes_->setTextFormat(Qt::PlainText);
  statusBar()->addWidget(scanNotes_, 1);
  // A label rather than a passing message, so that a screen reader finds it.
  searchNote_ = new QLabel(this);
  searchNote_->setObjectName("searchNote");
  searchNote_->setTextFormat(Qt::PlainText);
  searchNote_->hide();
  statusBar()->addWidget(searchNote_);
  songCount_ = new QLabel(this);
  songCount_->setObjectName("songCount");
  songCount_->setAccessibleName(tr("Songs shown"));
  statusBar()->addPermanentWidget(songCount_);
  ShowSongCount();
  readingBar_ = new QProgressBar(this);
  readingBar_->setObjectName("readingBar");
  readingBar_->setAccessibleName(tr("Reading the songs' tags"));
  readingBar_->setMinimumWidth(
      readingBar_->fontMetrics().horizontalAdvance(tr("Tags: %1 of %2").arg(40000).arg(40000)) + 40);
  readingBar_->setTextVisible(true);
  statusBar()->addPermanentWidget(readingBar_);
  stopReadingButton_ = NewButton(tr("Stop"), "stopReadingButton", this);
  stopReadingButton_->setAccessibleName(tr("Stop reading the songs' tags"));
  statusBar()->addPermanentWidget(stopReadingButton_);
  connect(stopReadingButton_, &QPushButton::clicked, this, [this] {
    if (scan_) scan_->Stop();
  });
  // As tall with the progress as without, so that the window keeps its size
  // when a scan shows it.
  statusBar()->setMinimumHeight(std::max(stopReadingButton_->sizeHint().height(), readingBar_->sizeHint().height()) +
                                4);
  ShowReading(0, 0);
  statusBar()->setSizeGripEnabled(false);
}

MainWindow::~MainWindow() {
  StopBackgroundWork();
  // Closing the window still hides the list, which moves its scroll bar
  // and may touch its selection: no slot of this half-destroyed window may
  // run then.
  songView_->verticalScrollBar()->disconnect(this);
  songView_->selectionModel()->disconnect(this);
}

bool MainWindow::IpodInfoOpen() const {
  const IpodInfoDrawer* drawer = IpodInfoDrawer::Existing();
  return drawer && drawer->IsOpen();
}

bool MainWindow::SongDetailsOpen() const {
  const SongDetailsDrawer* drawer = songDetails_.Existing();
  return drawer && drawer->IsOpen();
}

QList<QWidget*> MainWindow::IpodControls() const {
  return {findSongsButton_, saveFileButton_, ipodInfoButton_,  searchButton_, ejectButton_,
          ipodChoice_,      searchField_,    fileInfosButton_, exportButton_};
}

QMenu* MainWindow::ProgramMenu() const { return menuBar()->findChild<QMenu*>("programMenu"); }
QAction* MainWindow::PreferencesItem() const { return menuBar()->findChild<QAction*>("preferences"); }
QAction* MainWindow::AboutItem() const { return menuBar()->findChild<QAction*>("about"); }
QAction* MainWindow::CheckForUpdateItem() const { return menuBar()->findChild<QAction*>("checkForUpdate"); }

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // Enter in the list opens File infos; Ctrl+A (select all) is the list's
  // own, and Delete does nothing: nothing on the iPod is ever removed.
  if (watched == songView_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && fileInfosButton_->isEnabled()) {
      ShowSongDetails();
      return true;
    }
  }
  if (event->type() == QEvent::Resize && watched == songView_->viewport() && !userSizedColumns_) LayOutColumns();
  return QMainWindow::eventFilter(watched, event);
}

// Artist and title are known with details on, and from an iPod's library.
bool MainWindow::NamesKnown() const { return app_.showDetails.load() || (ipodSongs_ && ipodSongs_->Known()); }

void MainWindow::ApplyColumnLayout() {
  userSizedColumns_ = false;
  LayOutColumns();
}

// The described columns share what the added ones leave of the width.
namespace {
// An added column's first width: room for an album or genre name, or for a
// number.
int ExtraColumnWidth(int column) { return column == SongList::kAlbum || column == SongList::kGenre ? 140 : 80; }
}  // namespace

void MainWindow::LayOutColumns() {
  layingOutColumns_ = true;
  columnPercents_ = NamesKnown() ? QList<int>{33, 0, 33, 33} : QList<int>{100};
  QHeaderView* header = songView_->header();
  int extras = 0;
  for (int column = SongList::kFirstExtraColumn; column < SongList::kColumnCount; ++column) {
    const bool shown = extraShown_.contains(column);
    header->setSectionHidden(column, !shown);
    if (!shown) continue;
    header->resizeSection(column, extraWidths_.value(column, ExtraColumnWidth(column)));
    extras += header->sectionSize(column);
  }
  const int width = std::max(songView_->viewport()->width() - extras, 100);
  for (int column = 0; column < SongList::kFirstExtraColumn; ++column) {
    // The path column is never shown, whatever the widths say.
    int percent = column == SongList::kPath ? 0 : columnPercents_.value(column, 0);
    header->setSectionHidden(column, percent == 0);
    if (percent) header->resizeSection(column, width * percent / 100);
  }
  layingOutColumns_ = false;
}

void MainWindow::ShowExtraColumn(int column, bool shown) {
  if (column < SongList::kFirstExtraColumn || column >= SongList::kColumnCount) return;
  columnsChosen_ = true;
  if (shown == extraShown_.contains(column)) return;
  if (shown)
    extraShown_.append(column);
  else
    extraShown_.removeAll(column);
  if (QAction* action = headerMenu_->actions().value(column - SongList::kFirstExtraColumn)) {
    const QSignalBlocker quiet(action);
    action->setChecked(shown);
  }
  if (userSizedColumns_) {
    // The user's widths stay; the new column comes at its own width.
    layingOutColumns_ = true;
    songView_->header()->setSectionHidden(column, !shown);
    if (shown) songView_->header()->resizeSection(column, extraWidths_.value(column, ExtraColumnWidth(column)));
    layingOutColumns_ = false;
  } else {
    LayOutColumns();
  }
  RememberLayout();
}

// The added columns the list starts with until the user chooses: an iPod's
// library knows albums and lengths without reading a song.
void MainWindow::ShowDefaultColumns(bool library) {
  const QList<int> wanted = library ? QList<int>{SongList::kAlbum, SongList::kLength} : QList<int>{};
  if (wanted == extraShown_) return;
  extraShown_ = wanted;
  for (int column = SongList::kFirstExtraColumn; column < SongList::kColumnCount; ++column) {
    QAction* action = headerMenu_->actions().value(column - SongList::kFirstExtraColumn);
    const QSignalBlocker quiet(action);
    action->setChecked(extraShown_.contains(column));
  }
  LayOutColumns();
}

void MainWindow::RememberLayout() {
  QStringList columns;
  for (int column : extraShown_)
    columns.append(extraWidths_.contains(column) ? QStringLiteral("%1:%2").arg(column).arg(extraWidths_[column])
                                                 : QString::number(column));
  // Until the user chooses, an iPod's library brings its own columns.
  if (columnsChosen_) Remembered::Set("ListColumns", columns.join(','));
  Remembered::Set("WindowGeometry", QString::fromLatin1(saveGeometry().toBase64()));
}

QString MainWindow::SelectedIPod() const {
  int row = ipodChoice_->currentIndex();
  return row >= 0 && row + 1 < ipods_.size() ? ipods_[row + 1] : QString();
}

// Find iPod: every volume whose root holds an item named "iPod_Control".
void MainWindow::FindIpod() {
  ipods_ = QStringList{QString()};
  ipodChoice_->clear();
  for (const Volume& volume : app_.platform().MountedVolumes()) {
    if (!ipod::IsIpod(volume.root)) continue;
    songs_.AddRow("Found an iPod : " + volume.name);
    ipods_.append(volume.root);
    ipodChoice_->addItem(volume.name);
    // While a scan lists the songs the group stays locked, so that no
    // second scan can start; the scan unlocks it when every song is listed.
    if (!listing_) {
      app_.UnlockIpodControls();
      fileInfosButton_->setEnabled(true);
    }
  }
  if (ipodChoice_->count() > 0) ipodChoice_->setCurrentIndex(0);
}

// Find Songs: empties the list and scans the iPod chosen in the popup on a
// thread of its own. Without a chosen iPod there is nothing to scan; the
// tags a previous scan is still reading are left unread.
void MainWindow::FindSongs() {
  QString ipod = SelectedIPod();
  if (ipod.isEmpty() || listing_) return;
  StopScan();
  songs_.RemoveAllRows();
  ipodSongs_.reset();
  listedIpod_ = ipod;
  ShowPlaylists();
  ShowScanNotes({});
  songView_->setEnabled(false);
  // Locked before the thread starts, so a second press cannot slip in.
  app_.LockIpodControls();
  listing_ = true;
  ScanProgressWindow* progress = ScanProgressWindow::Shared(this);
  progress->show();

  scan_ = std::make_unique<SongScan>(ipod, app_.showDetails);
  SongScan* thread = scan_.get();
  // Signals of a scan that was stopped for a newer one are not this list's.
  const int generation = ++scanGeneration_;
  auto current = [this, generation] { return generation == scanGeneration_; };
  connect(progress, &ScanProgressWindow::cancelRequested, thread, &SongScan::Stop);
  // Lists arrive by value: taking a copy of the scan thread's list is what
  // orders the reads below after that thread's writes in a way
  // ThreadSanitizer sees (the event queue's lock inside Qt is hidden from it).
  // NOLINTBEGIN(performance-unnecessary-value-param): the copies are that order.
  connect(thread, &SongScan::rowsFound, this, [this, current](QList<SongRow> rows) {
    if (!current()) return;
    songs_.AddRows(rows);
    if (ScanProgressWindow* shown = ScanProgressWindow::Existing()) shown->SetFound(songs_.rowCount());
  });
  connect(thread, &SongScan::listed, this, [this, current](std::shared_ptr<const library::IpodSongs> songs) {
    if (current()) ipodSongs_ = std::move(songs);
  });
  connect(thread, &SongScan::notesFound, this, [this, current](QStringList notes) {
    if (current()) ShowScanNotes(notes);
  });
  connect(thread, &SongScan::scanDone, this, [this, current] {
    if (current()) ScanDone();
  });
  connect(thread, &SongScan::tagsRead, this, [this, current](QList<SongRow> rows, int done, int total) {
    if (!current()) return;
    songs_.Update(rows);
    ShowReading(done, total);
  });
  // NOLINTEND(performance-unnecessary-value-param)
  connect(thread, &SongScan::tagsDone, this, [this, current] {
    if (!current()) return;
    ShowReading(0, 0);
    emit tagsFinished();
  });
  emit scanStarting(thread);
  thread->Start();
}

// The tags of the rows in view are read before the rest: asked again as the
// view scrolls, sorts or gets rows.
void MainWindow::ReadRowsInViewFirst() {
  if (!scan_ || !scan_->IsRunning()) return;
  const QModelIndex top = songView_->indexAt(QPoint(0, 0));
  if (!top.isValid()) return;
  QModelIndex bottom = songView_->indexAt(QPoint(0, songView_->viewport()->height() - 1));
  const int last = bottom.isValid() ? bottom.row() : songView_->model()->rowCount() - 1;
  QStringList paths;
  for (int row = top.row(); row <= last; ++row)
    if (const int song = browser_.Songs().SourceRow(row); song >= 0) paths.append(songs_.Row(song).path);
  scan_->ReadFirst(paths);
}

// The first note in the status line, all of them in its tooltip.
void MainWindow::ShowScanNotes(const QStringList& notes) {
  QString first = notes.value(0);
  if (!first.isEmpty()) first[0] = first[0].toUpper();
  if (notes.size() > 1) first += tr(" (and %1 more: point here)").arg(notes.size() - 1);
  scanNotes_->setText(first);
  QStringList sentences;
  for (const QString& note : notes) sentences.append(note.left(1).toUpper() + note.mid(1) + '.');
  scanNotes_->setToolTip(notes.size() > 1 ? sentences.join('\n') : QString());
}

// How far the reading of the songs' tags is, in the status line with a way
// to stop it; nothing once it is over (total 0).
void MainWindow::ShowReading(int done, int total) {
  readingBar_->setVisible(total > 0);
  stopReadingButton_->setVisible(total > 0);
  readingBar_->setRange(0, std::max(total, 1));
  readingBar_->setValue(done);
  readingBar_->setFormat(tr("Tags: %1 of %2").arg(QLocale().toString(done), QLocale().toString(total)));
}

// Every song is listed: the list and the controls are the user's again,
// while the songs' tags may still be read behind them.
void MainWindow::ScanDone() {
  listing_ = false;
  app_.UnlockIpodControls();
  // With the iPod's library the songs go as a music player lists a device:
  // by artist, album, disc and track, the album and length shown. Without
  // one, the names are the files', by file name.
  const bool library = ipodSongs_ && ipodSongs_->Known();
  scanOrder_ = library ? SongList::kArtist : SongList::kFileName;
  if (library)
    songs_.SortByArtist();
  else
    songs_.SortByName();
  {
    // The scan's order, whatever the list was sorted by.
    const QSignalBlocker quiet(songView_->header());
    songView_->header()->setSortIndicator(scanOrder_, Qt::AscendingOrder);
  }
  if (!columnsChosen_) ShowDefaultColumns(library);
  allSongsSort_ = {scanOrder_, Qt::AscendingOrder};
  ShowPlaylists();
  // The names' columns show whenever the names are known.
  if ((columnPercents_.size() > 1) != NamesKnown()) ApplyColumnLayout();
  if (ScanProgressWindow* progress = ScanProgressWindow::Existing()) progress->close();
  songView_->setEnabled(true);
  emit scanFinished();
}

void MainWindow::StopScan() {
  if (!scan_) return;
  ++scanGeneration_;  // what it still sends is no longer wanted
  // The scan looks for the request after every song and inside the
  // listing, so the wait is for one song's read at most.
  scan_.reset();
  if (listing_) {
    listing_ = false;
    app_.UnlockIpodControls();
    songView_->setEnabled(true);
  }
  ShowReading(0, 0);
  if (ScanProgressWindow* progress = ScanProgressWindow::Existing()) progress->close();
}

// The popup of playlists: "All Songs", then the iPod's own playlists in its
// order (the list of every song it keeps itself left out), each with its
// songs in its order.
void MainWindow::ShowPlaylists() {
  const QSignalBlocker quiet(playlistChoice_);
  playlistChoice_->clear();
  playlistSongs_.clear();
  playlistIndexes_.clear();
  playlistChoice_->addItem(tr("All Songs"));
  if (ipodSongs_) {
    const std::vector<library::IpodPlaylist> playlists = ipodSongs_->Playlists();
    for (size_t index = 0; index < playlists.size(); ++index) {
      const library::IpodPlaylist& playlist = playlists[index];
      if (playlist.master) continue;
      std::vector<int> rows;
      for (const std::string& path : playlist.paths)
        if (const int song = songs_.SongAt(TextFromBytes(QByteArray::fromStdString(path))); song >= 0)
          rows.push_back(song);
      playlistChoice_->addItem(TextFromBytes(QByteArray::fromStdString(playlist.name)));
      playlistSongs_.push_back(std::move(rows));
      playlistIndexes_.append(static_cast<int>(index));
    }
  }
  playlistChoice_->setEnabled(playlistChoice_->count() > 1 && !listing_);
}

// A playlist chosen: its songs in its order, repeats kept, the sort
// indicator cleared; "All Songs": every song in the scan's order.
void MainWindow::ShowPlaylist(int index) {
  QHeaderView* header = songView_->header();
  const QSignalBlocker quiet(header);
  if (index <= 0 || index > static_cast<int>(playlistSongs_.size())) {
    // Back to every song, in the order the user chose for them.
    songs_.ShowAll();
    header->setSortIndicator(allSongsSort_.first, allSongsSort_.second);
    songs_.sort(allSongsSort_.first, allSongsSort_.second);
  } else {
    songs_.ShowSongs(playlistSongs_[index - 1]);
    header->setSortIndicator(-1, Qt::AscendingOrder);
  }
}

// Search: the next song shown after the first one selected, from the top
// after the last. Every song shown matches the field's text.
void MainWindow::FindNext() {
  const QString text = searchField_->text();
  if (text.isEmpty() || !ShowMatches(text)) return;
  const int shown = browser_.Songs().rowCount();
  if (shown == 0) return;
  int first = -1;
  for (const QModelIndex& index : songView_->selectionModel()->selectedRows())
    first = first < 0 ? index.row() : std::min(first, index.row());
  SelectShownRow((first + 1) % shown);
}

void MainWindow::FilterSongs(const QString& text) { ShowMatches(text); }

void MainWindow::SelectFirstMatch() {
  if (!searchField_->text().isEmpty() && ShowMatches(searchField_->text()) && browser_.Songs().rowCount() > 0)
    SelectShownRow(0);
}

// A text that matches no song would empty the list and drop the selection,
// so that a miss would look like the end of a search: the list stays as it
// was and the status line says so.
bool MainWindow::ShowMatches(const QString& text) {
  if (!text.isEmpty() && browser_.CountMatching(text) == 0) {
    searchNote_->setText(tr("No song matches “%1”").arg(text));
    searchNote_->show();
    return false;
  }
  searchNote_->hide();
  searchNote_->clear();
  if (browser_.Filter().text != text) browser_.SetText(text);
  return true;
}

void MainWindow::SelectShownRow(int row) {
  const QModelIndex index = browser_.Songs().index(row, SongList::kFileName);
  songView_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  songView_->scrollTo(index);
}

void MainWindow::ShowSongCount() {
  const QLocale locale;
  const int shown = browser_.ShownSongs(), all = browser_.AllSongs();
  if (all == 0)
    songCount_->clear();
  else if (browser_.Narrows())
    songCount_->setText(tr("%1 of %2 songs").arg(locale.toString(shown), locale.toString(all)));
  else
    songCount_->setText(all == 1 ? tr("1 song") : tr("%1 songs").arg(locale.toString(all)));
}

// Hidden, the lists choose nothing: every song shows again.
void MainWindow::ShowBrowser(bool shown) {
  browserPanes_->setVisible(shown);
  if (!shown) browser_.ChooseArtist(std::nullopt);
  Remembered::Set("BrowserShown", shown ? "true" : "false");
}

// The popup follows the iPods as they come and go. The first iPod to come
// when none is chosen is chosen and its songs are listed; when the iPod
// whose songs are listed goes, the list says so, and with no iPod left
// the controls that need one are locked.
void MainWindow::IpodsMounted(const QList<Volume>& mounted) {
  const bool noneChosen = SelectedIPod().isEmpty();
  QStringList roots;
  for (const Volume& volume : mounted) roots.append(volume.root);
  for (qsizetype entry = ipods_.size() - 1; entry >= 1; --entry) {
    if (roots.contains(ipods_[entry])) continue;
    const QString gone = ipods_.takeAt(entry);
    const QString name = ipodChoice_->itemText(static_cast<int>(entry - 1));
    ipodChoice_->removeItem(static_cast<int>(entry - 1));
    if (gone == listedIpod_) IpodLeft(name);
  }
  for (const Volume& volume : mounted) {
    if (ipods_.contains(volume.root)) continue;
    ipods_.append(volume.root);
    ipodChoice_->addItem(volume.name);
  }
  if (ipodChoice_->count() == 0) {
    if (!listing_) app_.LockIpodControls();
    return;
  }
  if (!listing_) {
    app_.UnlockIpodControls();
    fileInfosButton_->setEnabled(true);
  }
  if (noneChosen) {
    ipodChoice_->setCurrentIndex(0);
    FindSongs();
  }
}

void MainWindow::IpodLeft(const QString& name) {
  if (SongDetailsDrawer* details = ExistingSongDetails()) details->ReleaseSong();
  StopScan();
  if (IpodInfoOpen()) ShowIpodInfo();
  if (SongDetailsOpen()) ShowSongDetails();
  songs_.RemoveAllRows();
  ipodSongs_.reset();
  listedIpod_.clear();
  ShowPlaylists();
  songs_.AddRow(tr("%1 has been unplugged").arg(name));
}

QList<int> MainWindow::SelectedRows() const {
  QList<int> shown;
  for (const QModelIndex& index : songView_->selectionModel()->selectedRows()) shown.append(index.row());
  std::sort(shown.begin(), shown.end());
  QList<int> rows;
  for (int row : shown) rows.append(browser_.Songs().SourceRow(row));
  return rows;
}

// Save file: one selected row is copied to a file the user names; any other
// number of rows into a folder the user picks, each under its own name.
// Every message says what was really copied.
void MainWindow::SaveSongs() {
  const QList<int> rows = SelectedRows();
  if (rows.size() == 1) {
    const QString name = songs_.Cell(rows[0], SongList::kFileName);
    const QString source = songs_.Cell(rows[0], SongList::kPath);
    const QString target = app_.platform().SaveFileName(
        this,
        source.isEmpty()
            ? name
            : SaveName(songs_.Cell(rows[0], SongList::kArtist), songs_.Cell(rows[0], SongList::kTrack), source),
        tr("Save a Copy of the Song"));
    if (target.isEmpty()) return;
    // An information row has no file behind it.
    if (source.isEmpty()) return;
    // The save dialog has asked whether to replace a file of that name.
    RunCopy({{source, target, false}}, [this, name](const SongCopier& copier) {
      const CopyOutcome& outcome = copier.Outcomes().first();
      if (outcome.result == CopyOutcome::kCopied)
        app_.platform().MessageBox(this, tr("File copied"));
      else if (outcome.result == CopyOutcome::kFailed)
        app_.platform().MessageBox(this, tr("%1 could not be copied: %2.").arg(name, outcome.error));
    });
    return;
  }

  const QString folder = app_.platform().ChooseFolder(this, QString(), tr("Choose a Folder to Copy the Songs Into"));
  if (folder.isEmpty()) return;
  QList<CopyJob> jobs;
  for (int row : rows) {
    const QString source = songs_.Cell(row, SongList::kPath);
    if (!source.isEmpty())
      jobs.append({.source = source,
                   .target = folder,
                   .name = SaveName(songs_.Cell(row, SongList::kArtist), songs_.Cell(row, SongList::kTrack), source)});
  }
  RunCopy(jobs,
          [this](const SongCopier& copier) { app_.platform().MessageBox(this, FolderCopyMessage(copier.Summary())); });
}

void MainWindow::StopBackgroundWork() {
  StopScan();
  // A copy that quitting stops keeps the files it finished.
  if (copier_) copier_->Cancel();
  copying_.waitForFinished();
  copier_.reset();
  if (SongDetailsDrawer* details = ExistingSongDetails()) details->StopCoverRead();
  if (ExportWindow* exporting = ExistingExportWindow()) exporting->StopPlanning();
  playsRead_.cancel();
  playsRead_.waitForFinished();
}

void MainWindow::SavePlays() {
  const QString ipod = SelectedIPod();
  if (ipod.isEmpty()) {
    app_.platform().MessageBox(this, tr("Find your iPod first: its plays are kept in its library."));
    emit playsOffered();
    return;
  }
  const std::string root = BytesFromText(ipod).toStdString();
  if (ipodSongs_ && ipodSongs_->Root() == root) {
    OfferPlays(ipodSongs_->Known());
    return;
  }
  // A slow iPod takes seconds to give its library; a second request while
  // it is read waits for the first one's answer.
  if (playsRead_.isRunning()) return;
  playsRead_ = RunOffThread([root] { return library::ReadIpodLibrary(root); });
  auto* watcher = new QFutureWatcher<std::optional<library::Library>>(this);
  connect(watcher, &QFutureWatcher<std::optional<library::Library>>::finished, this, [this, watcher] {
    watcher->deleteLater();
    if (!playsRead_.isCanceled() && playsRead_.resultCount() > 0) OfferPlays(playsRead_.result());
  });
  watcher->setFuture(playsRead_);
}

void MainWindow::OfferPlays(const std::optional<library::Library>& known) {
  const PlaysOffer offer = OfferPlaysLog(known, QDateTime::currentSecsSinceEpoch());
  if (offer.log.plays == 0) {
    app_.platform().MessageBox(this, offer.message);
  } else if (const QString target = app_.platform().SaveFileName(this, QString::fromLatin1(kPlaysLogName),
                                                                 tr("Save the Plays for Scrobbling"));
             !target.isEmpty()) {
    app_.platform().MessageBox(this, SavePlaysLog(offer, target));
  }
  emit playsOffered();
}

void MainWindow::RunCopy(const QList<CopyJob>& jobs, const std::function<void(const SongCopier&)>& done) {
  if (copying_.isRunning()) return;
  auto copier = std::make_shared<SongCopier>(jobs);
  copier_ = copier;
  emit copyStarting(copier.get());
  copying_ = RunCopyWithProgress(this, copier, [this, copier, done] {
    if (copier_ != copier) return;  // stopped by quitting: nothing to tell
    copier_.reset();
    done(*copier);
  });
}

// iPod Info: opens the drawer with the chosen iPod's SysInfo text, or closes
// it when it is open. Without SysInfo, or without a chosen iPod, nothing
// opens.
void MainWindow::ShowIpodInfo() {
  if (IpodInfoOpen()) {
    IpodInfoDrawer::Existing()->close();
    return;
  }
  const QString ipod = SelectedIPod();
  if (ipod.isEmpty()) return;
  const std::optional<QByteArray> text = ipod::ReadSysInfo(ipod);
  if (!text) return;
  IpodInfoDrawer* drawer = IpodInfoDrawer::Shared(this);
  drawer->ShowIpod(ipod, *text);
  drawer->Open();
}

// Eject iPod: unmounts the chosen iPod; once it is gone its songs leave the
// list, both drawers close, and the commands that need an iPod are locked
// until Find iPod. A refusal is said with its reason: an iPod that stays
// mounted must not be unplugged.
void MainWindow::EjectIpod() {
  const QString ipod = SelectedIPod();
  if (ipod.isEmpty()) return;
  // The preview player holds its song open, and the scan may be reading
  // tags: either would keep the iPod busy.
  if (SongDetailsDrawer* details = ExistingSongDetails()) details->ReleaseSong();
  StopScan();
  QString why;
  const Unmounted unmounted = app_.platform().Unmount(ipod::MusicFolder(ipod), &why);
  if (unmounted == Unmounted::kRefused) {
    app_.platform().MessageBox(this, QString("The iPod could not be ejected: %1. Do not unplug it yet.").arg(why));
    return;
  }
  if (IpodInfoOpen()) ShowIpodInfo();
  if (SongDetailsOpen()) ShowSongDetails();
  songs_.RemoveAllRows();
  ipodSongs_.reset();
  listedIpod_.clear();
  ShowPlaylists();
  app_.LockIpodControls();
  app_.platform().MessageBox(this, unmounted == Unmounted::kYes
                                       ? tr("The iPod has been ejected and can be unplugged.")
                                       : tr("%1 is a folder, not a disk of its own: it has been closed, "
                                            "and there was nothing to unmount.")
                                             .arg(ipod));
}

std::optional<QString> MainWindow::SelectedSong() const {
  const QList<int> rows = SelectedRows();
  if (rows.isEmpty()) return std::nullopt;
  return songs_.Cell(rows.first(), SongList::kPath);
}

SongDetailsDrawer* MainWindow::SongDetails() {
  return songDetails_.Get([this] {
    return new SongDetailsDrawer(
        app_.platform().NewMediaPlayer(), [this] { return SelectedSong(); }, this);
  });
}

SongDetailsDrawer* MainWindow::ExistingSongDetails() const { return songDetails_.Existing(); }

// The song details drawer follows the selection, even while it is closed.
void MainWindow::SelectionChanged() {
  std::optional<QString> path = SelectedSong();
  if (songs_.rowCount() == 0 || !path) return;
  SongDetails()->ShowSong(*path, ipodSongs_);
}

// File infos: opens the details drawer on the window's right edge, or closes
// it. Closing destroys it, and the song it plays stops with it.
void MainWindow::ShowSongDetails() {
  if (SongDetailsOpen()) {
    SongDetailsDrawer* drawer = songDetails_.Existing();
    drawer->close();
    delete drawer;
  } else {
    SongDetails()->Open();
  }
}

void MainWindow::ExportSongs() {
  const QString ipod = SelectedIPod();
  if (ipod.isEmpty() || listing_) return;
  // The rows selected; with none, the songs the search or the browser
  // shows, else the playlist shown (and its playlist file), else every
  // song of the iPod.
  QList<int> rows = SelectedRows();
  const int chosen = playlistChoice_->currentIndex();
  const bool narrowed = rows.isEmpty() && browser_.Narrows();
  const int playlist = rows.isEmpty() && !narrowed && chosen > 0 ? playlistIndexes_.value(chosen - 1, -1) : -1;
  if (narrowed)
    for (int row = 0; row < browser_.Songs().rowCount(); ++row) rows.append(browser_.Songs().SourceRow(row));
  else if (playlist >= 0)
    for (int row = 0; row < songs_.rowCount(); ++row) rows.append(row);
  QStringList paths;
  for (int row : rows)
    if (const QString path = songs_.Cell(row, SongList::kPath); !path.isEmpty()) paths.append(path);
  paths.removeDuplicates();
  ExportWindow* window = export_.Get([&] {
    auto* made = new ExportWindow(app_.platform(), ipod, ipodSongs_, paths, playlist, this);
    made->setAttribute(Qt::WA_DeleteOnClose);
    made->setWindowModality(Qt::WindowModal);
    made->adjustSize();
    made->move(geometry().center() - made->rect().center());
    return made;
  });
  window->show();
  window->raise();
  window->activateWindow();
}
