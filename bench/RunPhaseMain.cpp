// qorksrx_run_phase_bench: the heap that running a scenario takes, apart from
// reading it.
//
//   qorksrx_run_phase_bench FILE
//       reads FILE, lets its text go, and runs it as `qorksrx-sim run` does
//       (the objects' fields let go once the world is built); prints, as one
//       JSON object, the bytes the read scenario held and the highest bytes
//       alive while it ran (operator new, counted by the counting allocator),
//       and the objects it declares
//
// tools/world-bench runs it on the wide scenarios; nothing of it runs in the
// tests.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "CountingAllocator.h"
#include "Runner.h"
#include "ScenarioReader.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qorksrx_run_phase_bench FILE\n");
    return 2;
  }
  std::string text;
  {
    std::ifstream in(argv[1], std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  qorksrx::sim::Scenario scenario;
  qorksrx::sim::ReadError error;
  if (!qorksrx::sim::ReadScenario(text, scenario, error)) {
    std::fprintf(stderr, "qorksrx_run_phase_bench: %s: %s\n", argv[1], error.message.c_str());
    return 2;
  }
  std::string().swap(text);
  const std::size_t objects = scenario.objects.size();
  const long held = qorbench::ReadHeapCounts().liveBytes;
  qorbench::ResetHeapPeak();
  long peak = 0;
  {
    qorksrx::sim::RunOptions options;
    options.dropObjects = &scenario.objects;
    const qorksrx::sim::RunOutcome run = qorksrx::sim::RunScenario(scenario, options);
    peak = qorbench::ReadHeapCounts().peakBytes;
  }
  std::printf("{\"objects\": %zu, \"scenario_bytes\": %ld, \"run_peak_bytes\": %ld}\n", objects,
              held, peak);
  return 0;
}
