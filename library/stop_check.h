// SPDX-License-Identifier: GPL-3.0-or-later
// How a long read of the iPod's files is told to stop: a cancelled export,
// an interrupt, the program quitting.
#pragma once

#include <functional>

namespace library {

// Asked between reads of a long one (a block at a time): true when the
// reader must stop. Empty for a read that runs to its end.
using StopCheck = std::function<bool()>;
inline bool Stopped(const StopCheck& stop) { return stop && stop(); }

}  // namespace library
