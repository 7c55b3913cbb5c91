// SPDX-License-Identifier: GPL-3.0-or-later
// SongScan: the song scan. It lists every song file of one iPod as the
// iPod's library and its song folders give them ("iPod_Control/Music/
// <folder>/<item>", nothing that points outside the iPod), and reads the
// songs' tags. It runs on its own thread and never touches a widget: rows
// reach the main window in batches through queued signals, so the window
// stays responsive and the tag reading stays off the user-interface thread.
//
// On an iPod with a library, every song is listed at once with what the
// library knows of it, without opening a song file; the tags are read
// afterwards (those of the files the library does not list first, the
// others while the details flag is set), and each batch of songs read
// updates its rows in place. On an iPod without one, each file's tags are
// read as it is listed, while the details flag is set.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QThreadPool>
#include <atomic>
#include <memory>
#include <mutex>

#include "ipod_songs.h"
#include "song_list.h"

class SongScan : public QObject {
  Q_OBJECT
public:
  // ipod: the iPod's root folder; details: the application's details flag,
  // read once at the start and again for every file. A song's tags come
  // first; what they leave empty, the iPod's library fills where it has one.
  SongScan(QString ipod, const std::atomic<bool>& details);
  // Stops the work and waits for it: nothing is left running.
  ~SongScan() override;

  // Starts the work on the thread pool; once.
  void Start();
  // Asks the work to stop; it ends at the next song, or inside the listing.
  void Stop();
  bool IsRunning() const { return future_.isRunning(); }
  // Returns once the work has ended.
  void Wait();
  // The songs at these paths (the rows the user sees) have their tags read
  // next, before the rest; a newer call replaces the older. Safe from any
  // thread.
  void ReadFirst(const QStringList& paths);
  // The work itself, for a caller that runs it on a thread of its own.
  void Run(QPromise<void>& promise);

signals:
  // The iPod's songs have been listed, before any row is sent: what the
  // library knows of them, and its playlists.
  void listed(std::shared_ptr<const library::IpodSongs> songs);
  // Rows in the order they were listed, a batch at a time.
  void rowsFound(const QList<SongRow>& rows);
  // After each item, on the scanning thread: lets a test act at a known point.
  void itemListed(const QString& name);
  // What the listing of the songs must tell the user (a library that could
  // not be read whole, songs without a file, paths that point outside the
  // iPod), a sentence each; before scanDone, and only when there is any.
  void notesFound(const QStringList& notes);
  // Every song is listed: the last signal of a scan that ran to its end or
  // was stopped, unless songs' tags are still to be read.
  void scanDone();
  // Rows of songs whose tags have been read (their paths say which), a
  // batch at a time, and how far the reading is.
  void tagsRead(const QList<SongRow>& rows, int done, int total);
  // The tags are read, or the reading was stopped: the last signal.
  void tagsDone();

private:
  void ReadTags(const std::shared_ptr<const library::IpodSongs>& listing, QPromise<void>& promise);

  const QString ipod_;
  std::mutex wantedLock_;
  QStringList wanted_;  // ReadFirst's paths, not yet taken
  const std::atomic<bool>& details_;
  QThreadPool pool_;
  QFuture<void> future_;
  bool started_ = false;
};
