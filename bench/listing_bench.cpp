// SPDX-License-Identifier: GPL-3.0-or-later
// listing_bench [SONGS] [ROUNDS] [--slow SLOWFS]: builds a fake iPod of SONGS
// songs (default 20,000; copies of the sample songs, a fifth of them with no
// tags at all) with a library of every song written by libgpod, and times
// Find Songs in the real main window, ROUNDS times (default 3) each:
//   - until every song is listed and named (the list is shown), with
//     details off and with details on;
//   - with details on, until every song's tags are read and its row is
//     right (tags first, the library for what they lack).
// With --slow, the iPod is seen through SLOWFS (a FUSE model of a slow iPod
// disk, mounted afresh for every measurement, so that
// each starts from a cold cache; needs fuse3, python3-fusepy and root), else
// from a warm cache. The baseline, measured the same way in the same run, is
// the least a listing can read: `cat` of the library and `ls` of the song
// folders. Figures are medians over the rounds.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "app.h"
#include "fake_ipod.h"
#include "main_window.h"

namespace {

// The iPod folder as the bench reads it: itself, or a fresh mount of the
// slow model over it, unmounted when this goes.
class View {
public:
  View(const QString& folder, const QString& slowfs, const QString& point) : root_(folder) {
    if (slowfs.isEmpty()) return;
    fuse_.start(slowfs, {folder, point});
    for (int i = 0; i < 200 && !Mounted(point); ++i) QThread::msleep(50);
    if (!Mounted(point)) {
      std::fprintf(stderr, "listing_bench: %s did not mount\n", qPrintable(slowfs));
      return;
    }
    root_ = point;
    point_ = point;
  }
  ~View() {
    if (point_.isEmpty()) return;
    QProcess::execute("umount", {point_});
    fuse_.waitForFinished(10000);
  }
  const QString& Root() const { return root_; }

private:
  static bool Mounted(const QString& point) {
    QFile mounts("/proc/self/mounts");
    return mounts.open(QIODevice::ReadOnly) && mounts.readAll().contains(' ' + point.toLocal8Bit() + ' ');
  }
  QString root_;
  QString point_;
  QProcess fuse_;
};

double Seconds(const QElapsedTimer& clock) { return clock.nsecsElapsed() / 1e9; }

}  // namespace

int main(int argc, char** argv) {
  QString slowfs;
  std::vector<char*> rest{argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--slow") == 0 && i + 1 < argc)
      slowfs = QString::fromLocal8Bit(argv[++i]);
    else
      rest.push_back(argv[i]);
  }
  int restCount = static_cast<int>(rest.size());
  BenchStart start(restCount, rest.data(), 20000, 3);
  QApplication application(restCount, rest.data());
  const std::optional<QStringList> made = MakeFakeIpod(
      start.ipod.path(), start.songs,
      {"id3v2_3.mp3", "aac_mutagen.m4a", "id3v2_4.mp3", "aac_ffmpeg.m4a", "untagged.mp3"},
      [](int) { return qsizetype{0}; }, "listing_bench");
  if (!made) return 1;
  const QString database = WriteFakeLibrary(start, *made, SONGHAUL_MAKE_ITUNESDB);
  if (database.isEmpty()) return 1;
  QTemporaryDir point;
  // The tags of 20,000 songs take minutes on the slow model: read them there
  // only for a few thousand songs.
  const bool timeTags = slowfs.isEmpty() || start.songs <= 2500;
  std::printf("%d songs, a library of %.1f MB, %s, %d rounds, medians\n", start.songs, QFile(database).size() / 1e6,
              slowfs.isEmpty() ? "warm cache" : "the slow model, mounted afresh each time", start.rounds);

  std::vector<double> floor, named, namedWithDetails, tagged;
  bool right = true;
  for (int round = 0; round < start.rounds; ++round) {
    {
      View view(start.ipod.path(), slowfs, point.path());
      QElapsedTimer clock;
      clock.start();
      QProcess::execute("sh", {"-c", QString("cat '%1/iPod_Control/iTunes/iTunesDB' >/dev/null && "
                                             "ls -f '%1'/iPod_Control/Music/* >/dev/null")
                                         .arg(view.Root())});
      floor.push_back(Seconds(clock));
    }
    for (bool details : {false, true}) {
      View view(start.ipod.path(), slowfs, point.path());
      BenchProgram program(view.Root());
      program.app.showDetails = details;
      MainWindow& window = program.window;
      QElapsedTimer clock;
      QEventLoop listed, read;
      QObject::connect(&window, &MainWindow::scanFinished, &listed, [&] {
        (details ? namedWithDetails : named).push_back(Seconds(clock));
        for (int row = 0; row < window.Songs().rowCount(); ++row)
          if (window.Songs().Cell(row, SongList::kArtist).isEmpty()) right = false;
        listed.quit();
        if (!details || !timeTags) window.StopScan();
      });
      QObject::connect(&window, &MainWindow::tagsFinished, &read, &QEventLoop::quit);
      clock.start();
      window.FindSongs();
      listed.exec();
      if (!details || !timeTags) continue;
      read.exec();
      tagged.push_back(Seconds(clock));
      // Tags first: the tagged samples' artists, not the library's.
      for (int row = 0; row < window.Songs().rowCount(); ++row) {
        const QString name = window.Songs().Cell(row, SongList::kFileName);
        const int song = name.mid(1, 5).toInt();
        const bool hasTags = song % 5 != 4;
        if (hasTags == window.Songs().Cell(row, SongList::kArtist).startsWith("Artist ")) right = false;
      }
    }
  }
  const double base = Median(floor);
  std::printf("cat of the library, ls of the song folders   %8.3f s\n", base);
  std::printf("listed and named, details off               %8.3f s   %.2f x the baseline\n", Median(named),
              Median(named) / base);
  std::printf("listed and named, details on                %8.3f s   %.2f x the baseline\n", Median(namedWithDetails),
              Median(namedWithDetails) / base);
  if (timeTags)
    std::printf("every tag read, details on                  %8.3f s   %.2f x the baseline\n", Median(tagged),
                Median(tagged) / base);
  std::printf("every row named%s: %s\n", timeTags ? ", and right once the tags were read" : "", right ? "yes" : "NO");
  return right ? 0 : 1;
}
