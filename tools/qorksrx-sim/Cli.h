// The command line of qorksrx-sim: `run FILE` and `test FILE...`.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "Runner.h"

namespace qorksrx {
namespace sim {

// Exit statuses.
constexpr int kExitOk = 0;
constexpr int kExitMismatch = 1;  // test: an expectation was not met
constexpr int kExitBadInput = 2;  // usage, unreadable file or invalid scenario; nothing ran
constexpr int kExitAudit = 3;     // the host's audit found a reference or allocation left

// `args` without the program name. `hooks.afterBuild`, when set, is given
// each world once built (tests only).
int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
         const RunOptions& hooks = RunOptions());

}  // namespace sim
}  // namespace qorksrx
