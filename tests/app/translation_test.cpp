// SPDX-License-Identifier: GPL-3.0-or-later
// The program under a German locale, as main starts it: its own text and
// Qt's in German.
#include <QLabel>
#include <QMenu>

#include "app_fixture.h"
#include "exporter.h"
#include "ipod_info_drawer.h"
#include "preferences_window.h"
#include "test_files.h"
#include "translations.h"

namespace {

class GermanTest : public AppTest {
protected:
  void SetUp() override {
    AppTest::SetUp();
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  }
  void TearDown() override {
    AppTest::TearDown();
    QLocale::setDefault(QLocale::c());
    LoadTranslations(QLocale::c());
  }
};

TEST_F(GermanTest, TheWindowsSpeakTheUsersLanguage) {
  ASSERT_TRUE(LoadTranslations(QLocale()));
  const std::string root = disks_.filePath("IPOD").toStdString();
  ASSERT_TRUE(testfiles::MakeIpodWithModel(root, "xA147", ""));
  platform_.volumes.append({"IPOD", QString::fromStdString(root)});
  Start();
  EXPECT_EQ(window_->PreferencesItem()->text(), "Einstellungen");
  EXPECT_EQ(window_->CheckForUpdateItem()->text(), "Nach Aktualisierung suchen");

  window_->FindIpod();
  window_->ShowIpodInfo();
  IpodInfoDrawer* drawer = IpodInfoDrawer::Existing();
  ASSERT_NE(drawer, nullptr);
  QStringList labels;
  for (const QLabel* label : drawer->findChildren<QLabel*>()) labels.append(label->text());
  EXPECT_TRUE(labels.contains("Modell:")) << labels.join(" | ").toStdString();
  EXPECT_TRUE(labels.contains("iPod mit Video (5. Generation), 60 GB, schwarz")) << labels.join(" | ").toStdString();

  app_->ShowPreferences();
  EXPECT_EQ(app_->ExistingPreferencesWindow()->windowTitle(), "Einstellungen");

  // Under a language the program has no translation for, it speaks English.
  EXPECT_FALSE(LoadTranslations(QLocale(QLocale::Swahili)));
  EXPECT_EQ(IpodInfoDrawer::tr("Model:"), "Model:");
}

// The export's summary follows the language, counted forms and all, and
// reads as English again where no translation is loaded (the command line).
TEST_F(GermanTest, TheExportsSummaryIsTranslatedAndCounted) {
  exporting::Summary summary;
  summary.copied = 1;
  summary.alreadyThere = 2;
  summary.playlists = 2;
  summary.notTried = 3;
  summary.cancelled = true;
  ASSERT_TRUE(LoadTranslations(QLocale()));
  EXPECT_EQ(exporting::SummaryMessage(summary),
            "1 Lied kopiert, 3 nicht versucht, 2 schon vorhanden; 0 Albumcover und 2 Wiedergabelisten "
            "geschrieben.\n\nAbgebrochen: 3 Lieder wurden nicht kopiert.");
  LoadTranslations(QLocale::c());
  EXPECT_EQ(exporting::SummaryMessage(summary),
            "1 song copied, 3 not tried, 2 already there; 0 album covers and 2 playlists written.\n\n"
            "Cancelled: 3 songs were not copied.");
}

}  // namespace
