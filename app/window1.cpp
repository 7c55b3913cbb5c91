#include "window1.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMenu>
#include <QSignalBlocker>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeView>
#include <algorithm>

#include "app.h"
#include "copy_progress.h"
#include "ipod.h"
#include "ipod_picture.h"
#include "ipod_thread.h"
#include "platform.h"
#include "program_font.h"
#include "remembered.h"
#include "export_window.h"
#include "song_copier.h"
#include "wfinding.h"
#include "window2.h"

namespace {

constexpr int kContentWidth = 571;
constexpr int kContentHeight = 411;

QPushButton* NewButton(const char* name, const char* caption, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  return button;
}

}  // namespace

Window1::Window1(App& app) : app_(app) {
  setObjectName("Window1");
  setWindowTitle("Songhaul");
  setMenuBar(app.Menu());
  UseProgramFont(this);

  auto* content = new QWidget(this);
  content->setObjectName("content");
  // Smaller than its first size, the controls would overlap.
  content->setMinimumSize(kContentWidth, kContentHeight);
  content->setMaximumSize(32000, 32000);
  setCentralWidget(content);
  content->installEventFilter(this);

  const Qt::Edges leftTop = Qt::LeftEdge | Qt::TopEdge;
  const Qt::Edges all = Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge;
  const Qt::Edges rightBottom = Qt::RightEdge | Qt::BottomEdge;
  const Qt::Edges leftBottom = Qt::LeftEdge | Qt::BottomEdge;

  PushButton1 = NewButton("PushButton1", "Find iPod", content);
  Place(PushButton1, {16, 14, 128, 20}, leftTop);

  ListBox1 = new QTreeView(content);
  ListBox1->setObjectName("ListBox1");
  ListBox1->setModel(&songs_);
  ListBox1->setRootIsDecorated(false);
  ListBox1->setUniformRowHeights(true);  // lets the view lay out 10,000 rows at once
  ListBox1->setItemsExpandable(false);
  ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListBox1->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListBox1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListBox1->header()->setStretchLastSection(false);
  ListBox1->header()->setMinimumSectionSize(0);
  ListBox1->header()->setSectionsMovable(false);
  ListBox1->setAccessibleName("Songs");
  ListBox1->viewport()->installEventFilter(this);
  ListBox1->installEventFilter(this);
  Place(ListBox1, {150, 9, 414, 348}, all);

  PopupMenu1 = new QComboBox(content);
  PopupMenu1->setObjectName("PopupMenu1");
  Place(PopupMenu1, {16, 83, 128, 20}, leftTop);

  PushButton2 = NewButton("PushButton2", "Find Songs", content);
  Place(PushButton2, {16, 153, 128, 20}, leftTop);
  PushButton3 = NewButton("PushButton3", "Save file", content);
  Place(PushButton3, {446, 372, 105, 22}, rightBottom);
  PushButton4 = NewButton("PushButton4", "iPod Info", content);
  Place(PushButton4, {16, 121, 128, 20}, leftTop);

  Canvas1 = new IpodPicture(content);
  Canvas1->setObjectName("Canvas1");
  Place(Canvas1, {16, 198, 128, 128}, leftBottom);

  bMp3info = NewButton("bMp3info", "File infos", content);
  Place(bMp3info, {331, 372, 105, 22}, rightBottom);

  efSearch = new QLineEdit(content);
  efSearch->setObjectName("efSearch");
  QPalette white = efSearch->palette();
  white.setColor(QPalette::Base, Qt::white);
  efSearch->setPalette(white);
  Place(efSearch, {16, 372, 140, 22}, leftBottom);

  PushButton5 = NewButton("PushButton5", "Search", content);
  Place(PushButton5, {168, 372, 105, 22}, leftBottom);
  PushButton6 = NewButton("PushButton6", "Eject iPod", content);
  Place(PushButton6, {16, 46, 128, 20}, leftTop);

  for (QWidget* control : LockGroup()) control->setEnabled(false);
  PopupMenu1->setAccessibleName("iPods found");
  efSearch->setAccessibleName("Search file names");
  // Tab goes down the left side, into the list, then along the bottom.
  const QList<QWidget*> readingOrder{PushButton1, PushButton6, PopupMenu1, PushButton4, PushButton2,
                                     ListBox1, efSearch, PushButton5, bMp3info, PushButton3};
  for (qsizetype i = 1; i < readingOrder.size(); ++i) setTabOrder(readingOrder[i - 1], readingOrder[i]);

  connect(PushButton1, &QPushButton::clicked, this, &Window1::PushButton1_Action);
  connect(PushButton2, &QPushButton::clicked, this, &Window1::PushButton2_Action);
  connect(PushButton5, &QPushButton::clicked, this, &Window1::PushButton5_Action);
  connect(PushButton3, &QPushButton::clicked, this, &Window1::PushButton3_Action);
  connect(PushButton4, &QPushButton::clicked, this, &Window1::PushButton4_Action);
  connect(PushButton6, &QPushButton::clicked, this, &Window1::PushButton6_Action);
  connect(bMp3info, &QPushButton::clicked, this, &Window1::bMp3info_Action);
  connect(ListBox1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &Window1::ListBox1_Change);

  // The list's context menu offers what the buttons below it do, and the
  // export.
  listMenu_ = new QMenu(this);
  listMenu_->setObjectName("listMenu");
  listMenu_->addAction("Save file", this, &Window1::PushButton3_Action);
  listMenu_->addAction("File infos", this, &Window1::bMp3info_Action);
  listMenu_->addSeparator();
  listMenu_->addAction("Export Songs…", this, &Window1::ExportSongs_Action);
  ListBox1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ListBox1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // Like the buttons, the menu waits for a scan to end.
    if (!PushButton3->isEnabled()) return;
    listMenu_->popup(ListBox1->viewport()->mapToGlobal(at));
  });

  // Clicking a column's header sorts by it; the scan's own order is by
  // file name. The header's context menu adds and removes columns.
  QHeaderView* header = ListBox1->header();
  header->setSectionsClickable(true);
  header->setSortIndicatorShown(true);
  header->setSortIndicator(SongList::kFileName, Qt::AscendingOrder);
  connect(header, &QHeaderView::sortIndicatorChanged, this,
          [this](int column, Qt::SortOrder order) { songs_.sort(column, order); });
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
  for (const QString& column : Remembered::Get("ListColumns", QString()).split(',', Qt::SkipEmptyParts)) {
    const QStringList parts = column.split(':');
    const int number = parts.value(0).toInt();
    if (number < SongList::kFirstExtraColumn || number >= SongList::kColumnCount || extraShown_.contains(number)) continue;
    extraShown_.append(number);
    if (const int width = parts.value(1).toInt(); width > 0) extraWidths_[number] = width;
    headerMenu_->actions()[number - SongList::kFirstExtraColumn]->setChecked(true);
  }

  // The open steps.
  iPods = QStringList{QString()};
  draweropen = false;
  mp3draweropen = false;
  ApplyColumnLayout();

  resize(kContentWidth, kContentHeight + menuBar()->sizeHint().height());
  // Where the user left the window last time, if it still fits a screen.
  if (const QByteArray geometry = QByteArray::fromBase64(Remembered::Get("WindowGeometry", QString()).toLatin1());
      !geometry.isEmpty())
    restoreGeometry(geometry);
  PlaceControls();
}

Window1::~Window1() { StopScan(); }

QList<QWidget*> Window1::LockGroup() const {
  return {PushButton2, PushButton3, PushButton4, PushButton5, PushButton6, PopupMenu1, efSearch, bMp3info};
}

QMenu* Window1::sd() const { return menuBar()->findChild<QMenu*>("sd"); }
QAction* Window1::prefs() const { return menuBar()->findChild<QAction*>("prefs"); }
QAction* Window1::About() const { return menuBar()->findChild<QAction*>("About"); }
QAction* Window1::AppleCheckforupdates() const {
  return menuBar()->findChild<QAction*>("AppleCheckforupdates");
}

void Window1::Place(QWidget* control, const QRect& design, Qt::Edges edges) {
  anchored_.append({control, design, edges});
  control->setGeometry(design);
}

// Each control keeps its distance to the edges it is anchored to; anchored to
// two opposite edges, it stretches with the window.
void Window1::PlaceControls() {
  const int dx = centralWidget()->width() - kContentWidth;
  const int dy = centralWidget()->height() - kContentHeight;
  for (const Anchored& a : anchored_) {
    QRect r = a.design;
    if (a.edges & Qt::RightEdge) {
      if (a.edges & Qt::LeftEdge)
        r.setWidth(r.width() + dx);
      else
        r.moveLeft(r.left() + dx);
    }
    if (a.edges & Qt::BottomEdge) {
      if (a.edges & Qt::TopEdge)
        r.setHeight(r.height() + dy);
      else
        r.moveTop(r.top() + dy);
    }
    a.control->setGeometry(r);
  }
}

bool Window1::eventFilter(QObject* watched, QEvent* event) {
  // Enter in the list opens File infos; Ctrl+A (select all) is the list's
  // own, and Delete does nothing: nothing on the iPod is ever removed.
  if (watched == ListBox1 && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && bMp3info->isEnabled()) {
      bMp3info_Action();
      return true;
    }
  }
  if (event->type() == QEvent::Resize) {
    if (watched == centralWidget())
      PlaceControls();
    else if (watched == ListBox1->viewport() && !userSizedColumns_)
      LayOutColumns();
  }
  return QMainWindow::eventFilter(watched, event);
}

void Window1::ApplyColumnLayout() {
  userSizedColumns_ = false;
  LayOutColumns();
}

// The described columns share what the added ones leave of the width.
namespace {
// An added column's first width: room for an album or genre name, or for a
// number.
int ExtraColumnWidth(int column) { return column == SongList::kAlbum || column == SongList::kGenre ? 140 : 80; }
}  // namespace

void Window1::LayOutColumns() {
  layingOutColumns_ = true;
  columnPercents_ = app_.lbsDetail.load() ? QList<int>{33, 0, 33, 33} : QList<int>{100};
  QHeaderView* header = ListBox1->header();
  int extras = 0;
  for (int column = SongList::kFirstExtraColumn; column < SongList::kColumnCount; ++column) {
    const bool shown = extraShown_.contains(column);
    header->setSectionHidden(column, !shown);
    if (!shown) continue;
    header->resizeSection(column, extraWidths_.value(column, ExtraColumnWidth(column)));
    extras += header->sectionSize(column);
  }
  const int width = std::max(ListBox1->viewport()->width() - extras, 100);
  for (int column = 0; column < SongList::kFirstExtraColumn; ++column) {
    // The path column is never shown, whatever the widths say.
    int percent = column == SongList::kPath ? 0 : columnPercents_.value(column, 0);
    header->setSectionHidden(column, percent == 0);
    if (percent) header->resizeSection(column, width * percent / 100);
  }
  layingOutColumns_ = false;
}

void Window1::ShowExtraColumn(int column, bool shown) {
  if (column < SongList::kFirstExtraColumn || column >= SongList::kColumnCount) return;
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
    ListBox1->header()->setSectionHidden(column, !shown);
    if (shown) ListBox1->header()->resizeSection(column, extraWidths_.value(column, ExtraColumnWidth(column)));
    layingOutColumns_ = false;
  } else {
    LayOutColumns();
  }
  RememberLayout();
}

void Window1::RememberLayout() {
  QStringList columns;
  for (int column : extraShown_)
    columns.append(extraWidths_.contains(column) ? QStringLiteral("%1:%2").arg(column).arg(extraWidths_[column])
                                                 : QString::number(column));
  Remembered::Set("ListColumns", columns.join(','));
  Remembered::Set("WindowGeometry", QString::fromLatin1(saveGeometry().toBase64()));
}



QString Window1::SelectedIPod() const {
  int row = PopupMenu1->currentIndex();
  return row >= 0 && row + 1 < iPods.size() ? iPods[row + 1] : QString();
}

// Find iPod: every volume whose root holds an item named "iPod_Control".
void Window1::PushButton1_Action() {
  iPods = QStringList{QString()};
  PopupMenu1->clear();
  for (const Volume& volume : app_.platform().MountedVolumes()) {
    if (!ipod::IsIpod(volume.root)) continue;
    songs_.AddRow("Found an iPod : " + volume.name);
    iPods.append(volume.root);
    PopupMenu1->addItem(volume.name);
    // While a scan runs the group stays locked, so that no second scan can
    // start; the scan unlocks it when it ends.
    if (!scan_) {
      app_.unlockbuttons();
      bMp3info->setEnabled(true);
    }
  }
  if (PopupMenu1->count() > 0) PopupMenu1->setCurrentIndex(0);
}

// Find Songs: empties the list and scans the iPod chosen in the popup on a
// thread of its own. Without a chosen iPod there is nothing to scan, and one
// scan at a time fills the list.
void Window1::PushButton2_Action() {
  QString ipod = SelectedIPod();
  if (ipod.isEmpty() || scan_) return;
  songs_.RemoveAllRows();
  ListBox1->setEnabled(false);
  // Locked before the thread starts, so a second press cannot slip in.
  app_.lockbuttons();
  wfinding* progress = wfinding::Shared(this);
  progress->show();

  auto* thread = new iPodThread(this, ipod, app_.lbsDetail);
  connect(progress, &wfinding::cancelRequested, thread, [thread] { thread->requestInterruption(); });
  connect(thread, &iPodThread::rowsFound, this, [this](const QList<SongRow>& rows) {
    songs_.AddRows(rows);
    if (wfinding* progress = wfinding::Existing()) progress->SetFound(songs_.rowCount());
  });
  connect(thread, &iPodThread::scanDone, this, &Window1::ScanDone);
  connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  scan_ = thread;
  emit scanStarting(thread);
  thread->start();
}

void Window1::ScanDone() {
  if (scan_) scan_->wait();  // it has nothing left to do but return
  scan_ = nullptr;
  app_.unlockbuttons();
  songs_.SortByName();
  {
    // The scan's order is by file name, whatever the list was sorted by.
    const QSignalBlocker quiet(ListBox1->header());
    ListBox1->header()->setSortIndicator(SongList::kFileName, Qt::AscendingOrder);
  }
  if (wfinding* progress = wfinding::Existing()) progress->close();
  ListBox1->setEnabled(true);
  emit scanFinished();
}

void Window1::StopScan() {
  if (!scan_) return;
  scan_->requestInterruption();
  // The scan looks for the request after every file, and no file holds it
  // up for long; should a failing disk hold one read for good, quitting
  // still goes on, and the thread is left to end with the process.
  if (scan_->wait(QDeadlineTimer(1000)))
    delete scan_.data();
  else
    scan_ = nullptr;
  if (wfinding* progress = wfinding::Existing()) progress->close();
}

// Search: selects the next row after the first selected one whose file name
// matches the field's text as a regular expression, letter case ignored.
void Window1::PushButton5_Action() {
  const QString text = efSearch->text();
  if (text.isEmpty()) return;
  const QRegularExpression pattern("^.*" + text + ".*$", QRegularExpression::CaseInsensitiveOption);
  if (!pattern.isValid()) return;

  int first = -1;
  for (const QModelIndex& index : ListBox1->selectionModel()->selectedRows())
    first = first < 0 ? index.row() : std::min(first, index.row());
  auto select = [this](int row) {
    QModelIndex index = songs_.index(row, SongList::kFileName);
    ListBox1->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ListBox1->scrollTo(index);
  };
  // Past the last row there is nothing to move to or find.
  if (first + 1 >= songs_.rowCount()) return;
  // The selection moves on even when nothing matches: pressing again goes on
  // from there.
  select(first + 1);
  if (const int found = songs_.FindNext(pattern, first); found >= 0) select(found);
}

QList<int> Window1::SelectedRows() const {
  QList<int> rows;
  for (const QModelIndex& index : ListBox1->selectionModel()->selectedRows()) rows.append(index.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Save file: one selected row is copied to a file the user names; any other
// number of rows into a folder the user picks, each under its own name.
// Every message says what was really copied.
void Window1::PushButton3_Action() {
  const QList<int> rows = SelectedRows();
  if (rows.size() == 1) {
    const QString name = songs_.Cell(rows[0], SongList::kFileName);
    const QString target = app_.platform().SaveFileName(this, name);
    if (target.isEmpty()) return;
    // An information row has no file behind it.
    const QString source = songs_.Cell(rows[0], SongList::kPath);
    if (source.isEmpty()) return;
    // The save dialog has asked whether to replace a file of that name.
    SongCopier copier({{source, target, false}});
    if (!RunCopy(copier)) return;
    const CopyOutcome& outcome = copier.Outcomes().first();
    if (outcome.result == CopyOutcome::kCopied)
      app_.platform().MessageBox(this, "File copied");
    else if (outcome.result == CopyOutcome::kFailed)
      app_.platform().MessageBox(this, QString("%1 could not be copied: %2.").arg(name, outcome.error));
    return;
  }

  const QString folder = app_.platform().ChooseFolder(this, QString());
  if (folder.isEmpty()) return;
  QList<CopyJob> jobs;
  for (int row : rows) {
    const QString source = songs_.Cell(row, SongList::kPath);
    if (!source.isEmpty()) jobs.append({source, folder, true});
  }
  SongCopier copier(jobs);
  if (!RunCopy(copier)) return;
  app_.platform().MessageBox(this, FolderCopyMessage(copier.Summary()));
}

bool Window1::RunCopy(SongCopier& copier) {
  emit copyStarting(&copier);
  return RunCopyWithProgress(this, copier);
}

// iPod Info: opens the drawer with the chosen iPod's SysInfo text, or closes
// it when it is open. Without SysInfo, or without a chosen iPod, nothing
// opens.
void Window1::PushButton4_Action() {
  if (draweropen) {
    if (Window2* drawer = Window2::Existing()) drawer->close();
    draweropen = false;
    return;
  }
  const QString ipod = SelectedIPod();
  if (ipod.isEmpty()) return;
  const std::optional<QByteArray> text = ipod::ReadSysInfo(ipod);
  if (!text) return;
  Window2* drawer = Window2::Shared(this);
  drawer->Open();
  drawer->EditField1->setPlainText(QString::fromUtf8(*text));
  draweropen = true;
}

// Eject iPod: unmounts the chosen iPod; once it is gone its songs leave the
// list, both drawers close, and the commands that need an iPod are locked
// until Find iPod. A refusal is said with its reason: an iPod that stays
// mounted must not be unplugged.
void Window1::PushButton6_Action() {
  const QString ipod = SelectedIPod();
  if (ipod.isEmpty()) return;
  // The preview player holds its song open, which would keep the iPod busy.
  if (w_mp3tag* details = ExistingMp3tag()) details->ReleaseSong();
  QString why;
  if (!app_.platform().Unmount(ipod::MusicFolder(ipod), &why)) {
    app_.platform().MessageBox(
        this, QString("The iPod could not be ejected: %1. Do not unplug it yet.").arg(why));
    return;
  }
  if (draweropen) PushButton4_Action();
  if (mp3draweropen) bMp3info_Action();
  songs_.RemoveAllRows();
  app_.lockbuttons();
  app_.platform().MessageBox(this, "The iPod has been ejected and can be unplugged.");
}

std::optional<QString> Window1::SelectedSong() const {
  int first = -1;
  for (const QModelIndex& index : ListBox1->selectionModel()->selectedRows())
    first = first < 0 ? index.row() : std::min(first, index.row());
  if (first < 0) return std::nullopt;
  return songs_.Cell(first, SongList::kPath);
}

w_mp3tag* Window1::Mp3tag() {
  return mp3tag_.Get([this] {
    return new w_mp3tag(app_.platform().NewMediaPlayer(), [this] { return SelectedSong(); }, this);
  });
}

w_mp3tag* Window1::ExistingMp3tag() const { return mp3tag_.Existing(); }

// The song details drawer follows the selection, even while it is closed.
void Window1::ListBox1_Change() {
  std::optional<QString> path = SelectedSong();
  if (songs_.rowCount() == 0 || !path) return;
  Mp3tag()->ShowSong(*path);
}

// File infos: opens the details drawer on the window's right edge, or closes
// it. Closing destroys it, and the song it plays stops with it.
void Window1::bMp3info_Action() {
  if (mp3draweropen) {
    if (w_mp3tag* drawer = mp3tag_.Existing()) {
      drawer->close();
      delete drawer;
    }
    mp3draweropen = false;
  } else {
    Mp3tag()->Open();
    mp3draweropen = true;
  }
}

void Window1::ExportSongs_Action() {
  const QString ipod = SelectedIPod();
  if (ipod.isEmpty() || scan_) return;
  QStringList paths;
  for (int row : SelectedRows())
    if (const QString path = songs_.Cell(row, SongList::kPath); !path.isEmpty()) paths.append(path);
  ExportWindow* window = export_.Get([&] {
    auto* made = new ExportWindow(app_.platform(), ipod, paths, this);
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
