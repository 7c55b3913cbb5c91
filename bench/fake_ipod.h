// What the benches share: their start (the songs and rounds asked for, a
// temporary iPod folder and configuration folder), the fake iPod they scan
// and copy from (songs made from the sample songs in turn, in 50 folders
// under iPod_Control/Music, as an iPod spreads its songs), the program with
// that iPod as its one volume, and the timing of rounds and their median.
#pragma once

#include <QByteArray>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app.h"
#include "fake_platform.h"
#include "ipod.h"
#include "main_window.h"

// What every bench starts from: the songs and rounds its first two arguments
// ask for (else its defaults), an empty folder for the fake iPod, and a
// configuration folder of its own, so that no bench reads or writes the
// user's preferences. Made before the QApplication: the program's windows
// are drawn on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
struct BenchStart {
  BenchStart(int argc, char** argv, int defaultSongs, int defaultRounds)
      : songs(argc > 1 ? std::max(1, std::atoi(argv[1])) : defaultSongs),
        rounds(argc > 2 ? std::max(1, std::atoi(argv[2])) : defaultRounds),
        outParent(argc > 3 ? QString::fromLocal8Bit(argv[3]) : QDir::tempPath()) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  }
  const int songs;
  const int rounds;
  // Where the benches that copy make their target folders: the third
  // argument, else the temporary folder.
  const QString outParent;
  QTemporaryDir ipod;
  QTemporaryDir config;
};

// sizeOf gives song i's size in bytes: the sample's bytes repeated and cut
// to that size, or the sample as it is for 0. The paths of the songs, or
// nothing after saying on standard error what could not be done.
inline std::optional<QStringList> MakeFakeIpod(const QString& root, int count,
                                               const std::vector<const char*>& samples,
                                               const std::function<qsizetype(int)>& sizeOf,
                                               const char* bench) {
  std::vector<QByteArray> contents;
  for (const char* sample : samples) {
    QFile file(QStringLiteral(SONGHAUL_TEST_DATA "/") + sample);
    if (!file.open(QIODevice::ReadOnly)) {
      std::fprintf(stderr, "%s: cannot read the sample %s\n", bench, sample);
      return std::nullopt;
    }
    contents.push_back(file.readAll());
  }
  const QString music = ipod::MusicFolder(root);
  QStringList paths;
  for (int i = 0; i < count; ++i) {
    QString folder = QString("%1/F%2").arg(music).arg(i % 50, 2, 10, QChar('0'));
    QDir().mkpath(folder);
    const size_t kind = static_cast<size_t>(i) % contents.size();
    QByteArray bytes = contents[kind];
    if (const qsizetype size = sizeOf(i); size > 0) {
      while (bytes.size() < size) bytes += contents[kind];
      bytes.truncate(size);
    }
    QString path = QString("%1/S%2%3")
                       .arg(folder)
                       .arg(i, 5, 10, QChar('0'))
                       .arg(QString(samples[kind]).endsWith(".m4a") ? ".m4a" : ".mp3");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
      std::fprintf(stderr, "%s: cannot write %s\n", bench, qPrintable(path));
      return std::nullopt;
    }
    paths.append(path);
  }
  return paths;
}

// Songs of 300 to 500 kB, of every kind a copy meets: a sample, then its
// bytes again up to that size.
inline qsizetype CopiedSongSize(int i) { return 300 * 1024 + (i * 7919) % (200 * 1024); }
struct SongsToCopy {
  QStringList paths;
  qint64 bytes = 0;
};
// The fake iPod of a bench that copies, made in start's iPod folder, with a
// line that says what it holds and where it goes.
inline std::optional<SongsToCopy> MakeFakeIpodToCopy(const BenchStart& start, const char* bench) {
  const std::optional<QStringList> paths =
      MakeFakeIpod(start.ipod.path(), start.songs,
                   {"id3v2_3.mp3", "aac_mutagen.m4a", "id3v2_4.mp3", "aac_ffmpeg.m4a", "untagged.mp3"}, CopiedSongSize,
                   bench);
  if (!paths) return std::nullopt;
  SongsToCopy songs{*paths, 0};
  for (int i = 0; i < start.songs; ++i) songs.bytes += CopiedSongSize(i);
  std::printf("%d songs, %.1f MB, into %s, %d rounds after a warm-up, medians\n", start.songs, songs.bytes / 1e6,
              qPrintable(start.outParent), start.rounds);
  return songs;
}

// The fake iPod as the one volume of a platform that answers in place of a
// person.
inline FakePlatform BenchPlatform(const QString& root) {
  FakePlatform platform;
  platform.volumes = {{"BENCH", root}};
  return platform;
}

// The program as a user starts it, with the fake iPod at root as the one
// volume, found.
struct BenchProgram {
  explicit BenchProgram(const QString& root) : platform(BenchPlatform(root)), app(platform) {
    app.Open();
    window.show();
    window.FindIpod();
  }
  // Find Songs, returning when the list is whole and sorted.
  void Scan() {
    QEventLoop loop;
    QObject::connect(&window, &MainWindow::scanFinished, &loop, &QEventLoop::quit);
    window.FindSongs();
    loop.exec();
  }
  FakePlatform platform;
  App app;
  MainWindow& window = *app.Window();
};

// The seconds of each of rounds runs, after one more that is not counted
// (a warm-up).
inline std::vector<double> TimeRounds(int rounds, const std::function<void()>& run) {
  std::vector<double> seconds;
  for (int round = 0; round <= rounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    run();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (round) seconds.push_back(elapsed.count());
  }
  return seconds;
}

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}
