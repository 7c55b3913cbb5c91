// SPDX-License-Identifier: GPL-3.0-or-later
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeView>

#include "app_fixture.h"
#include "preferences_window.h"

namespace {

// Fixture on AppTest that opens the preferences dialog through the main window's menu item and
// reads which song-list columns are visible.
class PreferencesWindowTest : public AppTest {
protected:
  // Triggers the Preferences action and returns the window the app now holds; while one exists the
  // same object comes back, so tests may compare pointers.
  PreferencesWindow* OpenPreferences() {
    window_->PreferencesItem()->trigger();
    return app_->ExistingPreferencesWindow();
  }
  // Which of the list's four columns show.
  std::vector<bool> Shown() {
    std::vector<bool> shown;
    QHeaderView* header = Find<QTreeView>(window_, "songView")->header();
    for (int column = 0; column < 4; ++column) shown.push_back(!header->isSectionHidden(column));
    return shown;
  }
  // Name only shows column 0; details show 0, 2 and 3, while column 1, which holds the path, stays
  // hidden either way.
  const std::vector<bool> kNameOnly{true, false, false, false};
  const std::vector<bool> kDetails{true, false, true, true};
};

TEST_F(PreferencesWindowTest, FirstStartOpensClearedAndTickingShowsThreeColumnsAtOnceAndAfterARestart) {
  Start();
  EXPECT_EQ(app_->ExistingPreferencesWindow(), nullptr) << "made before Preferences was chosen";
  PreferencesWindow* window = OpenPreferences();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  // The dialog's frame centre must lie within 6 pixels, counted as x plus y distance, of the main
  // window's centre, leaving room for rounding.
  EXPECT_LE((window->frameGeometry().center() - window_->frameGeometry().center()).manhattanLength(), 6)
      << "centred on the main window";
  EXPECT_EQ(window->windowTitle(), "Preferences");
  // At its first size where the font lets it be: the box in "List
  // options", "Ok" under the group at its right edge.
  EXPECT_EQ(window->width(), std::max(348, window->minimumSizeHint().width()));
  auto* listOptions = Find<QGroupBox>(window, "listOptions");
  auto* okButton = Find<QPushButton>(window, "okButton");
  EXPECT_EQ(listOptions->title(), "List options");
  EXPECT_EQ(Find<QCheckBox>(window, "detailsBox")->text(), "Details (Artist + Track)");
  EXPECT_TRUE(listOptions->isAncestorOf(Find<QCheckBox>(window, "detailsBox")));
  EXPECT_EQ(okButton->text(), "Ok");
  // Ok sits below the group box, and its right edge lines up with the group's right edge.
  EXPECT_GT(okButton->y(), listOptions->geometry().bottom());
  EXPECT_EQ(okButton->geometry().right(), listOptions->geometry().right());
  EXPECT_FALSE(Find<QCheckBox>(window, "detailsBox")->isChecked());
  EXPECT_EQ(Shown(), kNameOnly);

  Find<QCheckBox>(window, "detailsBox")->setChecked(true);
  Find<QPushButton>(window, "okButton")->click();
  EXPECT_TRUE(app_->showDetails);
  EXPECT_EQ(Shown(), kDetails);
  // With details on, columns 0 and 3 each get 33 percent of the viewport, rounded down; a
  // 600-pixel viewport gives 198.
  const int third = Find<QTreeView>(window_, "songView")->viewport()->width() * 33 / 100;
  EXPECT_EQ(Find<QTreeView>(window_, "songView")->header()->sectionSize(0), third);
  EXPECT_EQ(Find<QTreeView>(window_, "songView")->header()->sectionSize(3), third);
  EXPECT_FALSE(window->isVisible());
  // Ok hides the dialog without deleting it, so reopening returns the same pointer and the tick is
  // still set.
  EXPECT_EQ(app_->ExistingPreferencesWindow(), window) << "Ok destroyed the window";
  EXPECT_EQ(OpenPreferences(), window);
  EXPECT_TRUE(Find<QCheckBox>(window, "detailsBox")->isChecked());

  // Close writes the store to the preference file; dropping the app and resetting PreferenceFile
  // makes the next Start read the flag back from disk as a new process would.
  app_->Close();
  EXPECT_EQ(ReadPrefs(), QByteArray("cbDetail\ntrue\n"));
  app_.reset();
  PreferenceFile::Reset();
  Start();
  EXPECT_TRUE(app_->showDetails);
  EXPECT_EQ(Shown(), kDetails);
  EXPECT_TRUE(Find<QCheckBox>(OpenPreferences(), "detailsBox")->isChecked());
}

TEST_F(PreferencesWindowTest, OkWithoutAChangeStoresAndAppliesTheSameValue) {
  Start();
  // Confirm runs what Ok does; with nothing changed it still stores false, which the lookup with
  // default true below shows, and column 0 takes the whole viewport width.
  OpenPreferences()->Confirm();
  EXPECT_FALSE(app_->showDetails);
  EXPECT_EQ(Shown(), kNameOnly);
  EXPECT_EQ(Find<QTreeView>(window_, "songView")->header()->sectionSize(0),
            Find<QTreeView>(window_, "songView")->viewport()->width());
  EXPECT_FALSE(PreferenceFile::GetBoolean("cbDetail", true)) << "Ok did not store the flag";
}

TEST_F(PreferencesWindowTest, TurningDetailsOffHidesTheColumnsAndOnShowsTheirDataAgain) {
  // Seeding the file before Start makes the app open with details on.
  WritePrefs("cbDetail\ntrue\n");
  Start();
  SongRow row;
  row.name = "a.mp3";
  row.path = "/ipod/a.mp3";
  row.artist = "The Testers";
  row.title = "Morning Light";
  window_->Songs().AddRows({row});
  PreferencesWindow* window = OpenPreferences();
  Find<QCheckBox>(window, "detailsBox")->setChecked(false);
  window->Confirm();
  EXPECT_EQ(Shown(), kNameOnly);
  window = OpenPreferences();
  Find<QCheckBox>(window, "detailsBox")->setChecked(true);
  window->Confirm();
  EXPECT_EQ(Shown(), kDetails);
  EXPECT_EQ(window_->Songs().Cell(0, 2), "The Testers");
  EXPECT_EQ(window_->Songs().Cell(0, 3), "Morning Light");
  // The path stays in model column 1 even while that column is hidden.
  EXPECT_EQ(window_->Songs().Cell(0, 1), "/ipod/a.mp3");
}

TEST_F(PreferencesWindowTest, ClosingWithoutOkStoresNothingAndTheNextWindowShowsTheFlag) {
  Start();
  QPointer<PreferencesWindow> window = OpenPreferences();
  Find<QCheckBox>(window, "detailsBox")->setChecked(true);
  window->close();
  // Delivering pending deferred-delete events completes any deletion the close queued, so the
  // QPointer can be checked for null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull()) << "closing kept the window";
  EXPECT_FALSE(app_->showDetails);
  EXPECT_EQ(Shown(), kNameOnly);
  EXPECT_TRUE(PreferenceFile::GetBoolean("cbDetail", true)) << "closing stored the flag";
  PreferencesWindow* fresh = OpenPreferences();
  ASSERT_NE(fresh, nullptr);
  // A new dialog is built from the unchanged flag, so its box starts cleared.
  EXPECT_FALSE(Find<QCheckBox>(fresh, "detailsBox")->isChecked());
}

}  // namespace
