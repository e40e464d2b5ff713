#include "Scenarios.h"

#include <memory>
#include <utility>

#include "PrivateMembers.h"
#include "QORKSRXManagerServices.h"

using qorsim::FaultKind;
using qorsim::Iface;
using qorsim::Object;
using qorsim::World;

namespace qorksrx_reliability {
namespace {

// No GoogleTest here: the catalog also runs where the test framework cannot
// be built (the build for the host compiler's ABI).
using QORKSRXManagerServicesProbe = qorksrx_support::PrivateMembers;

QORFrmEditor* AsEditor(Object& editor) { return static_cast<QORFrmEditor*>(editor.Identity()); }

// ---- pieces of worlds

bool Received(const Object& editor) {
  return (editor.selectionSet && !editor.selectionSet->record.received.empty()) ||
         (editor.highlightSet && !editor.highlightSet->record.received.empty());
}

// Whether one of the editor's sets received each of these paths.
bool ReceivedAll(const Object& editor, const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    bool found = false;
    for (const Object* set : {editor.selectionSet, editor.highlightSet}) {
      if (set == nullptr) continue;
      for (const std::string& p : set->record.Paths()) found = found || p == path;
    }
    if (!found) return false;
  }
  return true;
}

// An editor whose root path starts at a tree node that is not an RFLP root:
// plain components are published below it, instances take the fallback.
Object& TreeEditor(World& w, const std::string& name) {
  Object& editor = w.AddEditor(name);
  editor.rootChain = {&w.AddTreeNode(name + ".root", 1)};
  return editor;
}

// An RFLP tree: a root node of type 4 with an other-view node (5, no
// components), a functional node (6) and a product node (8), the last two
// standing for sets of components.
struct RflpTree {
  Object* editor;
  Object* root;
  Object* functional;
  Object* product;
  Object* productComponent1;
  Object* productComponent2;
  Object* functionalComponent;
};

RflpTree AddRflpTree(World& w) {
  RflpTree t{};
  t.editor = &w.AddEditor("rflpEditor");
  t.root = &w.AddTreeNode("rflpRoot", 4);
  t.editor->rootChain = {t.root};
  Object& other = w.AddTreeNode("otherView", 5);
  t.functional = &w.AddTreeNode("functionalView", 6).Offer(Iface::PLMComponentsSet);
  t.product = &w.AddTreeNode("productView", 8).Offer(Iface::PLMComponentsSet);
  // A child that is no tree node comes first: it matches nothing.
  t.root->children = {&w.Add("notANode"), &other, t.functional, t.product};
  t.productComponent1 = &w.AddComponent("prdSet1");
  t.productComponent2 = &w.AddComponent("prdSet2");
  t.functionalComponent = &w.AddComponent("fnSet");
  t.product->links->components = {t.productComponent1, nullptr, t.productComponent2};
  t.functional->links->components = {t.functionalComponent};
  return t;
}

// Entities of the product view: a reference with two instances, of which
// the first has occurrences under the first component and the second none.
struct ProductEntities {
  Object* reference;
  Object* instance1;
  Object* instance2;
};

ProductEntities AddProductEntities(World& w, const RflpTree& t, const std::string& prefix) {
  ProductEntities e{};
  Object& type = w.AddAdpType(prefix + "PrdType", "PRODUCT");
  e.reference = &w.AddReference(prefix + "Ref");
  e.reference->adpType = &type;
  e.instance1 = &w.AddInstance(prefix + "Inst1", e.reference);
  e.instance1->adpType = &type;
  e.instance2 = &w.AddInstance(prefix + "Inst2", e.reference);
  e.instance2->adpType = &type;
  Object& o1 = w.AddOccurrence(prefix + "Occ1");
  Object& o2 = w.AddOccurrence(prefix + "Occ2").Withdraw(Iface::BuildPath);
  Object& o3 = w.AddOccurrence(prefix + "Occ3", {&w.Add(prefix + "Occ3.top"), &o1});
  e.instance1->occurrences[t.productComponent1] = {&o1, nullptr, &o2, &o3};
  return e;
}

// A path list of one-identifier paths, with the odd ones that callers may
// hand over: a null path, an empty path and a path whose leaf is null.
const QORRawCollPV& PathsWithOddOnes(World& w, const std::vector<const Object*>& leaves) {
  std::vector<std::vector<std::uint64_t>> keys;
  std::vector<bool> nullPaths;
  for (std::size_t i = 0; i < leaves.size(); ++i) {
    keys.push_back({leaves[i]->plmKey});
    nullPaths.push_back(false);
    if (i == 0) {
      keys.push_back({});  // a null path
      nullPaths.push_back(true);
      keys.push_back({});  // an empty path
      nullPaths.push_back(false);
      keys.push_back({leaves[0]->plmKey, 0});  // a null leaf
      nullPaths.push_back(false);
    }
  }
  return w.MakeRawPathList(keys, nullPaths);
}

Prepared InEditor(Object& editor, const QORRawCollPV& paths, int mode,
                  std::function<bool()> reached) {
  return Prepared{[&editor, &paths, mode] {
                    return QORKSRXManagerServices::XHighlightInKSREditor(editor.Identity(), paths,
                                                                         mode);
                  },
                  std::move(reached)};
}

// ---- worlds of the editor driver

Prepared Components(World& w, int mode) {
  Object& editor = TreeEditor(w, "editor");
  Object& a = w.AddComponent("a");
  Object& unloaded = w.AddComponent("unloaded");
  unloaded.loaded = false;
  Object& notZero = w.AddComponent("notZero");
  notZero.searchResult = S_FALSE;
  Object& noBuilder = w.AddComponent("noBuilder").Withdraw(Iface::BuildPath);
  Object& b = w.AddComponent("b");
  b.buildChain = {&w.Add("b.top"), &b};
  const QORRawCollPV& paths = PathsWithOddOnes(w, {&a, &unloaded, &notZero, &noBuilder, &b});
  return InEditor(editor, paths, mode, [&editor] { return Received(editor); });
}

Prepared Delegation(World& w, int mode) {
  Object& editor = w.AddEditor("editor").Offer(Iface::ContentHighlight);
  Object& a = w.AddComponent("a");
  Object& unloaded = w.AddComponent("unloaded");
  unloaded.loaded = false;
  Object& b = w.AddReference("b");
  const QORRawCollPV& paths = PathsWithOddOnes(w, {&a, &unloaded, &b});
  return InEditor(editor, paths, mode, [&editor] {
    return editor.contentCalls.size() == 1 && editor.contentCalls[0].components.size() == 2;
  });
}

Prepared Representations(World& w, int mode) {
  Object& editor = TreeEditor(w, "editor");
  Object& top = w.Add("top");
  // A product instance whose reference yields three paths, the second
  // without a path element.
  Object& reference = w.AddPathAccess("prdRef");
  reference.nextPaths = {&w.AddPathAccess("path1", {&top, &w.Add("mid1")}),
                         &w.AddPathAccess("path2"),
                         &w.AddPathAccess("path3", {&top, &w.Add("mid3")})};
  Object& productInstance = w.AddProductInstance("prdInst", &reference);
  Object& repRef = w.AddRepReference("repRef");
  Object& rep1 = w.AddRepInstance("rep1", &repRef);
  rep1.links->aggregating = &productInstance;
  // Aggregated by something that is no product instance: the component step.
  Object& rep2 = w.AddRepInstance("rep2", &repRef);
  rep2.links->aggregating = &w.Add("notAProduct");
  // Aggregated by a product instance without a reference.
  Object& rep3 = w.AddRepInstance("rep3", &repRef);
  rep3.links->aggregating = &w.AddProductInstance("lonePrdInst");
  // Not aggregated at all.
  w.AddRepInstance("rep4", &repRef);
  // A representation instance on its own, with a single path.
  Object& single = w.AddPathAccess("singleRef");
  single.nextPaths = {&w.AddPathAccess("singlePath", {&top})};
  Object& alone = w.AddRepInstance("alone");
  alone.links->aggregating = &w.AddProductInstance("singlePrdInst", &single);
  const QORRawCollPV& paths = PathsWithOddOnes(w, {&repRef, &alone});
  // The walk's last path, ending at its representation instance, and the
  // single path of the lone one.
  return InEditor(editor, paths, mode, [&editor] {
    return ReceivedAll(editor, {"top/mid3/rep1", "top/alone"});
  });
}

Prepared InstancesRflp(World& w, int mode) {
  RflpTree t = AddRflpTree(w);
  ProductEntities e = AddProductEntities(w, t, "p");
  // Of a package with no node in this tree: the fallback, under the root.
  Object& logical = w.AddInstance("logicalInst", &w.AddReference("logicalRef"));
  logical.adpType = &w.AddAdpType("logicalType", "RFLKSRLogical");
  logical.occurrences[t.root] = {&w.AddOccurrence("logicalOcc")};
  // Typed through QORIInstance, of the functional view.
  Object& functional = w.AddInstance("fnInst");
  functional.Offer(Iface::Instance);
  functional.links->instanceType = w.AddAdpType("fnType", "RFLPLMFlow").links->type;
  functional.occurrences[t.functionalComponent] = {&w.AddOccurrence("fnOcc")};
  const QORRawCollPV& paths =
      PathsWithOddOnes(w, {e.instance1, e.reference, &logical, &functional});
  Object& editor = *t.editor;
  // Occurrences under the product, the reference's and the functional view.
  return InEditor(editor, paths, mode, [&editor] {
    return ReceivedAll(
        editor, {"pOcc1", "pOcc3.top/pOcc1", "pInst2", "pRef", "fnOcc", "rflpRoot/logicalOcc"});
  });
}

Prepared InstancesFallback(World& w, int mode) {
  // The editor's root is no RFLP tree: occurrences under its root object.
  Object& editor = w.AddEditor("editor");
  Object& rootObject = w.AddComponent("rootObject");
  editor.rootChain = {&rootObject};
  Object& reference = w.AddReference("ref");
  Object& instance = w.AddInstance("inst", &reference);
  instance.occurrences[&rootObject] = {&w.AddOccurrence("occ1"), nullptr,
                                       &w.AddOccurrence("occ2").Withdraw(Iface::BuildPath),
                                       &w.AddOccurrence("occ3")};
  // A reference on its own, whose occurrences answer any root.
  Object& loneRef = w.AddReference("loneRef");
  loneRef.occurrences[nullptr] = {&w.AddOccurrence("refOcc")};
  // An instance without any occurrence.
  Object& bare = w.AddInstance("bare");
  const QORRawCollPV& paths = PathsWithOddOnes(w, {&instance, &loneRef, &bare});
  return InEditor(editor, paths, mode, [&editor] {
    return ReceivedAll(editor, {"rootObject/occ1", "rootObject/occ3", "rootObject/refOcc"});
  });
}

Prepared Ports(World& w, int mode) {
  Object& editor = TreeEditor(w, "editor");
  // Way 1: the linkable object builds below the root path.
  Object& linkable1 = w.AddComponent("linkable1").Offer(Iface::LinkableObject);
  Object& port1 = w.AddPort("port1", &w.Add("owner1"), &linkable1);
  // Way 2: the build below the root path fails, the owner's path serves.
  Object& linkable2 = w.AddComponent("linkable2").Offer(Iface::LinkableObject);
  Object& owner2 = w.AddPathAccess("owner2");
  owner2.pathChain = {&w.Add("owner2.top"), &owner2};
  Object& port2 = w.AddPort("port2", &owner2, &linkable2);
  w.Script("BuildPathElement", &linkable2, FaultKind::Fail, kWorldFailure, 1);
  // Way 3: no linkable object; then a linkable object that builds nothing.
  Object& port3 = w.AddPort("port3", &w.Add("owner3"));
  Object& linkable4 = w.Add("linkable4").Offer(Iface::LinkableObject);
  Object& port4 = w.AddPort("port4", &w.Add("owner4"), &linkable4);
  // No owner at all: nothing is published for it.
  Object& port5 = w.AddPort("port5");
  const QORRawCollPV& paths = PathsWithOddOnes(w, {&port1, &port2, &port3, &port4, &port5});
  // Each way once, then way 3 again.
  return InEditor(editor, paths, mode, [&editor] {
    return ReceivedAll(editor, {"editor.root/linkable1", "owner2.top/owner2/linkable2",
                                "owner3/port3", "owner4/port4"});
  });
}

// One path of every kind in one list.
Prepared Mixed(World& w, int mode) {
  Object& editor = w.AddEditor("editor");
  Object& rootObject = w.AddTreeNode("rootObject", 1);
  editor.rootChain = {&rootObject};
  Object& component = w.AddComponent("component");
  Object& instance = w.AddInstance("inst", &w.AddReference("ref"));
  instance.occurrences[nullptr] = {&w.AddOccurrence("occ")};
  Object& reference = w.AddPathAccess("prdRef");
  reference.nextPaths = {&w.AddPathAccess("path1", {&rootObject})};
  Object& rep = w.AddRepInstance("rep");
  rep.links->aggregating = &w.AddProductInstance("prdInst", &reference);
  Object& linkable = w.AddComponent("linkable").Offer(Iface::LinkableObject);
  Object& port = w.AddPort("port", &w.Add("owner"), &linkable);
  const QORRawCollPV& paths = PathsWithOddOnes(w, {&component, &instance, &rep, &port});
  return InEditor(editor, paths, mode, [&editor] { return Received(editor); });
}

// ---- worlds of the selection

// Picked objects of every kind, served in a layout of every kind of window.
struct SelectionWorld {
  Object* editor;
  Object* doc;
  std::vector<Object*> picked;
};

SelectionWorld AddSelectionWorld(World& w) {
  SelectionWorld s{};
  s.editor = &TreeEditor(w, "editor");
  s.doc = &w.Add("doc").Offer(Iface::KeloXManager);
  Object& plainEdited = w.Add("plainEdited");
  w.SetCurrentEditor(s.editor);
  w.SetCurrentLayout(&w.AddLayout(
      "layout", {&w.AddWindow("w1", s.editor), nullptr, &w.AddWindow("noEditor", nullptr),
                 &w.AddWindow("w2", &w.AddObjectEditor("docEditor", s.doc)),
                 &w.AddWindow("w3", &w.AddObjectEditor("plainEditor", &plainEdited)),
                 &w.AddWindow("w4", &w.AddObjectEditor("emptyEditor", nullptr))}));

  Object& withRef = w.AddInstance("inst", &w.AddReference("ref"));
  Object& throughProduct = w.AddInstance("prdObjInst");
  throughProduct.Offer(Iface::PrdObject);
  throughProduct.links->productReference = &w.AddReference("prdObjRef").Offer(Iface::PrdObject);
  Object& rep = w.AddRepInstance("rep", &w.AddRepReference("repRef"));
  Object& repThroughProduct = w.AddRepInstance("prdObjRep");
  repThroughProduct.Offer(Iface::PrdObject);
  repThroughProduct.links->productReference =
      &w.AddReference("prdObjRepRef").Offer(Iface::PrdObject);
  Object& both = w.AddInstance("both", &w.AddReference("bothRef")).Offer(Iface::PLMNavRepInstance);
  Object& component = w.AddComponent("component");
  Object& nothing = w.Add("nothing");
  s.picked = {&withRef,           nullptr, &throughProduct, &rep,
              &repThroughProduct, &both,   &component,      &nothing};
  for (Object* o : s.picked) {
    if (o) o->selectionItem = true;
  }
  return s;
}

Prepared SelectionList(World& w, int mode) {
  auto s = std::make_shared<SelectionWorld>(AddSelectionWorld(w));
  return Prepared{[s, mode] {
                    QORListPtrQORBaseUnknown picked(0);
                    for (Object* o : s->picked) picked.Append(o ? o->Identity() : nullptr);
                    return QORKSRXManagerServices::XHighlightSelection(picked, mode);
                  },
                  [s] { return Received(*s->editor) || !s->doc->xManagerCalls.empty(); }};
}

Prepared SelectionObject(World& w, int mode) {
  auto s = std::make_shared<SelectionWorld>(AddSelectionWorld(w));
  return Prepared{[s, mode] {
                    return QORKSRXManagerServices::XHighlightSelection(s->picked[6]->Identity(),
                                                                       mode);
                  },
                  [s] { return Received(*s->editor) || !s->doc->xManagerCalls.empty(); }};
}

// ---- worlds of the RFLP editor entry and the private members

Prepared RflpEditor(World& w, bool delegated) {
  Object& editor = TreeEditor(w, "editor");
  if (delegated) editor.Offer(Iface::ContentHighlight);
  Object& a = w.AddComponent("a");
  Object& unloaded = w.AddComponent("unloaded");
  unloaded.loaded = false;
  Object& noSpace = w.AddComponent("noSpace");
  noSpace.proxySpaceResult = E_FAIL;
  Object& b = w.AddComponent("b");
  const QORRawCollPV& paths = PathsWithOddOnes(w, {&a, &unloaded, &noSpace, &b});
  return Prepared{
      [&editor, &paths] {
        return QORKSRXManagerServices::XHighlightInRFLPEditor(editor.Identity(), paths);
      },
      [&editor, delegated] { return delegated ? !editor.contentCalls.empty() : Received(editor); }};
}

// `expectFound`: whether the tree has a node for the entity's package.
Prepared FindNode(World& w, const std::string& package, bool expectFound) {
  RflpTree t = AddRflpTree(w);
  Object& entity = package.empty() ? w.Add("notAComponent") : w.AddInstance("entity");
  if (!package.empty()) entity.adpType = &w.AddAdpType("entityType", package);
  auto found = std::make_shared<bool>(false);
  Object& editor = *t.editor;
  return Prepared{[&editor, &entity, found] {
                    QORBaseUnknown_var node;
                    const HRESULT hr = QORKSRXManagerServicesProbe::FindRFLPUINode(
                        AsEditor(editor), QORBaseUnknown_var(entity.Identity()), node);
                    *found = static_cast<bool>(node);
                    return hr;
                  },
                  [found, expectFound] { return *found == expectFound; }};
}

Prepared HighlightEntity(World& w, int mode, bool reference) {
  RflpTree t = AddRflpTree(w);
  ProductEntities e = AddProductEntities(w, t, "p");
  Object& entity = reference ? *e.reference : *e.instance1;
  Object& editor = *t.editor;
  Object& node = *t.product;
  return Prepared{[&editor, &entity, &node, mode] {
                    // Made in the order the host's compiler makes arguments
                    // (right to left), so that every build records the same.
                    QORBaseUnknown_var nodeVar(node.Identity());
                    QORBaseUnknown_var entityVar(entity.Identity());
                    return QORKSRXManagerServicesProbe::HighlightRFLPEntity(
                        AsEditor(editor), std::move(entityVar), std::move(nodeVar), mode);
                  },
                  [&editor] { return Received(editor); }};
}

std::vector<Scenario> MakeScenarios() {
  std::vector<Scenario> all;
  auto add = [&all](std::string name, std::string member, std::function<Prepared(World&)> prepare,
                    std::vector<HRESULT> also = {}) {
    all.push_back(
        Scenario{std::move(name), std::move(member), std::move(prepare), std::move(also)});
  };
  const std::string ksr = "XHighlightInKSREditor";
  for (int mode : {1, 2, 3}) {
    const std::string m = ".mode" + std::to_string(mode);
    add("ksr.components" + m, ksr, [mode](World& w) { return Components(w, mode); });
    add("ksr.representations" + m, ksr, [mode](World& w) { return Representations(w, mode); });
    add("ksr.instances_rflp" + m, ksr, [mode](World& w) { return InstancesRflp(w, mode); });
    add("ksr.instances_fallback" + m, ksr, [mode](World& w) { return InstancesFallback(w, mode); });
    add("ksr.ports" + m, ksr, [mode](World& w) { return Ports(w, mode); }, {kWorldFailure});
    add("ksr.mixed" + m, ksr, [mode](World& w) { return Mixed(w, mode); });
    add("selection_list" + m, "XHighlightSelection(list)",
        [mode](World& w) { return SelectionList(w, mode); });
    add("selection_object" + m, "XHighlightSelection(object)",
        [mode](World& w) { return SelectionObject(w, mode); });
    add("rflp_entity.reference" + m, "HighlightRFLPEntity",
        [mode](World& w) { return HighlightEntity(w, mode, true); });
    add("rflp_entity.instance" + m, "HighlightRFLPEntity",
        [mode](World& w) { return HighlightEntity(w, mode, false); });
  }
  // Mode 2 hands over false, the others true.
  for (int mode : {1, 2, 3}) {
    add("ksr.delegation.mode" + std::to_string(mode), ksr,
        [mode](World& w) { return Delegation(w, mode); });
  }
  add("rflp_editor.paths", "XHighlightInRFLPEditor", [](World& w) { return RflpEditor(w, false); });
  add("rflp_editor.delegation", "XHighlightInRFLPEditor",
      [](World& w) { return RflpEditor(w, true); });
  // The tree has a product and a functional view, no logical one, and no
  // node of type 4 below its root.
  const std::pair<const char*, bool> packages[] = {
      {"PRODUCT", true}, {"RFLPLMFlow", true}, {"RFLKSRLogical", false}, {"", false}};
  for (const auto& p : packages) {
    const std::string package = p.first;
    const bool expectFound = p.second;
    add("find_node." + (package.empty() ? std::string("not_a_component") : package),
        "FindRFLPUINode",
        [package, expectFound](World& w) { return FindNode(w, package, expectFound); });
  }
  return all;
}

}  // namespace

const std::vector<Scenario>& Scenarios() {
  // Read only once built: threads may share it.
  static const std::vector<Scenario> all = MakeScenarios();
  return all;
}

Outcome Run(const Scenario& scenario, const Fault* fault, bool journal) {
  World world;
  world.SetJournaling(journal);
  Outcome o;
  {
    Prepared prepared = scenario.prepare(world);
    world.ClearJournal();
    const long before = world.CallCount();
    // Each path, window and picked object is an item: what one takes must
    // be given back before the next begins.
    world.SetItemCheck(true);
    if (fault) world.FailCall(fault->k, fault->kind, fault->hr, fault->andAfter);
    try {
      o.hr = prepared.call();
    } catch (const qorsim::InjectedFault&) {
      o.threw = true;
    }
    o.calls = world.CallCount() - before;
    world.ClearFaults();
    o.reached = prepared.reached();
  }
  o.audit = world.TakeAuditReport();
  if (journal) o.journal = world.JournalText();
  return o;
}

bool CanReturn(const Scenario& scenario, HRESULT hr, HRESULT injected) {
  if (hr == S_OK || hr == E_FAIL || hr == E_NOINTERFACE || hr == injected) return true;
  for (HRESULT also : scenario.alsoReturns) {
    if (hr == also) return true;
  }
  return false;
}

}  // namespace qorksrx_reliability
