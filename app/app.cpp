// SPDX-License-Identifier: GPL-3.0-or-later
#include "app.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include "about_window.h"
#include "preference_file.h"
#include "update_check.h"
#include "platform.h"
#include "songhaul_config.h"
#include "main_window.h"

// aboutToQuit runs Close however the event loop ends, so the preference file is written even
// without the Quit command.
App::App(Platform& platform) : platform_(platform), updateHost_(QString::fromUtf8(config::kUpdateHost)) {
  connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &App::Close);
}

// The main window is destroyed here, before the remaining members are destroyed in reverse
// declaration order.
App::~App() { window_.reset(); }

void App::Open() {
  // The file is loaded before any value is read; cbDetail falls back to false when it is absent.
  PreferenceFile::Load("Songhaul");
  showDetails = PreferenceFile::GetBoolean("cbDetail", false);
}

void App::Close() {
  // A second call returns at once. Quit calls Close, and then aboutToQuit calls it again.
  if (closed_) return;
  closed_ = true;
  // window_ is checked directly rather than through Window(), so quitting never creates a main
  // window just to stop it.
  if (window_) {
    window_->StopBackgroundWork();
    window_->RememberLayout();
  }
  PreferenceFile::Write();
}

void App::Quit() {
  Close();
  QCoreApplication::quit();
}

bool App::LockIpodControls() {
  // Window() creates the main window if it does not yet exist.
  for (QWidget* control : Window()->IpodControls()) control->setEnabled(false);
  return false;
}

bool App::UnlockIpodControls() {
  for (QWidget* control : Window()->IpodControls()) control->setEnabled(true);
  return false;
}

bool App::ShowAbout() {
  AboutWindow::Instance()->Show(false);
  return false;
}

bool App::CheckForUpdate() {
  // With no host there is nowhere to ask; the menu item is hidden in that case too.
  if (updateHost_.isEmpty()) return false;
  // The check deletes itself once answered; its message goes to a box of
  // the main window.
  auto* check = new UpdateCheck(this);
  connect(check, &UpdateCheck::Answered, this, [this](const QString& text) { platform_.MessageBox(Window(), text); });
  connect(check, &UpdateCheck::Failed, this, [this](const QString& text) { platform_.Warning(Window(), text); });
  check->CheckForUpdate(UpdateCheck::VersionFileUrl(updateHost_));
  return false;
}

void App::SetUpdateHost(const QString& host) {
  updateHost_ = host;
  // menu_ is a QPointer, so it is null both before the bar is built and after it is deleted. The
  // action is found by its object name.
  if (menu_)
    if (QAction* update = menu_->findChild<QAction*>("checkForUpdate")) update->setVisible(!host.isEmpty());
}

// Preferences: the one preferences window, made hidden on first use and
// shown here.
bool App::ShowPreferences() {
  // The factory runs only when no preferences window exists; an existing one is just shown again.
  PreferencesWindow* window = preferencesWindow_.Get([this] {
    auto* made = new PreferencesWindow(
        showDetails, [this] { Window()->ApplyColumnLayout(); }, Window());
    // Centred on the main window, where the user is looking.
    made->adjustSize();
    // This moves the window by the difference of the two centres. A frame centred at (600,400) and
    // a 300×200 window, whose rect centre is (149,99), put the top-left at (451,301).
    made->move(Window()->frameGeometry().center() - made->rect().center());
    return made;
  });
  window->show();
  window->raise();
  window->activateWindow();
  return false;
}

QMenuBar* App::Menu() {
  // Built once; later calls return the same bar.
  if (!menu_) menu_ = BuildMenu();
  return menu_;
}

// One menu, "Songhaul", holding the program's commands and Quit. The
// roles let a desktop with an application menu move the items there.
QMenuBar* App::BuildMenu() {
  auto* bar = new QMenuBar;
  bar->setObjectName("Menu");
  QMenu* menu = bar->addMenu("Songhaul");
  menu->setObjectName("programMenu");

  QAction* preferences = menu->addAction(tr("Preferences"));
  preferences->setObjectName("preferences");
  preferences->setMenuRole(QAction::PreferencesRole);
  connect(preferences, &QAction::triggered, this, &App::ShowPreferences);

  QAction* exportSongs = menu->addAction(tr("Export Songs…"));
  exportSongs->setObjectName("exportSongs");
  exportSongs->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
  connect(exportSongs, &QAction::triggered, this, [this] { Window()->ExportSongs(); });

  QAction* savePlays = menu->addAction(tr("Save Plays for Scrobbling…"));
  savePlays->setObjectName("savePlays");
  connect(savePlays, &QAction::triggered, this, [this] { Window()->SavePlays(); });

  menu->addSeparator();

  QAction* about = menu->addAction(tr("About"));
  about->setObjectName("about");
  about->setMenuRole(QAction::AboutRole);
  connect(about, &QAction::triggered, this, &App::ShowAbout);

  QAction* update = menu->addAction(tr("Check for update"));
  update->setObjectName("checkForUpdate");
  update->setMenuRole(QAction::ApplicationSpecificRole);
  // A build that names no update host has nowhere to ask.
  update->setVisible(!updateHost_.isEmpty());
  connect(update, &QAction::triggered, this, &App::CheckForUpdate);

  menu->addSeparator();

  QAction* quit = menu->addAction(tr("Quit"));
  quit->setObjectName("quit");
  quit->setMenuRole(QAction::QuitRole);
  // The platform's standard Quit shortcut.
  quit->setShortcut(QKeySequence::Quit);
  connect(quit, &QAction::triggered, this, &App::Quit);
  return bar;
}

MainWindow* App::Window() {
  // Created lazily, with a reference back to this App.
  if (!window_) window_ = std::make_unique<MainWindow>(*this);
  return window_.get();
}
