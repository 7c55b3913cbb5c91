// SPDX-License-Identifier: GPL-3.0-or-later
// slow_export_bench SLOWFS [SONGS] [DIR]: the export on a model of a slow
// iPod, as a user meets it. Builds a fake iPod of SONGS songs (default 2,000
// of about 21 kB, 42 MB in all, made from the sample songs) whose library
// libgpod wrote, then, each time through SLOWFS (a FUSE file system that
// charges for every open and reads at USB 2.0's rate, mounted afresh for
// every run so that it starts with a cold cache), times as whole processes:
//   - `cp -r` of the music folder and a `sync`: every song opened and read
//     once, the floor an export cannot go below;
//   - `songhaul-ipod export` into an empty folder;
//   - the same with --fill-tags into another empty folder;
//   - the first export again into its folder, with nothing new;
// each as a ratio to cp's time in the same run; then, as a user meets it in
// the window, Find Songs with details, how long the Export button of the
// export window takes to come on once the window opens, and the window's
// export of every song into an empty folder, as a ratio to the command
// line's. Needs root (a FUSE mount),
// python3-fusepy and fusermount. Run by hand: the figures go into the
// README's developer section.
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

#include "export_window.h"
#include "fake_ipod.h"
#include "remembered.h"

namespace {

// The slow model of the iPod at source, mounted at mountPoint until the
// mount is destroyed.
class SlowMount {
public:
  SlowMount(const QString& slowfs, const QString& source, const QString& mountPoint) : mountPoint_(mountPoint) {
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    // Debian's own python3, which python3-fusepy installs into.
    process_.start("/usr/bin/python3", {slowfs, source, mountPoint});
    struct stat root {
    }, parent{};
    for (int tries = 0; tries < 200; ++tries) {
      // Mounted once the mount point is on a device of its own.
      if (::stat(QFile::encodeName(mountPoint).constData(), &root) == 0 &&
          ::stat(QFile::encodeName(mountPoint + "/..").constData(), &parent) == 0 && root.st_dev != parent.st_dev) {
        mounted_ = true;
        return;
      }
      QThread::msleep(50);
    }
  }
  ~SlowMount() {
    QProcess::execute("fusermount", {"-u", mountPoint_});
    process_.waitForFinished(10000);
  }
  bool Mounted() const { return mounted_; }

private:
  QString mountPoint_;
  QProcess process_;
  bool mounted_ = false;
};

// Seconds that program took, run afresh through the slow model; -1 when it
// failed.
double TimeOnSlowModel(const QString& slowfs, const QString& ipod, const QString& program, const QStringList& arguments,
                       const QString& mountPoint) {
  SlowMount mount(slowfs, ipod, mountPoint);
  if (!mount.Mounted()) {
    std::fprintf(stderr, "slow_export_bench: the slow model could not be mounted at %s\n", qPrintable(mountPoint));
    return -1;
  }
  QElapsedTimer clock;
  clock.start();
  QProcess run;
  run.setStandardErrorFile(QProcess::nullDevice());
  run.setStandardOutputFile(QProcess::nullDevice());
  run.start(program, arguments);
  run.waitForFinished(-1);
  ::sync();
  const double seconds = clock.elapsed() / 1000.0;
  if (run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0) {
    std::fprintf(stderr, "slow_export_bench: %s %s failed\n", qPrintable(program), qPrintable(arguments.join(' ')));
    return -1;
  }
  return seconds;
}

struct WindowTimes {
  double scan = -1;    // Find Songs with details
  double ready = -1;   // from opening the export window to its Export button on
  double copied = -1;  // the window's export, with a sync
  double again = -1;   // the window opened again to its plan, into the folder now holding it all
};

// Opens the export window of the program's main window and waits for its
// Export button to come on: the seconds that took, or -1.
double TimeExportButton(MainWindow& main, ExportWindow*& window) {
  QElapsedTimer clock;
  clock.start();
  main.ExportSongs();
  window = main.ExistingExportWindow();
  if (!window) return -1;
  QPushButton* button = window->buttons->findChild<QPushButton*>("export");
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (button->isEnabled() || clock.elapsed() > 600000) loop.quit();
  });
  poll.start(5);
  loop.exec();
  return button->isEnabled() ? clock.elapsed() / 1000.0 : -1;
}

// The program on the iPod through a fresh mount of the slow model: Find
// Songs with details until every tag is read, then Export Songs of every
// song into target.
WindowTimes TimeWindowOnSlowModel(const QString& slowfs, const QString& ipod, const QString& mountPoint,
                                  const QString& target) {
  WindowTimes times;
  SlowMount mount(slowfs, ipod, mountPoint);
  if (!mount.Mounted()) return times;
  BenchProgram program(mountPoint);
  // Remembered once the program has its preference file (the bench's own).
  Remembered::Set("ExportFolder", target);
  if (Remembered::Get("ExportFolder") != target) return times;
  program.app.showDetails = true;
  program.window.ApplyColumnLayout();
  QElapsedTimer clock;
  clock.start();
  {
    // Every song's tags read, as a user who waits for the details sees.
    QEventLoop tags;
    QObject::connect(&program.window, &MainWindow::tagsFinished, &tags, &QEventLoop::quit);
    program.window.FindSongs();
    tags.exec();
  }
  times.scan = clock.elapsed() / 1000.0;
  ExportWindow* window = nullptr;
  times.ready = TimeExportButton(program.window, window);
  if (times.ready < 0) return times;
  clock.restart();
  window->buttons->findChild<QPushButton*>("export")->click();  // returns when the export has finished
  ::sync();
  times.copied = clock.elapsed() / 1000.0;
  // Every song is now there: the window reopened plans nothing to copy, so
  // its button stays off; it is timed to its plan instead.
  if (ExportWindow* open = program.window.ExistingExportWindow()) open->close();
  QCoreApplication::processEvents();
  clock.restart();
  program.window.ExportSongs();
  if (ExportWindow* reopened = program.window.ExistingExportWindow()) {
    QEventLoop loop;
    QObject::connect(reopened, &ExportWindow::planned, &loop, &QEventLoop::quit);
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    if (!reopened->CurrentPlan()) loop.exec();
    if (reopened->CurrentPlan()) times.again = clock.elapsed() / 1000.0;
    reopened->close();
  }
  return times;
}

// Songs of 16 to 26 kB: a sample, then its bytes again up to that size.
qsizetype SlowSongSize(int i) { return 16 * 1024 + (i * 7919) % (10 * 1024); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: slow_export_bench SLOWFS [SONGS] [DIR]\n");
    return 2;
  }
  const QString slowfs = QString::fromLocal8Bit(argv[1]);
  // BenchStart reads SONGS and DIR as its first and third arguments.
  char* shifted[] = {argv[0], argc > 2 ? argv[2] : nullptr, const_cast<char*>("1"), argc > 3 ? argv[3] : nullptr};
  BenchStart start(argc > 3 ? 4 : argc > 2 ? 2 : 1, shifted, 2000, 1);
  QApplication application(argc, argv);
  const std::optional<QStringList> made =
      MakeFakeIpod(start.ipod.path(), start.songs,
                   {"id3v2_3.mp3", "aac_mutagen.m4a", "id3v2_4.mp3", "aac_ffmpeg.m4a", "untagged.mp3", "id3v1.mp3"},
                   SlowSongSize, "slow_export_bench");
  if (!made || WriteFakeLibrary(start, *made, SONGHAUL_MAKE_ITUNESDB).isEmpty()) return 1;
  qint64 bytes = 0;
  for (int i = 0; i < start.songs; ++i) bytes += SlowSongSize(i);
  std::printf("%d songs, %.1f MB, on the slow model (%s), into %s\n", start.songs, bytes / 1e6, qPrintable(slowfs),
              qPrintable(start.outParent));

  QTemporaryDir work(start.outParent + "/slow_export_bench-XXXXXX");
  const QString mountPoint = work.filePath("ipod");
  QDir().mkpath(mountPoint);
  const QString tool = SONGHAUL_IPOD_TOOL;
  const QString music = mountPoint + "/iPod_Control/Music";
  const double cp = TimeOnSlowModel(slowfs, start.ipod.path(), "cp", {"-r", music, work.filePath("cp")}, mountPoint);
  const double exported = TimeOnSlowModel(
      slowfs, start.ipod.path(), tool, {"export", "--volume", mountPoint, "--to", work.filePath("export")}, mountPoint);
  const double filled =
      TimeOnSlowModel(slowfs, start.ipod.path(), tool,
                      {"export", "--volume", mountPoint, "--fill-tags", "--to", work.filePath("filled")}, mountPoint);
  const double again = TimeOnSlowModel(slowfs, start.ipod.path(), tool,
                                       {"export", "--volume", mountPoint, "--to", work.filePath("export")}, mountPoint);
  const WindowTimes window = TimeWindowOnSlowModel(slowfs, start.ipod.path(), mountPoint, work.filePath("from-window"));
  if (cp <= 0) return 1;
  std::printf("cp -r and sync            %8.1f s\n", cp);
  std::printf("export                    %8.1f s   %.2f x cp\n", exported, exported / cp);
  std::printf("export --fill-tags        %8.1f s   %.2f x cp\n", filled, filled / cp);
  std::printf("export again, nothing new %8.1f s   %.2f x cp\n", again, again / cp);
  std::printf("the window: Find Songs with every tag %5.1f s   %.2f x cp\n", window.scan, window.scan / cp);
  std::printf("  Export on after opening %8.3f s\n", window.ready);
  std::printf("  its export              %8.1f s   %.2f x the command line's export\n", window.copied,
              window.copied / exported);
  std::printf("  planned again, all there %7.3f s\n", window.again);
  return exported > 0 && filled > 0 && again > 0 && window.copied > 0 ? 0 : 1;
}
