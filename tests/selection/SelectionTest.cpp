// XHighlightSelection: which identifiers stand for each picked object, and
// which editors receive them; then rule by rule, the exact calls of one
// request, which answers count as a success, the result that a failed
// question leaves, the windows that routing passes over, and what unwinding
// gives back.
#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Lifetimes.h"
#include "TestSupport.h"

using qorsim::FaultKind;
using qorsim::Iface;
using qorsim::Object;
using qorsim::World;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

class SelectionTest : public WorldTest {
 protected:
  HRESULT Select(const std::vector<Object*>& picked, int mode) {
    QORListPtrQORBaseUnknown list(0);
    for (Object* o : picked) list.Append(o ? o->Identity() : nullptr);
    return QORKSRXManagerServices::XHighlightSelection(list, mode);
  }

  // A layout of one object editor whose edited object takes the paths
  // itself: what it records is the path list the call built.
  Object& AddXManagerLayout() {
    Object& doc = world.Add("doc").Offer(Iface::KeloXManager);
    Object& editor = world.AddObjectEditor("docEditor", &doc);
    world.SetCurrentLayout(&world.AddLayout("layout", {&world.AddWindow("docWindow", &editor)}));
    return doc;
  }

  // An editor below a tree node, in which plain components can be published.
  Object& AddTreeEditor(const std::string& name) {
    Object& editor = world.AddEditor(name);
    editor.rootChain = {&world.AddTreeNode(name + ".root", 4)};
    return editor;
  }

  // One picked object of each kind the conversion tells apart: an instance
  // with a reference, a representation instance with one, an instance whose
  // reference only its product object knows, and a plain component.
  std::vector<Object*> OneOfEachKind() {
    Object& inst = world.AddInstance("inst", &world.AddReference("ref"));
    Object& rep = world.AddRepInstance("rep", &world.AddRepReference("repRef"));
    Object& prodInst = world.AddInstance("prodInst");
    prodInst.Offer(Iface::PrdObject);
    prodInst.links->productReference = &world.AddReference("prodRef").Offer(Iface::PrdObject);
    return {&inst, &rep, &prodInst, &world.AddComponent("comp")};
  }

  std::vector<std::string> Leaves(const Object& doc) {
    std::vector<std::string> leaves;
    for (const qorsim::XManagerCall& call : doc.xManagerCalls) {
      for (const auto& path : call.paths) leaves.push_back(path.empty() ? "" : path.back());
    }
    return leaves;
  }
};

// ---- the identifiers of each kind of picked object

struct PickCase {
  const char* name;
  std::function<Object*(World&)> make;
  std::vector<std::string> selectInstances;  // mode 3
  std::vector<std::string> otherModes;
};
void PrintTo(const PickCase& c, std::ostream* os) { *os << c.name; }

Object* InstanceWithReference(World& w) { return &w.AddInstance("inst", &w.AddReference("ref")); }
Object* InstanceThroughProduct(World& w) {
  Object& inst = w.AddInstance("inst");
  inst.Offer(Iface::PrdObject);
  inst.links->productReference = &w.AddReference("prodRef").Offer(Iface::PrdObject);
  return &inst;
}
Object* RepWithReference(World& w) {
  return &w.AddRepInstance("rep", &w.AddRepReference("repRef"));
}
Object* RepThroughProduct(World& w) {
  Object& rep = w.AddRepInstance("rep");
  rep.Offer(Iface::PrdObject);
  rep.links->productReference = &w.AddReference("prodRef").Offer(Iface::PrdObject);
  return &rep;
}

class PickTest : public SelectionTest, public ::testing::WithParamInterface<PickCase> {};

TEST_P(PickTest, YieldsTheIdentifiersOfItsKindInOrder) {
  Object& doc = AddXManagerLayout();
  Object* picked = GetParam().make(world);
  for (int mode : {3, 1, 0, 4, -1}) {
    doc.xManagerCalls.clear();
    Select({picked}, mode);
    const std::vector<std::string>& expected =
        mode == 3 ? GetParam().selectInstances : GetParam().otherModes;
    std::vector<std::string> leaves;
    if (!doc.xManagerCalls.empty()) {
      for (const auto& path : doc.xManagerCalls[0].paths) {
        ASSERT_EQ(path.size(), 1u) << "each path holds one identifier";
        leaves.push_back(path[0]);
      }
    }
    EXPECT_EQ(leaves, expected) << "mode " << mode;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PickTest,
    ::testing::Values(
        PickCase{"InstanceWithReference", InstanceWithReference, {"inst"}, {"ref"}},
        PickCase{"InstanceThroughProductObject", InstanceThroughProduct, {"prodRef"}, {"prodRef"}},
        PickCase{
            "InstanceWithoutAnyReference", [](World& w) { return &w.AddInstance("inst"); }, {}, {}},
        PickCase{"RepInstanceWithReference", RepWithReference, {"rep", "rep"}, {"rep", "repRef"}},
        PickCase{"RepInstanceThroughProductObject",
                 RepThroughProduct,
                 {"rep", "prodRef"},
                 {"rep", "prodRef"}},
        PickCase{"RepInstanceThatIsNoComponent",
                 [](World& w) {
                   Object* rep = RepWithReference(w);
                   rep->Withdraw(Iface::PLMComponent);
                   return rep;
                 },
                 {},
                 {"repRef"}},
        PickCase{
            "InstanceThatIsAlsoARepInstance",
            [](World& w) { return &InstanceWithReference(w)->Offer(Iface::PLMNavRepInstance); },
            {"inst"},
            {"ref"}},
        PickCase{"ReferenceWithoutIdentifier",
                 [](World& w) {
                   Object* inst = InstanceWithReference(w);
                   inst->links->reference->hasPlmId = false;
                   return inst;
                 },
                 {"inst"},
                 {}},
        PickCase{
            "PlainComponent", [](World& w) { return &w.AddComponent("comp"); }, {"comp"}, {"comp"}},
        PickCase{"NoPLMObject", [](World& w) { return &w.Add("thing"); }, {}, {}}),
    [](const ::testing::TestParamInfo<PickCase>& info) { return info.param.name; });

TEST_F(SelectionTest, PathsFollowTheListAndSkipNullEntries) {
  Object& doc = AddXManagerLayout();
  Object& a = world.AddComponent("a");
  Object& b = world.AddComponent("b");
  Object& rep = *RepWithReference(world);
  Select({nullptr, &a, nullptr, &rep, &b, &a}, 1);
  ASSERT_EQ(doc.xManagerCalls.size(), 1u);
  EXPECT_EQ(doc.xManagerCalls[0].paths,
            (std::vector<std::vector<std::string>>{{"a"}, {"rep"}, {"repRef"}, {"b"}, {"a"}}));
}

TEST_F(SelectionTest, TheConversionsLastResultStandsWhenNothingIsRouted) {
  Object& a = world.AddComponent("a");
  Object& thing = world.Add("thing");
  // No layout: the result is the last the conversion wrote, the failed
  // question of the last object, even though `a` gave a path.
  EXPECT_HR(E_NOINTERFACE, Select({&a, &thing}, 1));
  EXPECT_HR(S_OK, Select({&thing, &a}, 1));
  world.Script("GetPLMID", FaultKind::Fail, kHostFailure);
  EXPECT_HR(kHostFailure, Select({&a}, 1));
  EXPECT_EQ(world.CountCalls("GetCurrentLayout"), 2);
}

TEST_F(SelectionTest, AnEmptyOrUselessSelectionRoutesNothingOutsideMode2) {
  AddXManagerLayout();
  Object& thing = world.Add("thing");
  for (int mode : {1, 3, 0}) {
    EXPECT_HR(E_FAIL, Select({}, mode));
    EXPECT_HR(E_NOINTERFACE, Select({&thing}, mode));
    EXPECT_HR(E_FAIL, Select({nullptr}, mode));
  }
  EXPECT_EQ(world.CountCalls("GetCurrentLayout"), 0);
  EXPECT_EQ(world.CountCalls("GetCurrentEditor"), 0);
}

TEST_F(SelectionTest, AFailedQuestionThatStillHandsOutAnInterfaceKeepsNothing) {
  AddXManagerLayout();
  Object* inst = InstanceWithReference(world);
  world.Script("QueryInterface", FaultKind::FailWithObject, kHostFailure);
  EXPECT_HR(kHostFailure, Select({inst, &world.AddComponent("comp")}, 1));
}

// The same for a reference object that comes back with a failure: it is given
// back and yields no identifier.
TEST_F(SelectionTest, AReferenceObjectThatComesBackWithAFailureIsGivenBack) {
  AddXManagerLayout();
  world.Script("GetReferenceAs", FaultKind::FailWithObject, kHostFailure);
  EXPECT_HR(kHostFailure, Select({InstanceThroughProduct(world)}, 1));
}

// ---- routing

TEST_F(SelectionTest, EveryWindowOfTheLayoutIsServedInOrder) {
  Object& first = AddTreeEditor("first");
  Object& doc = world.Add("doc").Offer(Iface::KeloXManager);
  Object& docEditor = world.AddObjectEditor("docEditor", &doc);
  // An object editor whose edited object has no X manager is served like
  // any other editor.
  Object& plainDoc = world.Add("plainDoc");
  Object& plainDocEditor = world.AddObjectEditor("plainDocEditor", &plainDoc);
  plainDocEditor.rootChain = {&world.AddTreeNode("plainDocEditor.root", 4)};
  Object& noDocEditor = world.AddObjectEditor("noDocEditor");
  world.SetCurrentLayout(&world.AddLayout(
      "layout", {&world.AddWindow("w1", &first), nullptr, &world.AddWindow("w2", &docEditor),
                 &world.AddWindow("empty", nullptr), &world.AddWindow("w3", &plainDocEditor),
                 &world.AddWindow("w4", &noDocEditor)}));
  Object& a = world.AddComponent("a");

  // The last window served is plainDocEditor's: the object editor without an
  // edited object after it leaves the result alone.
  world.Script("BuildPathElement", FaultKind::ReturnSuccess, kOtherSuccess);
  EXPECT_HR(kOtherSuccess, Select({&a}, 3));

  EXPECT_THAT(first.selectionSet->record.Paths(), ElementsAre("a"));
  EXPECT_THAT(plainDocEditor.selectionSet->record.Paths(), ElementsAre("a"));
  EXPECT_EQ(first.selectionSet->record.dispatched, 1);
  ASSERT_EQ(doc.xManagerCalls.size(), 1u);
  EXPECT_THAT(docEditor.selectionSet->record.received, IsEmpty());
  EXPECT_EQ(docEditor.selectionSet->record.emptied, 0);
  EXPECT_EQ(noDocEditor.selectionSet->record.emptied, 0);
  std::vector<std::string> served;
  for (const qorsim::Call& call : world.Journal()) {
    if (call.op == "Empty" || call.op == "HighlightPLMIDPaths") served.push_back(call.target);
  }
  EXPECT_THAT(served, ElementsAre("first.cso", "doc", "plainDocEditor.cso"));
  EXPECT_EQ(world.CountCalls("GetWindowList"), 1);
  EXPECT_EQ(world.CountCalls("doc", "QueryInterface"), 1);
}

TEST_F(SelectionTest, TheResultIsTheLastServedEditors) {
  Object& doc = world.Add("doc").Offer(Iface::KeloXManager);
  Object& docEditor = world.AddObjectEditor("docEditor", &doc);
  Object& tree = AddTreeEditor("tree");
  Object& treeless = world.AddEditor("treeless");
  Object& a = world.AddComponent("a");
  world.Script("HighlightPLMIDPaths", FaultKind::ReturnSuccess, kOtherSuccess);

  struct Case {
    std::vector<Object*> editors;
    HRESULT expected;
  } cases[] = {
      {{&tree, &docEditor}, kOtherSuccess},
      {{&docEditor, &tree}, S_OK},
      {{&docEditor, &treeless}, E_FAIL},
      {{&tree, &treeless}, E_FAIL},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::vector<Object*> windows;
    for (Object* e : c.editors) windows.push_back(&world.AddWindow("w" + std::to_string(++n), e));
    world.SetCurrentLayout(&world.AddLayout("layout" + std::to_string(n), windows));
    EXPECT_HR(c.expected, Select({&a}, 1)) << "case ending with " << c.editors.back()->Name();
  }
}

TEST_F(SelectionTest, TheWindowsServedAreThoseListedWhenRoutingBegan) {
  Object& first = AddTreeEditor("first");
  Object& second = AddTreeEditor("second");
  Object& late = AddTreeEditor("late");
  Object& w2 = world.AddWindow("w2", &second);
  Object& layout = world.AddLayout("layout", {&world.AddWindow("w1", &first), &w2});
  world.SetCurrentLayout(&layout);
  Object& lateWindow = world.AddWindow("lateWindow", &late);
  // Serving the first editor drops the second window and adds another.
  world.OnCall("GetCSO", &first, [&] { world.ChangeWindows(layout, {&lateWindow, &lateWindow}); });

  EXPECT_HR(S_OK, Select({&world.AddComponent("a")}, 1));

  EXPECT_THAT(first.selectionSet->record.Paths(), ElementsAre("a"));
  EXPECT_THAT(second.selectionSet->record.Paths(), ElementsAre("a"));
  EXPECT_THAT(late.selectionSet->record.received, IsEmpty());
  EXPECT_EQ(world.CountCalls("late", "GetCSO"), 0);
}

TEST_F(SelectionTest, RoutingIgnoresTheModeExceptForMode2) {
  Object& editor = AddTreeEditor("editor");
  world.SetCurrentLayout(&world.AddLayout("layout", {&world.AddWindow("w", &editor)}));
  Object& a = world.AddComponent("a");
  for (int mode : {1, 0, 4, -1}) {
    editor.selectionSet->record = {};
    EXPECT_HR(S_OK, Select({&a}, mode)) << mode;
    EXPECT_THAT(editor.selectionSet->record.received.size(), 1u) << mode;
    EXPECT_EQ(editor.selectionSet->record.received[0].flag, 1) << mode;
  }
}

TEST_F(SelectionTest, Mode2ServesTheCurrentEditorOnly) {
  Object& current = AddTreeEditor("current");
  Object& doc = world.Add("doc").Offer(Iface::KeloXManager);
  // Also an object editor with an X manager takes mode 2 as an editor.
  Object& currentDocEditor = world.AddObjectEditor("currentDocEditor", &doc);
  currentDocEditor.rootChain = {&world.AddTreeNode("docRoot", 4)};
  Object& other = AddTreeEditor("other");
  world.SetCurrentLayout(&world.AddLayout("layout", {&world.AddWindow("w", &other)}));
  Object& a = world.AddComponent("a");

  world.SetCurrentEditor(&current);
  EXPECT_HR(S_OK, Select({&a}, 2));
  EXPECT_THAT(current.highlightSet->record.Paths(), ElementsAre("a"));

  world.SetCurrentEditor(&currentDocEditor);
  EXPECT_HR(S_OK, Select({&a}, 2));
  EXPECT_THAT(currentDocEditor.highlightSet->record.Paths(), ElementsAre("a"));
  EXPECT_THAT(doc.xManagerCalls, IsEmpty());

  // With nothing to highlight the current editor is still the one asked, and
  // it fails on the empty list without being touched.
  world.ClearJournal();
  EXPECT_HR(E_FAIL, Select({&world.Add("thing")}, 2));
  EXPECT_EQ(world.CountCalls("GetCurrentEditor"), 1);
  EXPECT_EQ(world.CountCalls("currentDocEditor", "GetHSO"), 0);

  world.SetCurrentEditor(nullptr);
  EXPECT_HR(S_OK, Select({&a}, 2));

  EXPECT_EQ(world.CountCalls("GetCurrentLayout"), 0);
  EXPECT_THAT(other.highlightSet->record.received, IsEmpty());
  EXPECT_EQ(other.selectionSet->record.emptied, 0);
}

TEST_F(SelectionTest, TheSingleObjectOverloadIsAListOfOne) {
  Object& doc = AddXManagerLayout();
  Object* rep = RepWithReference(world);
  EXPECT_HR(E_INVALIDARG, QORKSRXManagerServices::XHighlightSelection(nullptr, 1));
  EXPECT_THAT(world.Journal(), IsEmpty());
  world.Script("HighlightPLMIDPaths", FaultKind::ReturnSuccess, kOtherSuccess);
  EXPECT_HR(kOtherSuccess, QORKSRXManagerServices::XHighlightSelection(rep->Identity(), 3));
  ASSERT_EQ(doc.xManagerCalls.size(), 1u);
  EXPECT_EQ(doc.xManagerCalls[0].paths, (std::vector<std::vector<std::string>>{{"rep"}, {"rep"}}));
}

// ---- nothing of a call outlives it, on any path

TEST_F(SelectionTest, AFailureAtAnyPlatformCallLeavesNothingBehind) {
  Object& first = AddTreeEditor("first");
  Object& doc = world.Add("doc").Offer(Iface::KeloXManager);
  world.SetCurrentLayout(&world.AddLayout(
      "layout", {&world.AddWindow("w1", &first),
                 &world.AddWindow("w2", &world.AddObjectEditor("docEditor", &doc))}));
  const std::vector<Object*> picked = {InstanceWithReference(world), RepThroughProduct(world),
                                       &world.AddComponent("a")};
  for (int mode : {1, 3}) {
    const long start = world.CallCount();
    Select(picked, mode);
    const long calls = world.CallCount() - start;
    ASSERT_GT(calls, 20);
    for (long k = 1; k <= calls; ++k) {
      world.FailCall(k, kHostFailure);
      Select(picked, mode);
      world.ClearFaults();
      EXPECT_THAT(world.TakeAuditReport(), IsEmpty()) << "mode " << mode << ", failing call " << k;
    }
    for (const char* op : {"QueryInterface", "GetReference", "GetReferenceAs", "GetPLMID",
                           "GetEditor", "AddElement", "HighlightPLMIDPaths"}) {
      world.Script(op, FaultKind::Throw, E_FAIL, 1);
      EXPECT_THROW(Select(picked, mode), qorsim::InjectedFault) << op;
      world.ClearFaults();
      EXPECT_THAT(world.TakeAuditReport(), IsEmpty()) << op;
    }
  }
}

// ---- the calls of one request, with every fixed argument

TEST_F(SelectionTest, OneRequestAsksTheseQuestionsWithTheseArgumentsInThisOrder) {
  AddXManagerLayout();
  const std::vector<Object*> picked = OneOfEachKind();

  Select(picked, 1);

  EXPECT_THAT(world.JournalText(),
              ElementsAre(
                  // Both kind questions first, whatever the object turns out to be.
                  "inst.QueryInterface(iid=IID_QORIPLMNavInstance)",
                  "inst.QueryInterface(iid=IID_QORIPLMNavRepInstance)", "inst.GetReference()",
                  "ref.QueryInterface(iid=IID_QORIPLMComponent)",
                  "QORKSRNavPLMServices.GetPLMID(component=ref, withVersion=0, withRevision=0)",
                  "rep.QueryInterface(iid=IID_QORIPLMNavInstance)",
                  "rep.QueryInterface(iid=IID_QORIPLMNavRepInstance)",
                  // The representation instance's own component before its reference.
                  "rep.QueryInterface(iid=IID_QORIPLMComponent)", "rep.GetReference()",
                  "repRef.QueryInterface(iid=IID_QORIPLMComponent)",
                  "QORKSRNavPLMServices.GetPLMID(component=rep, withVersion=0, withRevision=0)",
                  "QORKSRNavPLMServices.GetPLMID(component=repRef, withVersion=0, withRevision=0)",
                  "prodInst.QueryInterface(iid=IID_QORIPLMNavInstance)",
                  "prodInst.QueryInterface(iid=IID_QORIPLMNavRepInstance)",
                  "prodInst.GetReference()", "prodInst.QueryInterface(iid=IID_QORIPrdObject)",
                  "prodInst.GetReferenceAs(iid=IID_QORIPrdObject)",
                  "prodRef.QueryInterface(iid=IID_QORIPLMComponent)",
                  "QORKSRNavPLMServices.GetPLMID(component=prodRef, withVersion=0, withRevision=0)",
                  "comp.QueryInterface(iid=IID_QORIPLMNavInstance)",
                  "comp.QueryInterface(iid=IID_QORIPLMNavRepInstance)",
                  "comp.QueryInterface(iid=IID_QORIPLMComponent)",
                  "QORKSRNavPLMServices.GetPLMID(component=comp, withVersion=0, withRevision=0)",
                  // Routing.
                  "QORFrmLayout.GetCurrentLayout()", "layout.GetWindowList(kind=0, flags=0)",
                  "docWindow.GetEditor()",
                  "QORSys.QORSysDynamicCast(meta=QORFrmObjectEditor, object=docEditor, "
                  "className=QORFrmObjectEditor)",
                  "docEditor.GetEditedObject()", "doc.QueryInterface(iid=IID_QORIKeloXManager)",
                  "doc.HighlightPLMIDPaths(count=5)"));
}

// An identifier is asked only of a component that came back.
struct IdentifierCase {
  const char* name;
  std::function<Object*(World&)> make;
  std::vector<std::string> asked;  // components given to GetPLMID, in order
};
void PrintTo(const IdentifierCase& c, std::ostream* os) { *os << c.name; }

class IdentifierTest : public SelectionTest,
                       public ::testing::WithParamInterface<IdentifierCase> {};

TEST_P(IdentifierTest, OnlyComponentsThatCameBackAreAskedForTheirIdentifier) {
  Object* picked = GetParam().make(world);
  for (int mode : {1, 3}) {
    world.ClearJournal();
    Select({picked}, mode);
    std::vector<std::string> asked;
    for (const qorsim::Call& call : world.Journal()) {
      if (call.op == "GetPLMID")
        asked.push_back(call.ArgsText().substr(0, call.ArgsText().find(',')));
    }
    EXPECT_THAT(asked, ElementsAreArray(GetParam().asked)) << "mode " << mode;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Components, IdentifierTest,
    ::testing::Values(IdentifierCase{"RepInstanceThatIsNoComponentWithoutAReference",
                                     [](World& w) {
                                       Object& rep = w.AddRepInstance("rep");
                                       rep.Withdraw(Iface::PLMComponent);
                                       return &rep;
                                     },
                                     {}},
                      IdentifierCase{"RepInstanceWithoutAReference",
                                     [](World& w) { return &w.AddRepInstance("rep"); },
                                     {"component=rep"}},
                      IdentifierCase{"InstanceWithoutAReference",
                                     [](World& w) { return &w.AddInstance("inst"); },
                                     {}}),
    [](const ::testing::TestParamInfo<IdentifierCase>& info) { return info.param.name; });

// ---- a success is any non-negative answer

class SelectionAnySuccessTest : public SelectionTest,
                                public ::testing::WithParamInterface<const char*> {};

TEST_P(SelectionAnySuccessTest, ASuccessOtherThanZeroCountsAsSuccess) {
  Object& doc = AddXManagerLayout();
  const std::vector<Object*> picked = OneOfEachKind();
  world.Script(GetParam(), FaultKind::ReturnSuccess, kOtherSuccess);

  Select(picked, 1);

  EXPECT_THAT(Leaves(doc), ElementsAre("ref", "rep", "repRef", "prodRef", "comp"));
}

INSTANTIATE_TEST_SUITE_P(Answers, SelectionAnySuccessTest,
                         ::testing::Values("QueryInterface", "GetReference", "GetReferenceAs",
                                           "GetPLMID"));

// ---- the result that a failed question leaves

struct FailedQuestionCase {
  const char* name;
  std::function<Object*(World&)> make;
  int mode;
  HRESULT expected;
};
void PrintTo(const FailedQuestionCase& c, std::ostream* os) { *os << c.name; }

class FailedQuestionTest : public SelectionTest,
                           public ::testing::WithParamInterface<FailedQuestionCase> {};

// Nothing is routed without an identifier, so the call returns what the
// conversion wrote last.
TEST_P(FailedQuestionTest, TheLastFailedQuestionIsTheResult) {
  EXPECT_HR(GetParam().expected, Select({GetParam().make(world)}, GetParam().mode));
  EXPECT_EQ(world.CountCalls("GetPLMID"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Questions, FailedQuestionTest,
    ::testing::Values(
        FailedQuestionCase{"TheReferencesComponentQuestion",
                           [](World& w) {
                             Object& ref = w.AddReference("ref");
                             w.Script("QueryInterface", &ref, FaultKind::Fail, kHostFailure);
                             return &w.AddInstance("inst", &ref);
                           },
                           1, kHostFailure},
        FailedQuestionCase{"TheInstancesOwnComponentQuestionInMode3",
                           [](World& w) {
                             Object& inst = w.AddInstance("inst", &w.AddReference("ref"));
                             inst.Withdraw(Iface::PLMComponent);
                             return &inst;
                           },
                           3, E_NOINTERFACE},
        FailedQuestionCase{"TheRepInstancesReferenceComponentQuestion",
                           [](World& w) {
                             Object& repRef = w.AddRepReference("repRef");
                             w.Script("QueryInterface", &repRef, FaultKind::Fail, kHostFailure);
                             Object& rep = w.AddRepInstance("rep", &repRef);
                             rep.Withdraw(Iface::PLMComponent);
                             return &rep;
                           },
                           1, kHostFailure},
        FailedQuestionCase{"TheProductObjectQuestion",
                           [](World& w) { return &w.AddInstance("inst"); }, 1, E_NOINTERFACE},
        FailedQuestionCase{"TheReferenceObject",
                           [](World& w) {
                             Object& inst = w.AddInstance("inst");
                             inst.Offer(Iface::PrdObject);
                             inst.links->productReference = &w.AddReference("prodRef");
                             w.Script("GetReferenceAs", FaultKind::Fail, kHostFailure);
                             return &inst;
                           },
                           1, kHostFailure},
        FailedQuestionCase{
            "TheReferenceObjectsComponentQuestion",
            [](World& w) {
              Object& inst = w.AddInstance("inst");
              inst.Offer(Iface::PrdObject);
              inst.links->productReference =
                  &w.AddReference("prodRef").Offer(Iface::PrdObject).Withdraw(Iface::PLMComponent);
              return &inst;
            },
            1, E_NOINTERFACE}),
    [](const ::testing::TestParamInfo<FailedQuestionCase>& info) { return info.param.name; });

// ---- windows that routing passes over

struct PassOverCase {
  const char* name;
  // The windows of the layout, built from an X-manager editor (its
  // HighlightPLMIDPaths answers kOtherSuccess) and a tree editor.
  std::function<std::vector<Object*>(World&, Object& xEditor, Object& treeEditor)> windows;
  HRESULT expected;
  std::vector<std::string> served;
};
void PrintTo(const PassOverCase& c, std::ostream* os) { *os << c.name; }

class PassOverTest : public SelectionTest, public ::testing::WithParamInterface<PassOverCase> {};

TEST_P(PassOverTest, AWindowWithNothingToServeLeavesTheResultAndTheNextWindowIsServed) {
  Object& doc = world.Add("doc").Offer(Iface::KeloXManager);
  Object& xEditor = world.AddObjectEditor("docEditor", &doc);
  Object& tree = world.AddEditor("tree");
  tree.rootChain = {&world.AddTreeNode("tree.root", 4)};
  world.Script("HighlightPLMIDPaths", FaultKind::ReturnSuccess, kOtherSuccess);
  world.SetCurrentLayout(&world.AddLayout("layout", GetParam().windows(world, xEditor, tree)));

  EXPECT_HR(GetParam().expected, Select({&world.AddComponent("a")}, 1));

  std::vector<std::string> served;
  for (const qorsim::Call& call : world.Journal()) {
    if (call.op == "HighlightPLMIDPaths" ||
        (call.op == "QueryInterface" && call.ArgsText() == "iid=IID_QORIContentHighlight")) {
      served.push_back(call.target);
    }
  }
  EXPECT_THAT(served, ElementsAreArray(GetParam().served));
}

INSTANTIATE_TEST_SUITE_P(
    Windows, PassOverTest,
    ::testing::Values(
        PassOverCase{
            "AWindowWithoutAnEditorInLastPlace",
            [](World& w, Object& x, Object&) {
              return std::vector<Object*>{&w.AddWindow("w1", &x), &w.AddWindow("w2", nullptr)};
            },
            kOtherSuccess,
            {"doc"}},
        PassOverCase{"ANullWindowInLastPlace",
                     [](World& w, Object& x, Object&) {
                       return std::vector<Object*>{&w.AddWindow("w1", &x), nullptr};
                     },
                     kOtherSuccess,
                     {"doc"}},
        PassOverCase{"AnObjectEditorWithoutAnEditedObjectInLastPlace",
                     [](World& w, Object& x, Object&) {
                       return std::vector<Object*>{&w.AddWindow("w1", &x),
                                                   &w.AddWindow("w2", &w.AddObjectEditor("none"))};
                     },
                     kOtherSuccess,
                     {"doc"}},
        PassOverCase{"TheWindowAfterAnObjectEditorWithoutAnEditedObject",
                     [](World& w, Object&, Object& tree) {
                       return std::vector<Object*>{&w.AddWindow("w1", &w.AddObjectEditor("none")),
                                                   &w.AddWindow("w2", &tree)};
                     },
                     S_OK,
                     {"tree"}},
        PassOverCase{
            "TheWindowAfterOneWithoutAnEditor",
            [](World& w, Object&, Object& tree) {
              return std::vector<Object*>{&w.AddWindow("w1", nullptr), &w.AddWindow("w2", &tree)};
            },
            S_OK,
            {"tree"}}),
    [](const ::testing::TestParamInfo<PassOverCase>& info) { return info.param.name; });

// ---- the order of releases

struct ReleaseCase {
  const char* name;
  std::function<Object*(World&)> make;
  int mode;
  // Each reference given back, as "object via interface", in order.
  std::vector<std::string> releases;
};
void PrintTo(const ReleaseCase& c, std::ostream* os) { *os << c.name; }

class ReleaseOrderTest : public SelectionTest, public ::testing::WithParamInterface<ReleaseCase> {};

// The reference from GetReference and the reference object go as soon as they
// have answered; then the instance before the second component, the first
// component before the second, and the representation-instance pointer last.
TEST_P(ReleaseOrderTest, ReferencesAreGivenBackInTheirOrder) {
  Object* picked = GetParam().make(world);
  world.SetJournalReferences(true);

  Select({picked}, GetParam().mode);

  std::vector<std::string> releases;
  for (const qorsim::Call& call : world.Journal()) {
    if (call.op == "Release") releases.push_back(call.target + " via " + call.iface);
  }
  EXPECT_THAT(releases, ElementsAreArray(GetParam().releases));
}

Object* WithProductReference(World& w, Object& o) {
  o.Offer(Iface::PrdObject);
  o.links->productReference = &w.AddReference("prodRef").Offer(Iface::PrdObject);
  return &o;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ReleaseOrderTest,
    ::testing::Values(
        ReleaseCase{"InstanceWithReference",
                    [](World& w) { return &w.AddInstance("inst", &w.AddReference("ref")); },
                    1,
                    {"ref via QORIPLMNavReference", "inst via QORIPLMNavInstance",
                     "ref via QORIPLMComponent"}},
        ReleaseCase{"InstanceWithReferenceInMode3",
                    [](World& w) { return &w.AddInstance("inst", &w.AddReference("ref")); },
                    3,
                    {"ref via QORIPLMNavReference", "inst via QORIPLMNavInstance",
                     "inst via QORIPLMComponent"}},
        ReleaseCase{"InstanceThroughProductObject",
                    [](World& w) { return WithProductReference(w, w.AddInstance("inst")); },
                    1,
                    {"prodRef via QORIPrdObject", "inst via QORIPrdObject",
                     "inst via QORIPLMNavInstance", "prodRef via QORIPLMComponent"}},
        ReleaseCase{"RepInstanceWithReference",
                    [](World& w) { return &w.AddRepInstance("rep", &w.AddRepReference("repRef")); },
                    1,
                    {"repRef via QORIPLMNavRepReference", "rep via QORIPLMComponent",
                     "repRef via QORIPLMComponent", "rep via QORIPLMNavRepInstance"}},
        ReleaseCase{
            "RepInstanceThroughProductObject",
            [](World& w) { return WithProductReference(w, w.AddRepInstance("rep")); },
            1,
            {"prodRef via QORIPrdObject", "rep via QORIPrdObject", "rep via QORIPLMComponent",
             "prodRef via QORIPLMComponent", "rep via QORIPLMNavRepInstance"}},
        ReleaseCase{
            "InstanceThatIsAlsoARepInstance",
            [](World& w) {
              return &w.AddInstance("inst", &w.AddReference("ref")).Offer(Iface::PLMNavRepInstance);
            },
            1,
            {"ref via QORIPLMNavReference", "inst via QORIPLMNavInstance",
             "ref via QORIPLMComponent", "inst via QORIPLMNavRepInstance"}},
        ReleaseCase{"PlainComponent",
                    [](World& w) { return &w.AddComponent("comp"); },
                    1,
                    {"comp via QORIPLMComponent"}}),
    [](const ::testing::TestParamInfo<ReleaseCase>& info) { return info.param.name; });

// ---- freeing the paths

// Each path is emptied with memory-handling value 1 and then destroyed, in
// list order, and the list last in the same way; the copy of the window list
// goes before them.
TEST_F(SelectionTest, ThePathsAreEmptiedAndDestroyedOneByOneThenTheList) {
  Object& doc = AddXManagerLayout();
  const std::vector<Object*> picked = {&world.AddComponent("a"), &world.AddComponent("b")};
  world.SetJournalLifetimes(true);

  Select(picked, 1);

  // Lists by their order of appearance: L1 is the list the edited object
  // received.
  std::vector<std::string> lifetimes;
  std::map<std::string, int> lists;
  for (const qorsim::Call& call : world.Journal()) {
    std::string text = call.Text() + " " + call.DetailText();
    const std::size_t at = text.find("list=L");
    if (at == std::string::npos) continue;
    const std::size_t end = text.find_first_of(",}) ", at);
    const std::string id = text.substr(at, end - at);
    const int n = lists.emplace(id, static_cast<int>(lists.size()) + 1).first->second;
    if (call.op == "HighlightPLMIDPaths") continue;
    text = call.Text();
    text.replace(text.find(id), id.size(), "list=" + std::to_string(n));
    // The layout's own list, which the window list is copied from.
    for (std::size_t from = text.find("from=L"); from != std::string::npos;
         from = text.find("from=L", from + 1)) {
      std::size_t digits = from + 6;
      while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits])))
        ++digits;
      if (digits > from + 6) text.replace(from, digits - from, "from=layout");
    }
    lifetimes.push_back(text);
  }
  ASSERT_EQ(doc.xManagerCalls.size(), 1u);
  EXPECT_THAT(lifetimes,
              ElementsAre(  // The test's own list of picked objects.
                  "QORRawCollPV.QORRawCollPV(list=1, initialSize=0)",
                  // The list the edited object received, and its two paths.
                  "QORRawCollPV.QORRawCollPV(list=2, initialSize=0)",
                  "QORRawCollPV.QORRawCollPV(list=3, initialSize=0)",
                  "QORRawCollPV.QORRawCollPV(list=4, initialSize=0)",
                  "QORRawCollPV.QORRawCollPV(list=5, from=layout, size=1)",
                  "QORRawCollPV.~QORRawCollPV(list=5, size=1)",
                  "QORRawCollPV.RemoveAll(list=3, memoryHandling=1, size=1, nonNull=1)",
                  "QORRawCollPV.~QORRawCollPV(list=3, size=0)",
                  "QORRawCollPV.RemoveAll(list=4, memoryHandling=1, size=1, nonNull=1)",
                  "QORRawCollPV.~QORRawCollPV(list=4, size=0)",
                  "QORRawCollPV.RemoveAll(list=2, memoryHandling=1, size=2, nonNull=2)",
                  "QORRawCollPV.~QORRawCollPV(list=2, size=0)",
                  "QORRawCollPV.~QORRawCollPV(list=1, size=2)"));
}

// After the last window: the window list's copy, then each path's
// identifier, the path's RemoveAll and the path, then the list's RemoveAll
// and the list, and only then the three working identifiers.
TEST_F(SelectionTest, TheIdentifiersOfEachPathGoBeforeItAndTheWorkingOnesLast) {
  AddXManagerLayout();
  const std::vector<Object*> picked = {&world.AddComponent("a"), &world.AddComponent("b")};
  world.SetJournalLifetimes(true);

  Select(picked, 1);

  std::vector<std::string> steps = Lifetimes(world).Calls({"HighlightPLMIDPaths"}).Steps();
  const auto served = std::find(steps.begin(), steps.end(), "doc.HighlightPLMIDPaths");
  ASSERT_NE(served, steps.end());
  EXPECT_THAT(std::vector<std::string>(served + 1, steps.end()),
              ElementsAre("~list",  // the copy of the window list
                          "~QORPLMID", "list.RemoveAll(1, nonNull=1)", "~list", "~QORPLMID",
                          "list.RemoveAll(1, nonNull=1)", "~list", "list.RemoveAll(1, nonNull=2)",
                          "~list", "~QORPLMID", "~QORPLMID", "~QORPLMID",
                          "~list"));  // the test's own list of picked objects
}

// Each identifier obtained is copied onto the heap first, then its path is
// made; the three working identifiers come before the path list.
TEST_F(SelectionTest, EachCopyIsMadeBeforeItsPath) {
  AddXManagerLayout();
  const std::vector<Object*> picked = {&world.AddComponent("a"), &world.AddComponent("b")};
  world.SetJournalLifetimes(true);

  Select(picked, 1);

  std::vector<std::string> made;
  for (const std::string& step : Lifetimes(world).Steps()) {
    if (step == "QORPLMID" || step == "list(0)") made.push_back(step);
  }
  EXPECT_THAT(made, ElementsAre("list(0)",  // the test's own list of picked objects
                                "QORPLMID", "QORPLMID", "QORPLMID", "list(0)", "QORPLMID",
                                "list(0)", "QORPLMID", "list(0)"));
}

// The one-object overload's own list is made with 0 before anything else
// and destroyed after the list overload has freed everything it made.
TEST_F(SelectionTest, TheOneObjectOverloadsListIsMadeFirstAndDestroyedLast) {
  AddXManagerLayout();
  Object& a = world.AddComponent("a");
  world.SetJournalLifetimes(true);

  QORKSRXManagerServices::XHighlightSelection(a.Identity(), 1);

  const std::vector<std::string> steps = Lifetimes(world).Steps();
  ASSERT_GE(steps.size(), 2u);
  EXPECT_EQ(steps.front(), "list(0)");
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "list(0)"), 3);  // with the paths' lists
  EXPECT_THAT(std::vector<std::string>(steps.end() - 4, steps.end()),
              ElementsAre("~QORPLMID", "~QORPLMID", "~QORPLMID", "~list"));
}

// ---- references are given back item by item

// Whatever the conversion took for one picked object (its kind, its
// reference, its product object and the components) is given back before the
// next object is asked anything; an X manager before the next window.
TEST_F(SelectionTest, EveryReferenceOfAnItemIsGivenBackBeforeTheNextItem) {
  Object& doc = world.Add("doc").Offer(Iface::KeloXManager);
  Object& tree = world.AddEditor("tree");
  tree.rootChain = {&world.AddTreeNode("tree.root", 4)};
  Object& treeWindow = world.AddWindow("w2", &tree);
  world.SetCurrentLayout(&world.AddLayout(
      "layout", {&world.AddWindow("w1", &world.AddObjectEditor("docEditor", &doc)), &treeWindow}));
  const std::vector<Object*> picked = OneOfEachKind();
  // Each picked object with what the conversion reaches from it.
  const std::vector<std::vector<Object*>> reached = {{picked[0], world.Find("ref")},
                                                     {picked[1], world.Find("repRef")},
                                                     {picked[2], world.Find("prodRef")},
                                                     {picked[3]}};
  // The host's own check as well: each picked object is an item.
  for (Object* o : picked) o->selectionItem = true;
  world.SetItemCheck(true);
  int checks = 0;
  auto expectNoneHeld = [&](const std::vector<Object*>& objects) {
    ++checks;
    for (Object* o : objects) EXPECT_EQ(world.ExternalRefs(*o), 0) << o->Name();
  };

  for (int mode : {1, 3}) {
    SCOPED_TRACE(mode);
    checks = 0;
    // The first question of each next object, the routing's first call, and
    // the window after the X manager's.
    for (std::size_t i = 0; i + 1 < picked.size(); ++i) {
      world.OnCall("QueryInterface", picked[i + 1], [&, i] { expectNoneHeld(reached[i]); });
    }
    world.OnCall("GetCurrentLayout", nullptr, [&] { expectNoneHeld(reached.back()); });
    world.OnCall("GetEditor", &treeWindow, [&] { expectNoneHeld({&doc}); });

    Select(picked, mode);

    EXPECT_EQ(checks, 5);
  }
}

// ---- unwinding

// A host call that throws after an earlier call of the same object handed out
// an interface (the reference object's component question, the
// representation instance's identifier after its reference's component came
// back, an X manager's HighlightPLMIDPaths) leaves nothing held.
TEST_F(SelectionTest, AHostCallThatThrowsAnywhereLeavesNothingHeld) {
  Object& tree = world.AddEditor("tree");
  tree.rootChain = {&world.AddTreeNode("tree.root", 4)};
  Object& doc = world.Add("doc").Offer(Iface::KeloXManager);
  world.SetCurrentLayout(&world.AddLayout(
      "layout", {&world.AddWindow("w1", &tree),
                 &world.AddWindow("w2", &world.AddObjectEditor("docEditor", &doc))}));
  std::vector<Object*> picked = OneOfEachKind();
  Object& repThroughProduct = world.AddRepInstance("repThroughProduct");
  repThroughProduct.Offer(Iface::PrdObject);
  repThroughProduct.links->productReference =
      &world.AddReference("repProdRef").Offer(Iface::PrdObject);
  picked.push_back(&repThroughProduct);
  for (int mode : {1, 3}) {
    SCOPED_TRACE(mode);
    ExpectEveryThrowLeavesNothing(world, [&] { Select(picked, mode); });
  }
}

}  // namespace
