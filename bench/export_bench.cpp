// SPDX-License-Identifier: GPL-3.0-or-later
// export_bench [SONGS] [ROUNDS] [DIR]: builds a fake iPod of SONGS song files
// (default 2,000 of about 400 kB, 800 MB in all, made from the sample songs)
// with names from their tags, and reports medians over ROUNDS rounds
// (default 3) after a warm-up, from a warm cache:
//   - exporting every song into an empty folder under DIR (default: the
//     temporary folder), against one `cp` of the same files followed by
//     `sync`, since the export puts each song on the disk before it names it;
//   - exporting them again into the same folder, where everything is there
//     already and nothing is copied;
//   - planning (names, duplicates, free space) an export of ten times as many
//     songs, the same files under ten times as many names, into an empty
//     folder.
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "exporter.h"
#include "fake_ipod.h"
#include "ipod_songs.h"
#include "lossless_text.h"

namespace {

double Seconds(const std::function<void()>& run) {
  auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// songs as records with readable names: every tenth album of a hundred
// artists.
std::vector<library::IpodSong> Records(const QStringList& paths, int copies) {
  std::vector<library::IpodSong> songs;
  for (int copy = 0; copy < copies; ++copy) {
    for (int i = 0; i < paths.size(); ++i) {
      const int n = copy * paths.size() + i;
      library::IpodSong song;
      song.path = BytesFromText(paths[i]).toStdString();
      auto set = [&song](const char* name, const std::string& text) {
        library::SetSongField(song, name, text, library::Source::kTags);
      };
      set("artist", "Artist " + std::to_string(n % 100));
      set("album", "Album " + std::to_string(n % 1000));
      set("title", "Song " + std::to_string(n));
      set("track", std::to_string(n % 12 + 1));
      songs.push_back(std::move(song));
    }
  }
  return songs;
}

}  // namespace

int main(int argc, char** argv) {
  BenchStart start(argc, argv, 2000, 3);
  QCoreApplication application(argc, argv);
  const int count = start.songs, rounds = start.rounds;
  const std::optional<SongsToCopy> made = MakeFakeIpodToCopy(start, "export_bench");
  if (!made) return 1;
  const qint64 totalBytes = made->bytes;
  const std::vector<library::IpodSong> songs = Records(made->paths, 1);

  std::vector<double> cpSeconds, exportSeconds, againSeconds;
  for (int round = 0; round <= rounds; ++round) {
    QTemporaryDir cpOut(start.outParent + "/export_bench_cp-XXXXXX");
    QTemporaryDir exportOut(start.outParent + "/export_bench_export-XXXXXX");
    ::sync();
    const double cp = Seconds([&] {
      if (QProcess::execute("cp", QStringList{"--"} + made->paths + QStringList{cpOut.path()}) != 0)
        std::fprintf(stderr, "export_bench: cp failed\n");
      ::sync();
    });
    ::sync();
    exporting::Options options;
    options.folder = exportOut.path();
    exporting::Summary first, second;
    const double exported = Seconds([&] {
      exporting::Exporter exporter(exporting::PlanExport(songs, {}, options));
      exporter.Run();
      first = exporter.Result();
    });
    const double again = Seconds([&] {
      exporting::Exporter exporter(exporting::PlanExport(songs, {}, options));
      exporter.Run();
      second = exporter.Result();
    });
    if (first.copied != count || second.alreadyThere != count || second.copied != 0)
      std::fprintf(stderr, "export_bench: round %d copied %d, then %d with %d there\n", round, first.copied,
                   second.copied, second.alreadyThere);
    if (!round) continue;  // warm-up
    cpSeconds.push_back(cp);
    exportSeconds.push_back(exported);
    againSeconds.push_back(again);
  }

  const std::vector<library::IpodSong> many = Records(made->paths, 10);
  QTemporaryDir empty(start.outParent + "/export_bench_plan-XXXXXX");
  exporting::Options options;
  options.folder = empty.path();
  std::vector<double> planSeconds;
  for (int round = 0; round <= rounds; ++round) {
    const double planned = Seconds([&] { exporting::PlanExport(many, {}, options); });
    if (round) planSeconds.push_back(planned);
  }

  const double cp = Median(cpSeconds), exported = Median(exportSeconds);
  std::printf("cp and sync              %8.1f ms  %7.0f MB/s\n", cp * 1e3, totalBytes / 1e6 / cp);
  std::printf("export                   %8.1f ms  %7.0f MB/s  %.2f x cp's throughput\n", exported * 1e3,
              totalBytes / 1e6 / exported, cp / exported);
  std::printf("export again, all there  %8.1f ms  %.2f x the first export's time\n", Median(againSeconds) * 1e3,
              Median(againSeconds) / exported);
  std::printf("planning %zu songs       %8.1f ms\n", many.size(), Median(planSeconds) * 1e3);
  return 0;
}
