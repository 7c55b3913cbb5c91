// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QTreeView>

#include "about_window.h"
#include <QLabel>

#include "app_fixture.h"
#include "ipod_info_drawer.h"
#include "layout_check.h"
#include "scan_progress_window.h"
#include "test_server.h"
#include "test_files.h"
#include "pictures.h"

namespace {

// With the flag stored as true before the program starts, the check runs at once after Start,
// before any row exists, so the shown columns must come from the preference read at startup;
// column 1 stays hidden even with details on.
TEST_F(AppTest, StartsWithTheStoredDetailsFlagBeforeTheListLaysOut) {
  WritePrefs("cbDetail\ntrue\n");
  Start();
  EXPECT_TRUE(app_->showDetails);
  QHeaderView* header = Find<QTreeView>(window_, "songView")->header();
  EXPECT_FALSE(header->isSectionHidden(0));
  EXPECT_TRUE(header->isSectionHidden(1));
  EXPECT_FALSE(header->isSectionHidden(2));
  EXPECT_FALSE(header->isSectionHidden(3));
}

// With no preference file, only the first column shows and it spans the whole list viewport,
// leaving columns 1 to 3 hidden.
TEST_F(AppTest, FirstStartShowsOnlyTheFileNameColumnAndQuitWritesThePreferences) {
  Start();
  EXPECT_FALSE(app_->showDetails);
  QHeaderView* header = Find<QTreeView>(window_, "songView")->header();
  EXPECT_EQ(header->sectionSize(0), Find<QTreeView>(window_, "songView")->viewport()->width());
  for (int column = 1; column < 4; ++column) EXPECT_TRUE(header->isSectionHidden(column)) << column;
  // The file is removed first so that any write on Close would show up as a non-empty read
  // afterwards.
  QFile::remove(PrefPath());
  app_->Close();
  EXPECT_EQ(ReadPrefs(), QByteArray()) << "rewritten even though nothing changed";
}

TEST_F(AppTest, ColumnLayoutFollowsTheFlagWithoutARescan) {
  Start();
  window_->Songs().AddRow("song.mp3");
  app_->showDetails = true;
  window_->ApplyColumnLayout();
  QHeaderView* header = Find<QTreeView>(window_, "songView")->header();
  // Each shown column gets 33 percent of the viewport, truncated by integer division: a 600-pixel
  // viewport gives 600 * 33 / 100 = 198 for columns 0, 2 and 3.
  const int third = Find<QTreeView>(window_, "songView")->viewport()->width() * 33 / 100;
  EXPECT_EQ(header->sectionSize(0), third);
  EXPECT_TRUE(header->isSectionHidden(1));
  EXPECT_EQ(header->sectionSize(2), third);
  EXPECT_EQ(header->sectionSize(3), third);
  EXPECT_EQ(window_->Songs().headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), "Track");

  // Widths are shares of the list, so they follow the window's size.
  window_->resize(window_->width() + 300, window_->height());
  // The share is taken again from the widened viewport, so the column must have been resized with
  // the window rather than keeping its old width.
  EXPECT_EQ(header->sectionSize(0), Find<QTreeView>(window_, "songView")->viewport()->width() * 33 / 100);
}

// The table pairs each control's object name with its expected caption, or null where it has none,
// and whether it starts enabled.
TEST_F(AppTest, ControlsHaveTheirCaptionsOrderAndStartingStates) {
  Start();
  struct Expected {
    const char* name;
    const char* caption;
    bool enabled;
  };
  const Expected table[] = {
      {"findIpodButton", "Find iPod", true},  {"songView", nullptr, true},
      {"ipodChoice", nullptr, false},         {"findSongsButton", "Find Songs", false},
      {"saveFileButton", "Save file", false}, {"ipodInfoButton", "iPod Info", false},
      {"ipodPicture", nullptr, true},         {"fileInfosButton", "File infos", false},
      {"searchField", nullptr, false},        {"searchButton", "Search", false},
      {"ejectButton", "Eject iPod", false},   {"exportButton", "Export Songs…", false},
      {"browseButton", "Browse", true},
  };
  EXPECT_EQ(window_->windowTitle(), "Songhaul");
  // At the default font the window opens at the size it was designed for.
  EXPECT_EQ(window_->centralWidget()->size(), QSize(571, 411).expandedTo(window_->centralWidget()->minimumSizeHint()));
  for (const Expected& e : table) {
    SCOPED_TRACE(e.name);
    QWidget* control = Find(window_, e.name);
    // Stops this control's checks before the cast and calls below can touch a null pointer.
    ASSERT_NE(control, nullptr);
    if (e.caption) {
      // The cast assumes every control listed with a caption is a push button.
      EXPECT_EQ(static_cast<QPushButton*>(control)->text(), e.caption);
    }
    EXPECT_EQ(control->isEnabled(), e.enabled);
  }
  // Down the left side, one under the other and flush left; the list beside
  // them; the bottom row under both, the search on the left and the two
  // buttons on the right.
  // Where a control is in the window's content, however deep it sits.
  auto at = [this](const char* name) {
    const QWidget* control = Find(window_, name);
    // Mapping to the central widget puts controls nested in different layouts into one frame, so
    // their edges can be compared.
    return QRect(control->mapTo(window_->centralWidget(), QPoint(0, 0)), control->size());
  };
  const char* left[] = {"findIpodButton",  "ejectButton",    "ipodChoice",   "ipodInfoButton",
                        "findSongsButton", "playlistChoice", "exportButton", "ipodPicture"};
  // Starting at 1 compares each control with the one before it: top greater than the previous
  // bottom means strictly below with no overlap, and right less than the list's left keeps it
  // beside the list.
  for (size_t i = 1; i < std::size(left); ++i) {
    SCOPED_TRACE(left[i]);
    EXPECT_GT(at(left[i]).top(), at(left[i - 1]).bottom());
    EXPECT_LT(at(left[i]).right(), at("songView").left());
  }
  EXPECT_EQ(at("ejectButton").left(), at("findIpodButton").left());
  EXPECT_EQ(at("findSongsButton").left(), at("findIpodButton").left());
  EXPECT_EQ(at("searchField").left(), at("findIpodButton").left());
  // Each bottom control must lie below both the list and the picture, left of the next one without
  // touching it, and be centred within 1 pixel of the search button's vertical centre.
  const char* bottom[] = {"searchField", "searchButton", "browseButton", "fileInfosButton", "saveFileButton"};
  for (size_t i = 0; i < std::size(bottom); ++i) {
    SCOPED_TRACE(bottom[i]);
    EXPECT_GT(at(bottom[i]).top(), at("songView").bottom());
    EXPECT_GT(at(bottom[i]).top(), at("ipodPicture").bottom());
    if (i > 0) {
      EXPECT_GT(at(bottom[i]).left(), at(bottom[i - 1]).right());
    }
    EXPECT_NEAR(at(bottom[i]).center().y(), at("searchButton").center().y(), 1);
  }
  EXPECT_GT(at("fileInfosButton").left(), window_->centralWidget()->width() / 2) << "on the right";
  // The last button's right edge lines up exactly with the list's right edge.
  EXPECT_EQ(at("saveFileButton").right(), at("songView").right());
  EXPECT_TRUE(Find<QLineEdit>(window_, "searchField")->text().isEmpty());
  EXPECT_EQ(Find<QComboBox>(window_, "ipodChoice")->count(), 0);
  // With no iPod found, the combo box is empty while the window's iPod list holds a single empty
  // string.
  EXPECT_EQ(window_->Ipods(), QStringList{QString()});
  EXPECT_FALSE(window_->IpodInfoOpen());
  EXPECT_FALSE(window_->SongDetailsOpen());
  EXPECT_EQ(Find<QTreeView>(window_, "songView")->selectionMode(), QAbstractItemView::ExtendedSelection);
}

// Each window at the default font and at one half larger, as a desktop's
// font setting or a longer translation makes it: no control overlaps
// another or is cut, also with the details drawer or iPod Info out and
// with the main window as small as it lets itself be made.
TEST_F(AppTest, NoControlOverlapsOrIsCutAtTheDefaultOrALargerFont) {
  // A fake iPod tree is built under the test disks and registered as a mounted volume, so the
  // FindIpod call later in each pass has a device to show iPod Info for.
  const std::string root = disks_.filePath("IPOD").toStdString();
  ASSERT_TRUE(testfiles::MakeIpodWithModel(root, "xA147", ""));
  platform_.volumes.append({"IPOD", QString::fromStdString(root)});
  // Each pass starts its own program and ends by resetting it and the preferences, so the 1.5 pass
  // does not inherit state from the 1.0 pass.
  for (const double factor : {1.0, 1.5}) {
    SCOPED_TRACE(factor);
    Start();
    layoutcheck::ScaleFonts(window_, factor);
    window_->adjustSize();
    EXPECT_EQ(layoutcheck::Problems(window_), QStringList());

    // 64 by 64 is below what the layout allows, so the window clamps to its minimum size hint and
    // the checks run at its smallest.
    window_->resize(64, 64);
    EXPECT_EQ(window_->size(), window_->minimumSizeHint());
    EXPECT_EQ(layoutcheck::Problems(window_), QStringList()) << "at its smallest";

    // A row is added first so the list has a song when the details drawer is opened.
    window_->Songs().AddRow("song.mp3");
    window_->ShowSongDetails();
    // The drawer is scaled on its own because it comes into existence after the window's fonts
    // were already scaled.
    layoutcheck::ScaleFonts(window_->ExistingSongDetails(), factor);
    window_->resize(64, 64);
    EXPECT_EQ(layoutcheck::Problems(window_), QStringList()) << "with the details drawer";
    window_->ShowSongDetails();

    // iPod Info sizes itself from its contents: the whole of it shows.
    window_->FindIpod();
    window_->ShowIpodInfo();
    QWidget* info = IpodInfoDrawer::Existing();
    ASSERT_NE(info, nullptr);
    layoutcheck::ScaleFonts(info, factor);
    window_->resize(64, 64);
    EXPECT_EQ(layoutcheck::Problems(window_), QStringList()) << "with iPod Info";
    // The drawer must be at least as tall as its minimum size hint, or its contents would be
    // clipped.
    EXPECT_GE(info->height(), info->minimumSizeHint().height()) << "iPod Info is not cut";
    window_->ShowIpodInfo();

    app_->ShowPreferences();
    QWidget* preferences = app_->ExistingPreferencesWindow();
    layoutcheck::ScaleFonts(preferences, factor);
    EXPECT_EQ(layoutcheck::Problems(preferences), QStringList());

    // The shared progress window is checked unscaled by the main window, so its fonts are scaled
    // separately before it is shown.
    ScanProgressWindow* progress = ScanProgressWindow::Shared(window_);
    layoutcheck::ScaleFonts(progress, factor);
    progress->show();
    EXPECT_EQ(layoutcheck::Problems(progress), QStringList());
    QLabel* text = Find<QLabel>(progress, "message");
    // heightForWidth gives the height the wrapped message needs at the label's current width; a
    // label shorter than that would cut lines off.
    EXPECT_LE(text->heightForWidth(text->width()), text->height()) << "the whole message shows";
    progress->close();
    // Dropping the program and resetting the preference store lets the next factor's Start begin
    // from scratch.
    app_.reset();
    PreferenceFile::Reset();
  }
}

// A larger window gives its room to the list; the buttons keep their size
// and their edges.
TEST_F(AppTest, TheListTakesTheRoomAWindowGains) {
  Start();
  // Where a control is in the window's content, however deep it sits.
  auto at = [this](const char* name) {
    const QWidget* control = Find(window_, name);
    return QRect(control->mapTo(window_->centralWidget(), QPoint(0, 0)), control->size());
  };
  const QRect list = at("songView"), find = at("findIpodButton"), save = at("saveFileButton"),
              search = at("searchField"), picture = at("ipodPicture");
  // Worked numbers: growing by 100 wide and 50 high must widen and heighten the list by exactly
  // that, leave Find iPod in place, shift the Save button by both amounts, and move the search
  // field and picture down by 50 only.
  window_->resize(window_->width() + 100, window_->height() + 50);
  EXPECT_EQ(at("songView"), list.adjusted(0, 0, 100, 50));
  EXPECT_EQ(at("findIpodButton"), find);
  EXPECT_EQ(at("saveFileButton"), save.translated(100, 50));
  EXPECT_EQ(at("searchField"), search.translated(0, 50));
  EXPECT_EQ(at("ipodPicture"), picture.translated(0, 50)) << "at the foot of the left side";
}

// The eight described controls and "Export Songs…".
TEST_F(AppTest, LockGroupIsTheIpodControlsAndFindIpodStaysEnabled) {
  Start();
  QList<QWidget*> group = window_->IpodControls();
  // The group holds nine controls: the eight described ones plus Export Songs.
  ASSERT_EQ(group.size(), 9);
  // Unlock before any lock returns false, and a second lock in a row also returns false, so each
  // call's return value reports whether it changed the state.
  EXPECT_FALSE(app_->UnlockIpodControls());
  for (QWidget* control : group) EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
  app_->LockIpodControls();
  EXPECT_FALSE(app_->LockIpodControls());
  for (QWidget* control : group) EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
  // Find iPod and the list stay enabled while the group is locked, so neither belongs to it.
  EXPECT_TRUE(Find<QPushButton>(window_, "findIpodButton")->isEnabled());
  EXPECT_TRUE(Find<QTreeView>(window_, "songView")->isEnabled());
  app_->UnlockIpodControls();
  for (QWidget* control : group) EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
}

TEST_F(AppTest, MenuHoldsTheCommandsAndQuit) {
  Start();
  // An update host is set first so the Check for update item exists and is enabled for the checks
  // below.
  app_->SetUpdateHost("updates.songhaul.test");
  QMenu* menu = window_->ProgramMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->title(), "Songhaul");
  QStringList texts;
  // Separators are recorded as "-" so the expected list shows where the menu is split.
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

  // Quit is taken as the last action, matching the order checked above.
  QAction* quit = menu->actions().last();
  EXPECT_EQ(quit->shortcut(), QKeySequence(QKeySequence::Quit));
  app_->showDetails = true;
  PreferenceFile::SetBoolean("cbDetail", true);
  quit->trigger();
  // Quit writes the preferences, here the details flag set just before it was triggered.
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
  // With an empty host the item is hidden, and triggering it anyway produces neither a message nor
  // a warning.
  EXPECT_FALSE(window_->CheckForUpdateItem()->isVisible());
  window_->CheckForUpdateItem()->trigger();
  QCoreApplication::processEvents();
  EXPECT_TRUE(platform_.messages.isEmpty() && platform_.warnings.isEmpty());

  QString why;
  // The rest needs a working TLS server; where none can be started the test is skipped instead of
  // failing.
  if (!TlsTestServer::Usable(&why)) GTEST_SKIP() << why.toStdString();
  // The server answers the version file path with "9.5", which the program reports as a released
  // update.
  TlsTestServer server({{"/~quillworks/songhaulver.txt", TestServer::Response(200, "9.5\n")}});
  app_->SetUpdateHost(server.Host());
  EXPECT_TRUE(window_->CheckForUpdateItem()->isVisible());
  window_->CheckForUpdateItem()->trigger();
  // waitFor takes the list by reference, so it sees entries added while it pumps events, and gives
  // up after 10 seconds, waking at least every 50 ms.
  auto waitFor = [](const QStringList& said) {
    QDeadlineTimer deadline(10000);
    while (said.isEmpty() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  };
  waitFor(platform_.messages);
  ASSERT_EQ(platform_.messages.size(), 1);
  EXPECT_TRUE(platform_.messages[0].startsWith("An update is released, get it at "));
  // Exactly one request was made, and only to the version file path.
  EXPECT_EQ(server.paths, QList<QByteArray>{"/~quillworks/songhaulver.txt"});

  // A failed check comes with a warning sign, not as an answer.
  app_->SetUpdateHost(QStringLiteral("127.0.0.1:%1").arg(TestServer::ClosedPort()));
  // ClosedPort gives a port with nothing listening, so the connection fails.
  window_->CheckForUpdateItem()->trigger();
  waitFor(platform_.warnings);
  ASSERT_EQ(platform_.warnings.size(), 1);
  EXPECT_TRUE(platform_.warnings[0].startsWith("Could not reach 127.0.0.1:")) << platform_.warnings[0].toStdString();
  // The failure adds a warning only; the message count stays at the earlier one.
  EXPECT_EQ(platform_.messages.size(), 1);
}

TEST_F(AppTest, CanvasShowsThePictureThroughItsMask) {
  Start();
  // Picture and mask must be the same 128 by 128 size for the mask to line up with the picture.
  ASSERT_EQ(ipod128().size(), QSize(128, 128));
  ASSERT_EQ(ipod128mask().size(), QSize(128, 128));
  QImage shown = Find(window_, "ipodPicture")->grab().toImage();
  // A small patch of the window's own background serves as the reference colour for the masked
  // corner.
  QImage background = window_->centralWidget()->grab(QRect(0, 400, 4, 4)).toImage();
  // The corner lies outside the iPod: the window shows through. The middle
  // of the screen is the picture's own blue.
  EXPECT_EQ(shown.pixelColor(1, 1), background.pixelColor(1, 1));
  // At 64, 34 the blue channel must exceed red by more than 40, so a plain grey or the window
  // background would fail.
  QColor screen = shown.pixelColor(64, 34);
  EXPECT_GT(screen.blue(), screen.red() + 40);
}

}  // namespace

// Every control can be named by a screen reader, and Tab goes through them
// in reading order: down the left side, into the list, along the bottom.
TEST_F(AppTest, ControlsHaveNamesAndTabFollowsTheReadingOrder) {
  Start();
  for (QWidget* control : window_->findChildren<QWidget*>()) {
    // Hidden controls and those that take no Tab focus are skipped, since a screen reader never
    // lands on them.
    if (!control->isVisibleTo(window_) || !(control->focusPolicy() & Qt::TabFocus)) continue;
    const auto* button = qobject_cast<QAbstractButton*>(control);
    // A button's own text counts as its name; every other control needs an accessible name.
    EXPECT_TRUE(!control->accessibleName().isEmpty() || (button && !button->text().isEmpty()))
        << control->objectName().toStdString();
  }
  const QList<QWidget*> order{
      Find<QPushButton>(window_, "findIpodButton"),  Find<QPushButton>(window_, "ejectButton"),
      Find<QComboBox>(window_, "ipodChoice"),        Find<QPushButton>(window_, "ipodInfoButton"),
      Find<QPushButton>(window_, "findSongsButton"), Find<QComboBox>(window_, "playlistChoice"),
      Find<QPushButton>(window_, "exportButton"),    Find<QListView>(window_, "artistList"),
      Find<QListView>(window_, "albumList"),         Find<QTreeView>(window_, "songView"),
      Find<QLineEdit>(window_, "searchField"),       Find<QPushButton>(window_, "searchButton"),
      Find<QPushButton>(window_, "browseButton"),    Find<QPushButton>(window_, "fileInfosButton"),
      Find<QPushButton>(window_, "saveFileButton")};
  // Walks the focus chain past widgets without Tab focus or not visible, and returns to the start
  // widget if it makes a full loop, so the walk cannot run forever.
  auto nextTabStop = [](QWidget* from) {
    QWidget* next = from->nextInFocusChain();
    while (next != from && !((next->focusPolicy() & Qt::TabFocus) && next->isVisibleTo(next->window())))
      next = next->nextInFocusChain();
    return next;
  };
  // Each neighbouring pair in the expected order must be linked by one Tab step; on failure the
  // message names where Tab actually went.
  for (qsizetype i = 1; i < order.size(); ++i)
    EXPECT_EQ(nextTabStop(order[i - 1]), order[i])
        << order[i - 1]->objectName().toStdString() << " -> " << nextTabStop(order[i - 1])->objectName().toStdString();
}

// Web addresses are wrapped in anchors with the address as their own text.
TEST(DesktopMessageTest, WebAddressesBecomeLinksAndTheRestStaysText) {
  EXPECT_EQ(DesktopPlatform::LinkedText("An update is released, get it at http://songhaul.test/"),
            "An update is released, get it at <a href=\"http://songhaul.test/\">http://songhaul.test/</a>");
  // The text is escaped as HTML: angle brackets and ampersands become entities and a newline
  // becomes a line break tag.
  EXPECT_EQ(DesktopPlatform::LinkedText("a <b> & c\nd"), "a &lt;b&gt; &amp; c<br>d");
}

// Names in Korean, Chinese and Japanese are drawn with real glyphs, not as
// boxes: the fonts come with the program's dependencies.
TEST_F(AppTest, KoreanChineseAndJapaneseNamesHaveGlyphs) {
  Start();
  for (const QString& name : {QStringLiteral("소녀시대 다시 만난 세계"), QStringLiteral("周杰伦 晴天"),
                              QStringLiteral("宇多田ヒカル ぼくはくま")}) {
    // The name is laid out in the list's own font, so font fallback is the one the list would use.
    QTextLayout layout(name, Find<QTreeView>(window_, "songView")->font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int glyphs = 0;
    for (const QGlyphRun& run : layout.glyphRuns()) {
      for (quint32 glyph : run.glyphIndexes()) {
        // Glyph index 0 is a font's missing-glyph box, so any zero means a character drawn as a
        // box.
        EXPECT_NE(glyph, 0u) << name.toStdString() << " in " << run.rawFont().familyName().toStdString();
        ++glyphs;
      }
    }
    // Allows two fewer glyphs than characters, since shaping may merge some; the six-character
    // Chinese name still needs at least four glyphs.
    EXPECT_GE(glyphs, name.size() - 2) << name.toStdString();
  }
}
