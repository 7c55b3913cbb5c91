// SPDX-License-Identifier: GPL-3.0-or-later
// copy_bench [SONGS] [ROUNDS] [DIR]: builds a fake iPod of SONGS song files
// (default 500 of about 400 kB, 200 MB in all, made from the sample songs) and
// copies them all into an empty folder under DIR (default: the temporary
// folder), ROUNDS times (default 9) after a warm-up, from a warm cache:
//   - through "Save file" in the real main window, with every row selected,
//     which copies on its own thread behind the progress dialog;
//   - with one `cp` of the same files into the same kind of folder.
// The two alternate, each into a fresh folder after a sync, so neither pays
// for the other's writing. It also reports the longest time the progress
// dialog went without an update during each copy. Figures are medians over
// the rounds.
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app.h"
#include "fake_ipod.h"
#include "song_copier.h"
#include "main_window.h"

namespace {

int CountFiles(const QString& folder) { return QDir(folder).entryList(QDir::Files).size(); }

}  // namespace

int main(int argc, char** argv) {
  BenchStart start(argc, argv, 500, 9);
  QApplication application(argc, argv);
  const std::optional<SongsToCopy> made = MakeFakeIpodToCopy(start, "copy_bench");
  if (!made) return 1;
  const QStringList& paths = made->paths;
  const qint64 totalBytes = made->bytes;

  BenchProgram program(start.ipod.path());
  MainWindow& window = program.window;
  FakePlatform& platform = program.platform;
  program.Scan();
  if (window.Songs().rowCount() != start.songs) {
    std::fprintf(stderr, "copy_bench: the scan listed %d rows\n", window.Songs().rowCount());
    return 1;
  }
  window.findChild<QTreeView*>("songView")->selectAll();

  // The progress dialog's updates arrive as these signals do.
  QElapsedTimer sinceUpdate;
  double longestGap = 0;
  int updates = 0;
  QObject::connect(&window, &MainWindow::copyStarting, [&](SongCopier* copier) {
    QObject::connect(copier, &SongCopier::progress, &window, [&] {
      longestGap = std::max(longestGap, sinceUpdate.nsecsElapsed() / 1e6);
      sinceUpdate.restart();
      ++updates;
    });
  });

  auto timed = [](auto&& run) {
    ::sync();  // the previous round's writing is not this one's
    auto began = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  };

  std::vector<double> cpSeconds, saveSeconds, gaps;
  int minUpdates = 0;
  for (int round = 0; round <= start.rounds; ++round) {
    QTemporaryDir cpOut(start.outParent + "/copy_bench_cp-XXXXXX");
    QTemporaryDir saveOut(start.outParent + "/copy_bench_save-XXXXXX");
    const double cpTime = timed([&] {
      if (QProcess::execute("cp", QStringList{"--"} + paths + QStringList{cpOut.path()}) != 0)
        std::fprintf(stderr, "copy_bench: cp failed\n");
    });
    platform.chosenFolder = saveOut.path();
    longestGap = 0;
    updates = 0;
    const double saveTime = timed([&] {
      sinceUpdate.start();
      const qsizetype told = platform.messages.size();
      window.SaveSongs();
      // The copy runs off the event loop; it has ended once its message is shown.
      while (platform.messages.size() == told) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    });
    longestGap = std::max(longestGap, sinceUpdate.nsecsElapsed() / 1e6);  // to the end
    if (CountFiles(cpOut.path()) != start.songs || CountFiles(saveOut.path()) != start.songs ||
        platform.messages.value(platform.messages.size() - 1) != QString("%1 files copied").arg(start.songs))
      std::fprintf(stderr, "copy_bench: round %d copied %d with cp, %d with Save file (\"%s\")\n", round,
                   CountFiles(cpOut.path()), CountFiles(saveOut.path()), qPrintable(platform.messages.join(" | ")));
    if (!round) continue;  // warm-up
    cpSeconds.push_back(cpTime);
    saveSeconds.push_back(saveTime);
    gaps.push_back(longestGap);
    minUpdates = minUpdates ? std::min(minUpdates, updates) : updates;
  }

  const double cpTime = Median(cpSeconds);
  const double saveTime = Median(saveSeconds);
  std::printf("cp                  %8.1f ms  %7.0f MB/s\n", cpTime * 1e3, totalBytes / 1e6 / cpTime);
  std::printf("Save file           %8.1f ms  %7.0f MB/s  %.2f x cp\n", saveTime * 1e3, totalBytes / 1e6 / saveTime,
              saveTime / cpTime);
  std::printf("progress: longest gap between updates %.1f ms (worst %.1f), at least %d updates per copy\n",
              Median(gaps), *std::max_element(gaps.begin(), gaps.end()), minUpdates);
  return 0;
}
