// SPDX-License-Identifier: GPL-3.0-or-later
// iPods noticed as they are mounted and unmounted while the window is open:
// the window with volumes that come and go, the desktop's watch on the mount
// table with a real mount, and a FAT iPod image mounted through FUSE.
#include <sys/mount.h>
#include <unistd.h>

#include <QComboBox>
#include <QSignalSpy>
#include <QTest>

#include "app_fixture.h"
#include "ipod_watch.h"
#include "volume_watch.h"

namespace {

// A real tmpfs holding iPod_Control, mounted and unmounted while the watch
// runs: the iPod comes and goes.
TEST_F(AppTest, TheDesktopNoticesAnIpodMountedAndUnmounted) {
  DesktopPlatform desktop;
  IpodWatch watch(desktop);
  QSignalSpy changed(&watch, &IpodWatch::ipodsChanged);
  std::string why;
  const QString point = MountTmpfs("HOTIPOD", &why);
  if (point.isEmpty()) GTEST_SKIP() << why;
  ASSERT_TRUE(QDir().mkpath(point + "/iPod_Control/Music"));
  auto listed = [&] {
    for (const QList<QVariant>& call : changed)
      for (const Volume& volume : call.first().value<QList<Volume>>())
        if (volume.root == point) return true;
    return false;
  };
  EXPECT_TRUE(QTest::qWaitFor(listed, 5000)) << "the mount was not noticed";
  changed.clear();
  ASSERT_EQ(umount(point.toLocal8Bit().constData()), 0);
  mounts_.removeAll(point);
  ASSERT_TRUE(changed.wait(5000)) << "the unmount was not noticed";
  for (const Volume& volume : changed.last().first().value<QList<Volume>>()) EXPECT_NE(volume.root, point);
}

// The first iPod to come is chosen and listed; a second joins the popup;
// when the listed one goes the list says so; with none left the controls
// that need an iPod are locked.
TEST_F(AppTest, IpodsJoinAndLeaveThePopupAsTheyAreMountedAndUnmounted) {
  Start();
  auto* choice = Find<QComboBox>(window_, "ipodChoice");
  MakeVolume("IPOD", {{"iPod_Control/Music/F00/ABCD.mp3", TestData("id3v2_3.mp3")}});
  QSignalSpy listed(window_, &MainWindow::tagsFinished);
  platform_.VolumesChanged();
  ASSERT_TRUE(listed.wait(10000)) << "the songs were not listed";
  EXPECT_EQ(choice->currentText(), "IPOD");
  EXPECT_EQ(window_->Songs().Cell(0, SongList::kFileName), "ABCD.mp3");
  EXPECT_TRUE(IpodControlsEnabled());

  MakeVolume("OTHER", {{"iPod_Control/", ""}});
  MakeVolume("USB STICK");
  platform_.VolumesChanged();
  ASSERT_TRUE(QTest::qWaitFor([&] { return choice->count() == 2; }, 5000));
  EXPECT_EQ(choice->currentText(), "IPOD") << "the chosen iPod stays chosen";
  EXPECT_EQ(window_->Songs().rowCount(), 1);

  platform_.volumes.removeFirst();
  platform_.VolumesChanged();
  ASSERT_TRUE(QTest::qWaitFor([&] { return choice->count() == 1; }, 5000));
  EXPECT_EQ(choice->currentText(), "OTHER");
  ASSERT_EQ(window_->Songs().rowCount(), 1);
  EXPECT_EQ(window_->Songs().Cell(0, SongList::kFileName), "IPOD has been unplugged");
  EXPECT_TRUE(IpodControlsEnabled()) << "for the iPod still there";

  platform_.volumes.clear();
  platform_.VolumesChanged();
  ASSERT_TRUE(QTest::qWaitFor([&] { return choice->count() == 0; }, 5000));
  for (QWidget* control : window_->IpodControls())
    EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
  EXPECT_EQ(window_->Ipods(), QStringList{QString()});
}

// A FAT32 iPod image mounted through FUSE while the window is open, as a
// desktop without vfat mounts one, and unmounted again.
TEST_F(AppTest, AFatIpodMountedWhileTheWindowIsOpenComesAndGoes) {
  if (const std::string missing = FuseFatMissing(); !missing.empty()) GTEST_SKIP() << missing;
  QTemporaryDir images;
  const QString image = images.filePath("ipod.img");
  const QString point = disks_.filePath("HOTFAT");
  ASSERT_TRUE(QDir().mkpath(point));
  ASSERT_TRUE(MakeFatIpodImage(image));

  QuietDesktop desktop;
  app_ = std::make_unique<App>(desktop);
  app_->Open();
  window_ = app_->Window();
  auto* choice = Find<QComboBox>(window_, "ipodChoice");
  ASSERT_EQ(std::system(QString("fusefat -o ro '%1' '%2'").arg(image, point).toLocal8Bit().constData()), 0);
  mounts_.append(point);
  ASSERT_TRUE(QTest::qWaitFor([&] { return choice->findText("HOTFAT") >= 0; }, 10000))
      << "the mounted image did not appear in the popup";
  // It may have been chosen and listed: its songs are read before it goes.
  ASSERT_TRUE(QTest::qWaitFor([&] { return window_->RunningScan() == nullptr; }, 20000));
  ASSERT_EQ(umount(point.toLocal8Bit().constData()), 0) << std::strerror(errno);
  mounts_.removeAll(point);
  EXPECT_TRUE(QTest::qWaitFor([&] { return choice->findText("HOTFAT") < 0; }, 10000))
      << "the unmounted image stayed in the popup";
  app_.reset();
}

}  // namespace
