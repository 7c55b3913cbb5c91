// SPDX-License-Identifier: GPL-3.0-or-later
// Long work behind a progress dialog: the work runs on a thread of its own
// while a nested event loop keeps the windows drawn and the dialog's Cancel
// answering.
#pragma once

#include <QDialog>
#include <QEventLoop>
#include <QThread>
#include <functional>

// Shows dialog, runs work on a new thread and returns once it has ended.
// False when the loop was left before (the program is quitting): cancel is
// then called, and the work still waited for.
inline bool RunBesideDialog(QDialog& dialog, const std::function<void()>& work, const std::function<void()>& cancel) {
  QThread* thread = QThread::create(work);
  QEventLoop loop;
  QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
  thread->start();
  dialog.show();
  loop.exec();
  const bool ended = thread->isFinished();
  if (!ended) cancel();
  thread->wait();
  delete thread;
  return ended;
}
