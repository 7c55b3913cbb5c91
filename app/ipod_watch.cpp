// SPDX-License-Identifier: GPL-3.0-or-later
#include "ipod_watch.h"

#include <QTimer>

#include "ipod.h"
#include "run_off_thread.h"

namespace {

// A mount comes with a burst of changes (the mount, then the desktop's
// disk service): one look after they settle.
constexpr int kSettleMilliseconds = 250;

bool SameVolumes(const QList<Volume>& a, const QList<Volume>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const Volume& x, const Volume& y) { return x.root == y.root && x.name == y.name; });
}

}  // namespace

QList<Volume> MountedIpods(Platform& platform) {
  QList<Volume> ipods;
  for (const Volume& volume : platform.MountedVolumes())
    if (ipod::IsIpod(volume.root)) ipods.append(volume);
  return ipods;
}

IpodWatch::IpodWatch(Platform& platform, QObject* parent)
    : QObject(parent), platform_(platform), watch_(platform.WatchVolumes()), soon_(new QTimer(this)) {
  soon_->setSingleShot(true);
  soon_->setInterval(kSettleMilliseconds);
  connect(watch_.get(), &VolumeWatch::changed, soon_, qOverload<>(&QTimer::start));
  connect(soon_, &QTimer::timeout, this, &IpodWatch::Look);
  connect(&looking_, &QFutureWatcher<QList<Volume>>::finished, this, &IpodWatch::Looked);
}

IpodWatch::~IpodWatch() { looking_.waitForFinished(); }

void IpodWatch::Look() {
  // One look at a time; changes meanwhile call for one more after it.
  if (looking_.isRunning()) {
    lookAgain_ = true;
    return;
  }
  looking_.setFuture(RunOffThread([&platform = platform_] { return MountedIpods(platform); }));
}

void IpodWatch::Looked() {
  const QList<Volume> ipods = looking_.result();
  if (lookAgain_) {
    lookAgain_ = false;
    Look();
  }
  if (last_ && SameVolumes(*last_, ipods)) return;
  last_ = ipods;
  emit ipodsChanged(ipods);
}
