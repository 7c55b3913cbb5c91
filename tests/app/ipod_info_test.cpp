// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/stat.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QScreen>
#include <QComboBox>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStorageInfo>
#include <cerrno>
#include <cstring>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "app_fixture.h"
#include "ipod.h"
#include "test_files.h"
#include "desktop_platform.h"
#include "ipod_info_drawer.h"
#include "ipod_model.h"

#include <QLabel>
#include <QLocale>
#include <QRegularExpression>

namespace {

// Carriage returns and all: the drawer shows the file as it is.
const QByteArray kOneInfo = "BoardHwName: iPod Q98\r\nSerialNumber: ONE123\r\n";
const QByteArray kTwoInfo = "BoardHwName: iPod M25\nSerialNumber: TWO456\n";

// Lets a closed drawer be deleted.
void Settle() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

class InfoTest : public AppTest {
protected:
  void SetUp() override {
    AppTest::SetUp();
    one_ = MakeVolume("ONE", {{"iPod_Control/Music/F00/", ""}});
    two_ = MakeVolume("TWO", {{"iPod_Control/Music/F00/", ""}});
    MakeVolume("BARE", {{"iPod_Control/Music/F00/", ""}});
    WriteSysInfo(one_, kOneInfo);
    WriteSysInfo(two_, kTwoInfo);
    Start();
    window_->FindIpod();
    ASSERT_EQ(Find<QComboBox>(window_, "ipodChoice")->count(), 3);
  }
  void WriteSysInfo(const QString& root, const QByteArray& text) {
    QDir().mkpath(root + "/iPod_Control/Device");
    QFile file(root + "/iPod_Control/Device/SysInfo");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }
  QString DrawerText() {
    IpodInfoDrawer* drawer = IpodInfoDrawer::Existing();
    return drawer && drawer->isVisible() ? drawer->findChild<QPlainTextEdit*>("sysInfoText")->toPlainText()
                                         : "<closed>";
  }

  QString one_, two_;
};

// The drawer opens under the list, inside the window: the list gives up the
// room, and the window grows only where its controls would not fit, by its
// layout rather than by hand; closing gives the room back to the list.
TEST_F(InfoTest, PressedTwiceOpensTheDrawerWithSysInfoThenClosesIt) {
  Settle();
  const QSize content = window_->centralWidget()->size();
  window_->ShowIpodInfo();
  Settle();
  EXPECT_TRUE(window_->IpodInfoOpen());
  EXPECT_EQ(DrawerText(), QString::fromUtf8(kOneInfo).remove('\r'));
  EXPECT_EQ(window_->dockWidgetArea(IpodInfoDrawer::Existing()), Qt::BottomDockWidgetArea);
  EXPECT_GE(IpodInfoDrawer::Existing()->y(), window_->centralWidget()->geometry().bottom());
  EXPECT_EQ(window_->centralWidget()->size(),
            window_->centralWidget()->size().expandedTo(window_->centralWidget()->minimumSizeHint()));
  EXPECT_EQ(Find<QPushButton>(window_, "ipodInfoButton")->text(), "iPod Info");

  window_->ShowIpodInfo();
  Settle();
  EXPECT_FALSE(window_->IpodInfoOpen());
  EXPECT_EQ(IpodInfoDrawer::Existing(), nullptr) << "closing destroys the drawer";
  EXPECT_EQ(window_->centralWidget()->width(), content.width());
  EXPECT_GE(window_->centralWidget()->height(), content.height());
}

TEST_F(InfoTest, WithoutSysInfoNothingOpensAndTheNextPressTriesAgain) {
  Find<QComboBox>(window_, "ipodChoice")->setCurrentIndex(2);  // BARE
  window_->ShowIpodInfo();
  EXPECT_FALSE(window_->IpodInfoOpen());
  EXPECT_EQ(IpodInfoDrawer::Existing(), nullptr);
  WriteSysInfo(disks_.filePath("BARE"), "now here");
  window_->ShowIpodInfo();
  EXPECT_TRUE(window_->IpodInfoOpen());
  EXPECT_EQ(DrawerText(), "now here");
}

TEST_F(InfoTest, AnotherIpodChosenWhileOpenClosesThenShowsTheNewOne) {
  window_->ShowIpodInfo();
  Find<QComboBox>(window_, "ipodChoice")->setCurrentIndex(1);
  EXPECT_EQ(DrawerText(), QString::fromUtf8(kOneInfo).remove('\r')) << "the drawer is not refreshed";
  window_->ShowIpodInfo();
  Settle();
  EXPECT_EQ(DrawerText(), "<closed>");
  window_->ShowIpodInfo();
  EXPECT_EQ(DrawerText(), QString::fromUtf8(kTwoInfo));
}

// Eject leaves the popup and an open drawer; only Find iPod unlocks again,
// and the first iPod Info after that closes the drawer.
// The player lets go of the song it previewed before the unmount, which it
// would otherwise keep busy; once the iPod is gone both drawers close, since
// what they show is gone too and the buttons that close them are locked.
TEST_F(InfoTest, EjectAcceptedReleasesThePlayerEmptiesTheListClosesTheDrawersAndLocks) {
  window_->ShowIpodInfo();
  window_->ShowSongDetails();
  window_->SongDetails()->Player().Load(one_ + "/iPod_Control/Music/F00/ABCD.mp3");
  window_->EjectIpod();
  EXPECT_EQ(platform_.unmounted, QStringList{one_ + "/iPod_Control/Music"});
  EXPECT_EQ(platform_.loadedAtUnmount, "");
  EXPECT_EQ(window_->Songs().rowCount(), 0);
  for (QWidget* control : window_->IpodControls()) EXPECT_FALSE(control->isEnabled());
  EXPECT_EQ(Find<QComboBox>(window_, "ipodChoice")->count(), 3);
  EXPECT_FALSE(window_->IpodInfoOpen());
  EXPECT_FALSE(window_->SongDetailsOpen());
  EXPECT_EQ(window_->ExistingSongDetails(), nullptr);
  Settle();
  EXPECT_EQ(DrawerText(), "<closed>");
  EXPECT_EQ(platform_.messages, QStringList{"The iPod has been ejected and can be unplugged."});

  window_->FindIpod();
  EXPECT_TRUE(IpodControlsEnabled());

  // A folder that is no disk of its own is closed, and the message says so
  // rather than that it can be unplugged.
  platform_.isADisk = false;
  platform_.messages.clear();
  window_->EjectIpod();
  ASSERT_EQ(platform_.messages.size(), 1);
  EXPECT_TRUE(platform_.messages[0].contains("is a folder, not a disk of its own"))
      << platform_.messages[0].toStdString();
  EXPECT_FALSE(platform_.messages[0].contains("unplugged"));
}

// A SysInfo that is a named pipe opens nothing and never waits; one of
// several megabytes shows its first megabyte and says the rest is left out.
TEST_F(InfoTest, SysInfoIsReadWithoutWaitingAndOnlyAsFarAsAMegabyte) {
  const QString pipe = one_ + "/iPod_Control/Device/SysInfo";
  ASSERT_TRUE(QFile::remove(pipe));
  ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
  std::optional<QByteArray> text;
  ASSERT_TRUE(testfiles::EndsWithoutAWriter(pipe.toStdString(), [&] { text = ipod::ReadSysInfo(one_); }));
  EXPECT_FALSE(text);
  window_->ShowIpodInfo();
  EXPECT_FALSE(window_->IpodInfoOpen());

  Find<QComboBox>(window_, "ipodChoice")->setCurrentIndex(1);
  const QByteArray line = QByteArray(63, 'x') + '\n';
  WriteSysInfo(two_, line.repeated(3 << 14));
  window_->ShowIpodInfo();
  const QString shown = DrawerText();
  EXPECT_TRUE(shown.startsWith(QString::fromLatin1(line.repeated(1 << 14))));
  EXPECT_TRUE(shown.endsWith("(SysInfo is longer than 1 MB; the rest is not shown.)\n"))
      << shown.right(80).toStdString();
}

TEST_F(InfoTest, EjectRefusedChangesNothingAndSaysWhy) {
  platform_.unmountSucceeds = false;
  Find<QComboBox>(window_, "ipodChoice")->setCurrentIndex(1);
  window_->EjectIpod();
  EXPECT_EQ(platform_.unmounted, QStringList{two_ + "/iPod_Control/Music"});
  EXPECT_EQ(platform_.messages, QStringList{"The iPod could not be ejected: it is busy. Do not unplug it yet."});
  EXPECT_EQ(window_->Songs().rowCount(), 3);
  EXPECT_TRUE(IpodControlsEnabled());
  EXPECT_EQ(Find<QComboBox>(window_, "ipodChoice")->currentIndex(), 1);
}

TEST_F(InfoTest, WithoutAChosenIpodInfoAndEjectDoNothing) {
  platform_.volumes.clear();
  window_->FindIpod();  // finds none: the popup is empty
  ASSERT_EQ(Find<QComboBox>(window_, "ipodChoice")->currentIndex(), -1);
  window_->ShowIpodInfo();
  window_->EjectIpod();
  EXPECT_FALSE(window_->IpodInfoOpen());
  EXPECT_EQ(IpodInfoDrawer::Existing(), nullptr);
  EXPECT_TRUE(platform_.unmounted.isEmpty());
  EXPECT_TRUE(IpodControlsEnabled());
}

QString Shown(const char* name) { return IpodInfoDrawer::Existing()->findChild<QLabel*>(name)->text(); }

// Which iPod it is, from SysInfo or else SysInfoExtended, its disk's room,
// and its library's songs and playlists (counted off the window's thread),
// above the SysInfo text.
TEST_F(InfoTest, TheDrawerNamesTheModelItsRoomAndWhatItsLibraryHolds) {
  const std::string root = disks_.filePath("VIDEO").toStdString();
  ASSERT_TRUE(testfiles::MakeIpodWithModel(root, "xA147",
                                           "track\tOne\tBand\t\t\t\t\t\t:iPod_Control:Music:F00:A.mp3\n"
                                           "track\tTwo\tBand\t\t\t\t\t\t:iPod_Control:Music:F00:B.mp3\n"
                                           "playlist\tMine\t1\n"));
  platform_.volumes.append({"VIDEO", QString::fromStdString(root)});
  window_->FindIpod();
  QComboBox* choice = Find<QComboBox>(window_, "ipodChoice");
  choice->setCurrentIndex(choice->findText("VIDEO"));
  window_->ShowIpodInfo();
  IpodInfoDrawer* drawer = IpodInfoDrawer::Existing();
  ASSERT_NE(drawer, nullptr);
  QSignalSpy counted(drawer, &IpodInfoDrawer::countsShown);
  EXPECT_EQ(Shown("model"), "iPod with video (5th generation), 60 GB, black");
  const ipod::DiskSpace space = ipod::SpaceOf(QString::fromStdString(root));
  EXPECT_EQ(Shown("capacity"), QLocale().formattedDataSize(space.total));
  EXPECT_FALSE(Shown("free").isEmpty());
  ASSERT_TRUE(counted.wait(5000));
  EXPECT_EQ(Shown("songs"), "2");
  EXPECT_EQ(Shown("playlists"), "1");
  EXPECT_TRUE(DrawerText().startsWith("ModelNumStr: xA147\n"));
  window_->ShowIpodInfo();

  // No library, and the model only in SysInfoExtended.
  choice->setCurrentIndex(1);
  QFile extended(two_ + "/iPod_Control/Device/SysInfoExtended");
  ASSERT_TRUE(extended.open(QIODevice::WriteOnly));
  extended.write("<plist><dict><key>ModelNumStr</key>\n<string>MB147LL/A</string></dict></plist>");
  extended.close();
  window_->ShowIpodInfo();
  QSignalSpy countedAgain(IpodInfoDrawer::Existing(), &IpodInfoDrawer::countsShown);
  EXPECT_EQ(Shown("model"), "iPod classic (1st generation), 80 GB, black");
  ASSERT_TRUE(countedAgain.wait(5000));
  EXPECT_EQ(Shown("songs"), "the iPod has no library of its own");
}

TEST(IpodModelTest, ModelNumbersAndDescriptions) {
  const struct {
    QByteArray sysInfo, extended;
    QString description;
  } cases[] = {
      {"BoardHwName: iPod Q98\nModelNumStr: M9282\n", "", "iPod (4th generation), 20 GB"},
      {"ModelNumStr: xA350\r\n", "", "iPod nano (1st generation), 1 GB, white"},
      {"ModelNumStr: M9724\n", "", "iPod shuffle (1st generation), 500 MB"},
      {"ModelNumStr: xZ999\n", "", "model Z999, not one this program knows"},
      {"", "<key>ModelNumStr</key><string>PC297</string>", "iPod classic (3rd generation), 160 GB, black"},
      {"pszSerialNumber: 8K1234\n", "", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ipod::ModelDescription(ipod::ModelNumber(c.sysInfo, c.extended)), c.description) << c.sysInfo.data();
}

// The table agrees with libgpod's on every model that mounts as a disk, and
// knows them all.
TEST(IpodModelTest, TheTableAgreesWithLibgpod) {
  const testfiles::CommandRun run = testfiles::RunCommand(SONGHAUL_LIST_IPOD_MODELS);
  ASSERT_EQ(run.status, 0);
  int checked = 0;
  for (const std::string& line : testfiles::Lines(run.out)) {
    const QStringList fields = QString::fromStdString(line).split('\t');
    ASSERT_EQ(fields.size(), 4) << line;
    const QString& gpodModel = fields[2];
    // Phones, tablets and the touch speak no disk protocol.
    if (fields[0].size() != 4 || gpodModel.contains(QRegularExpression("iPhone|iPad|Touch|Mobile|Invalid|Unknown")))
      continue;
    const std::optional<ipod::KnownModel> model = ipod::FindModel(fields[0]);
    ASSERT_TRUE(model) << line;
    EXPECT_DOUBLE_EQ(model->capacityGb, fields[1].toDouble()) << line;
    // libgpod's generations by their number and family: "Nano Video (4th
    // Gen.)" is the 4th nano, "Classic" any classic, "Photo" the photo.
    const QString generation = QString::fromLatin1(model->generation);
    const QRegularExpressionMatch gpod = QRegularExpression(R"(^(\w+).*?(?:\((\d)\w\w Gen\.\))?$)").match(fields[3]);
    QString family = gpod.captured(1).toLower();
    if (family == "regular") family = "ipod (";
    if (family == "video") family = "ipod with video";
    EXPECT_TRUE(generation.toLower().contains(family)) << line;
    // libgpod counts the video's two kinds as its own 1st and 2nd.
    if (family == "ipod with video") {
      EXPECT_EQ(generation.contains("late 2006"), gpod.captured(2) == "2") << line;
    } else if (!gpod.captured(2).isEmpty()) {
      EXPECT_TRUE(generation.contains("(" + gpod.captured(2))) << line;
    }
    const QRegularExpressionMatch colour = QRegularExpression(R"(\((\w+)\)$)").match(gpodModel);
    if (colour.hasMatch() && colour.captured(1) != "Stainless") {
      EXPECT_EQ(QString::fromLatin1(model->colour), colour.captured(1).toLower()) << line;
    }
    ++checked;
  }
  EXPECT_GT(checked, 150);
}

TEST(DesktopUnmountTest, AFolderThatIsNoMountPointIsEjectedAsItStandsButRootNever) {
  QTemporaryDir folder;
  DesktopPlatform platform({folder.path()});
  QString why;
  EXPECT_EQ(platform.Unmount(folder.filePath("iPod_Control/Music"), &why), Unmounted::kNotADisk);
  EXPECT_TRUE(QFileInfo::exists(folder.path()));
  EXPECT_EQ(DesktopPlatform().Unmount("/", &why), Unmounted::kRefused);
}

// A message box has a title a window manager can show whole, rather than
// one it makes from the program's name.
TEST(DesktopMessageTest, AMessageBoxHasATitleOfItsOwn) {
  QString title;
  bool wide = false;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    for (QWidget* window : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible()) {
        title = box->windowTitle();
        QFont bold = box->font();
        bold.setBold(true);
        // The title in a bold, larger font beside three buttons.
        wide = box->width() >= QFontMetrics(bold).horizontalAdvance(title) * 1.2 + 3 * 32;
        box->close();
      }
  });
  closer.start(10);
  DesktopPlatform().MessageBox(nullptr, "Hi");
  EXPECT_EQ(title, "Songhaul");
  EXPECT_TRUE(wide) << "a window manager would cut the title";
}

// A real mount: Eject unmounts it, unless the volume is busy.
TEST_F(AppTest, EjectUnmountsAMountedTmpfs) {
  std::string why;
  const QString point = MountTmpfs("TMPIPOD", &why);
  if (point.isEmpty()) GTEST_SKIP() << why;
  ASSERT_TRUE(QDir().mkpath(point + "/iPod_Control/Music/F00"));
  auto mounted = [&] { return QStorageInfo(point).rootPath() == point; };

  QuietDesktop desktop;
  app_ = std::make_unique<App>(desktop);
  app_->Open();
  window_ = app_->Window();
  window_->FindIpod();
  const int row = Find<QComboBox>(window_, "ipodChoice")->findText("TMPIPOD");
  ASSERT_GE(row, 0) << "the tmpfs was not among the mounted volumes";
  Find<QComboBox>(window_, "ipodChoice")->setCurrentIndex(row);
  const int rows = window_->Songs().rowCount();

  // A song held open keeps the volume busy: the eject is refused.
  const int busy = ::open((point + "/iPod_Control/Music/F00").toLocal8Bit().constData(), O_RDONLY);
  ASSERT_GE(busy, 0);
  window_->EjectIpod();
  EXPECT_TRUE(mounted());
  EXPECT_EQ(window_->Songs().rowCount(), rows);
  EXPECT_TRUE(IpodControlsEnabled());
  ASSERT_EQ(desktop.messages.size(), 1);
  EXPECT_TRUE(desktop.messages[0].startsWith("The iPod could not be ejected: it is busy: app_tests is using it"))
      << desktop.messages[0].toStdString();
  ::close(busy);

  window_->EjectIpod();
  EXPECT_FALSE(mounted());
  EXPECT_EQ(window_->Songs().rowCount(), 0);
  for (QWidget* control : window_->IpodControls()) EXPECT_FALSE(control->isEnabled());
  app_.reset();
}

}  // namespace

namespace {

// Opening a drawer never moves the window: where it lies is the user's.
TEST_F(InfoTest, TheDrawerNeverMovesTheWindow) {
  const QPoint place = window_->pos();
  window_->ShowIpodInfo();
  QCoreApplication::processEvents();
  ASSERT_TRUE(window_->IpodInfoOpen());
  EXPECT_EQ(window_->pos(), place);
}

}  // namespace
