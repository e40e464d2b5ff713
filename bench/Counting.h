// What the benchmark programs share to count one call of a flow or its floor
// under callgrind, each side in a process of its own.
#pragma once

#include <functional>
#include <string>

#include "Flows.h"

namespace qorbench {

// One call of `flow`'s library side (or its floor), framed by callgrind
// requests: the dump named `name` holds exactly that call's instructions.
// The call before it warms the world up; with `warm` it runs instrumented
// too, so that a cache simulation starts from the caches it left behind.
// Prints "<name> items=N" and the flow's problem, if any; 0 when none.
int CountSide(Flow& flow, const std::string& name, bool floor, bool warm = false);

// Runs `side` in a child forked from this process, so that the two sides of
// a flow start from the same freshly built world and heap; the C library's
// allocator then takes the same steps for both. 0 when `side` gave 0.
int InChild(const std::function<int()>& side);

// Calls `each` with every flow and size whose "<name>/<size>" matches
// `pattern` (a regular expression), and `suffix` "/<size>"; stops at the
// first call that does not give 0 and gives its value.
int ForEachMatching(
    const std::string& pattern,
    const std::function<int(const FlowSpec& spec, long size, const std::string& suffix)>& each);

}  // namespace qorbench
