// SongScan: the song scan. It lists every song file of one iPod as the
// iPod's library and its song folders give them ("iPod_Control/Music/
// <folder>/<item>", nothing that points outside the iPod) and, while the
// details flag is set, reads each file's artist and title. It runs on its own thread and
// never touches a widget: rows reach the main window in batches through
// queued signals, so the window stays responsive and the tag reading stays
// off the user-interface thread.
#pragma once

#include <QList>
#include <QString>
#include <QThread>
#include <atomic>
#include <memory>

#include "ipod_songs.h"

#include "song_list.h"

class MainWindow;

class SongScan : public QThread {
  Q_OBJECT
public:
  // ipod: the iPod's root folder; details: the application's details flag,
  // read once at the start and again for every file. With details, a song
  // whose own tags give no artist or title takes them from the iPod's
  // library, where it has one.
  SongScan(MainWindow* caller, QString ipod, const std::atomic<bool>& details);

  MainWindow* const caller;

  void Run();

signals:
  // The iPod's songs have been listed, before any row is sent: what the
  // library knows of them, for the window to show beside their tags.
  void listed(std::shared_ptr<const library::IpodSongs> songs);
  // Rows in the order they were listed, a batch at a time.
  void rowsFound(const QList<SongRow>& rows);
  // After each item, on the scanning thread: lets a test act at a known point.
  void itemListed(const QString& name);
  // What the listing of the songs must tell the user (a library that could
  // not be read whole, songs without a file, paths that point outside the
  // iPod), a sentence each; before scanDone, and only when there is any.
  void notesFound(const QStringList& notes);
  // The last signal of a scan that ran to its end.
  void scanDone();

protected:
  void run() override { Run(); }

private:
  const QString ipod_;
  const std::atomic<bool>& details_;
};
