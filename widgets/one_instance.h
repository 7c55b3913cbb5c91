// SPDX-License-Identifier: GPL-3.0-or-later
// OneInstance: how the program holds a window it shows at most once at a
// time (the progress window, the drawers, the preferences and about boxes).
// The window is made on first reference and forgotten when it is destroyed.
#pragma once

#include <QPointer>

template <class Window>
class OneInstance {
public:
  // The window, made by make() when there is none.
  template <class Make>
  Window* Get(Make make) {
    if (!window_) window_ = make();
    return window_;
  }
  // The window if there is one, else nullptr.
  Window* Existing() const { return window_; }
  // Forgets the window at once, before Qt deletes it.
  void Forget() { window_ = nullptr; }

private:
  QPointer<Window> window_;
};
