// Picked objects, selected in every editor of the current layout.
//
// The caller's code is the function SelectPicked; main() plays the host: a
// product-structure editor and an object editor whose edited object takes
// the paths itself, a picked part and a picked instance of a wheel.
#include <vector>

#include "ExampleCheck.h"
#include "QORKSRXManagerServices.h"

namespace {

// ---- the caller's code

// Selects what the user picked in every editor that shows it. In mode 1 a
// picked instance stands for its reference; in mode 3 for itself.
HRESULT SelectPicked(const std::vector<QORBaseUnknown*>& picked, int mode) {
  // The list only points at the objects: it holds no reference, and the
  // library neither adds nor gives back one.
  QORListPtrQORBaseUnknown objects(0);
  for (QORBaseUnknown* object : picked) objects.Append(object);
  return QORKSRXManagerServices::XHighlightSelection(objects, mode);
}

}  // namespace

// ---- the host

int main() {
  qorsim::World world;
  example::Checks check(world);

  // A product-structure editor whose tree starts at the bike.
  qorsim::Object& bike = world.AddTreeNode("Bike", 1);
  qorsim::Object& structure = world.AddEditor("Structure");
  structure.rootChain = {&bike};
  // An object editor whose edited object takes identifier paths itself.
  qorsim::Object& sheet = world.Add("Sheet").Offer(qorsim::Iface::KeloXManager);
  qorsim::Object& drawing = world.AddObjectEditor("Drawing", &sheet);
  world.SetCurrentLayout(&world.AddLayout(
      "Layout", {&world.AddWindow("Window1", &structure), &world.AddWindow("Window2", &drawing)}));
  world.SetCurrentEditor(&structure);

  // A part, and a wheel reference with two instances placed in the bike.
  qorsim::Object& frame = world.AddComponent("Frame");
  frame.buildChain = {&bike, &frame};
  qorsim::Object& wheel = world.AddReference("Wheel");
  qorsim::Object& front = world.AddInstance("Wheel.1", &wheel);
  world.AddInstance("Wheel.2", &wheel);
  qorsim::Object& frontInBike = world.AddOccurrence("Wheel.1@Bike", {world.Find("Wheel.1")});
  qorsim::Object& rearInBike = world.AddOccurrence("Wheel.2@Bike", {world.Find("Wheel.2")});
  wheel.occurrences[&bike] = {&frontInBike, &rearInBike};
  front.occurrences[&bike] = {&frontInBike};

  const std::vector<QORBaseUnknown*> picked = {frame.Identity(), front.Identity()};

  // Mode 1: the picked instance stands for its reference, so both wheels are
  // selected; every window is served, and the last one gives the result.
  check.Result(SelectPicked(picked, XHighlightSelect), S_OK, "SelectPicked([Frame, Wheel.1], 1)");
  check.Received(*structure.selectionSet,
                 {"Bike/Frame (flag 1)", "Bike/Wheel.1 (flag 1)", "Bike/Wheel.2 (flag 1)"});
  check.That(sheet.xManagerCalls.size() == 1 &&
                 sheet.xManagerCalls[0].paths ==
                     std::vector<std::vector<std::string>>{{"Frame"}, {"Wheel"}},
             "the edited object took the paths [Frame], [Wheel] itself");
  sheet.xManagerCalls.clear();

  // Mode 3: the instance stands for itself; additions wait for one
  // notification at the end.
  check.Result(SelectPicked(picked, XHighlightSelectInstances), S_OK,
               "SelectPicked([Frame, Wheel.1], 3)");
  check.That(structure.selectionSet->record.dispatched == 1, "one DispatchChange at the end");
  check.Received(*structure.selectionSet, {"Bike/Frame (flag 0)", "Bike/Wheel.1 (flag 0)"});
  check.That(sheet.xManagerCalls.size() == 1 &&
                 sheet.xManagerCalls[0].paths ==
                     std::vector<std::vector<std::string>>{{"Frame"}, {"Wheel.1"}},
             "the edited object took the paths [Frame], [Wheel.1] itself");
  sheet.xManagerCalls.clear();

  // Mode 2: the current editor alone, into its highlight set.
  check.Result(SelectPicked(picked, XHighlightOnly), S_OK, "SelectPicked([Frame, Wheel.1], 2)");
  check.Received(*structure.highlightSet, {"Bike/Frame", "Bike/Wheel.1", "Bike/Wheel.2"});
  check.That(sheet.xManagerCalls.empty(), "the object editor was not served in mode 2");

  // The picked objects were only borrowed.
  check.That(world.ExternalRefs(frame) == 0 && world.ExternalRefs(front) == 0,
             "no reference to a picked object is held after the calls");
  return check.Finish();
}
