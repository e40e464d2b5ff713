// Cost of the editor driver as the path list grows. The simulated host's
// lookups are hashed and its journal is off, so that the figures are the
// library's.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "QORKSRXManagerServices.h"
#include "qorsim/World.h"

namespace {

// A world with one editor below a tree node and `count` plain components,
// and a path list naming each component once.
struct PlainWorld {
  explicit PlainWorld(int count) : editor(world.AddEditor("editor")) {
    world.SetJournaling(false);
    world.SetKeepReleasedPaths(false);
    editor.rootChain = {&world.AddTreeNode("root", 4)};
    std::vector<std::vector<const qorsim::Object*>> paths;
    paths.reserve(count);
    for (int i = 0; i < count; ++i) paths.push_back({&world.AddComponent("c" + std::to_string(i))});
    list = &world.MakePathList(paths);
  }
  ~PlainWorld() { world.TakeAuditReport(); }

  qorsim::World world;
  qorsim::Object& editor;
  const QORRawCollPV* list = nullptr;
};

void BM_HighlightPlainComponents(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(1));
  PlainWorld w(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    HRESULT hr = QORKSRXManagerServices::XHighlightInKSREditor(w.editor.Identity(), *w.list, mode);
    benchmark::DoNotOptimize(hr);
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
  if (w.world.LivePathElements() < 0) state.SkipWithError("path elements miscounted");
}
BENCHMARK(BM_HighlightPlainComponents)
    ->ArgsProduct({{1000, 10000, 100000}, {1}})
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_HighlightPlainComponents)
    ->ArgsProduct({{1000, 10000, 100000}, {3}})
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
