// SPDX-License-Identifier: GPL-3.0-or-later
// iPods noticed as they are mounted and unmounted: the desktop's watch on
// the mount table with a real mount.
#include <sys/mount.h>
#include <unistd.h>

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

}  // namespace
