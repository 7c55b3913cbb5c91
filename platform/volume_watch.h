// SPDX-License-Identifier: GPL-3.0-or-later
// Tells the program that volumes may have been mounted or unmounted, so that
// it can look for iPods again without the user asking.
#pragma once

#include <QObject>

class QSocketNotifier;
class QTimer;

// What a platform hands out: changed() is emitted, perhaps several times,
// after volumes came or went. It says nothing of which: the program looks.
class VolumeWatch : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;

signals:
  void changed();
};

// The desktop's: the kernel's mount table (/proc/self/mountinfo), which
// wakes a poll when any mount comes or goes. Every mount shows there, those
// UDisks2 makes for the desktop and the FUSE and loop mounts it never hears
// of, so its signals would add nothing (and its system bus connection, made
// early, would fix the bus's address for the whole process). Where the
// mount table cannot be watched, it looks every 2 seconds.
class MountTableWatch : public VolumeWatch {
  Q_OBJECT
public:
  explicit MountTableWatch(QObject* parent = nullptr);
  ~MountTableWatch() override;

  // Whether the mount table itself is watched (otherwise a timer stands in).
  bool WatchesMountTable() const { return notifier_ != nullptr; }

private:
  int mountInfo_ = -1;
  QSocketNotifier* notifier_ = nullptr;
  QTimer* poll_ = nullptr;
};
