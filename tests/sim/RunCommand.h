// The command run in the test's process, as main() runs it: its exit
// status and what it wrote to each stream.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "Cli.h"

namespace qorksrx_sim_test {

struct Ran {
  int status;
  std::string out;
  std::string err;
};

inline Ran Command(const std::vector<std::string>& args,
                   const qorksrx::sim::RunOptions& hooks = qorksrx::sim::RunOptions(),
                   const qorksrx::sim::Console& console = qorksrx::sim::Console()) {
  std::ostringstream out, err;
  const int status = qorksrx::sim::Main(args, out, err, hooks, console);
  return Ran{status, out.str(), err.str()};
}

}  // namespace qorksrx_sim_test
