// Builds a small world in the simulated host, highlights in it through each
// public member and prints what every selection and highlight set received.
// Exits non-zero when the host's audit finds something the library kept or
// left allocated.
#include <cstdio>
#include <string>
#include <vector>

#include "QORKSRXManagerServices.h"
#include "qorsim/ResultNames.h"
#include "qorsim/World.h"

namespace {

// Prints what each set received since the last report, then forgets it so
// that every call is shown on its own.
void Report(const char* call, HRESULT hr, const std::vector<qorsim::Object*>& sets) {
  std::printf("%s -> %s (0x%08X)\n", call, qorsim::ResultName(hr).c_str(),
              static_cast<unsigned>(hr));
  for (qorsim::Object* set : sets) {
    qorsim::SetRecord& r = set->record;
    std::printf("  %-14s emptied %d, dispatched %d, received %zu\n", set->Name().c_str(), r.emptied,
                r.dispatched, r.received.size());
    for (const qorsim::Received& e : r.received) {
      const std::string path = e.Path();
      // AddToHighlight has no flag; AddElement's says whether it notified.
      if (e.flag < 0) {
        std::printf("    %s\n", path.c_str());
      } else {
        std::printf("    %s (flag %d)\n", path.c_str(), e.flag);
      }
    }
    r = qorsim::SetRecord();
  }
}

}  // namespace

int main() {
  qorsim::World world;

  // Two product-structure editors whose root path starts at a tree node, each
  // in a window of the current layout; the first one is the current editor.
  qorsim::Object& root = world.AddTreeNode("Bike", 4);
  qorsim::Object& structure = world.AddEditor("Structure");
  qorsim::Object& assembly = world.AddEditor("Assembly");
  structure.rootChain = {&root};
  assembly.rootChain = {&root};
  world.SetCurrentEditor(&structure);
  world.SetCurrentLayout(&world.AddLayout(
      "Layout", {&world.AddWindow("Window1", &structure), &world.AddWindow("Window2", &assembly)}));

  // Plain PLM components, each building its path from the root.
  std::vector<qorsim::Object*> parts;
  for (const char* name : {"Frame", "Wheel", "Saddle"}) {
    qorsim::Object& part = world.AddComponent(name);
    part.buildChain = {&root, &part};
    parts.push_back(&part);
  }
  const std::vector<qorsim::Object*> sets = {structure.selectionSet, structure.highlightSet,
                                             assembly.selectionSet, assembly.highlightSet};

  const QORRawCollPV& paths = world.MakePathList({{parts[0]}, {parts[1]}});
  for (int mode : {XHighlightSelect, XHighlightOnly, XHighlightSelectInstances}) {
    const HRESULT hr =
        QORKSRXManagerServices::XHighlightInKSREditor(structure.Identity(), paths, mode);
    const std::string call =
        "XHighlightInKSREditor(Structure, [Frame, Wheel], mode " + std::to_string(mode) + ")";
    Report(call.c_str(), hr, sets);
  }

  {
    // The list only points at the picked objects; it goes before the audit.
    QORListPtrQORBaseUnknown picked(0);
    picked.Append(parts[1]->Identity());
    picked.Append(parts[2]->Identity());
    Report("XHighlightSelection([Wheel, Saddle], mode 1)",
           QORKSRXManagerServices::XHighlightSelection(picked, XHighlightSelect), sets);
  }

  const std::vector<std::string> audit = world.TakeAuditReport();
  std::printf("audit: %s\n", audit.empty() ? "clean" : "problems found");
  for (const std::string& line : audit) std::printf("  %s\n", line.c_str());
  return audit.empty() ? 0 : 1;
}
