// SPDX-License-Identifier: GPL-3.0-or-later
#include "copy_progress.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QProgressDialog>

#include "run_off_thread.h"
#include "song_copier.h"

QFuture<void> RunCopyWithProgress(QWidget* window, const std::shared_ptr<SongCopier>& copier,
                                  const std::function<void()>& done) {
  // 16 << 20 is 16 MiB. Three files totalling 10 MiB are copied on the calling thread; four files
  // always take the threaded path.
  constexpr int kFewFiles = 3;
  constexpr qint64 kFewBytes = 16 << 20;
  const QList<CopyJob>& jobs = copier->Jobs();
  qint64 bytes = 0;
  // File sizes are read only for short lists, so a long job list costs no file-system queries
  // here.
  if (jobs.size() <= kFewFiles)
    for (const CopyJob& job : jobs) bytes += QFileInfo(job.source).size();
  if (jobs.size() <= kFewFiles && bytes <= kFewBytes) {
    copier->Run();
    done();
    // done has already run, and the returned future is already finished.
    return QtFuture::makeReadyFuture();
  }

  auto* dialog = new QProgressDialog(window);
  dialog->setObjectName("copyProgress");
  dialog->setWindowTitle(QCoreApplication::translate("MainWindow", "Save file"));
  dialog->setWindowModality(Qt::WindowModal);
  // The dialog stays up when the value reaches the end of its range; the finished handler deletes
  // it.
  dialog->setAutoClose(false);
  dialog->setAutoReset(false);
  dialog->setMinimumDuration(0);
  // The range is tenths of a percent. For example, 5 MiB copied of 20 MiB gives 5 × 1000 / 20 =
  // 250.
  dialog->setRange(0, 1000);
  // The copier outlives the dialog: the closures below hold it.
  auto showFile = [dialog, copier](int file) {
    const QList<CopyJob>& all = copier->Jobs();
    if (file >= 0 && file < all.size())
      dialog->setLabelText(QCoreApplication::translate("MainWindow", "Copying %1 of %2: %3")
                               .arg(file + 1)
                               .arg(all.size())
                               .arg(QFileInfo(all[file].source).fileName()));
  };
  showFile(0);
  QObject::connect(dialog, &QProgressDialog::canceled, dialog, [copier] { copier->Cancel(); });
  // progress is emitted from the pool thread. The queued connection runs the lambda on the
  // dialog's thread, and the dialog as context drops it once the dialog is deleted.
  QObject::connect(
      copier.get(), &SongCopier::progress, dialog,
      [dialog, showFile](qint64 copied, qint64 total, int file) {
        showFile(file);
        dialog->setValue(total > 0 ? static_cast<int>(copied * 1000 / total) : 0);
      },
      Qt::QueuedConnection);
  dialog->show();

  QFuture<void> copy = RunOffThread([copier] { copier->Run(); });
  auto* watcher = new QFutureWatcher<void>(window);
  // With window as the context, done does not run if the window has been destroyed first.
  QObject::connect(watcher, &QFutureWatcher<void>::finished, window, [watcher, dialog, done] {
    watcher->deleteLater();
    delete dialog;
    done();
  });
  watcher->setFuture(copy);
  return copy;
}
