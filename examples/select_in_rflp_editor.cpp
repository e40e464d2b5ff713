// The RFLP editor entry: the caller's paths whose entities are loaded in the
// session, selected in one RFLP editor.
//
// The caller's code is the function SelectInRFLPEditor; main() plays the
// host: an RFLP tree with a logical view, a logical instance placed in a
// logical reference, a part and an entity that is not loaded.
#include <vector>

#include "CallerPathList.h"
#include "ExampleCheck.h"
#include "QORKSRXManagerServices.h"

namespace {

// ---- the caller's code

// Selects in an RFLP editor the entities that the paths name (root first,
// leaf last). Paths whose leaf is not loaded in the session are dropped.
HRESULT SelectInRFLPEditor(QORFrmEditor* editor, const std::vector<std::vector<QORPLMID>>& paths) {
  example::CallerPathList list;
  for (const std::vector<QORPLMID>& path : paths) list.Add(path);
  return QORKSRXManagerServices::XHighlightInRFLPEditor(editor, list.List());
}

}  // namespace

// ---- the host

int main() {
  qorsim::World world;
  example::Checks check(world);

  // The tree: the root (type 4) and its logical view (type 7), which stands
  // for the logical reference Drive.
  qorsim::Object& root = world.AddTreeNode("Root", 4);
  qorsim::Object& logical = world.AddTreeNode("Logical", 7).Offer(qorsim::Iface::PLMComponentsSet);
  root.children = {&logical};
  qorsim::Object& systems = world.AddEditor("Systems");
  systems.rootChain = {&root};

  qorsim::Object& logicalType = world.AddAdpType("LogicalType", "RFLKSRLogical");
  qorsim::Object& drive = world.AddReference("Drive");
  drive.adpType = &logicalType;
  logical.links->components = {&drive};
  qorsim::Object& controller = world.AddInstance("Controller.1");
  controller.adpType = &logicalType;
  qorsim::Object& controllerInDrive = world.AddOccurrence("Controller.1@Drive");
  controllerInDrive.buildChain = {&root, &logical, &drive, &controller};
  controller.occurrences[&drive] = {&controllerInDrive};

  qorsim::Object& pump = world.AddComponent("Pump");
  pump.buildChain = {&root, &pump};
  qorsim::Object& valve = world.AddComponent("Valve");
  valve.loaded = false;

  auto* editor = static_cast<QORFrmEditor*>(systems.Identity());
  check.Result(SelectInRFLPEditor(editor, {{controller.MakePLMID()},
                                           {valve.MakePLMID()},
                                           {drive.MakePLMID(), pump.MakePLMID()}}),
               S_OK, "SelectInRFLPEditor(Systems, [[Controller.1], [Valve], [Drive, Pump]])");
  int emptied = 0;
  const std::vector<std::string> got = example::Checks::Take(*systems.selectionSet, &emptied);
  check.That(got == std::vector<std::string>{"Root/Logical/Drive/Controller.1 (flag 1)",
                                             "Root/Pump (flag 1)"},
             "the instance under its logical view and the part were selected, Valve dropped");
  // Emptied by the entry, then once more by the driver it hands the paths to.
  check.That(emptied == 2, "the selection set was emptied before it was filled");

  // Without a selection set nothing happens.
  qorsim::Object& bare = world.AddEditor("Bare");
  bare.selectionSet = nullptr;
  check.Result(
      SelectInRFLPEditor(static_cast<QORFrmEditor*>(bare.Identity()), {{pump.MakePLMID()}}), E_FAIL,
      "SelectInRFLPEditor(Bare, [[Pump]])");
  return check.Finish();
}
