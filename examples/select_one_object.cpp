// One picked object, highlighted in the current editor only.
//
// The caller's code is the function HighlightPicked; main() plays the host:
// two product-structure editors in the layout, the first one current.
#include "ExampleCheck.h"
#include "QORKSRXManagerServices.h"

namespace {

// ---- the caller's code

// Shows the object the user points at in the current editor's highlight set,
// leaving every selection set alone.
HRESULT HighlightPicked(QORBaseUnknown* picked) {
  return QORKSRXManagerServices::XHighlightSelection(picked, XHighlightOnly);
}

}  // namespace

// ---- the host

int main() {
  qorsim::World world;
  example::Checks check(world);

  qorsim::Object& root = world.AddTreeNode("Bike", 1);
  qorsim::Object& structure = world.AddEditor("Structure");
  qorsim::Object& assembly = world.AddEditor("Assembly");
  structure.rootChain = {&root};
  assembly.rootChain = {&root};
  world.SetCurrentEditor(&structure);
  world.SetCurrentLayout(&world.AddLayout(
      "Layout", {&world.AddWindow("Window1", &structure), &world.AddWindow("Window2", &assembly)}));
  qorsim::Object& saddle = world.AddComponent("Saddle");
  saddle.buildChain = {&root, &saddle};

  check.Result(HighlightPicked(saddle.Identity()), S_OK, "HighlightPicked(Saddle)");
  int emptied = 0;
  check.That(example::Checks::Take(*structure.highlightSet, &emptied) ==
                     std::vector<std::string>{"Bike/Saddle"} &&
                 emptied == 1,
             "the current editor's highlight set was emptied, then received Bike/Saddle");
  check.That(structure.selectionSet->record.emptied == 0 &&
                 structure.selectionSet->record.received.empty(),
             "its selection set was left alone");
  check.That(
      assembly.highlightSet->record.emptied == 0 && assembly.selectionSet->record.emptied == 0,
      "the other editor of the layout was not served");

  // A null object is refused before anything is asked of the host.
  world.ClearJournal();
  check.Result(HighlightPicked(nullptr), E_INVALIDARG, "HighlightPicked(nullptr)");
  check.That(world.Journal().empty(), "nothing was asked of the host");
  return check.Finish();
}
