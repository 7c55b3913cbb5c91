// SPDX-License-Identifier: GPL-3.0-or-later
// ScanProgressWindow: the small window shown while the song scan runs, with how many
// songs it has found so far and a Cancel button. A fresh one is opened for
// every scan and destroyed when the scan closes it. Cancel, Escape and the
// window's close button ask the scan to stop (it then closes the window,
// keeping the songs found).
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class ScanProgressWindow : public QDialog {
  Q_OBJECT
public:
  // The shared instance, created on first reference.
  static ScanProgressWindow* Shared(QWidget* parent);
  // The shared instance if one is open, else nullptr.
  static ScanProgressWindow* Existing();

  // Shows how many songs the scan has found.
  void SetFound(int songs);
  void reject() override;

signals:
  void cancelRequested();

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  explicit ScanProgressWindow(QWidget* parent);

  QLabel* found_;        // "N songs found"
  QPushButton* cancel_;  // "Cancel"
};
