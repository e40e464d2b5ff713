// qorksrx_bench: every flow of the library against its floor.
//
// What is measured is nearly all the simulated host's work: the library's
// members are thin layers of decisions over platform calls, and each call
// into the simulated host (hash lookups of objects, facets and identifiers,
// heap path elements, the sets' holds) costs far more than the decision
// around it. The floor of a flow makes the same platform calls and
// allocations in the same order without the library, so the ratio of a flow
// to its floor is the library's share; the absolute figures are the host's.
//
//   qorksrx_bench [--rounds=R] [Google Benchmark flags]
//                                            time, allocations per item; each
//                                            size R times, flow and floor
//                                            taking turns
//   qorksrx_bench --count[=REGEX]            one call of each flow and floor
//                                            at each size, framed for
//                                            callgrind (instructions)
//   qorksrx_bench --count-warm[=REGEX]       the same for the library's side,
//                                            the call before also
//                                            instrumented (cache simulation)
//   qorksrx_bench --heap                     peak heap of one selection of
//                                            10^6 picked objects
//
// tools/bench runs all three and writes docs/performance.md.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <regex>
#include <string>

#include "CountingAllocator.h"
#include "Flows.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(name) (void)(name)
#endif

namespace qorbench {
namespace {

// The flow of the running benchmark. A flow and its floor share one world,
// built once per size: the twins run side by side on the same heap.
struct Cache {
  std::string name;
  long size = 0;
  std::unique_ptr<Flow> flow;
};
Cache g_cache;

Flow& CachedFlow(const FlowSpec& spec, long size) {
  if (!g_cache.flow || g_cache.name != spec.name || g_cache.size != size) {
    g_cache.flow.reset();  // one world at a time on this thread
    g_cache.flow = spec.make(size, Use::Measure);
    g_cache.name = spec.name;
    g_cache.size = size;
  }
  return *g_cache.flow;
}

void Measure(benchmark::State& state, const FlowSpec* spec, bool floor) {
  Flow& flow = CachedFlow(*spec, state.range(0));
  auto call = [&flow, floor] { return floor ? flow.Floor() : flow.Library(); };
  // Every timed call then empties a set that the call before filled.
  call();
  WatchModule(floor ? Module::Program : Module::Library);
  const HeapCounts before = ReadHeapCounts();
  for (auto _ : state) {
    HRESULT hr = call();
    benchmark::DoNotOptimize(hr);
  }
  const HeapCounts after = ReadHeapCounts();
  const double items = static_cast<double>(state.iterations()) * static_cast<double>(flow.Items());
  state.SetItemsProcessed(static_cast<std::int64_t>(items));
  state.counters["items"] = static_cast<double>(flow.Items());
  state.counters["allocs_per_item"] =
      static_cast<double>(after.allocations - before.allocations) / items;
  state.counters["own_allocs_per_item"] =
      static_cast<double>(after.ownAllocations - before.ownAllocations) / items;
  const std::string problem = flow.Check();
  if (!problem.empty()) state.SkipWithError(problem.c_str());
}

// Each size runs `rounds` times, the flow and its floor taking turns, so
// that a change in the machine's load between two runs touches both sides.
void RegisterAll(int rounds) {
  for (const FlowSpec& spec : Flows()) {
    for (long size : spec.sizes) {
      for (int round = 0; round < rounds; ++round) {
        benchmark::RegisterBenchmark(spec.name.c_str(), Measure, &spec, false)
            ->Arg(size)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((spec.name + "_Floor").c_str(), Measure, &spec, true)
            ->Arg(size)
            ->Unit(benchmark::kMillisecond);
      }
    }
  }
}

// One warmed-up call of each side, framed by callgrind requests: each dump
// is named "<flow>/<size>" or "<flow>_Floor/<size>" and holds exactly that
// call's instructions. Each side runs in a child process forked from the
// same freshly built world, so that both start from the same heap: the C
// library's allocator then takes the same steps for the two (its count
// depends on the heap's history), and the difference is the library's.
// With `warm`, the call before the counted one also runs instrumented, so
// that a cache simulation starts from the caches that call left behind; the
// library's side only (the cache figures describe the host's world, which
// both sides share).
int CountSide(Flow& flow, const std::string& name, bool floor, bool warm) {
  auto call = [&] { return floor ? flow.Floor() : flow.Library(); };
  if (!warm) call();
  CALLGRIND_START_INSTRUMENTATION;
  if (warm) call();
  CALLGRIND_ZERO_STATS;
  call();
  CALLGRIND_DUMP_STATS_AT(name.c_str());
  CALLGRIND_STOP_INSTRUMENTATION;
  const std::string problem = flow.Check();
  std::printf("%s items=%ld%s%s\n", name.c_str(), flow.Items(), problem.empty() ? "" : " ",
              problem.c_str());
  return problem.empty() ? 0 : 1;
}

int Count(const std::string& pattern, bool warm) {
  const std::regex filter(pattern);
  for (const FlowSpec& spec : Flows()) {
    for (long size : spec.sizes) {
      const std::string suffix = "/" + std::to_string(size);
      if (!std::regex_search(spec.name + suffix, filter)) continue;
      std::unique_ptr<Flow> flow = spec.make(size, Use::Measure);
      for (bool floor : {false, true}) {
        if (floor && warm) continue;
        std::fflush(stdout);
        const pid_t child = fork();
        if (child < 0) return 1;
        if (child == 0) {
          const int status =
              CountSide(*flow, spec.name + (floor ? "_Floor" : "") + suffix, floor, warm);
          std::fflush(stdout);
          // The world stays: taking a large one down costs more than it is
          // worth in a process that ends here.
          std::_Exit(status);
        }
        int status = 0;
        if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
          return 1;
        }
      }
    }
  }
  return 0;
}

// Peak heap of one selection of 10^6 picked components in one window, above
// what the world holds between calls.
int Heap() {
  const long size = 1000 * 1000;
  for (const FlowSpec& spec : Flows()) {
    if (spec.name != "Selection_Components_1Win") continue;
    std::unique_ptr<Flow> flow = spec.make(size, Use::Measure);
    for (bool floor : {false, true}) {
      auto call = [&] { return floor ? flow->Floor() : flow->Library(); };
      call();
      WatchModule(floor ? Module::Program : Module::Library);
      const HeapCounts before = ReadHeapCounts();
      ResetHeapPeak();
      call();
      const HeapCounts after = ReadHeapCounts();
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
  if (argc > 1 && std::strncmp(argv[1], "--count", 7) == 0) {
    const char* eq = std::strchr(argv[1], '=');
    const bool warm = std::strncmp(argv[1], "--count-warm", 12) == 0;
    return qorbench::Count(eq ? eq + 1 : ".", warm);
  }
  if (argc > 1 && std::strcmp(argv[1], "--heap") == 0) return qorbench::Heap();
  // --rounds=R (first): the flow and its floor take turns R times.
  int rounds = 1;
  if (argc > 1 && std::strncmp(argv[1], "--rounds=", 9) == 0) {
    rounds = std::atoi(argv[1] + 9);
    if (rounds < 1) rounds = 1;
    argv[1] = argv[0];
    ++argv;
    --argc;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  qorbench::RegisterAll(rounds);
  benchmark::RunSpecifiedBenchmarks();
  qorbench::g_cache.flow.reset();
  benchmark::Shutdown();
  return 0;
}
