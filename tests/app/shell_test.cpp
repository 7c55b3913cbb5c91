// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QTreeView>

#include "about_window.h"
#include <QLabel>

#include "app_fixture.h"
#include "scan_progress_window.h"
#include "test_server.h"
#include "pictures.h"

namespace {

TEST_F(AppTest, StartsWithTheStoredDetailsFlagBeforeTheListLaysOut) {
  WritePrefs("cbDetail\ntrue\n");
  Start();
  EXPECT_TRUE(app_->showDetails);
  QHeaderView* header = window_->songView->header();
  EXPECT_FALSE(header->isSectionHidden(0));
  EXPECT_TRUE(header->isSectionHidden(1));
  EXPECT_FALSE(header->isSectionHidden(2));
  EXPECT_FALSE(header->isSectionHidden(3));
}

TEST_F(AppTest, FirstStartShowsOnlyTheFileNameColumnAndQuitWritesThePreferences) {
  Start();
  EXPECT_FALSE(app_->showDetails);
  QHeaderView* header = window_->songView->header();
  EXPECT_EQ(header->sectionSize(0), window_->songView->viewport()->width());
  for (int column = 1; column < 4; ++column) EXPECT_TRUE(header->isSectionHidden(column)) << column;
  QFile::remove(PrefPath());
  app_->Close();
  EXPECT_EQ(ReadPrefs(), QByteArray()) << "rewritten even though nothing changed";
}

TEST_F(AppTest, ColumnLayoutFollowsTheFlagWithoutARescan) {
  Start();
  window_->Songs().AddRow("song.mp3");
  app_->showDetails = true;
  window_->ApplyColumnLayout();
  QHeaderView* header = window_->songView->header();
  const int third = window_->songView->viewport()->width() * 33 / 100;
  EXPECT_EQ(header->sectionSize(0), third);
  EXPECT_TRUE(header->isSectionHidden(1));
  EXPECT_EQ(header->sectionSize(2), third);
  EXPECT_EQ(header->sectionSize(3), third);
  EXPECT_EQ(window_->Songs().headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), "Track");

  // Widths are shares of the list, so they follow the window's size.
  window_->resize(window_->width() + 300, window_->height());
  EXPECT_EQ(header->sectionSize(0), window_->songView->viewport()->width() * 33 / 100);
}

TEST_F(AppTest, ControlsHaveTheirCaptionsPlacesAndStartingStates) {
  Start();
  struct Expected {
    QWidget* control;
    const char* caption;
    QRect geometry;
    bool enabled;
  };
  const Expected table[] = {
      {window_->findIpodButton, "Find iPod", {16, 14, 128, 20}, true},
      {window_->songView, nullptr, {150, 9, 414, 348}, true},
      {window_->ipodChoice, nullptr, {16, 83, 128, 20}, false},
      {window_->findSongsButton, "Find Songs", {16, 153, 128, 20}, false},
      {window_->saveFileButton, "Save file", {446, 372, 105, 22}, false},
      {window_->ipodInfoButton, "iPod Info", {16, 121, 128, 20}, false},
      {window_->ipodPicture, nullptr, {16, 198, 128, 128}, true},
      {window_->fileInfosButton, "File infos", {331, 372, 105, 22}, false},
      {window_->searchField, nullptr, {16, 372, 140, 22}, false},
      {window_->searchButton, "Search", {168, 372, 105, 22}, false},
      {window_->ejectButton, "Eject iPod", {16, 46, 128, 20}, false},
  };
  EXPECT_EQ(window_->windowTitle(), "Songhaul");
  EXPECT_EQ(window_->centralWidget()->size(), QSize(571, 411));
  for (const Expected& e : table) {
    SCOPED_TRACE(e.control->objectName().toStdString());
    if (e.caption) {
      EXPECT_EQ(static_cast<QPushButton*>(e.control)->text(), e.caption);
    }
    EXPECT_EQ(e.control->geometry(), e.geometry);
    EXPECT_EQ(e.control->isEnabled(), e.enabled);
  }
  EXPECT_TRUE(window_->searchField->text().isEmpty());
  EXPECT_EQ(window_->ipodChoice->count(), 0);
  EXPECT_EQ(window_->ipods, QStringList{QString()});
  EXPECT_FALSE(window_->ipodInfoOpen);
  EXPECT_FALSE(window_->songDetailsOpen);
  EXPECT_EQ(window_->songView->selectionMode(), QAbstractItemView::ExtendedSelection);
}

// The window never gets smaller than it starts, where its controls would
// overlap; the progress window's text shows whole at its size.
TEST_F(AppTest, TheWindowKeepsItsFirstSizeAtLeastAndTheProgressTextFits) {
  Start();
  const QSize first = window_->size();
  window_->resize(64, 64);
  EXPECT_EQ(window_->size(), first);

  ScanProgressWindow* progress = ScanProgressWindow::Shared(window_);
  QLabel* text = progress->message;
  EXPECT_LE(text->heightForWidth(text->width()), text->height());
  EXPECT_LE(text->geometry().right(), progress->width());
  progress->close();
}

TEST_F(AppTest, ControlsFollowTheEdgesTheyAreAnchoredTo) {
  Start();
  window_->resize(window_->width() + 100, window_->height() + 50);
  ASSERT_EQ(window_->centralWidget()->size(), QSize(671, 461));
  EXPECT_EQ(window_->findIpodButton->geometry(), QRect(16, 14, 128, 20));
  EXPECT_EQ(window_->songView->geometry(), QRect(150, 9, 514, 398));
  EXPECT_EQ(window_->saveFileButton->geometry(), QRect(546, 422, 105, 22));
  EXPECT_EQ(window_->fileInfosButton->geometry(), QRect(431, 422, 105, 22));
  EXPECT_EQ(window_->ipodPicture->geometry(), QRect(16, 248, 128, 128));
  EXPECT_EQ(window_->searchField->geometry(), QRect(16, 422, 140, 22));
  EXPECT_EQ(window_->searchButton->geometry(), QRect(168, 422, 105, 22));
}

TEST_F(AppTest, LockGroupIsTheEightIpodControlsAndFindIpodStaysEnabled) {
  Start();
  QList<QWidget*> group = window_->IpodControls();
  ASSERT_EQ(group.size(), 8);
  EXPECT_FALSE(app_->UnlockIpodControls());
  for (QWidget* control : group) EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
  app_->LockIpodControls();
  EXPECT_FALSE(app_->LockIpodControls());
  for (QWidget* control : group) EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
  EXPECT_TRUE(window_->findIpodButton->isEnabled());
  EXPECT_TRUE(window_->songView->isEnabled());
  app_->UnlockIpodControls();
  for (QWidget* control : group) EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
}

TEST_F(AppTest, MenuHoldsTheCommandsAndQuit) {
  Start();
  app_->SetUpdateHost("updates.songhaul.test");
  QMenu* menu = window_->ProgramMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->title(), "Songhaul");
  QStringList texts;
  for (QAction* action : menu->actions()) texts.append(action->isSeparator() ? "-" : action->text());
  EXPECT_EQ(texts, (QStringList{"Preferences", "Export Songs…", "Save Plays for Scrobbling…", "-", "About",
                                "Check for update", "-", "Quit"}));

  ASSERT_NE(window_->PreferencesItem(), nullptr);
  ASSERT_NE(window_->AboutItem(), nullptr);
  ASSERT_NE(window_->CheckForUpdateItem(), nullptr);
  EXPECT_EQ(window_->PreferencesItem()->menuRole(), QAction::PreferencesRole);
  EXPECT_EQ(window_->AboutItem()->menuRole(), QAction::AboutRole);
  for (QAction* action : {window_->PreferencesItem(), window_->AboutItem(), window_->CheckForUpdateItem()}) {
    EXPECT_TRUE(action->shortcut().isEmpty()) << action->text().toStdString();
    EXPECT_TRUE(action->isEnabled());
  }

  QAction* quit = menu->actions().last();
  EXPECT_EQ(quit->shortcut(), QKeySequence(QKeySequence::Quit));
  app_->showDetails = true;
  PreferenceFile::SetBoolean("cbDetail", true);
  quit->trigger();
  EXPECT_EQ(ReadPrefs(), QByteArray("cbDetail\ntrue\n"));
  QCoreApplication::processEvents();  // let the quit request pass while no loop runs
}

TEST_F(AppTest, AboutShowsTheAboutBoxAndCheckForUpdateTellsTheOutcome) {
  Start();
  window_->AboutItem()->trigger();
  QPointer<AboutWindow> about = AboutWindow::Instance();
  EXPECT_TRUE(about->isVisible());
  EXPECT_FALSE(about->UseCredits);
  about->close();

  // A build without an update host has no check to offer.
  app_->SetUpdateHost({});
  EXPECT_FALSE(window_->CheckForUpdateItem()->isVisible());
  window_->CheckForUpdateItem()->trigger();
  QCoreApplication::processEvents();
  EXPECT_TRUE(platform_.messages.isEmpty() && platform_.warnings.isEmpty());

  QString why;
  if (!TlsTestServer::Usable(&why)) GTEST_SKIP() << why.toStdString();
  TlsTestServer server({{"/~quillworks/songhaulver.txt", TestServer::Response(200, "9.5\n")}});
  app_->SetUpdateHost(server.Host());
  EXPECT_TRUE(window_->CheckForUpdateItem()->isVisible());
  window_->CheckForUpdateItem()->trigger();
  auto waitFor = [](const QStringList& said) {
    QDeadlineTimer deadline(10000);
    while (said.isEmpty() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  };
  waitFor(platform_.messages);
  ASSERT_EQ(platform_.messages.size(), 1);
  EXPECT_TRUE(platform_.messages[0].startsWith("An update is released, get it at "));
  EXPECT_EQ(server.paths, QList<QByteArray>{"/~quillworks/songhaulver.txt"});

  // A failed check comes with a warning sign, not as an answer.
  app_->SetUpdateHost(QStringLiteral("127.0.0.1:%1").arg(TestServer::ClosedPort()));
  window_->CheckForUpdateItem()->trigger();
  waitFor(platform_.warnings);
  ASSERT_EQ(platform_.warnings.size(), 1);
  EXPECT_TRUE(platform_.warnings[0].startsWith("Could not reach 127.0.0.1:")) << platform_.warnings[0].toStdString();
  EXPECT_EQ(platform_.messages.size(), 1);
}

TEST_F(AppTest, CanvasShowsThePictureThroughItsMask) {
  Start();
  ASSERT_EQ(ipod128().size(), QSize(128, 128));
  ASSERT_EQ(ipod128mask().size(), QSize(128, 128));
  QImage shown = window_->ipodPicture->grab().toImage();
  QImage background = window_->centralWidget()->grab(QRect(0, 400, 4, 4)).toImage();
  // The corner lies outside the iPod: the window shows through. The middle
  // of the screen is the picture's own blue.
  EXPECT_EQ(shown.pixelColor(1, 1), background.pixelColor(1, 1));
  QColor screen = shown.pixelColor(64, 34);
  EXPECT_GT(screen.blue(), screen.red() + 40);
}

}  // namespace

// Every control can be named by a screen reader, and Tab goes through them
// in reading order: down the left side, into the list, along the bottom.
TEST_F(AppTest, ControlsHaveNamesAndTabFollowsTheReadingOrder) {
  Start();
  for (QWidget* control : window_->findChildren<QWidget*>()) {
    if (!control->isVisibleTo(window_) || !(control->focusPolicy() & Qt::TabFocus)) continue;
    const auto* button = qobject_cast<QAbstractButton*>(control);
    EXPECT_TRUE(!control->accessibleName().isEmpty() || (button && !button->text().isEmpty()))
        << control->objectName().toStdString();
  }
  const QList<QWidget*> order{window_->findIpodButton,  window_->ejectButton,     window_->ipodChoice,
                              window_->ipodInfoButton,  window_->findSongsButton, window_->playlistChoice,
                              window_->songView,        window_->searchField,     window_->searchButton,
                              window_->fileInfosButton, window_->saveFileButton};
  auto nextTabStop = [](QWidget* from) {
    QWidget* next = from->nextInFocusChain();
    while (next != from && !((next->focusPolicy() & Qt::TabFocus) && next->isVisibleTo(next->window())))
      next = next->nextInFocusChain();
    return next;
  };
  for (qsizetype i = 1; i < order.size(); ++i)
    EXPECT_EQ(nextTabStop(order[i - 1]), order[i])
        << order[i - 1]->objectName().toStdString() << " -> " << nextTabStop(order[i - 1])->objectName().toStdString();
}

TEST(DesktopMessageTest, WebAddressesBecomeLinksAndTheRestStaysText) {
  EXPECT_EQ(DesktopPlatform::LinkedText("An update is released, get it at http://songhaul.test/"),
            "An update is released, get it at <a href=\"http://songhaul.test/\">http://songhaul.test/</a>");
  EXPECT_EQ(DesktopPlatform::LinkedText("a <b> & c\nd"), "a &lt;b&gt; &amp; c<br>d");
}

// Names in Korean, Chinese and Japanese are drawn with real glyphs, not as
// boxes: the fonts come with the program's dependencies.
TEST_F(AppTest, KoreanChineseAndJapaneseNamesHaveGlyphs) {
  Start();
  for (const QString& name : {QStringLiteral("소녀시대 다시 만난 세계"), QStringLiteral("周杰伦 晴天"),
                              QStringLiteral("宇多田ヒカル ぼくはくま")}) {
    QTextLayout layout(name, window_->songView->font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int glyphs = 0;
    for (const QGlyphRun& run : layout.glyphRuns()) {
      for (quint32 glyph : run.glyphIndexes()) {
        EXPECT_NE(glyph, 0u) << name.toStdString() << " in " << run.rawFont().familyName().toStdString();
        ++glyphs;
      }
    }
    EXPECT_GE(glyphs, name.size() - 2) << name.toStdString();
  }
}
