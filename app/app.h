// SPDX-License-Identifier: GPL-3.0-or-later
// App: the application object. It holds the details flag, builds the menu
// bar, owns the main window, and loads and writes the preference file at
// start and quit.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <memory>

#include "one_instance.h"
#include "preferences_window.h"

class Platform;
class QMenuBar;
class MainWindow;

class App : public QObject {
  Q_OBJECT
public:
  explicit App(Platform& platform);
  ~App() override;

  // The details flag: the song scan reads each file's artist and title, and
  // the list shows those columns. The scan thread reads it while the
  // preferences window may change it.
  std::atomic<bool> showDetails{false};

  // Start-up: loads the preference file; call before the main window exists.
  void Open();
  // Quit: stops a running scan and rewrites the preference file. Runs once,
  // however the program ends.
  void Close();
  // Close, then leave the event loop.
  void Quit();

  bool LockIpodControls();
  bool UnlockIpodControls();

  // Menu commands. The about box, the update check and the preferences
  // window connect here.
  bool ShowAbout();
  bool CheckForUpdate();
  bool ShowPreferences();

  // The menu bar, built on first use.
  QMenuBar* Menu();
  // The main window, created on first reference.
  MainWindow* Window();
  // The preferences window while it exists (shown or hidden), else nullptr.
  PreferencesWindow* ExistingPreferencesWindow() const { return preferencesWindow_.Existing(); }

  Platform& platform() { return platform_; }

  // Where "Check for update" asks for the version file (host or host:port);
  // without one the command is hidden.
  void SetUpdateHost(const QString& host);
  QString UpdateHost() const { return updateHost_; }

private:
  QMenuBar* BuildMenu();

  Platform& platform_;
  QPointer<QMenuBar> menu_;
  std::unique_ptr<MainWindow> window_;
  OneInstance<PreferencesWindow> preferencesWindow_;
  bool closed_ = false;
  QString updateHost_;
};
