// SPDX-License-Identifier: GPL-3.0-or-later
// The song window as a device view, used as a screen reader uses it,
// through the accessibility interface: the Export button, the library's
// order with the album shown, the filter, the Artists and Albums lists,
// and hiding them.
#include <QAccessible>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "app_fixture.h"
#include "export_window.h"

namespace {

// The first accessible object under root, depth first, with this role and
// name.
QAccessibleInterface* Accessible(QAccessibleInterface* root, QAccessible::Role role, const QString& name) {
  if (!root) return nullptr;
  if (root->role() == role && root->text(QAccessible::Name) == name) return root;
  for (int i = 0; i < root->childCount(); ++i)
    if (QAccessibleInterface* found = Accessible(root->child(i), role, name)) return found;
  return nullptr;
}

// A table's column by its header, in row order.
QStringList Column(QAccessibleInterface* view, const QString& header) {
  QAccessibleTableInterface* table = view->tableInterface();
  QStringList cells;
  for (int column = 0; column < table->columnCount(); ++column) {
    if (table->columnDescription(column) != header) continue;
    for (int row = 0; row < table->rowCount(); ++row) cells.append(table->cellAt(row, column)->text(QAccessible::Name));
  }
  return cells;
}

QStringList Items(QAccessibleInterface* list) {
  QAccessibleTableInterface* table = list->tableInterface();
  QStringList items;
  for (int row = 0; row < table->rowCount(); ++row) items.append(table->cellAt(row, 0)->text(QAccessible::Name));
  return items;
}

class DeviceViewTest : public AppTest {
protected:
  // A library iPod whose file names say nothing of the order: Alpha Band's
  // album on two discs and a second album, and Beta Band.
  void SetUp() override {
    AppTest::SetUp();
    const QString root = MakeVolume("IPOD", {{"iPod_Control/Music/F00/ZZZZ.mp3", TestData("untagged.mp3")},
                                             {"iPod_Control/Music/F00/AAAA.mp3", TestData("untagged.mp3")},
                                             {"iPod_Control/Music/F01/MMMM.mp3", TestData("untagged.mp3")},
                                             {"iPod_Control/Music/F01/BBBB.mp3", TestData("untagged.mp3")},
                                             {"iPod_Control/Music/F02/CCCC.mp3", TestData("untagged.mp3")}});
    WriteLibrary(root,
                 "track\tSecond\tAlpha Band\tAlpha Album\t\t\t\t\t:iPod_Control:Music:F00:ZZZZ.mp3\t2\t\t1\n"
                 "track\tOpening\tBeta Band\tBeta Album\t\t\t\t\t:iPod_Control:Music:F00:AAAA.mp3\t1\n"
                 "track\tFirst\tAlpha Band\tAlpha Album\t\t\t\t\t:iPod_Control:Music:F01:MMMM.mp3\t1\t\t1\n"
                 "track\tBonus\tAlpha Band\tAlpha Album\t\t\t\t\t:iPod_Control:Music:F01:BBBB.mp3\t1\t\t2\n"
                 "track\tSolo (Live)\tAlpha Band\tZeta Sessions\t\t\t\t\t:iPod_Control:Music:F02:CCCC.mp3\t3\n");
    Start();
    root_ = QAccessible::queryAccessibleInterface(window_);
  }
  QAccessibleInterface* Songs() const { return Fresh(Accessible(root_, QAccessible::Tree, "Songs")); }
  QAccessibleInterface* List(const char* name) const { return Fresh(Accessible(root_, QAccessible::List, name)); }
  // A view's interface made anew: a screen reader hears of every change to
  // the rows and drops what it knew, but the offscreen platform has no
  // screen reader, so the views send no word and their cells would stay
  // as they were first asked for.
  QAccessibleInterface* Cell(int row, int column) const { return Songs()->tableInterface()->cellAt(row, column); }
  static QAccessibleInterface* Fresh(QAccessibleInterface* view) {
    if (!view) return nullptr;
    QObject* object = view->object();
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(view));
    return QAccessible::queryAccessibleInterface(object);
  }
  QWidget* SearchField() const {
    QAccessibleInterface* field =
        Accessible(root_, QAccessible::EditableText, "Search artists, titles, albums and file names");
    return field ? qobject_cast<QWidget*>(field->object()) : nullptr;
  }
  // Types as the user does, key by key, over what the field held.
  void Type(const QString& text) {
    QWidget* field = SearchField();
    ASSERT_NE(field, nullptr);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
  }
  // The titles the list shows, once the view has laid out its rows (it
  // does so when it next gets to it, as for drawing).
  bool TitlesAre(const QStringList& titles) {
    return QTest::qWaitFor([&] { return Column(Songs(), "Track") == titles; }, 2000);
  }
  // The browser's lists are counted a moment after the list changes.
  bool ListShows(const char* name, const QStringList& items) {
    return QTest::qWaitFor([&] { return List(name) && Items(List(name)) == items; }, 2000);
  }

  QAccessibleInterface* root_;
};

TEST_F(DeviceViewTest, BrowsedAndSearchedAsAScreenReaderDoes) {
  // An Export button, reachable by Tab and by name.
  QAccessibleInterface* exportButton = Accessible(root_, QAccessible::Button, "Export Songs…");
  ASSERT_NE(exportButton, nullptr);
  EXPECT_TRUE(exportButton->state().focusable);

  window_->FindIpod();
  ScanAndWait();
  ASSERT_NE(Songs(), nullptr);
  // By artist, then album, then disc and track; Album and Length shown.
  EXPECT_TRUE(TitlesAre((QStringList{"First", "Second", "Bonus", "Solo (Live)", "Opening"})))
      << Column(Songs(), "Track").join(", ").toStdString();
  EXPECT_FALSE(Cell(0, SongList::kAlbum)->state().invisible);
  EXPECT_FALSE(Cell(0, SongList::kLength)->state().invisible);
  EXPECT_TRUE(Cell(0, SongList::kGenre)->state().invisible);
  EXPECT_EQ(Column(Songs(), "Album").first(), "Alpha Album");

  // Typing filters; "(" is a character like another.
  Type("(");
  EXPECT_TRUE(TitlesAre(QStringList{"Solo (Live)"})) << Column(Songs(), "Track").join(", ").toStdString();
  QTest::keyClick(SearchField(), Qt::Key_Return);
  EXPECT_TRUE(Cell(0, 0)->state().selected) << "Return selects the first match";
  // A text nothing matches keeps the list and the selection, and says so.
  Type("(zz");
  EXPECT_TRUE(TitlesAre(QStringList{"Solo (Live)"})) << Column(Songs(), "Track").join(", ").toStdString();
  EXPECT_TRUE(Cell(0, 0)->state().selected);
  EXPECT_NE(Accessible(root_, QAccessible::StaticText, "No song matches “(zz”"), nullptr);
  Type("");
  EXPECT_TRUE(QTest::qWaitFor([&] { return Column(Songs(), "Track").size() == 5; }, 2000));

  // Choosing an artist shows its albums and songs, an album its songs.
  ASSERT_TRUE(ListShows("Artists", {"All (5)", "Alpha Band (4)", "Beta Band (1)"}))
      << Items(List("Artists")).join(", ").toStdString();
  List("Artists")->tableInterface()->selectRow(1);
  EXPECT_TRUE(TitlesAre((QStringList{"First", "Second", "Bonus", "Solo (Live)"})))
      << Column(Songs(), "Track").join(", ").toStdString();
  ASSERT_TRUE(ListShows("Albums", {"All (4)", "Alpha Album (3)", "Zeta Sessions (1)"}));
  List("Albums")->tableInterface()->selectRow(1);
  EXPECT_TRUE(TitlesAre((QStringList{"First", "Second", "Bonus"})))
      << Column(Songs(), "Track").join(", ").toStdString();

  // With nothing selected, Export takes the songs shown.
  // (A press through the accessibility interface is an animated click,
  // done a moment later.)
  exportButton->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  ASSERT_TRUE(QTest::qWaitFor([&] { return window_->ExistingExportWindow() != nullptr; }, 2000));
  ExportWindow* exporting = window_->ExistingExportWindow();
  QSignalSpy planned(exporting, &ExportWindow::planned);
  ASSERT_TRUE(exporting->CurrentPlan() || planned.wait(10000));
  EXPECT_EQ(exporting->CurrentPlan()->copies.size(), 3);
  exporting->close();

  // Hidden, the lists choose nothing; they stay hidden at the next start.
  QAccessibleInterface* browse = Accessible(root_, QAccessible::CheckBox, "Artists and albums");
  ASSERT_NE(browse, nullptr);
  EXPECT_TRUE(browse->state().checked);
  browse->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_TRUE(QTest::qWaitFor([&] { return List("Artists")->state().invisible; }, 2000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return Column(Songs(), "Track").size() == 5; }, 2000));
  app_->Close();
  app_.reset();
  PreferenceFile::Reset();
  Start();
  root_ = QAccessible::queryAccessibleInterface(window_);
  EXPECT_FALSE(Find<QPushButton>(window_, "browseButton")->isChecked());
  EXPECT_FALSE(Find(window_, "browserPanes")->isVisible());
}

}  // namespace
