// SPDX-License-Identifier: GPL-3.0-or-later
#include "volume_watch.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>

namespace {

constexpr int kPollMilliseconds = 2000;

}  // namespace

MountTableWatch::MountTableWatch(QObject* parent) : VolumeWatch(parent) {
  // The kernel marks the mount table's file with an exceptional condition
  // (POLLPRI) whenever a mount comes or goes in this process's namespace;
  // polling it clears the mark. A file watcher would never fire on /proc.
  mountInfo_ = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
  if (mountInfo_ >= 0) {
    notifier_ = new QSocketNotifier(mountInfo_, QSocketNotifier::Exception, this);
    connect(notifier_, &QSocketNotifier::activated, this, &VolumeWatch::changed);
  } else {
    poll_ = new QTimer(this);
    poll_->setInterval(kPollMilliseconds);
    connect(poll_, &QTimer::timeout, this, &VolumeWatch::changed);
    poll_->start();
  }
}

MountTableWatch::~MountTableWatch() {
  delete notifier_;
  if (mountInfo_ >= 0) ::close(mountInfo_);
}
