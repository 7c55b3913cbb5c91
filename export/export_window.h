// SPDX-License-Identifier: GPL-3.0-or-later
// ExportWindow: "Export Songs". The target folder, the name template with a
// preview of three real names, the playlist switch, the switch that writes
// what the iPod knows into the copies, and what the export will
// do (songs, megabytes, how many are there already, the free space); Export
// runs it behind a progress dialog and tells the user what it did.
//
// Reading the songs' tags and planning touch the iPod and the target, so
// both run on a thread of their own; the window shows their results when
// they arrive and never waits for them.
#pragma once

#include <QDialog>
#include <QFuture>
#include <QList>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "export_plan.h"
#include "exporter.h"
#include "ipod_songs.h"

class Platform;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class ExportWindow : public QDialog {
  Q_OBJECT
public:
  // Exports the songs at paths (on the iPod whose root folder is ipod), or
  // every song of it when paths is empty, with the iPod's playlists as far
  // as they name them, or only the playlist at that place among them (-1:
  // all). listing is the iPod's songs as a scan listed them, if there was
  // one.
  ExportWindow(Platform& platform, const QString& ipod, std::shared_ptr<const library::IpodSongs> listing,
               const QStringList& paths, int playlist, QWidget* parent);
  ~ExportWindow() override;

  QLineEdit* folder;
  QPushButton* choose;        // "Choose…"
  QComboBox* names;           // the template, editable
  QLabel* templateProblem;    // what is wrong with it, shown only then
  QLabel* preview;            // three names the template gives
  QCheckBox* playlists;       // "Write the iPod's playlists"
  QCheckBox* fillTags;        // "Write what the iPod knows into the copies"
  QCheckBox* itunesLibrary;   // "Write an iTunes library file"
  QLabel* summary;            // what the export will do
  QDialogButtonBox* buttons;  // Export, Cancel

  // The plan for the window's current choices, once the songs are read and
  // it has been made; nothing before.
  const exporting::Plan* CurrentPlan() const { return plan_.get(); }

  // Handlers.
  void ChooseFolder();
  void Export();
  // Cancels the reading, the planning and the export still running and
  // waits for them.
  void StopPlanning();

signals:
  // The plan for the current choices has arrived (and the window shows it).
  void planned();
  // An export ended and its message was shown.
  void exported();

private:
  exporting::Options Choices() const;
  void Replan();
  void ShowPlan();
  void Exported(const exporting::Summary& result, qint64 elapsedMs, const QString& target);

  Platform& platform_;
  std::shared_ptr<const library::IpodSongs> ipod_;               // once read
  std::shared_ptr<const std::vector<library::IpodSong>> songs_;  // once read
  std::vector<library::IpodPlaylist> playlists_;
  QStringList notes_;  // what the listing of the songs must tell
  std::unique_ptr<exporting::Plan> plan_;
  int planGeneration_ = 0;
  QList<QFuture<void>> work_;  // the reading and the plans, while they run
  // The export's run on the thread pool, and its exporter while it runs.
  QFuture<void> exportRun_;
  std::shared_ptr<exporting::Exporter> exporter_;
  QTimer* replanSoon_;
  // How far the songs' records are made, shared with the thread that makes
  // them.
  struct Reading {
    std::atomic<int> done{0};
    std::atomic<int> total{0};
  };
  std::shared_ptr<Reading> reading_ = std::make_shared<Reading>();
  QTimer* readingShown_ = nullptr;
};
