// Window2: the iPod information drawer, showing the iPod's SysInfo text along
// the bottom edge of the main window. One shared instance, created on first
// reference; closing it destroys it.
#pragma once

#include "drawer.h"

class QMainWindow;
class QPlainTextEdit;

class Window2 : public Drawer {
  Q_OBJECT
public:
  // The shared instance, created hidden on first reference.
  static Window2* Shared(QMainWindow* parent);
  // The shared instance if there is one, else nullptr.
  static Window2* Existing();

  QPlainTextEdit* EditField1;

  static constexpr int kContentWidth = 354;
  static constexpr int kContentHeight = 225;

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  explicit Window2(QMainWindow* parent);
};
