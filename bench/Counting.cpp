/*
 * Runs the counted calls of the benchmark programs. ForEachMatching picks the pairs of flow and
 * size, InChild isolates one side in a forked process, and CountSide makes that side's two calls
 * and reports its check. Statuses travel upwards, so a failed check ends the whole sweep.
 */
#include "Counting.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <regex>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(name) (void)(name)
#endif

namespace qorbench {

int CountSide(Flow& flow, const std::string& name, bool floor, bool warm) {
  auto call = [&] { return floor ? flow.Floor() : flow.Library(); };
  if (!warm) call();
  CALLGRIND_START_INSTRUMENTATION;
  if (warm) call();
  // Zeroing comes after the instrumented warm-up, so that call shapes the simulated caches but
  // adds nothing to the dump.
  CALLGRIND_ZERO_STATS;
  call();
  CALLGRIND_DUMP_STATS_AT(name.c_str());
  CALLGRIND_STOP_INSTRUMENTATION;
  const std::string problem = flow.Check();
  std::printf("%s items=%ld%s%s\n", name.c_str(), flow.Items(), problem.empty() ? "" : " ",
              problem.c_str());
  return problem.empty() ? 0 : 1;
}

int InChild(const std::function<int()>& side) {
  // Output still buffered here would be copied into the child and printed twice.
  std::fflush(stdout);
  const pid_t child = fork();
  if (child < 0) return 1;
  if (child == 0) {
    const int status = side();
    // _Exit below does not flush stdio buffers.
    std::fflush(stdout);
    // The world stays: taking a large one down costs more than it is worth
    // in a process that ends here.
    std::_Exit(status);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 1;
  return WEXITSTATUS(status);
}

int ForEachMatching(
    const std::string& pattern,
    const std::function<int(const FlowSpec& spec, long size, const std::string& suffix)>& each) {
  const std::regex filter(pattern);
  for (const FlowSpec& spec : Flows()) {
    for (long size : spec.sizes) {
      const std::string suffix = "/" + std::to_string(size);
      // The search is unanchored: "/1000" also picks "/10000" unless the pattern ends in $.
      if (!std::regex_search(spec.name + suffix, filter)) continue;
      if (const int status = each(spec, size, suffix)) return status;
    }
  }
  return 0;
}

}  // namespace qorbench
