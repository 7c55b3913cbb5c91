/*
 * Drives the preferences dialog through the main window's menu item and checks its exact layout,
 * how Ok stores the details flag and applies it to the song list's columns, and what closing
 * without Ok does. Each test starts the app with the AppTest fixture, opens the dialog with
 * OpenPreferences and reads column visibility from ListBox1's header through Shown. Ok hides the
 * dialog but keeps it, so later openings return the same object, while closing deletes it and the
 * next opening builds a new one. The restart check depends on app_->Close writing the preference
 * file and EasyPrefs::ResetPrefs emptying the in-memory store before Start runs again.
 */
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeView>

#include "app_fixture.h"
#include "wpref.h"

namespace {

class WprefTest : public AppTest {
protected:
  wpref* OpenPreferences() {
    window_->prefs()->trigger();
    return app_->ExistingPrefsWindow();
  }
  // Which of the list's four columns show.
  std::vector<bool> Shown() {
    std::vector<bool> shown;
    QHeaderView* header = window_->ListBox1->header();
    for (int column = 0; column < 4; ++column) shown.push_back(!header->isSectionHidden(column));
    return shown;
  }
  const std::vector<bool> kNameOnly{true, false, false, false};
  const std::vector<bool> kDetails{true, false, true, true};
};

TEST_F(WprefTest, FirstStartOpensClearedAndTickingShowsThreeColumnsAtOnceAndAfterARestart) {
  Start();
  EXPECT_EQ(app_->ExistingPrefsWindow(), nullptr) << "made before Preferences was chosen";
  wpref* window = OpenPreferences();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_LE((window->frameGeometry().center() - window_->frameGeometry().center()).manhattanLength(), 6)
      << "centred on the main window";
  EXPECT_EQ(window->windowTitle(), "Preferences");
  // Fixed pixel layout: the group box spans x 10 to 333 and y 14 to 66, so the button at x 254 to
  // 333 and y 73 shares its right edge and sits just below it.
  EXPECT_EQ(window->size(), QSize(348, 102));
  EXPECT_EQ(window->GroupBox1->title(), "List options");
  EXPECT_EQ(window->GroupBox1->geometry(), QRect(10, 14, 324, 53));
  EXPECT_EQ(window->cbDetail->text(), "Details (Artist + Track)");
  EXPECT_EQ(window->cbDetail->geometry(), QRect(20, 38, 227, 20));
  EXPECT_EQ(window->PushButton1->text(), "Ok");
  EXPECT_EQ(window->PushButton1->geometry(), QRect(254, 73, 80, 20));
  EXPECT_FALSE(window->cbDetail->isChecked());
  EXPECT_EQ(Shown(), kNameOnly);

  window->cbDetail->setChecked(true);
  window->PushButton1->click();
  // Ok copies the tick into the app's lbsDetail flag and updates the list columns at once.
  EXPECT_TRUE(app_->lbsDetail);
  EXPECT_EQ(Shown(), kDetails);
  // Columns 0 and 3 each get 33 percent of the viewport, rounded down; a 600-pixel viewport gives
  // 198.
  const int third = window_->ListBox1->viewport()->width() * 33 / 100;
  EXPECT_EQ(window_->ListBox1->header()->sectionSize(0), third);
  EXPECT_EQ(window_->ListBox1->header()->sectionSize(3), third);
  EXPECT_FALSE(window->isVisible());
  // Ok only hides the dialog, so the next opening returns the same object with the tick kept.
  EXPECT_EQ(app_->ExistingPrefsWindow(), window) << "Ok destroyed the window";
  EXPECT_EQ(OpenPreferences(), window);
  EXPECT_TRUE(window->cbDetail->isChecked());

  // Close writes the file; resetting the app and EasyPrefs makes Start read the flag from disk
  // again.
  app_->Close();
  EXPECT_EQ(ReadPrefs(), QByteArray("cbDetail\ntrue\n"));
  app_.reset();
  EasyPrefs::ResetPrefs();
  Start();
  EXPECT_TRUE(app_->lbsDetail);
  EXPECT_EQ(Shown(), kDetails);
  EXPECT_TRUE(OpenPreferences()->cbDetail->isChecked());
}

TEST_F(WprefTest, OkWithoutAChangeStoresAndAppliesTheSameValue) {
  Start();
  // PushButton1_Action is Ok's handler; with nothing changed it still stores false, which the
  // lookup with default true below shows.
  OpenPreferences()->PushButton1_Action();
  EXPECT_FALSE(app_->lbsDetail);
  EXPECT_EQ(Shown(), kNameOnly);
  EXPECT_EQ(window_->ListBox1->header()->sectionSize(0), window_->ListBox1->viewport()->width());
  EXPECT_FALSE(EasyPrefs::GetPrefBoolean("cbDetail", true)) << "Ok did not store the flag";
}

TEST_F(WprefTest, TurningDetailsOffHidesTheColumnsAndOnShowsTheirDataAgain) {
  WritePrefs("cbDetail\ntrue\n");
  Start();
  // The row fills name, path, artist and title in that order, as the Cell checks below read back.
  window_->Songs().AddRows({{"a.mp3", "/ipod/a.mp3", "The Testers", "Morning Light", {}}});
  wpref* window = OpenPreferences();
  window->cbDetail->setChecked(false);
  window->PushButton1_Action();
  EXPECT_EQ(Shown(), kNameOnly);
  window = OpenPreferences();
  window->cbDetail->setChecked(true);
  window->PushButton1_Action();
  EXPECT_EQ(Shown(), kDetails);
  EXPECT_EQ(window_->Songs().Cell(0, 2), "The Testers");
  EXPECT_EQ(window_->Songs().Cell(0, 3), "Morning Light");
  EXPECT_EQ(window_->Songs().Cell(0, 1), "/ipod/a.mp3");
}

TEST_F(WprefTest, ClosingWithoutOkStoresNothingAndTheNextWindowShowsTheFlag) {
  Start();
  QPointer<wpref> window = OpenPreferences();
  window->cbDetail->setChecked(true);
  window->close();
  // Delivering pending deferred-delete events finishes any deletion the close queued, so the
  // QPointer can be tested for null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull()) << "closing kept the window";
  EXPECT_FALSE(app_->lbsDetail);
  EXPECT_EQ(Shown(), kNameOnly);
  EXPECT_TRUE(EasyPrefs::GetPrefBoolean("cbDetail", true)) << "closing stored the flag";
  wpref* fresh = OpenPreferences();
  ASSERT_NE(fresh, nullptr);
  // A new dialog starts from the stored flag, which closing left unchanged, so its box is cleared.
  EXPECT_FALSE(fresh->cbDetail->isChecked());
}

}  // namespace
