// qorksrx_bench_allocs: the heap allocations of every flow and its floor,
// counted by the counting allocator linked into this program only (timings
// and instruction counts come from qorksrx_bench, without it).
//
//   qorksrx_bench_allocs --allocs[=REGEX]   one warmed-up call of each flow
//                                           and floor at each size: its
//                                           allocations per item, and those
//                                           made by the side's own code
//   qorksrx_bench_allocs --heap             peak heap of one selection of
//                                           10^6 picked objects
//   qorksrx_bench_allocs --count[=REGEX]    as qorksrx_bench --count, with
//                                           the counting allocator in place
//                                           (what it would add to a count)

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "Counting.h"
#include "CountingAllocator.h"
#include "Flows.h"

namespace qorbench {
namespace {

// The heap's counts around one call of a side, made after one untimed call
// (so that the call empties a set that the call before filled, as in the
// timed runs). The peak is reset just before the call.
struct CountedCall {
  HeapCounts before;
  HeapCounts after;
};
CountedCall CallCounted(Flow& flow, bool floor) {
  auto call = [&] { return floor ? flow.Floor() : flow.Library(); };
  call();
  WatchModule(floor ? Module::Program : Module::Library);
  CountedCall counted{ReadHeapCounts(), {}};
  ResetHeapPeak();
  call();
  counted.after = ReadHeapCounts();
  return counted;
}

// The allocations of one warmed-up call.
int Allocations(const std::string& pattern) {
  return ForEachMatching(pattern, [&](const FlowSpec& spec, long size, const std::string& suffix) {
    std::unique_ptr<Flow> flow = spec.make(size, Use::Measure);
    for (bool floor : {false, true}) {
      const auto [before, after] = CallCounted(*flow, floor);
      const double items = static_cast<double>(flow->Items());
      std::printf(
          "{\"name\": \"%s%s%s\", \"items\": %ld, \"allocs_per_item\": %.6f, "
          "\"own_allocs_per_item\": %.6f}\n",
          spec.name.c_str(), floor ? "_Floor" : "", suffix.c_str(), flow->Items(),
          static_cast<double>(after.allocations - before.allocations) / items,
          static_cast<double>(after.ownAllocations - before.ownAllocations) / items);
      std::fflush(stdout);
      const std::string problem = flow->Check();
      if (!problem.empty()) {
        std::fprintf(stderr, "%s%s: %s\n", spec.name.c_str(), suffix.c_str(), problem.c_str());
        return 1;
      }
    }
    return 0;
  });
}

// One warmed-up call of each side under callgrind, as qorksrx_bench --count
// does it, but with the counting allocator in every allocation.
int Count(const std::string& pattern) {
  return ForEachMatching(pattern, [&](const FlowSpec& spec, long size, const std::string& suffix) {
    std::unique_ptr<Flow> flow = spec.make(size, Use::Measure);
    for (bool floor : {false, true}) {
      const std::string name = spec.name + (floor ? "_Floor" : "") + suffix;
      if (InChild([&] { return CountSide(*flow, name, floor); }) != 0) return 1;
    }
    return 0;
  });
}

// Peak heap of one selection of 10^6 picked components in one window, above
// what the world holds between calls.
int Heap() {
  const long size = 1000 * 1000;
  for (const FlowSpec& spec : Flows()) {
    if (spec.name != "Selection_Components_1Win") continue;
    std::unique_ptr<Flow> flow = spec.make(size, Use::Measure);
    for (bool floor : {false, true}) {
      const auto [before, after] = CallCounted(*flow, floor);
      std::printf(
          "{\"side\": \"%s\", \"items\": %ld, \"world_bytes\": %ld, \"peak_above_bytes\": %ld, "
          "\"own_bytes\": %ld, \"own_allocations\": %ld, \"allocations\": %ld}\n",
          floor ? "floor" : "library", size, before.liveBytes, after.peakBytes - before.liveBytes,
          after.ownBytes - before.ownBytes, after.ownAllocations - before.ownAllocations,
          after.allocations - before.allocations);
      const std::string problem = flow->Check();
      if (!problem.empty()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 1;
      }
    }
  }
  return 0;
}

}  // namespace
}  // namespace qorbench

int main(int argc, char** argv) {
  const char* mode = argc > 1 ? argv[1] : "";
  const char* eq = std::strchr(mode, '=');
  const std::string pattern = eq ? eq + 1 : ".";
  if (std::strncmp(mode, "--allocs", 8) == 0) return qorbench::Allocations(pattern);
  if (std::strncmp(mode, "--count", 7) == 0) return qorbench::Count(pattern);
  if (std::strcmp(mode, "--heap") == 0) return qorbench::Heap();
  std::fprintf(stderr, "usage: qorksrx_bench_allocs --allocs[=REGEX] | --count[=REGEX] | --heap\n");
  return 2;
}
