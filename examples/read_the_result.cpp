// What a result tells the caller, and what it does not.
//
// The caller's code is the function SelectPicked; main() plays the host and
// shows the two results that surprise: E_FAIL for a request served only by
// instances or references although the editor received their paths, and a
// success for a selection that no editor took.
#include <vector>

#include "CallerPathList.h"
#include "ExampleCheck.h"
#include "QORKSRXManagerServices.h"

namespace {

// ---- the caller's code

// Selects the picked objects in every editor of the layout. The result is
// that of the last step the library retained: it says neither how many
// editors were served nor what they show, so a failure is not retried (the
// editors already hold what could be found) and a success is no proof that
// anything was shown. Only E_INVALIDARG points at the caller's own mistake.
HRESULT SelectPicked(const std::vector<QORBaseUnknown*>& picked) {
  QORListPtrQORBaseUnknown objects(0);
  for (QORBaseUnknown* object : picked) objects.Append(object);
  return QORKSRXManagerServices::XHighlightSelection(objects, XHighlightSelect);
}

}  // namespace

// ---- the host

int main() {
  qorsim::World world;
  example::Checks check(world);

  qorsim::Object& bike = world.AddTreeNode("Bike", 1);
  qorsim::Object& structure = world.AddEditor("Structure");
  structure.rootChain = {&bike};
  qorsim::Object& layout = world.AddLayout("Layout", {&world.AddWindow("Window", &structure)});
  world.SetCurrentLayout(&layout);

  qorsim::Object& frame = world.AddComponent("Frame");
  frame.buildChain = {&bike, &frame};
  qorsim::Object& wheel = world.AddReference("Wheel");
  qorsim::Object& front = world.AddInstance("Wheel.1", &wheel);
  qorsim::Object& frontInBike = world.AddOccurrence("Wheel.1@Bike", {&front});
  wheel.occurrences[&bike] = {&frontInBike};
  qorsim::Object& sketch = world.Add("Sketch");  // offers no PLM interface

  // 1. Served only by an instance's reference: the wheel is selected, and
  //    still the result is E_FAIL. The same holds for paths handed to an
  //    editor directly.
  check.Result(SelectPicked({front.Identity()}), E_FAIL, "SelectPicked([Wheel.1])");
  check.Received(*structure.selectionSet, {"Bike/Wheel.1 (flag 1)"});
  {
    example::CallerPathList paths;
    paths.Add({wheel.MakePLMID()});
    check.Result(QORKSRXManagerServices::XHighlightInKSREditor(structure.Identity(), paths.List(),
                                                               XHighlightSelect),
                 E_FAIL, "XHighlightInKSREditor(Structure, [[Wheel]], 1)");
    check.Received(*structure.selectionSet, {"Bike/Wheel.1 (flag 1)"});
  }
  //    A component after it gives the component's result.
  check.Result(SelectPicked({front.Identity(), frame.Identity()}), S_OK,
               "SelectPicked([Wheel.1, Frame])");
  check.Received(*structure.selectionSet, {"Bike/Wheel.1 (flag 1)", "Bike/Frame (flag 1)"});

  // 2. No editor took the selection: the result is that of turning the
  //    picked objects into identifiers, here a success.
  world.SetCurrentLayout(nullptr);
  check.Result(SelectPicked({frame.Identity()}), S_OK, "SelectPicked([Frame]) without a layout");
  world.SetCurrentLayout(&world.AddLayout("Empty", {&world.AddWindow("Blank", nullptr)}));
  check.Result(SelectPicked({frame.Identity()}), S_OK,
               "SelectPicked([Frame]) in a layout whose window has no editor");
  check.Received(*structure.selectionSet, {});

  // 3. Nothing picked yields an identifier: no editor is asked, and the
  //    result is the host's answer to the last question asked.
  world.SetCurrentLayout(&layout);
  check.Result(SelectPicked({frame.Identity(), sketch.Identity()}), S_OK,
               "SelectPicked([Frame, Sketch])");
  check.Received(*structure.selectionSet, {"Bike/Frame (flag 1)"});
  world.ClearJournal();
  check.Result(SelectPicked({sketch.Identity()}), E_NOINTERFACE, "SelectPicked([Sketch])");
  check.That(world.CountCalls("GetCurrentLayout") == 0, "no editor was asked");
  return check.Finish();
}
