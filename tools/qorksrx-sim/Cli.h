// The command line of qorksrx-sim: `run FILE`, `test FILE...`,
// `report FILE -o PAGE`, `compare --baseline LIBRARY FILE...`, `help`.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "Runner.h"

namespace qorksrx {
namespace sim {

// Exit statuses.
constexpr int kExitOk = 0;
constexpr int kExitMismatch = 1;  // test: an expectation not met, or none to check
constexpr int kExitBadInput = 2;  // usage, unreadable file or invalid scenario (nothing ran),
                                  // output that could not be written, or out of memory
constexpr int kExitAudit = 3;     // the host's audit found a reference or allocation left

// Every input is read whole into memory: one larger than this many bytes
// (--max-input-size) is refused before it fills the memory, whatever it is
// (a file, a device, a pipe). A scenario of 10^6 objects as
// make-large-scenario.py writes it takes 130 MB.
constexpr std::uint64_t kDefaultMaxInputSize = std::uint64_t{1} << 30;

// What the program has around it.
struct Console {
  std::istream* in = nullptr;  // read for the file "-"; null: nothing to read
  int inFd = -1;               // the file descriptor behind `in`, if any (main: 0)
  bool progress = false;       // show progress on `err` (main: when stderr is a terminal)
};

// What `run` prints for one scenario: each step's call, result, sets, calls,
// tree pictures, trace and audit, scenario text escaped.
void PrintRunText(std::ostream& out, const std::string& file, const Scenario& scenario,
                  const RunOutcome& run);

// `args` without the program name. `hooks.afterBuild`, when set, is given
// each world once built (tests only).
int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
         const RunOptions& hooks = RunOptions(), const Console& console = Console());

}  // namespace sim
}  // namespace qorksrx
