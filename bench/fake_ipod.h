// SPDX-License-Identifier: GPL-3.0-or-later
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
inline std::optional<QStringList> MakeFakeIpod(const QString& root, int count, const std::vector<const char*>& samples,
                                               const std::function<qsizetype(int)>& sizeOf, const char* bench) {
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
  const std::optional<QStringList> paths = MakeFakeIpod(
      start.ipod.path(), start.songs,
      {"id3v2_3.mp3", "aac_mutagen.m4a", "id3v2_4.mp3", "aac_ffmpeg.m4a", "untagged.mp3"}, CopiedSongSize, bench);
  if (!paths) return std::nullopt;
  SongsToCopy songs{*paths, 0};
  for (int i = 0; i < start.songs; ++i) songs.bytes += CopiedSongSize(i);
  std::printf("%d songs, %.1f MB, into %s, %d rounds after a warm-up, medians\n", start.songs, songs.bytes / 1e6,
              qPrintable(start.outParent), start.rounds);
  return songs;
}

// The iPod's library for the fake iPod of songs at paths, written by libgpod
// (makeItunesdb, the tests' tool): every song, with the fields an iTunes
// sync gives, and two playlists, one of every tenth song and one of the
// first thousand. The database's path, or empty after saying why not.
inline QString WriteFakeLibrary(const BenchStart& start, const QStringList& paths, const char* makeItunesdb) {
  QFile lines(start.config.filePath("tracks"));
  if (!lines.open(QIODevice::WriteOnly)) return {};
  QString tenth = "playlist\tEvery tenth", first = "playlist\tFirst thousand";
  for (int i = 0; i < paths.size(); ++i) {
    QString location = ":" + paths[i].mid(start.ipod.path().size() + 1).replace('/', ':');
    lines.write(QString("track\tSong %1\tArtist %2\tAlbum %3\tArtist %2\tGenre\tComposer\tMPEG audio file\t%4"
                        "\t%5\t12\t1\t1\t2001\t180000\t60\t%6\t1600000000\t\n")
                    .arg(i)
                    .arg(i % 500)
                    .arg(i % 2000)
                    .arg(location)
                    .arg(i % 12 + 1)
                    .arg(i % 30)
                    .toUtf8());
    if (i % 10 == 0) tenth += QString("\t%1").arg(i);
    if (i < 1000) first += QString("\t%1").arg(i);
  }
  lines.write((tenth + "\n" + first + "\n").toUtf8());
  lines.close();
  const QString database = start.ipod.filePath("iPod_Control/iTunes/iTunesDB");
  QDir().mkpath(start.ipod.filePath("iPod_Control/iTunes"));
  const QString command = QString("%1 '%2' < '%3'").arg(makeItunesdb, database, lines.fileName());
  if (std::system(command.toLocal8Bit().constData()) != 0) {
    std::fprintf(stderr, "the database could not be written: %s\n", qPrintable(command));
    return {};
  }
  return database;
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
