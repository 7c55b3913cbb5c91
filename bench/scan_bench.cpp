// SPDX-License-Identifier: GPL-3.0-or-later
// scan_bench [SONGS] [ROUNDS]: builds a fake iPod of SONGS song files (default
// 10,000; MP3 and AAC mixed, copies of the sample songs spread over 50 song
// folders) in a temporary folder and times Find Songs in the real main window
// until the list is sorted, ROUNDS times (default 5) each after a warm-up, from
// a warm cache:
//   - without details, against `find` listing the same folders;
//   - with details, against TagLib reading the same files (when built with
//     libtag1-dev), as files per second.
// It also reports the longest time the event loop went without running during
// each scan, measured by a 1 ms timer, and how long sorting the list by a
// clicked column takes. Figures are medians over the rounds.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHeaderView>
#include <QTreeView>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app.h"
#include "fake_ipod.h"
#include "main_window.h"

#ifdef SONGHAUL_BENCH_TAGLIB
#include <taglib/fileref.h>
#include <taglib/tag.h>
#endif

namespace {

struct ScanFigures {
  double seconds;
  double longestStallMs;
};

ScanFigures TimeScan(MainWindow& window) {
  QElapsedTimer sinceTick;
  double longest = 0;
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  ticker.setInterval(1);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    longest = std::max(longest, sinceTick.nsecsElapsed() / 1e6);
    sinceTick.restart();
  });
  QEventLoop loop;
  QObject::connect(&window, &MainWindow::scanFinished, &loop, &QEventLoop::quit);

  auto start = std::chrono::steady_clock::now();
  window.FindSongs();
  sinceTick.start();
  ticker.start();
  loop.exec();
  std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  ticker.stop();
  // The gap between the last tick and the end counts as well.
  longest = std::max(longest, sinceTick.nsecsElapsed() / 1e6);
  return {elapsed.count(), longest};
}

}  // namespace

int main(int argc, char** argv) {
  BenchStart start(argc, argv, 10000, 5);
  QApplication application(argc, argv);
  const std::optional<QStringList> made = MakeFakeIpod(
      start.ipod.path(), start.songs,
      {"id3v2_3.mp3", "aac_mutagen.m4a", "id3v2_4.mp3", "aac_ffmpeg.m4a", "id3v1_1.mp3", "untagged.mp3"},
      [](int) { return qsizetype{0}; }, "scan_bench");
  if (!made) return 1;
  const QString music = ipod::MusicFolder(start.ipod.path());
  std::vector<std::string> paths;
  for (const QString& path : *made) paths.push_back(path.toStdString());
  std::printf("%d songs in %d folders, %d rounds, medians\n", start.songs, std::min(start.songs, 50), start.rounds);

  // find: list the same folders, from a warm cache.
  const std::string find = "find '" + music.toStdString() + "' -mindepth 2 -maxdepth 2 > /dev/null";
  const std::vector<double> findSeconds = TimeRounds(start.rounds, [&] {
    if (std::system(find.c_str()) != 0) std::fprintf(stderr, "scan_bench: find failed\n");
  });

  BenchProgram program(start.ipod.path());
  App& app = program.app;
  MainWindow& window = program.window;

  auto measure = [&](bool details, std::vector<double>& seconds, std::vector<double>& stalls) {
    app.showDetails = details;
    window.ApplyColumnLayout();
    for (int round = 0; round <= start.rounds; ++round) {
      ScanFigures figures = TimeScan(window);
      if (window.Songs().rowCount() != start.songs)
        std::fprintf(stderr, "scan_bench: listed %d rows\n", window.Songs().rowCount());
      if (!round) continue;  // warm-up
      seconds.push_back(figures.seconds);
      stalls.push_back(figures.longestStallMs);
    }
  };
  std::vector<double> plainSeconds, plainStalls, detailSeconds, detailStalls;
  measure(false, plainSeconds, plainStalls);
  measure(true, detailSeconds, detailStalls);

  const double findTime = Median(findSeconds);
  const double plainTime = Median(plainSeconds);
  const double detailTime = Median(detailSeconds);
  std::printf("find listing            %8.1f ms\n", findTime * 1e3);
  std::printf("scan, no details        %8.1f ms   %.2f x find   longest stall %.1f ms (worst %.1f)\n", plainTime * 1e3,
              plainTime / findTime, Median(plainStalls), *std::max_element(plainStalls.begin(), plainStalls.end()));
  std::printf("scan, details           %8.0f files/s   longest stall %.1f ms (worst %.1f)\n", start.songs / detailTime,
              Median(detailStalls), *std::max_element(detailStalls.begin(), detailStalls.end()));

  // Sorting the list by a clicked column, on the rows the last scan left.
  int sorts = 0;
  const std::vector<double> sortSeconds = TimeRounds(start.rounds, [&] {
    window.findChild<QTreeView*>("songView")
        ->header()
        ->setSortIndicator(sorts++ % 2 ? SongList::kArtist : SongList::kFileName, Qt::AscendingOrder);
  });
  std::printf("sorting the list        %8.1f ms   by file name and by artist in turn\n", Median(sortSeconds) * 1e3);

#ifdef SONGHAUL_BENCH_TAGLIB
  volatile size_t sink = 0;
  const std::vector<double> taglibSeconds = TimeRounds(start.rounds, [&] {
    for (const std::string& path : paths) {
      TagLib::FileRef ref(path.c_str(), true, TagLib::AudioProperties::Average);
      if (!ref.isNull() && ref.tag()) sink = sink + ref.tag()->artist().size() + ref.tag()->title().size();
    }
  });
  const double taglibTime = Median(taglibSeconds);
  std::printf("TagLib reading the files %7.0f files/s\n", start.songs / taglibTime);
  std::printf("scan with details / TagLib, files per second: %.2f\n", taglibTime / detailTime);
#else
  std::printf("(built without TagLib: install libtag1-dev for the comparison)\n");
#endif
  return 0;
}
