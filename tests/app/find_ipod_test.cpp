// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/mount.h>

#include <QComboBox>
#include <QPushButton>
#include <cerrno>
#include <cstring>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app_fixture.h"
#include "desktop_platform.h"
#include "lossless_text.h"

namespace {

// Collects column 0 of every row; FindIpod writes its "Found an iPod" announcements into that
// column, and these tests read them from there.
QStringList FirstCells(SongList& songs) {
  QStringList cells;
  for (int row = 0; row < songs.rowCount(); ++row) cells.append(songs.Cell(row, 0));
  return cells;
}

// The Data volume has no iPod_Control entry, so only FIRST and SECOND are listed, in the order
// they were made. Ipods() begins with a null QString ahead of the roots, so combo row i matches
// Ipods()[i + 1].
TEST_F(AppTest, FindIpodListsEveryIpodInVolumeOrder) {
  QString first = MakeVolume("FIRST", {{"iPod_Control/", ""}});
  MakeVolume("Data", {{"Documents/", ""}});
  QString second = MakeVolume("SECOND", {{"iPod_Control/", ""}});
  Start();
  window_->FindIpod();
  EXPECT_EQ(FirstCells(window_->Songs()), (QStringList{"Found an iPod : FIRST", "Found an iPod : SECOND"}));
  EXPECT_EQ(window_->Ipods(), (QStringList{QString(), first, second}));
  ASSERT_EQ(Find<QComboBox>(window_, "ipodChoice")->count(), 2);
  EXPECT_EQ(Find<QComboBox>(window_, "ipodChoice")->itemText(0), "FIRST");
  EXPECT_EQ(Find<QComboBox>(window_, "ipodChoice")->itemText(1), "SECOND");
  EXPECT_EQ(Find<QComboBox>(window_, "ipodChoice")->currentIndex(), 0);
  EXPECT_TRUE(IpodControlsEnabled());
  EXPECT_EQ(window_->SelectedIPod(), first);
}

// The second FindIpod appends a second announcement row, but the combo box keeps one entry and
// Ipods() stays at two: the leading null entry and the one root.
TEST_F(AppTest, FindIpodTwiceAddsTheAnnouncementTwiceButTheIpodOnce) {
  MakeVolume("IPOD", {{"iPod_Control/Music/", ""}});
  Start();
  window_->FindIpod();
  window_->FindIpod();
  EXPECT_EQ(FirstCells(window_->Songs()), (QStringList{"Found an iPod : IPOD", "Found an iPod : IPOD"}));
  EXPECT_EQ(Find<QComboBox>(window_, "ipodChoice")->count(), 1);
  EXPECT_EQ(window_->Ipods().size(), 2);
}

// Unlike the other volumes, this iPod_Control entry is written without a trailing slash, and it is
// still expected to be offered as an iPod.
TEST_F(AppTest, PlainFileNamedIpodControlCounts) {
  MakeVolume("ODD", {{"iPod_Control", ""}});
  Start();
  window_->FindIpod();
  EXPECT_EQ(Find<QComboBox>(window_, "ipodChoice")->count(), 1);
}

// A name that only begins with iPod_Control does not count, so nothing is listed and every iPod
// control stays disabled. Later, once an iPod has been found and its folder removed, the next
// FindIpod empties the combo box and leaves Ipods() with only its null entry, yet the controls
// stay enabled.
TEST_F(AppTest, NoIpodChangesNothingAndARemovedIpodLeavesTheGroupEnabled) {
  MakeVolume("Data", {{"iPod_Control_not/", ""}});
  Start();
  window_->FindIpod();
  EXPECT_EQ(window_->Songs().rowCount(), 0);
  EXPECT_EQ(Find<QComboBox>(window_, "ipodChoice")->count(), 0);
  for (QWidget* control : window_->IpodControls()) EXPECT_FALSE(control->isEnabled());

  QString ipod = MakeVolume("IPOD", {{"iPod_Control/", ""}});
  window_->FindIpod();
  ASSERT_EQ(Find<QComboBox>(window_, "ipodChoice")->count(), 1);
  QDir(ipod).removeRecursively();
  window_->FindIpod();
  EXPECT_EQ(Find<QComboBox>(window_, "ipodChoice")->count(), 0);
  EXPECT_EQ(window_->Ipods(), QStringList{QString()});
  EXPECT_TRUE(IpodControlsEnabled());
  // With no iPod chosen, Find Songs has nothing to scan and does nothing.
  window_->FindSongs();
  EXPECT_EQ(window_->RunningScan(), nullptr);
  // The one row left is the announcement from the find that saw IPOD; neither the find after the
  // removal nor FindSongs is expected to add or clear rows.
  EXPECT_EQ(window_->Songs().rowCount(), 1);
}

// A non-empty label wins. Without one, the name is the last path component, with a trailing slash
// ignored; the root path is named "/".
TEST(DesktopPlatformTest, VolumeNameIsTheLabelElseTheLastPartOfThePath) {
  EXPECT_EQ(DesktopPlatform::VolumeName("MY IPOD", "/media/x"), "MY IPOD");
  EXPECT_EQ(DesktopPlatform::VolumeName("", "/media/user/IPOD"), "IPOD");
  EXPECT_EQ(DesktopPlatform::VolumeName("", "/media/user/IPOD/"), "IPOD");
  EXPECT_EQ(DesktopPlatform::VolumeName("", "/"), "/");
}

// A folder given on the command line comes first, with its trailing slash dropped and named by its
// last component. "/" is given too and must appear exactly once across the whole list.
TEST(DesktopPlatformTest, CommandLineFoldersComeFirstAndOnce) {
  QTemporaryDir folder;
  DesktopPlatform platform({folder.path() + "/", "/"});
  QList<Volume> volumes = platform.MountedVolumes();
  ASSERT_GE(volumes.size(), 2);
  EXPECT_EQ(volumes[0].root, folder.path());
  EXPECT_EQ(volumes[0].name, QFileInfo(folder.path()).fileName());
  EXPECT_EQ(volumes[1].root, "/");
  int roots = 0;
  for (const Volume& volume : volumes) roots += volume.root == "/";
  EXPECT_EQ(roots, 1);
}

// A --volume folder whose name is not UTF-8 (Latin-1 here), as the command
// line hands it over: it is found, its songs are listed and its SysInfo
// shown, and ejecting it closes it without touching the disk it lies on.
TEST_F(AppTest, AFolderWhoseNameIsNotUtf8IsAnIpodLikeAnyOther) {
  // The byte \xE9 makes the folder name invalid UTF-8, and \xFF below does the same for the song's
  // file name.
  const QByteArray root = QFile::encodeName(disks_.path()) + "/Caf\xE9 iPod";
  const std::string music = (root + "/iPod_Control/Music/F00").toStdString();
  std::filesystem::create_directories(music);
  std::filesystem::create_directories((root + "/iPod_Control/Device").toStdString());
  std::filesystem::copy_file(TestData("id3v2_3.mp3").toStdString(), music + "/AB\xFF.mp3");
  std::ofstream((root + "/iPod_Control/Device/SysInfo").toStdString()) << "ModelNumStr: MA147\n";
  char program[] = "songhaul", option[] = "--volume";
  char* argv[] = {program, option, const_cast<char*>(root.constData())};
  // ArgumentsFromBytes must map raw argv bytes to text that BytesFromText turns back into the same
  // bytes; the rest of the test relies on that round trip.
  const QStringList arguments = ArgumentsFromBytes(3, argv);
  ASSERT_EQ(BytesFromText(arguments[2]), root);

  // The folder is this desktop's only command-line volume, so combo row 0 is that folder and
  // matches Ipods()[1].
  QuietDesktop desktop({arguments[2]});
  app_ = std::make_unique<App>(desktop);
  app_->Open();
  window_ = app_->Window();
  window_->FindIpod();
  ASSERT_EQ(Find<QComboBox>(window_, "ipodChoice")->currentIndex(), 0);
  EXPECT_EQ(BytesFromText(window_->Ipods()[1]), root);

  QSignalSpy finished(window_, &MainWindow::scanFinished);
  window_->FindSongs();
  // Checking count first covers a scan that finished before wait() began, since wait() only
  // catches later emissions.
  ASSERT_TRUE(finished.count() > 0 || finished.wait(10000));
  QStringList paths;
  // Column 1 holds each song's path.
  for (int row = 0; row < window_->Songs().rowCount(); ++row) paths.append(window_->Songs().Cell(row, 1));
  EXPECT_TRUE(paths.contains(TextFromBytes(QByteArray::fromStdString(music) + "/AB\xFF.mp3")));

  window_->ShowIpodInfo();
  EXPECT_TRUE(window_->IpodInfoOpen());
  window_->EjectIpod();
  // Ejecting a plain folder yields exactly one message, which this desktop records instead of
  // showing.
  ASSERT_EQ(desktop.messages.size(), 1);
  EXPECT_TRUE(desktop.messages[0].contains("is a folder, not a disk of its own")) << desktop.messages[0].toStdString();
  // app_ is destroyed here, while desktop, which it was built from, still exists.
  app_.reset();
}

// A real mount: the iPod is found among the volumes Qt reports.
TEST_F(AppTest, FindsAnIpodOnAMountedTmpfs) {
  // On failure MountTmpfs returns an empty path and fills in why, so the test skips rather than
  // fails.
  std::string why;
  const QString point = MountTmpfs("TMPIPOD", &why);
  if (point.isEmpty()) GTEST_SKIP() << why;
  ASSERT_TRUE(QDir().mkpath(point + "/iPod_Control/Music/F00"));

  // A plain DesktopPlatform, so the volumes come from the running system rather than from the
  // fixture's disks.
  DesktopPlatform desktop;
  app_ = std::make_unique<App>(desktop);
  app_->Open();
  window_ = app_->Window();
  window_->FindIpod();
  int row = Find<QComboBox>(window_, "ipodChoice")->findText("TMPIPOD");
  ASSERT_GE(row, 0) << "the tmpfs was not among the mounted volumes";
  // row + 1 because Ipods() starts with its null entry.
  EXPECT_EQ(window_->Ipods()[row + 1], point);
  app_.reset();
}

// A FAT32 iPod image mounted through FUSE, as this machine mounts FAT:
// Qt leaves such a volume out of its list, and Find iPod still offers it.
TEST_F(AppTest, FindsAnIpodOnAFuseMountedFatImage) {
  // A non-empty string names what this machine lacks for FUSE FAT mounts.
  if (const std::string missing = FuseFatMissing(); !missing.empty()) GTEST_SKIP() << missing;
  QTemporaryDir images;
  const QString image = images.filePath("ipod.img");
  const QString point = disks_.filePath("FATIPOD");
  ASSERT_TRUE(QDir().mkpath(point));
  ASSERT_TRUE(MakeFatIpodImage(image));
  // The image is mounted read-only, with both paths single-quoted for the shell.
  ASSERT_EQ(std::system(QString("fusefat -o ro '%1' '%2'").arg(image, point).toLocal8Bit().constData()), 0);
  mounts_.append(point);

  DesktopPlatform desktop;
  app_ = std::make_unique<App>(desktop);
  app_->Open();
  window_ = app_->Window();
  window_->FindIpod();
  const int row = Find<QComboBox>(window_, "ipodChoice")->findText("FATIPOD");
  ASSERT_GE(row, 0) << "the FUSE volume was not offered";
  EXPECT_EQ(window_->Ipods()[row + 1], point);
  // Choosing the row makes ScanAndWait scan the FUSE volume, whose image holds one song.
  Find<QComboBox>(window_, "ipodChoice")->setCurrentIndex(row);
  ScanAndWait();
  ASSERT_EQ(window_->Songs().rowCount(), 1);
  // The name is compared upper-cased, so the test holds whatever case the FAT mount reports it in.
  EXPECT_EQ(window_->Songs().Cell(0, SongList::kFileName).toUpper(), "ABCD.MP3");
  // The scan is stopped before app_ is destroyed, while desktop still exists.
  window_->StopScan();
  app_.reset();
}

}  // namespace
