// SPDX-License-Identifier: GPL-3.0-or-later
// IpodWatch: notices iPods being mounted and unmounted. After the platform
// says volumes came or went, it looks at every volume for an iPod off the
// user-interface thread (a volume that stops answering must not freeze the
// window) and says which iPods are mounted now.
#pragma once

#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <memory>
#include <optional>

#include "platform.h"

class QTimer;

// The mounted volumes that hold an iPod, in the platform's order. Touches
// the volumes: may take long.
QList<Volume> MountedIpods(Platform& platform);

class IpodWatch : public QObject {
  Q_OBJECT
public:
  explicit IpodWatch(Platform& platform, QObject* parent = nullptr);
  // Waits for a look that is under way.
  ~IpodWatch() override;

signals:
  // Every iPod mounted now, after volumes came or went and the iPods are
  // not those of the last look.
  void ipodsChanged(const QList<Volume>& ipods);

private:
  void Look();
  void Looked();

  Platform& platform_;
  std::unique_ptr<VolumeWatch> watch_;
  QTimer* soon_;
  QFutureWatcher<QList<Volume>> looking_;
  bool lookAgain_ = false;
  std::optional<QList<Volume>> last_;
};
