// Identifier paths of the caller's own, highlighted in one product-structure
// editor.
//
// The caller's code is the function HighlightComponents (with the list of
// CallerPathList.h); main() plays the host: a product-structure editor, an
// editor that highlights content itself, and a few parts.
#include <vector>

#include "CallerPathList.h"
#include "ExampleCheck.h"
#include "QORKSRXManagerServices.h"

namespace {

// ---- the caller's code

// Puts the given components into one editor's target set: its selection set
// in mode 1 or 3, its highlight set in mode 2. The caller makes the paths
// from the components' identifiers and frees them once the call returns.
HRESULT HighlightComponents(QORFrmEditor* editor, const std::vector<QORIPLMComponent*>& components,
                            int mode) {
  example::CallerPathList paths;
  example::AddComponents(paths, components);
  return QORKSRXManagerServices::XHighlightInKSREditor(editor, paths.List(), mode);
}

// ---- the host

// What a list and its identifiers are before and after a call: the caller's
// paths, their sizes, the identifiers' addresses and values.
struct ListShape {
  std::vector<const void*> pointers;
  std::vector<QORPLMID> values;
  bool operator==(const ListShape& other) const {
    return pointers == other.pointers && values == other.values;
  }
};

ListShape ShapeOf(const PLMIDPathList& list) {
  ListShape shape;
  for (int i = 1; i <= list.Size(); ++i) {
    const auto* path = static_cast<const PLMIDPath*>(list[i]);
    shape.pointers.push_back(path);
    for (int j = 1; j <= path->Size(); ++j) {
      const auto* id = static_cast<const QORPLMID*>((*path)[j]);
      shape.pointers.push_back(id);
      shape.values.push_back(*id);
    }
  }
  return shape;
}

}  // namespace

int main() {
  qorsim::World world;
  example::Checks check(world);

  qorsim::Object& bike = world.AddTreeNode("Bike", 1);
  qorsim::Object& structure = world.AddEditor("Structure");
  structure.rootChain = {&bike};
  auto* structureEditor = static_cast<QORFrmEditor*>(structure.Identity());
  std::vector<QORIPLMComponent*> parts;
  for (const char* name : {"Frame", "Fork", "Saddle"}) {
    qorsim::Object& part = world.AddComponent(name);
    part.buildChain = {&bike, &part};
    parts.push_back(part.LendAs<QORIPLMComponent>(qorsim::Iface::PLMComponent));
  }
  world.Find("Fork")->loaded = false;  // not in the session: skipped

  // Mode 1: the selection set is emptied, then receives each part found.
  check.Result(HighlightComponents(structureEditor, parts, XHighlightSelect), S_OK,
               "HighlightComponents(Structure, [Frame, Fork, Saddle], 1)");
  check.Received(*structure.selectionSet, {"Bike/Frame (flag 1)", "Bike/Saddle (flag 1)"});

  // Mode 2: the highlight set instead; the selection set is left alone.
  check.Result(HighlightComponents(structureEditor, parts, XHighlightOnly), S_OK,
               "HighlightComponents(Structure, [Frame, Fork, Saddle], 2)");
  check.Received(*structure.highlightSet, {"Bike/Frame", "Bike/Saddle"});
  check.Received(*structure.selectionSet, {});

  // Nothing to highlight: E_FAIL, and the editor is not asked for anything.
  world.ClearJournal();
  check.Result(HighlightComponents(structureEditor, {}, XHighlightSelect), E_FAIL,
               "HighlightComponents(Structure, [], 1)");
  check.That(world.CountCalls("Structure", "GetCSO") == 0, "the empty list touched no set");

  // An editor that highlights content itself receives the components found,
  // and its answer is the result.
  qorsim::Object& catalog = world.AddEditor("Catalog").Offer(qorsim::Iface::ContentHighlight);
  world.Script("HighlightContent", qorsim::FaultKind::ReturnSuccess, S_FALSE);
  check.Result(
      HighlightComponents(static_cast<QORFrmEditor*>(catalog.Identity()), parts, XHighlightSelect),
      S_FALSE, "HighlightComponents(Catalog, [Frame, Fork, Saddle], 1)");
  check.That(
      catalog.contentCalls.size() == 1 &&
          catalog.contentCalls[0].components == std::vector<std::string>{"Frame", "Saddle"} &&
          catalog.contentCalls[0].select,
      "Catalog's HighlightContent received [Frame, Saddle], to select");
  check.That(catalog.selectionSet->record.emptied == 0, "Catalog's sets were not touched");
  world.ClearFaults();

  // Longer paths: only the leaf is looked for, and the caller's list, its
  // paths and identifiers are exactly as they were.
  {
    example::CallerPathList paths;
    paths.Add({world.AddComponent("Product").MakePLMID(), world.Find("Frame")->MakePLMID()});
    paths.Add({world.Find("Saddle")->MakePLMID()});
    const ListShape before = ShapeOf(paths.List());
    check.Result(QORKSRXManagerServices::XHighlightInKSREditor(structureEditor, paths.List(),
                                                               XHighlightSelect),
                 S_OK, "XHighlightInKSREditor(Structure, [[Product, Frame], [Saddle]], 1)");
    check.Received(*structure.selectionSet, {"Bike/Frame (flag 1)", "Bike/Saddle (flag 1)"});
    check.That(ShapeOf(paths.List()) == before, "the caller's paths and identifiers are untouched");
  }
  return check.Finish();
}
