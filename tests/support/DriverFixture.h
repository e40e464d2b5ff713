// The product-structure driver's tests share this: an editor whose root path
// starts at a tree node, so that plain components are published below it,
// the driver's member called on it, and the sets it fills.
#pragma once

#include <initializer_list>
#include <vector>

#include "TestSupport.h"

class DriverFixture : public WorldTest {
 protected:
  DriverFixture() : editor(world.AddEditor("editor")), root(world.AddTreeNode("root", 4)) {
    editor.rootChain = {&root};
  }

  HRESULT Highlight(const QORRawCollPV& paths, int mode) {
    return QORKSRXManagerServices::XHighlightInKSREditor(AsEditor(editor), paths, mode);
  }
  // One path per leaf, each made of the leaf alone.
  const QORRawCollPV& Paths(std::initializer_list<const qorsim::Object*> leaves) {
    std::vector<std::vector<const qorsim::Object*>> paths;
    for (const qorsim::Object* leaf : leaves) paths.push_back({leaf});
    return world.MakePathList(paths);
  }
  qorsim::SetRecord& Selection() { return editor.selectionSet->record; }
  qorsim::SetRecord& Highlighted() { return editor.highlightSet->record; }

  qorsim::Object& editor;
  qorsim::Object& root;
};
