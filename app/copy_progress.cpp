// SPDX-License-Identifier: GPL-3.0-or-later
#include "copy_progress.h"

#include <QFileInfo>
#include <QProgressDialog>

#include "run_beside_dialog.h"
#include "song_copier.h"

bool RunCopyWithProgress(QWidget* window, SongCopier& copier) {
  constexpr int kFewFiles = 3;
  constexpr qint64 kFewBytes = 16 << 20;
  const QList<CopyJob>& jobs = copier.Jobs();
  qint64 bytes = 0;
  if (jobs.size() <= kFewFiles)
    for (const CopyJob& job : jobs) bytes += QFileInfo(job.source).size();
  if (jobs.size() <= kFewFiles && bytes <= kFewBytes) {
    copier.Run();
    return true;
  }

  QProgressDialog dialog(window);
  dialog.setObjectName("copyProgress");
  dialog.setWindowTitle("Save file");
  dialog.setWindowModality(Qt::WindowModal);
  dialog.setAutoClose(false);
  dialog.setAutoReset(false);
  dialog.setMinimumDuration(0);
  dialog.setRange(0, 1000);
  auto showFile = [&dialog, &jobs](int file) {
    if (file >= 0 && file < jobs.size())
      dialog.setLabelText(
          QString("Copying %1 of %2: %3").arg(file + 1).arg(jobs.size()).arg(QFileInfo(jobs[file].source).fileName()));
  };
  showFile(0);
  QObject::connect(&dialog, &QProgressDialog::canceled, &copier, [&copier] { copier.Cancel(); });
  QObject::connect(&copier, &SongCopier::progress, &dialog, [&dialog, showFile](qint64 done, qint64 total, int file) {
    showFile(file);
    dialog.setValue(total > 0 ? static_cast<int>(done * 1000 / total) : 0);
  });

  return RunBesideDialog(
      dialog, [&copier] { copier.Run(); }, [&copier] { copier.Cancel(); });
}
