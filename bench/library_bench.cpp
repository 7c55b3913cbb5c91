// SPDX-License-Identifier: GPL-3.0-or-later
// library_bench [SONGS] [ROUNDS]: builds a fake iPod of SONGS songs (default
// 20,000; copies of the tagged sample songs, as scan_bench makes them) with a
// database of every song and two playlists written by libgpod, then reports,
// from a warm cache, medians over ROUNDS rounds (default 5) after a warm-up:
//   - reading the database as a whole process (library_read), against `cat`
//     reading the same file;
//   - `songhaul-ipod list` on the fake iPod, as a whole process, against the
//     program's own scan with details in the real main window.
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QEventLoop>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app.h"
#include "fake_ipod.h"
#include "main_window.h"

namespace {

std::string Quoted(const QString& text) { return "'" + text.toStdString() + "'"; }

void Run(const std::string& command) {
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "library_bench: failed: %s\n", command.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  BenchStart start(argc, argv, 20000, 5);
  QApplication application(argc, argv);
  const std::optional<QStringList> made = MakeFakeIpod(
      start.ipod.path(), start.songs, {"id3v2_3.mp3", "aac_mutagen.m4a", "id3v2_4.mp3", "aac_ffmpeg.m4a"},
      [](int) { return qsizetype{0}; }, "library_bench");
  if (!made) return 1;

  const QString database = WriteFakeLibrary(start, *made, SONGHAUL_MAKE_ITUNESDB);
  if (database.isEmpty()) return 1;
  std::printf("%d songs, a database of %.1f MB, %d rounds, medians\n", start.songs, QFile(database).size() / 1e6,
              start.rounds);

  const double cat = Median(TimeRounds(start.rounds, [&] { Run("cat " + Quoted(database) + " > /dev/null"); }));
  const double read = Median(TimeRounds(start.rounds, [&] {
    Run(std::string(SONGHAUL_LIBRARY_READ) + " " + Quoted(start.ipod.path()) + " > /dev/null");
  }));
  std::printf("cat of the database       %8.1f ms\n", cat * 1e3);
  std::printf("database read, process    %8.1f ms   %.2f x cat\n", read * 1e3, read / cat);

  const double list = Median(TimeRounds(start.rounds, [&] {
    Run(std::string(SONGHAUL_IPOD_TOOL) + " list --volume " + Quoted(start.ipod.path()) + " > /dev/null");
  }));

  BenchProgram program(start.ipod.path());
  MainWindow& window = program.window;
  program.app.showDetails = true;
  window.ApplyColumnLayout();
  const double scan = Median(TimeRounds(start.rounds, [&] {
    program.Scan();
    if (window.Songs().rowCount() != start.songs)
      std::fprintf(stderr, "library_bench: listed %d rows\n", window.Songs().rowCount());
  }));
  std::printf("scan with details          %8.1f ms\n", scan * 1e3);
  std::printf("songhaul-ipod list, process %7.1f ms   %.2f x the scan\n", list * 1e3, list / scan);
  return 0;
}
