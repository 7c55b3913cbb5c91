// SPDX-License-Identifier: GPL-3.0-or-later
// IpodInfoDrawer: the iPod information drawer, showing the iPod's SysInfo text along
// the bottom edge of the main window. One shared instance, created on first
// reference; closing it destroys it.
#pragma once

#include "drawer.h"

class QMainWindow;
class QPlainTextEdit;

class IpodInfoDrawer : public Drawer {
  Q_OBJECT
public:
  // The shared instance, created hidden on first reference.
  static IpodInfoDrawer* Shared(QMainWindow* parent);
  // The shared instance if there is one, else nullptr.
  static IpodInfoDrawer* Existing();

  QPlainTextEdit* sysInfoText;

  static constexpr int kContentWidth = 354;
  static constexpr int kContentHeight = 225;

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  explicit IpodInfoDrawer(QMainWindow* parent);
};
