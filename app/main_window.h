// SPDX-License-Identifier: GPL-3.0-or-later
// MainWindow: the main window. Down its left side "Find iPod", "Eject iPod", the
// popup of iPods found, "iPod Info", "Find Songs" and the iPod picture; the
// song list on the right; the search field, "Search", "File infos" and
// "Save file" along the bottom.
#pragma once

#include <QFuture>
#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "export_window.h"
#include "song_scan.h"
#include "one_instance.h"
#include "platform.h"
#include "song_browser.h"
#include "song_list.h"
#include "song_details_drawer.h"

class App;
class BrowserPanes;
class IpodWatch;

class SongCopier;
struct CopyJob;
class QAction;
class QComboBox;
class QLabel;
class QProgressBar;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class QTreeView;

class MainWindow : public QMainWindow {
  Q_OBJECT
public:
  explicit MainWindow(App& app);
  ~MainWindow() override;

  // Root folders of the iPods found; entry 0 is a placeholder, so popup row k
  // is entry k + 1.
  const QStringList& Ipods() const { return ipods_; }
  // Whether the drawers are out, as the drawers themselves say.
  bool IpodInfoOpen() const;
  bool SongDetailsOpen() const;

  // The controls that LockIpodControls and UnlockIpodControls act on.
  QList<QWidget*> IpodControls() const;

  // The rows behind songView, and the view's filter and browser over them.
  SongList& Songs() { return songs_; }
  SongBrowser& Browser() { return browser_; }

  // The menu bar's items by name.
  QMenu* ProgramMenu() const;
  QAction* PreferencesItem() const;
  QAction* AboutItem() const;
  QAction* CheckForUpdateItem() const;

  // Column widths for the details flag: three visible columns, or the file
  // name alone, with any columns the user added at the right. Applied on open
  // and again when the preferences change; the list keeps it through window
  // resizes until the user resizes a column.
  void ApplyColumnLayout();
  // Whether the list knows the songs' artists and titles: with the details
  // flag, or from the iPod's library of the last scan.
  bool NamesKnown() const;
  // Shows or hides one of the columns a user may add (SongList::kAlbum and
  // on), and remembers the choice.
  void ShowExtraColumn(int column, bool shown);
  // The header's context menu: a check item for every column a user may add.
  QMenu* HeaderMenu() const { return headerMenu_; }
  // Puts the window's size and position and the added columns' widths into
  // the preferences, for the next start.
  void RememberLayout();

  // The iPod's root folder chosen in the popup, or empty when none is.
  QString SelectedIPod() const;
  // The scan that is running, if any: listing the songs, or reading their
  // tags behind the list.
  SongScan* RunningScan() const { return scan_ && scan_->IsRunning() ? scan_.get() : nullptr; }
  // Stops a running scan and waits for its work to end.
  void StopScan();
  // Stops and waits for all the window's background work: the scan, the
  // details drawer's cover read, the export's plan and the plays' read.
  // Nothing of it outlives the call.
  void StopBackgroundWork();
  // Shows a playlist's songs (index in the playlist popup; 0 for all songs).
  void ShowPlaylist(int index);

  // The song details drawer, created hidden on first reference.
  SongDetailsDrawer* SongDetails();
  // The details drawer if it exists, else nullptr.
  SongDetailsDrawer* ExistingSongDetails() const;
  // Column 1 of the list's first selected row, or nothing when no row is
  // selected.
  std::optional<QString> SelectedSong() const;

  // Handlers.
  void FindIpod();   // Find iPod
  void FindSongs();  // Find Songs
  void FindNext();   // Search
  // Typing in the search field: the list shows the songs that match.
  void FilterSongs(const QString& text);
  // Return in the search field: the first song that matches.
  void SelectFirstMatch();
  // The Artists and Albums lists shown or hidden; remembered.
  void ShowBrowser(bool shown);
  // iPods mounted or unmounted while the window is open.
  void IpodsMounted(const QList<Volume>& mounted);
  void SaveSongs();     // Save file
  void ShowIpodInfo();  // iPod Info
  void EjectIpod();     // Eject iPod
  void SelectionChanged();
  void ShowSongDetails();  // File infos
  // Export Songs…: the selected songs, or every song of the chosen iPod.
  void ExportSongs();
  // Save Plays for Scrobbling…: the plays the chosen iPod recorded since its
  // last sync, into a log file the user names. The library is the last
  // scan's, or is read off the user-interface thread; playsOffered follows.
  void SavePlays();
  // The export window while it exists, else nullptr.
  ExportWindow* ExistingExportWindow() const { return export_.Existing(); }
  // The list's context menu: Save file, File infos, Export Songs….
  QMenu* ListMenu() const { return listMenu_; }

signals:
  // A scan's thread is about to start: a test can connect to it here.
  void scanStarting(SongScan* thread);
  // The song scan has listed every song, put the rows in order and enabled
  // the controls.
  void scanFinished();
  // The songs' tags have been read (or their reading was stopped), after
  // scanFinished: every row is as the scan leaves it.
  void tagsFinished();
  // Save Plays for Scrobbling… has said what it did.
  void playsOffered();
  // Save file is about to copy: a test can connect to the copier here.
  void copyStarting(SongCopier* copier);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // The controls, named for tests and for the accessibility tree.
  void MakeControls();
  // The one place that arranges them: the left column, the list beside it,
  // the bottom row under both, the status line.
  void BuildLayout();
  // The song list's view over its model, with its header and menus.
  void MakeSongView();
  void MakeStatusLine();
  void LayOutColumns();
  void ScanDone();
  void ShowScanNotes(const QStringList& notes);
  void ShowReading(int done, int total);
  void ShowPlaylists();
  void OfferPlays(const std::optional<library::Library>& known);
  // The song list's rows selected in the view, in the view's order.
  QList<int> SelectedRows() const;
  // Shows the songs text matches, or, when it matches none, leaves the list
  // as it is and says so. False then.
  bool ShowMatches(const QString& text);
  void ShowSongCount();
  void ShowDefaultColumns(bool library);
  // Selects a row of the view and shows it.
  void SelectShownRow(int row);
  // Has the scan read the tags of the rows in view next.
  void ReadRowsInViewFirst();
  // The iPod whose songs are listed has been unplugged.
  void IpodLeft(const QString& name);
  // Copies jobs behind a progress dialog where they take a while; done,
  // given the copier, runs once the copy has ended. One copy at a time.
  void RunCopy(const QList<CopyJob>& jobs, const std::function<void(const SongCopier&)>& done);

  App& app_;
  SongList songs_;
  QStringList ipods_;

  QPushButton* findIpodButton_;  // "Find iPod"
  QPushButton* ejectButton_;     // "Eject iPod"
  QComboBox* ipodChoice_;
  QPushButton* ipodInfoButton_;   // "iPod Info"
  QPushButton* findSongsButton_;  // "Find Songs"
  QComboBox* playlistChoice_;     // "All Songs" and the iPod's playlists
  QWidget* ipodPicture_;
  QTreeView* songView_;
  QLineEdit* searchField_;
  QPushButton* searchButton_;     // "Search"
  QPushButton* fileInfosButton_;  // "File infos"
  QPushButton* saveFileButton_;   // "Save file"
  QPushButton* exportButton_;     // "Export Songs…"
  QPushButton* browseButton_;     // "Browse": shows or hides the Artists and Albums lists
  BrowserPanes* browserPanes_;
  QSplitter* songArea_;  // the browser above the songs
  // In the status line: what a scan left out, and how far the reading of
  // the songs' tags is, with a button that stops it.
  QLabel* scanNotes_;
  QProgressBar* readingBar_;
  QPushButton* stopReadingButton_;
  QLabel* songCount_;   // how many songs are shown
  QLabel* searchNote_;  // "No song matches …"

  SongBrowser browser_{songs_};
  IpodWatch* ipodWatch_;
  // The iPod whose songs the list shows, while it does.
  QString listedIpod_;
  // Whether the user chose the added columns: otherwise an iPod's library
  // brings its own.
  bool columnsChosen_ = false;
  // The column the scan's order goes by.
  int scanOrder_ = SongList::kFileName;
  // What the last scan listed: the iPod's library, for the details drawer.
  std::shared_ptr<const library::IpodSongs> ipodSongs_;
  QList<int> columnPercents_;
  std::unique_ptr<SongScan> scan_;
  QFuture<std::optional<library::Library>> playsRead_;
  // Save file's copy while it runs, and its copier.
  QFuture<void> copying_;
  std::shared_ptr<SongCopier> copier_;
  bool listing_ = false;  // a scan is listing the songs: the controls are locked
  int scanGeneration_ = 0;
  // The playlists of the popup, after "All Songs": their songs in order,
  // and their places among the iPod's playlists.
  std::vector<std::vector<int>> playlistSongs_;
  QList<int> playlistIndexes_;
  // The order every song is shown in: the column and the direction.
  std::pair<int, Qt::SortOrder> allSongsSort_{SongList::kFileName, Qt::AscendingOrder};
  OneInstance<SongDetailsDrawer> songDetails_;
  OneInstance<ExportWindow> export_;
  QMenu* listMenu_;
  QMenu* headerMenu_;
  // The columns the user added, and the widths of those they sized.
  QList<int> extraShown_;
  QHash<int, int> extraWidths_;
  bool userSizedColumns_ = false;
  bool layingOutColumns_ = false;
};
