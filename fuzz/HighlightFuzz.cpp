// Fuzz target: a world, path lists, picked objects, modes and faults made
// from the input, run through every member of the service class, the two
// private ones included. The worlds reach every branch of the editor
// driver: plain components, representations (product instances and their
// paths, or the component step), instances and references (the RFLP way
// under a tree of typed view nodes, or the fallback under the root object),
// ports (under the root path, under the owner's path, owner and port).
// Whatever the input, the library must give back every reference and free
// everything it made (what an item took, before the next item begins), a fault raised by the host
// must reach the caller, and the editor's sets must show what the mode asks for.
//
// The input is read byte by byte; every byte string is a valid input, and a
// short one already builds a world (missing bytes read as 0).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "PrivateMembers.h"
#include "QORKSRXManagerServices.h"
#include "qorsim/World.h"

using qorsim::FaultKind;
using qorsim::Iface;
using qorsim::Object;
using qorsim::World;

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

const char* const kPackages[] = {
    "PRODUCT",          "RFLPLMFunctional", "RFLPLMFunctionalCommunication",
    "RFLPLMFlow",       "RFLKSRLogical",    "RFLKSRLogicalCommunication",
    "RFLKSRSystemType", "OtherPackage",     "",
};
constexpr int kPackageCount = sizeof kPackages / sizeof kPackages[0];

// Builds the world from the input.
class Builder {
 public:
  Builder(World& world, Input& in) : w(world), in(in) {}

  std::string Name(const char* prefix) { return prefix + std::to_string(m_next++); }

  // ---- the editor and its root

  Object& Editor() {
    Object& editor = w.AddEditor("editor");
    const std::uint8_t options = in.Byte();
    delegated = (options & 1) != 0;
    if (delegated) editor.Offer(Iface::ContentHighlight);
    if (options & 2) editor.selectionSet = nullptr;
    if (options & 4) editor.highlightSet = nullptr;
    switch ((options >> 3) & 3) {
      case 0:  // an empty root path
        break;
      case 1:  // a tree node that is no RFLP root, or one without properties
        rootObject = &w.AddTreeNode("root", in.Below(9));
        if (in.Bit()) rootObject->Withdraw(Iface::TreeNodeProperties);
        break;
      case 2:
        RflpTree();
        break;
      default:  // a root object that is no tree node
        rootObject = &w.AddComponent("root");
        break;
    }
    if (rootObject) {
      editor.rootChain = {rootObject};
      if (in.Bit()) editor.rootChain.insert(editor.rootChain.begin(), &w.Add("above"));
    }
    if (options & 0x20) w.Script("GetCurrentRootPath", &editor, FaultKind::Fail, E_FAIL);
    // The root path names another editor, which later steps then use.
    rootWritesBack = (options & 0x40) != 0;
    if (rootWritesBack) {
      Object& other = w.AddEditor("otherEditor");
      other.rootChain = editor.rootChain;
      editor.frame->rootEditor = &other;
    }
    return editor;
  }

  // A root node of type 4 (most often) with typed view nodes below it.
  void RflpTree() {
    rootObject = &w.AddTreeNode("rflpRoot", in.Below(4) == 0 ? in.Below(9) : 4);
    rootObject->hasChildrenList = in.Below(8) != 0;
    const int children = in.Below(6);
    for (int i = 0; i < children; ++i) {
      const int kind = in.Below(8);
      Object* child = nullptr;
      if (kind == 0) {
        child = &w.Add(Name("notANode"));
      } else if (kind == 1) {
        child = &w.AddTreeNode(Name("noProps"), 6).Withdraw(Iface::TreeNodeProperties);
      } else {
        child = &w.AddTreeNode(Name("view"), 4 + in.Below(5));
        if (in.Below(4) != 0) {
          child->Offer(Iface::PLMComponentsSet);
          const int components = in.Below(4);
          for (int j = 0; j < components; ++j) {
            if (in.Below(5) == 0) {
              child->links->components.push_back(nullptr);
            } else {
              child->links->components.push_back(&w.AddComponent(Name("setComp")));
              roots.push_back(child->links->components.back());
            }
          }
        }
        nodes.push_back(child);
      }
      rootObject->children.push_back(in.Below(9) == 0 ? nullptr : child);
    }
  }

  // ---- entities

  // A type for an instance or reference: through its adapter type, or
  // through QORIInstance.
  void Type(Object& o) {
    switch (in.Below(5)) {
      case 0:
        break;
      case 1: {
        Object& adp = w.AddAdpType(Name("type"), kPackages[in.Below(kPackageCount)]);
        if (in.Below(4) == 0) adp.links->type = nullptr;  // GetIType yields nothing
        o.adpType = &adp;
        break;
      }
      case 2:
        o.Offer(Iface::Instance);
        o.links->instanceType =
            w.AddAdpType(Name("itype"), kPackages[in.Below(kPackageCount)]).links->type;
        break;
      default:
        o.adpType = &w.AddAdpType(Name("type"), kPackages[in.Below(3) == 0 ? 3 : 0]);
        break;
    }
  }

  // Occurrences of an instance or reference, under the root object, under a
  // component of a view node, or under any root.
  void Occurrences(Object& o) {
    const int lists = in.Below(3);
    for (int l = 0; l < lists; ++l) {
      const Object* key = nullptr;
      const int where = in.Below(4);
      if (where == 1) key = rootObject;
      if (where >= 2 && !roots.empty())
        key = roots[static_cast<std::size_t>(in.Below(static_cast<int>(roots.size())))];
      std::vector<Object*>& list = o.occurrences[key];
      const int count = in.Below(4);
      for (int i = 0; i < count; ++i) {
        const int kind = in.Below(6);
        if (kind == 0) {
          list.push_back(nullptr);
        } else {
          Object& occ = w.AddOccurrence(Name("occ"));
          if (kind == 1) occ.Withdraw(Iface::BuildPath);
          if (kind == 2) occ.buildChain = {&w.Add(Name("occTop")), &occ};
          list.push_back(&occ);
        }
      }
    }
  }

  Object& Instance(Object* reference) {
    Object& inst = w.AddInstance(Name("inst"), reference);
    Type(inst);
    Occurrences(inst);
    if (in.Below(4) == 0) {
      inst.Offer(Iface::PrdObject);
      if (in.Bit())
        inst.links->productReference = &w.AddReference(Name("prdRef")).Offer(Iface::PrdObject);
    }
    if (in.Below(8) == 0) inst.Withdraw(Iface::BuildPath);
    return inst;
  }

  Object& Reference() {
    Object& ref = w.AddReference(Name("ref"));
    Type(ref);
    Occurrences(ref);
    const int instances = in.Below(4);
    for (int i = 0; i < instances; ++i) Instance(&ref);
    if (in.Below(8) == 0) ref.Withdraw(Iface::BuildPath);
    return ref;
  }

  // What aggregates a representation instance: nothing, an object that is
  // no product instance, or a product instance whose reference walks paths.
  void Aggregating(Object& rep) {
    switch (in.Below(5)) {
      case 0:
        break;
      case 1:
        rep.links->aggregating = &w.Add(Name("notPrd"));
        break;
      case 2:
        rep.links->aggregating = &w.AddProductInstance(Name("prdInst"));
        break;
      default: {
        Object& access = w.AddPathAccess(Name("prdRef"));
        const int paths = in.Below(5);
        for (int i = 0; i < paths; ++i) {
          if (in.Below(6) == 0) {
            access.nextPaths.push_back(nullptr);
            continue;
          }
          Object& next = w.AddPathAccess(Name("path"));
          if (in.Below(4) != 0) {
            next.pathChain = {rootObject ? rootObject : &w.Add(Name("top")), &w.Add(Name("mid"))};
          }
          access.nextPaths.push_back(&next);
        }
        rep.links->aggregating = &w.AddProductInstance(Name("prdInst"), &access);
        break;
      }
    }
  }

  Object& RepInstance(Object* repReference) {
    Object& rep = w.AddRepInstance(Name("rep"), repReference);
    Aggregating(rep);
    if (in.Below(6) == 0) rep.Withdraw(Iface::PLMComponent);
    return rep;
  }

  Object& Port() {
    Object* owner = nullptr;
    switch (in.Below(4)) {
      case 0:
        break;
      case 1:
        owner = &w.Add(Name("owner"));
        break;
      default:
        owner = &w.AddPathAccess(Name("owner"));
        if (in.Below(4) != 0) owner->pathChain = {&w.Add(Name("ownerTop")), owner};
        break;
    }
    Object* linkable = nullptr;
    switch (in.Below(4)) {
      case 0:
        break;
      case 1:
        linkable = &w.Add(Name("linkable")).Offer(Iface::LinkableObject);
        break;
      default:
        linkable = &w.AddComponent(Name("linkable")).Offer(Iface::LinkableObject);
        // The build under the root path fails: way 2 is tried.
        if (in.Bit()) w.Script("BuildPathElement", linkable, FaultKind::Fail, E_FAIL, 1);
        break;
    }
    return w.AddPort(Name("port"), owner, linkable);
  }

  Object& Entity() {
    switch (in.Below(16)) {
      case 1: {
        Object& o = w.AddComponent(Name("c"));
        o.loaded = false;
        return o;
      }
      case 2: {
        Object& o = w.AddComponent(Name("c"));
        o.searchResult = S_FALSE;
        o.searchWritesId = in.Bit();
        return o;
      }
      case 3: {
        Object& o = w.AddComponent(Name("c"));
        o.searchWritesId = false;
        return o;
      }
      case 4: {
        Object& o = w.AddComponent(Name("c"));
        o.proxySpaceResult = in.Bit() ? E_FAIL : S_FALSE;
        return o;
      }
      case 5:
        return w.AddComponent(Name("c")).Withdraw(Iface::BuildPath);
      case 6:
      case 7:
        return Instance(in.Bit() ? &Reference() : nullptr);
      case 8:
        return Reference();
      case 9: {
        Object& repRef = w.AddRepReference(Name("repRef"));
        const int reps = in.Below(4);
        for (int i = 0; i < reps; ++i) RepInstance(&repRef);
        if (in.Bit()) repRef.Offer(Iface::PLMNavRepInstance);  // answers both
        return repRef;
      }
      case 10:
        return RepInstance(in.Bit() ? &w.AddRepReference(Name("repRef")) : nullptr);
      case 11:
      case 12:
        return Port();
      case 13: {
        // Answers every interface the host models.
        Object& o = w.AddComponent(Name("every"));
        for (int i = 0; i <= static_cast<int>(Iface::KeloXManager); ++i) {
          o.Offer(static_cast<Iface>(i));
        }
        if (in.Bit()) o.links->reference = &Reference();
        return o;
      }
      case 14:
        return w.Add(Name("nothing"));
      default:
        return w.AddComponent(Name("c"));
    }
  }

  World& w;
  Input& in;
  bool delegated = false;
  bool rootWritesBack = false;
  Object* rootObject = nullptr;
  std::vector<Object*> nodes;  // view nodes of an RFLP tree
  std::vector<Object*> roots;  // components of the view nodes
  std::vector<Object*> entities;

 private:
  int m_next = 0;
};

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
    "GetCurrentEditor",
    "GetCurrentLayout",
    "QORSysDynamicCast",
    "ListRepInstances",
    "GetAggregatingObject",
    "GetNextPath",
    "GetPathElement",
    "AddChildElement",
    "Clone",
    "FindElement",
    "GetSize",
    "InitToTopElement",
    "NextChildElement",
    "ListOccurrences",
    "ListInstances",
    "GetComponents",
    "GetChildren",
    "GetNodeType",
    "GetAdpType",
    "GetIType",
    "RetrieveModelerPackageNameFromType",
    "GetType",
    "GetLinkableObject",
    "GetOwner",
};
constexpr int kFaultOpCount = sizeof kFaultOps / sizeof kFaultOps[0];

// Scripts at most one fault; true when one was scripted.
bool ScriptFault(World& world, Input& in) {
  const FaultKind kinds[] = {FaultKind::Fail, FaultKind::FailWithObject, FaultKind::SucceedEmpty,
                             FaultKind::ReturnSuccess, FaultKind::Throw};
  switch (in.Below(4)) {
    case 1: {
      const FaultKind kind = kinds[in.Below(5)];
      const bool failure = kind == FaultKind::Fail || kind == FaultKind::FailWithObject;
      world.FailCall(1 + in.Byte(), kind, failure ? E_FAIL : (in.Bit() ? S_OK : S_FALSE), in.Bit());
      return true;
    }
    case 2: {
      const char* op = kFaultOps[in.Below(kFaultOpCount)];
      const FaultKind kind = kinds[in.Below(5)];
      const bool failure = kind == FaultKind::Fail || kind == FaultKind::FailWithObject;
      world.Script(op, kind, failure ? E_FAIL : (in.Bit() ? S_OK : S_FALSE), in.Bit() ? 1 : -1);
      return true;
    }
    default:
      return false;
  }
}

// What a clean call of XHighlightInKSREditor leaves in the editor's sets.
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
  // Mode 3 adds without notification, except the RFLP way, which always
  // notifies; one DispatchChange follows when anything was added silently.
  bool silent = false;
  for (const qorsim::Received& r : target->received) {
    if (mode == 2) {
      Check(r.flag == -1, "mode 2 added to the highlight set otherwise than by AddToHighlight");
    } else if (mode == 3) {
      Check(r.flag == 0 || r.flag == 1, "wrong add flag in mode 3");
      silent = silent || r.flag == 0;
    } else {
      Check(r.flag == 1, "an addition outside mode 3 did not notify");
    }
  }
  Check(target->dispatched == (silent ? 1 : 0), "wrong number of DispatchChange calls");
}

// QORKSRX_FUZZ_JOURNAL=1 journals the calls and prints them with a finding.
bool Journaling() {
  const char* v = std::getenv("QORKSRX_FUZZ_JOURNAL");
  return v != nullptr && *v == '1';
}

void Audit(World& world, const std::string& after) {
  std::vector<std::string> report = world.TakeAuditReport();
  if (report.empty()) return;
  if (Journaling()) {
    for (const std::string& call : world.JournalText()) std::fprintf(stderr, "%s\n", call.c_str());
  }
  Fail("the audit is not clean after " + after, report);
}

void ForgetRecords(Object& editor) {
  for (Object* set : {editor.selectionSet, editor.highlightSet}) {
    if (set) set->record = qorsim::SetRecord{};
  }
  editor.contentCalls.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  World world;
  world.SetJournaling(Journaling());
  Builder b(world, in);

  Object& editor = b.Editor();
  const int entityCount = 1 + in.Below(8);
  for (int i = 0; i < entityCount; ++i) b.entities.push_back(&b.Entity());
  auto pick = [&]() -> Object* {
    const int p = in.Below(entityCount + 1);
    return p == entityCount ? nullptr : b.entities[static_cast<std::size_t>(p)];
  };

  std::vector<std::vector<std::uint64_t>> paths;
  std::vector<bool> nullPaths;
  const int pathCount = in.Below(10);
  for (int i = 0; i < pathCount; ++i) {
    const int shape = in.Below(8);
    nullPaths.push_back(shape == 0);
    paths.emplace_back();
    const int length = shape <= 1 ? 0 : 1 + in.Below(4);
    for (int j = 0; j < length; ++j) {
      Object* o = pick();
      paths.back().push_back(o ? o->plmKey : 0);
    }
  }
  const QORRawCollPV& list = world.MakeRawPathList(paths, nullPaths);

  // A layout of the editor and object editors, for the selection.
  Object& doc = world.Add("doc").Offer(Iface::KeloXManager);
  world.SetCurrentEditor(in.Below(8) == 0 ? nullptr : &editor);
  if (in.Below(8) != 0) {
    std::vector<Object*> windows = {&world.AddWindow("w1", &editor)};
    const std::uint8_t more = in.Byte();
    if (more & 1)
      windows.push_back(&world.AddWindow("w2", &world.AddObjectEditor("docEditor", &doc)));
    if (more & 2) {
      windows.push_back(
          &world.AddWindow("w3", &world.AddObjectEditor("plainEditor", &world.Add("plainDoc"))));
    }
    if (more & 4) windows.push_back(&world.AddWindow("w4", &world.AddObjectEditor("emptyEditor")));
    if (more & 8) windows.push_back(&world.AddWindow("w5", nullptr));
    if (more & 16) windows.push_back(nullptr);
    world.SetCurrentLayout(&world.AddLayout("layout", windows));
  }

  // One to three member calls, each with its own faults.
  const int calls = 1 + in.Below(3);
  for (int c = 0; c < calls; ++c) {
    const int member = in.Below(6);
    const int mode = in.Below(6) - 1;
    ForgetRecords(editor);
    // Each object of a selection, each path and each window is an item:
    // what one takes must be given back before the next begins.
    for (Object* o : b.entities) o->selectionItem = member == 1 || member == 2;
    world.SetItemCheck(true);
    const bool faulted = ScriptFault(world, in);
    bool threw = false;
    try {
      switch (member) {
        case 0:
          QORKSRXManagerServices::XHighlightInKSREditor(editor.Identity(), list, mode);
          break;
        case 1: {
          QORListPtrQORBaseUnknown picked(0);
          const int count = in.Below(6);
          for (int i = 0; i < count; ++i) {
            Object* o = pick();
            picked.Append(o ? o->Identity() : nullptr);
          }
          QORKSRXManagerServices::XHighlightSelection(picked, mode);
          break;
        }
        case 2: {
          Object* o = pick();
          QORKSRXManagerServices::XHighlightSelection(o ? o->Identity() : nullptr, mode);
          break;
        }
        case 3:
          QORKSRXManagerServices::XHighlightInRFLPEditor(editor.Identity(), list);
          break;
        case 4: {
          Object* o = pick();
          QORBaseUnknown_var found;
          if (in.Below(8) == 0 && !b.nodes.empty()) found = b.nodes.front()->Identity();
          qorksrx_support::PrivateMembers::FindRFLPUINode(
              in.Below(16) == 0 ? nullptr : static_cast<QORFrmEditor*>(editor.Identity()),
              QORBaseUnknown_var(o ? o->Identity() : nullptr), found);
          break;
        }
        default: {
          Object* o = pick();
          Object* node = nullptr;
          if (!b.nodes.empty() && in.Below(4) != 0) {
            node = b.nodes[static_cast<std::size_t>(in.Below(static_cast<int>(b.nodes.size())))];
          } else {
            node = pick();
          }
          qorksrx_support::PrivateMembers::HighlightRFLPEntity(
              static_cast<QORFrmEditor*>(editor.Identity()),
              QORBaseUnknown_var(o ? o->Identity() : nullptr),
              QORBaseUnknown_var(node ? node->Identity() : nullptr), mode);
          break;
        }
      }
    } catch (const qorsim::InjectedFault&) {
      threw = true;
    }
    world.ClearFaults();
    const char* const members[] = {"XHighlightInKSREditor",
                                   "XHighlightSelection(list)",
                                   "XHighlightSelection(object)",
                                   "XHighlightInRFLPEditor",
                                   "FindRFLPUINode",
                                   "HighlightRFLPEntity"};
    Audit(world, (std::string(members[member]) + " in mode " + std::to_string(mode) +
                  (faulted ? ", with a fault" : "") + (threw ? ", which raised" : "")));
    if (!faulted && !threw && member == 0 && !b.rootWritesBack) {
      CheckSets(editor, mode, b.delegated);
    }
  }
  return 0;
}
