// Fuzz target: a world, a path list and a mode made from the input, run
// through XHighlightInKSREditor and XHighlightSelection. Whatever the input,
// the library must give back every reference and free everything it made,
// and the sets must show what the mode asks for.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "QORKSRXManagerServices.h"
#include "qorsim/World.h"

using qorsim::FaultKind;
using qorsim::Iface;
using qorsim::Object;

namespace {

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
  std::uint8_t Byte() {
    if (m_size == 0) return 0;
    --m_size;
    return *m_data++;
  }
  int Below(int bound) { return Byte() % bound; }
  bool Bit() { return (Byte() & 1) != 0; }

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
};

[[noreturn]] void Fail(const std::string& what, const std::vector<std::string>& details = {}) {
  std::fprintf(stderr, "highlight fuzz: %s\n", what.c_str());
  for (const std::string& d : details) std::fprintf(stderr, "  %s\n", d.c_str());
  std::abort();
}

void Check(bool holds, const char* what) {
  if (!holds) Fail(what);
}

Object& AddEntity(qorsim::World& world, Input& in, int index) {
  const std::string name = "c" + std::to_string(index);
  switch (in.Below(11)) {
    case 1: {
      Object& o = world.AddComponent(name);
      o.loaded = false;
      return o;
    }
    case 2: {
      Object& o = world.AddComponent(name);
      o.searchResult = S_FALSE;
      o.searchWritesId = in.Bit();
      return o;
    }
    case 3: {
      Object& o = world.AddComponent(name);
      o.searchWritesId = false;
      return o;
    }
    case 4: {
      Object& o = world.AddComponent(name);
      o.proxySpaceResult = in.Bit() ? E_FAIL : S_FALSE;
      return o;
    }
    case 5:
      return world.AddComponent(name).Withdraw(Iface::BuildPath);
    case 6:
      return world.AddInstance(name, in.Bit() ? &world.AddReference(name + ".ref") : nullptr);
    case 7:
      return world.AddRepInstance(name, in.Bit() ? &world.AddRepReference(name + ".ref") : nullptr);
    case 8:
      return world.AddPort(name);
    case 9: {
      Object& o = world.AddInstance(name);
      o.Offer(Iface::PrdObject);
      o.productReference = &world.AddReference(name + ".prd").Offer(Iface::PrdObject);
      return o;
    }
    default:
      return world.AddComponent(name);
  }
}

const char* const kFaultOps[] = {
    "QueryInterface",
    "GetCSO",
    "GetHSO",
    "Empty",
    "EmptyHighlight",
    "AddElement",
    "AddToHighlight",
    "DispatchChange",
    "GetProxySpaceByPLMID",
    "Search_ByPhysicalIdentity",
    "QueryObjectInSession",
    "GetCurrentRootPath",
    "BuildPathElement",
    "HighlightContent",
    "GetPLMID",
    "GetReference",
    "GetReferenceAs",
    "GetWindowList",
    "GetEditor",
    "GetEditedObject",
    "HighlightPLMIDPaths",
};

// Scripts at most one fault; true when one was scripted.
bool ScriptFault(qorsim::World& world, Input& in) {
  switch (in.Below(4)) {
    case 1:
      world.FailCall(1 + in.Byte(), E_FAIL, in.Bit());
      return true;
    case 2: {
      const char* op = kFaultOps[in.Below(sizeof kFaultOps / sizeof kFaultOps[0])];
      const FaultKind kinds[] = {FaultKind::Fail, FaultKind::FailWithObject,
                                 FaultKind::SucceedEmpty, FaultKind::ReturnSuccess,
                                 FaultKind::Throw};
      const FaultKind kind = kinds[in.Below(5)];
      const bool failure = kind == FaultKind::Fail || kind == FaultKind::FailWithObject;
      world.Script(op, kind, failure ? E_FAIL : S_FALSE, in.Bit() ? 1 : -1);
      return true;
    }
    default:
      return false;
  }
}

void CheckSets(const Object& editor, int mode, bool delegated) {
  const qorsim::SetRecord* cso = editor.selectionSet ? &editor.selectionSet->record : nullptr;
  const qorsim::SetRecord* hso = editor.highlightSet ? &editor.highlightSet->record : nullptr;
  if (delegated) {
    Check(!cso || (cso->emptied == 0 && cso->received.empty()), "delegation touched the CSO");
    Check(!hso || (hso->emptied == 0 && hso->received.empty()), "delegation touched the HSO");
    return;
  }
  const qorsim::SetRecord* target = mode == 2 ? hso : cso;
  const qorsim::SetRecord* other = mode == 2 ? cso : hso;
  Check(!other || (other->emptied == 0 && other->received.empty() && other->dispatched == 0),
        "the set that the mode does not choose was touched");
  if (!target) return;
  Check(target->emptied <= 1, "the target set was emptied more than once");
  Check(target->received.empty() || target->emptied == 1, "added to a set never emptied");
  const int flag = mode == 2 ? -1 : mode == 3 ? 0 : 1;
  for (const qorsim::Received& r : target->received) Check(r.flag == flag, "wrong add flag");
  const int dispatches = mode == 3 && !target->received.empty() ? 1 : 0;
  Check(target->dispatched == dispatches, "wrong number of DispatchChange calls");
}

void Audit(qorsim::World& world) {
  std::vector<std::string> report = world.TakeAuditReport();
  if (!report.empty()) Fail("the audit is not clean", report);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  qorsim::World world;
  world.SetJournaling(false);

  Object& editor = world.AddEditor("editor");
  const std::uint8_t options = in.Byte();
  const bool delegated = (options & 1) != 0;
  if (delegated) editor.Offer(Iface::ContentHighlight);
  if (options & 2) editor.selectionSet = nullptr;
  if (options & 4) editor.highlightSet = nullptr;
  if (!(options & 8)) editor.rootChain = {&world.AddTreeNode("root", 4)};

  std::vector<Object*> entities;
  const int entityCount = 1 + in.Below(8);
  for (int i = 0; i < entityCount; ++i) entities.push_back(&AddEntity(world, in, i));

  std::vector<std::vector<std::uint64_t>> paths;
  std::vector<bool> nullPaths;
  const int pathCount = in.Below(10);
  for (int i = 0; i < pathCount; ++i) {
    const int shape = in.Below(8);
    nullPaths.push_back(shape == 0);
    paths.emplace_back();
    const int length = shape <= 1 ? 0 : 1 + in.Below(4);
    for (int j = 0; j < length; ++j) {
      const int pick = in.Below(entityCount + 1);
      paths.back().push_back(pick == entityCount ? 0 : entities[pick]->plmKey);
    }
  }
  const QORRawCollPV& list = world.MakeRawPathList(paths, nullPaths);
  const int mode = in.Below(6) - 1;

  const bool faulted = ScriptFault(world, in);
  try {
    QORKSRXManagerServices::XHighlightInKSREditor(editor.Identity(), list, mode);
  } catch (const qorsim::InjectedFault&) {
  }
  world.ClearFaults();
  Audit(world);
  if (!faulted) CheckSets(editor, mode, delegated);

  // The same entities picked, served in a layout of the editor and an
  // object editor that takes the paths itself.
  Object& doc = world.Add("doc").Offer(Iface::KeloXManager);
  world.SetCurrentEditor(&editor);
  world.SetCurrentLayout(&world.AddLayout(
      "layout", {&world.AddWindow("w1", &editor),
                 &world.AddWindow("w2", &world.AddObjectEditor("docEditor", &doc))}));
  {
    QORListPtrQORBaseUnknown picked(0);
    const int pickCount = in.Below(6);
    for (int i = 0; i < pickCount; ++i) {
      const int pick = in.Below(entityCount + 1);
      picked.Append(pick == entityCount ? nullptr : entities[pick]->Identity());
    }
    ScriptFault(world, in);
    try {
      QORKSRXManagerServices::XHighlightSelection(picked, in.Below(6) - 1);
    } catch (const qorsim::InjectedFault&) {
    }
  }
  world.ClearFaults();
  Audit(world);
  return 0;
}
