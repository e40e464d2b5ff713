// What the mode argument decides. Every value other than 2 and 3 behaves as 1.
#pragma once

#include "QORKSRXManagerServices.h"

namespace qorksrx {

// Mode 2 works on the highlight set; every other mode on the selection set.
constexpr bool TargetsHighlightSet(int mode) noexcept { return mode == XHighlightOnly; }
// Mode 3 takes a picked instance for itself and defers the notification.
constexpr bool SelectsInstances(int mode) noexcept { return mode == XHighlightSelectInstances; }

}  // namespace qorksrx
