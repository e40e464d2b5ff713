// qorksrx_world_bench: what a world of the simulated host costs, apart from
// the library.
//
//   qorksrx_world_bench --size[=N]
//       bytes per component (AddComponent, and once reached through
//       BuildPath, as a run leaves it), per path element (a heap
//       QORPathElement of one object, and one of eight) and per element held
//       by a selection set, over N of each (default 100000); one JSON object
//       per line
//   qorksrx_world_bench --count=FLOW/SIZE[,...] [--journal=off|calls|all]
//       one warmed-up call of each flow and of its floor, framed for callgrind
//       (each dump named "<flow>/<size>" or "<flow>_Floor/<size>"), in a world
//       that journals nothing, its calls, or its calls, references and
//       lifetimes
//
// tools/world-bench runs both and writes the figures; nothing of it runs in
// the tests.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Counting.h"
#include "CountingAllocator.h"
#include "Flows.h"
#include "QORPlatform.h"
#include "qorsim/World.h"

namespace {

long LiveBytes() { return qorbench::ReadHeapCounts().liveBytes; }

void Report(const char* what, long count, long bytes) {
  std::printf("{\"what\": \"%s\", \"count\": %ld, \"bytes\": %ld, \"bytes_each\": %.1f}\n", what,
              count, bytes, static_cast<double>(bytes) / static_cast<double>(count));
}

int Size(long n) {
  {
    qorsim::World world;
    world.SetJournaling(false);
    const long before = LiveBytes();
    for (long i = 0; i < n; ++i) world.AddComponent("c" + std::to_string(i));
    Report("component", n, LiveBytes() - before);
  }
  {
    // As a run that builds a path through each leaves it: an interface's
    // facet is made when it is first reached.
    qorsim::World world;
    world.SetJournaling(false);
    const long before = LiveBytes();
    for (long i = 0; i < n; ++i) {
      world.AddComponent("c" + std::to_string(i)).Lend(qorsim::Iface::BuildPath);
    }
    Report("component reached through BuildPath", n, LiveBytes() - before);
  }
  for (int length : {1, 8}) {
    qorsim::World world;
    world.SetJournaling(false);
    world.SetKeepReleasedPaths(false);
    std::vector<QORBaseUnknown*> chain;
    for (int i = 0; i < length; ++i) {
      chain.push_back(world.AddComponent("c" + std::to_string(i)).Identity());
    }
    std::vector<QORPathElement*> paths;
    paths.reserve(static_cast<std::size_t>(n));
    const long before = LiveBytes();
    for (long i = 0; i < n; ++i) {
      auto* p = new QORPathElement(chain[0]);
      for (int j = 1; j < length; ++j)
        p->AddChildElement(chain[static_cast<std::size_t>(j)], nullptr);
      paths.push_back(p);
    }
    Report(length == 1 ? "path element of 1 object" : "path element of 8 objects", n,
           LiveBytes() - before);
    for (QORPathElement* p : paths) p->Release();
  }
  {
    // What a set adds for each element it holds (the element itself apart).
    qorsim::World world;
    world.SetJournaling(false);
    world.SetRecordingSets(false);
    world.SetKeepReleasedPaths(false);
    qorsim::Object& editor = world.AddEditor("editor");
    QORBaseUnknown* c = world.AddComponent("c").Identity();
    auto* cso = static_cast<QORCSO*>(editor.selectionSet->Identity());
    std::vector<QORPathElement*> paths;
    paths.reserve(static_cast<std::size_t>(n));
    for (long i = 0; i < n; ++i) paths.push_back(new QORPathElement(c));
    const long before = LiveBytes();
    for (QORPathElement* p : paths) cso->AddElement(p, 0);
    Report("element held by a set", n, LiveBytes() - before);
    for (QORPathElement* p : paths) p->Release();
    cso->Empty(0);
  }
  return 0;
}

enum class Journal { Off, Calls, All };

int Count(const std::string& list, Journal journal) {
  std::stringstream in(list);
  std::string item;
  while (std::getline(in, item, ',')) {
    const std::size_t slash = item.find('/');
    if (slash == std::string::npos) return 2;
    const std::string name = item.substr(0, slash);
    const long size = std::atol(item.c_str() + slash + 1);
    const qorbench::FlowSpec* spec = nullptr;
    for (const qorbench::FlowSpec& s : qorbench::Flows()) {
      if (s.name == name) spec = &s;
    }
    if (spec == nullptr || size <= 0) {
      std::fprintf(stderr, "qorksrx_world_bench: no flow %s\n", item.c_str());
      return 2;
    }
    std::unique_ptr<qorbench::Flow> flow = spec->make(size, qorbench::Use::Measure);
    qorsim::World& w = flow->World();
    w.SetJournaling(journal != Journal::Off);
    w.SetJournalReferences(journal == Journal::All);
    w.SetJournalLifetimes(journal == Journal::All);
    for (bool floor : {false, true}) {
      // Each side from the same freshly built world, as qorksrx_bench does.
      const std::string side = item.substr(0, slash) + (floor ? "_Floor" : "") + item.substr(slash);
      if (qorbench::InChild([&] { return qorbench::CountSide(*flow, side, floor); }) != 0) {
        return 1;
      }
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strncmp(argv[1], "--size", 6) == 0) {
    const char* eq = std::strchr(argv[1], '=');
    return Size(eq ? std::atol(eq + 1) : 100000);
  }
  if (argc > 1 && std::strncmp(argv[1], "--count=", 8) == 0) {
    Journal journal = Journal::Off;
    if (argc > 2) {
      if (std::strcmp(argv[2], "--journal=calls") == 0) {
        journal = Journal::Calls;
      } else if (std::strcmp(argv[2], "--journal=all") == 0) {
        journal = Journal::All;
      } else if (std::strcmp(argv[2], "--journal=off") != 0) {
        std::fprintf(stderr, "qorksrx_world_bench: unknown %s\n", argv[2]);
        return 2;
      }
    }
    return Count(argv[1] + 8, journal);
  }
  std::fprintf(stderr,
               "usage: qorksrx_world_bench --size[=N] | --count=FLOW/SIZE[,...] "
               "[--journal=off|calls|all]\n");
  return 2;
}
