// SPDX-License-Identifier: GPL-3.0-or-later
// The program under a German locale, as main starts it: its own text and
// Qt's in German.
#include <QLabel>
#include <QMenu>

#include "app_fixture.h"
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

}  // namespace
