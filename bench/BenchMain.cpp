// qorksrx_bench: every flow of the library against its floor, timed and
// counted in instructions. The counting allocator is not linked in here: its
// bookkeeping would run inside every host allocation of both sides and
// dilute what the figures say about the library (qorksrx_bench_allocs counts
// the allocations).
//
// What is measured is nearly all the simulated host's work: the library's
// members are thin layers of decisions over platform calls, and each call
// into the simulated host (hash lookups of objects, facets and identifiers,
// heap path elements, the sets' holds) costs far more than the decision
// around it. The floor of a flow makes the same platform calls and
// allocations in the same order without the library, so the ratio of a flow
// to its floor is the library's share; the absolute figures are the host's.
//
//   qorksrx_bench [--rounds=R] [--min-calls=C] [Google Benchmark flags]
//                                            time; each size R times, flow
//                                            and floor taking turns, each
//                                            run at least C calls long
//   qorksrx_bench --count[=REGEX]            one call of each flow and floor
//                                            at each size, framed for
//                                            callgrind (instructions)
//   qorksrx_bench --count-warm[=REGEX]       the same for the library's side,
//                                            the call before also
//                                            instrumented (cache simulation)
//
// tools/bench runs them and qorksrx_bench_allocs, and writes
// docs/performance.md.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "Counting.h"
#include "Flows.h"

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

// Every timed run makes at least `g_minCalls` calls: where one call takes
// longer than a run's minimum time, each iteration makes that many calls
// instead of one, so that no figure rests on a single call.
int g_minCalls = 3;
double g_minTime = 0.5;  // seconds, Google Benchmark's --benchmark_min_time

void Measure(benchmark::State& state, const FlowSpec* spec, bool floor) {
  Flow& flow = CachedFlow(*spec, state.range(0));
  auto call = [&flow, floor] { return floor ? flow.Floor() : flow.Library(); };
  // Every timed call then empties a set that the call before filled; this
  // untimed call also tells how long one call takes.
  const auto start = std::chrono::steady_clock::now();
  call();
  const double once =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const int batch = once * g_minCalls > g_minTime ? g_minCalls : 1;
  for (auto _ : state) {
    for (int i = 0; i < batch; ++i) {
      HRESULT hr = call();
      benchmark::DoNotOptimize(hr);
    }
  }
  const double items =
      static_cast<double>(state.iterations()) * batch * static_cast<double>(flow.Items());
  state.SetItemsProcessed(static_cast<std::int64_t>(items));
  state.counters["items"] = static_cast<double>(flow.Items());
  state.counters["calls_per_iteration"] = batch;
  state.counters["calls"] = static_cast<double>(state.iterations()) * batch;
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

// One warmed-up call of each side under callgrind (CountSide), each side in
// a child forked from the same freshly built world. With `warm`, the
// library's side only: the cache figures describe the host's world, which
// both sides share.
int Count(const std::string& pattern, bool warm) {
  return ForEachMatching(pattern, [&](const FlowSpec& spec, long size, const std::string& suffix) {
    std::unique_ptr<Flow> flow = spec.make(size, Use::Measure);
    for (bool floor : {false, true}) {
      if (floor && warm) continue;
      const std::string name = spec.name + (floor ? "_Floor" : "") + suffix;
      if (InChild([&] { return CountSide(*flow, name, floor, warm); }) != 0) return 1;
    }
    return 0;
  });
}

}  // namespace
}  // namespace qorbench

int main(int argc, char** argv) {
  if (argc > 1 && std::strncmp(argv[1], "--count", 7) == 0) {
    const char* eq = std::strchr(argv[1], '=');
    const bool warm = std::strncmp(argv[1], "--count-warm", 12) == 0;
    return qorbench::Count(eq ? eq + 1 : ".", warm);
  }
  // --rounds=R and --min-calls=C (first, in this order): the flow and its
  // floor take turns R times, each run at least C calls long.
  int rounds = 1;
  if (argc > 1 && std::strncmp(argv[1], "--rounds=", 9) == 0) {
    rounds = std::max(1, std::atoi(argv[1] + 9));
    argv[1] = argv[0];
    ++argv;
    --argc;
  }
  if (argc > 1 && std::strncmp(argv[1], "--min-calls=", 12) == 0) {
    qorbench::g_minCalls = std::max(1, std::atoi(argv[1] + 12));
    argv[1] = argv[0];
    ++argv;
    --argc;
  }
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--benchmark_min_time=", 21) == 0) {
      qorbench::g_minTime = std::atof(argv[i] + 21);
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  qorbench::RegisterAll(rounds);
  benchmark::RunSpecifiedBenchmarks();
  qorbench::g_cache.flow.reset();
  benchmark::Shutdown();
  return 0;
}
