// SPDX-License-Identifier: GPL-3.0-or-later
// Export Songs in the program: the menu item and the list's context menu,
// the window's preview and summary, an export of the selected songs that
// offers to open its folder, and a second one that copies nothing.
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include "app_fixture.h"
#include "export_window.h"
#include "test_files.h"

namespace {

class ExportWindowTest : public AppTest {
protected:
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_TRUE(out_.isValid());
    ScanThreeSongIpod();
  }

  // Opens the window for the selected rows and waits for its first plan.
  ExportWindow* Open() {
    window_->ExportSongs();
    ExportWindow* window = window_->ExistingExportWindow();
    if (!window) return nullptr;
    QSignalSpy planned(window, &ExportWindow::planned);
    if (!window->CurrentPlan() && !planned.wait(10000)) return nullptr;
    return window;
  }

  // Points the window at out_ and waits for the plan of that folder.
  bool ChooseOut(ExportWindow* window) {
    platform_.chosenFolder = out_.path();
    QSignalSpy planned(window, &ExportWindow::planned);
    window->ChooseFolder();
    return planned.wait(10000);
  }

  bool Export(ExportWindow* window) {
    QSignalSpy exported(window, &ExportWindow::exported);
    window->buttons->findChild<QPushButton*>("export")->click();
    return exported.count() > 0 || exported.wait(20000);
  }

  QTemporaryDir out_;
};

}  // namespace

TEST_F(ExportWindowTest, TheMenuAndTheListsContextMenuOfferIt) {
  QAction* item = window_->menuBar()->findChild<QAction*>("exportSongs");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text(), "Export Songs…");
  EXPECT_EQ(item->shortcut(), QKeySequence("Ctrl+E"));
  QStringList texts;
  for (QAction* action : window_->ListMenu()->actions())
    if (!action->isSeparator()) texts.append(action->text());
  EXPECT_EQ(texts, (QStringList{"Save file", "File infos", "Export Songs…"}));

  // With no row selected, the whole iPod; the music folder to begin with.
  item->trigger();
  ExportWindow* window = window_->ExistingExportWindow();
  ASSERT_NE(window, nullptr);
  QSignalSpy planned(window, &ExportWindow::planned);
  ASSERT_TRUE(window->CurrentPlan() || planned.wait(10000));
  EXPECT_EQ(window->CurrentPlan()->copies.size(), 3);
  EXPECT_EQ(window->folder->text(), QStandardPaths::writableLocation(QStandardPaths::MusicLocation));
  EXPECT_EQ(window->preview->text().split('\n').size(), 3);

  // A changed choice makes Export wait for the plan of the new choices.
  QPushButton* exportButton = window->buttons->findChild<QPushButton*>("export");
  EXPECT_TRUE(exportButton->isEnabled());
  window->folder->setText(out_.filePath("elsewhere"));
  EXPECT_FALSE(exportButton->isEnabled());
  EXPECT_EQ(window->CurrentPlan(), nullptr);
  ASSERT_TRUE(planned.wait(10000));
  EXPECT_TRUE(exportButton->isEnabled());
  EXPECT_TRUE(window->CurrentPlan()->copies.first().target.startsWith(out_.filePath("elsewhere")));
}

TEST_F(ExportWindowTest, ExportsTheSelectedSongsOnceAndRemembersTheFolder) {
  SelectRows({0, 2});
  ExportWindow* window = Open();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(ChooseOut(window));
  EXPECT_TRUE(window->summary->text().startsWith("2 songs, ")) << window->summary->text().toStdString();
  EXPECT_EQ(window->preview->text(), "The Testers/Fixtures/05 Café Ünïcode.mp3\nUnknown Artist/Unknown Album/IJKL.mp3");
  // The preview follows the template.
  QSignalSpy replanned(window, &ExportWindow::planned);
  window->names->setCurrentText("{artist} - {title}.{ext}");
  ASSERT_TRUE(replanned.wait(10000));
  EXPECT_EQ(window->preview->text(), "The Testers - Café Ünïcode.mp3\nUnknown Artist - IJKL.mp3");
  // Off at first; an iPod without a library has nothing to add.
  EXPECT_FALSE(window->fillTags->isChecked());
  window->fillTags->setChecked(true);
  ASSERT_TRUE(replanned.wait(10000));
  auto* itunesLibrary = window->findChild<QCheckBox*>("itunesLibrary");
  ASSERT_NE(itunesLibrary, nullptr);
  EXPECT_FALSE(itunesLibrary->isChecked());
  itunesLibrary->setChecked(true);
  ASSERT_TRUE(replanned.wait(10000));

  // The finishing message offers the folder, and opens it when asked.
  platform_.pressAction = true;
  ASSERT_TRUE(Export(window));
  ASSERT_FALSE(platform_.messages.isEmpty());
  EXPECT_TRUE(platform_.messages.last().startsWith("2 songs copied, 0 already there"))
      << platform_.messages.last().toStdString();
  EXPECT_TRUE(platform_.messages.last().endsWith("[Open Folder]")) << platform_.messages.last().toStdString();
  EXPECT_EQ(platform_.openedFolders, QStringList{out_.path()});
  platform_.pressAction = false;
  EXPECT_TRUE(QFile::exists(out_.filePath("The Testers - Café Ünïcode.mp3")));
  EXPECT_TRUE(QFile::exists(out_.filePath("Unknown Artist - IJKL.mp3")));
  EXPECT_TRUE(platform_.notifications.isEmpty()) << "a quick export needs no notification";
  QCoreApplication::processEvents();

  // Again: the window remembers folder and template, and copies nothing.
  window = Open();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->folder->text(), out_.path());
  EXPECT_EQ(window->names->currentText(), "{artist} - {title}.{ext}");
  EXPECT_TRUE(window->fillTags->isChecked());
  EXPECT_TRUE(window->findChild<QCheckBox*>("itunesLibrary")->isChecked());
  EXPECT_TRUE(window->summary->text().contains("2 already there")) << window->summary->text().toStdString();
  ASSERT_TRUE(Export(window));
  EXPECT_TRUE(platform_.messages.last().startsWith("0 songs copied, 2 already there"))
      << platform_.messages.last().toStdString();
  EXPECT_EQ(QDir(out_.path()).entryList(QDir::Files).size(), 2);
  EXPECT_EQ(platform_.openedFolders.size(), 1) << "OK opens nothing";
}

// A template that would give wrong names is named under the template, and
// Export waits until it is mended.
TEST_F(ExportWindowTest, ATemplateProblemIsShownAndExportWaits) {
  ExportWindow* window = Open();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(ChooseOut(window));
  QPushButton* exportButton = window->buttons->findChild<QPushButton*>("export");
  ASSERT_TRUE(exportButton->isEnabled());
  for (const auto& [text, problem] : {std::pair{"{bogus}/{title}", "{bogus} is not a field."},
                                      std::pair{"{title", "The \"{\" at character 1 is not closed."},
                                      std::pair{"", "The names' template is empty."}}) {
    window->names->setCurrentText(text);
    // A copy: clang 14 lets no lambda capture a structured binding.
    const QString expected(problem);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->templateProblem->text() == expected; }, 5000))
        << window->templateProblem->text().toStdString();
    EXPECT_TRUE(window->templateProblem->isVisible());
    EXPECT_FALSE(exportButton->isEnabled()) << text;
  }
  QSignalSpy planned(window, &ExportWindow::planned);
  window->names->setCurrentText("{artist} - {title}");
  ASSERT_TRUE(planned.wait(10000));
  EXPECT_FALSE(window->templateProblem->isVisible());
  EXPECT_TRUE(exportButton->isEnabled());
  EXPECT_EQ(window->preview->text().split('\n').first(), "The Testers - Café Ünïcode.mp3");
}

// After a scan with details the window plans by the tags the scan read:
// opening it reads no song, and the export then reads each song once.
TEST_F(AppTest, AfterAScanWithDetailsTheExportWindowOpensReadyAndReadsEachSongOnce) {
  const QString root = MakeVolume("IPOD", {{"iPod_Control/Music/F00/ABCD.mp3", TestData("id3v2_3.mp3")},
                                           {"iPod_Control/Music/F00/EFGH.m4a", TestData("aac_mutagen.m4a")}});
  WriteLibrary(root,
               "track\tLibrary Title\tLibrary Artist\tLibrary Album\t\t\t\t\t:iPod_Control:Music:F00:ABCD.mp3\n"
               "track\tOther\tLibrary Artist\tLibrary Album\t\t\t\t\t:iPod_Control:Music:F00:EFGH.m4a\n");
  QTemporaryDir out;
  Start();
  app_->showDetails = true;
  window_->FindIpod();
  ScanAndWait();

  testfiles::OpenCounter counter((root + "/iPod_Control/Music/F00").toStdString());
  window_->ExportSongs();
  ExportWindow* window = window_->ExistingExportWindow();
  ASSERT_NE(window, nullptr);
  QSignalSpy planned(window, &ExportWindow::planned);
  ASSERT_TRUE(window->CurrentPlan() || planned.wait(10000));
  window->folder->setText(out.path());
  ASSERT_TRUE(planned.wait(10000));
  EXPECT_TRUE(counter.Opens().empty()) << "the scan's tags are not read again";
  EXPECT_TRUE(window->buttons->findChild<QPushButton*>("export")->isEnabled());
  EXPECT_EQ(window->preview->text().split('\n').first(), "The Testers/Fixtures/05 Café Ünïcode.mp3")
      << "named by the song's own tags";

  QSignalSpy exported(window, &ExportWindow::exported);
  window->buttons->findChild<QPushButton*>("export")->click();
  ASSERT_TRUE(exported.count() > 0 || exported.wait(20000));
  EXPECT_EQ(counter.Opens(), (std::map<std::string, int>{{"ABCD.mp3", 1}, {"EFGH.m4a", 1}}));
  EXPECT_TRUE(platform_.messages.last().startsWith("2 songs copied, 0 already there"))
      << platform_.messages.last().toStdString();
  EXPECT_TRUE(QFile::exists(out.filePath("The Testers/Fixtures/05 Café Ünïcode.mp3")));
}
