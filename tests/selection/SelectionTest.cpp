// XHighlightSelection: which identifiers stand for each picked object, and
// which editors receive them.
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"

using qorsim::FaultKind;
using qorsim::Iface;
using qorsim::Object;
using qorsim::World;
using ::testing::ElementsAre;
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
  Object& AddRecordingLayout() {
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
  inst.productReference = &w.AddReference("prodRef").Offer(Iface::PrdObject);
  return &inst;
}
Object* RepWithReference(World& w) {
  return &w.AddRepInstance("rep", &w.AddRepReference("repRef"));
}
Object* RepThroughProduct(World& w) {
  Object& rep = w.AddRepInstance("rep");
  rep.Offer(Iface::PrdObject);
  rep.productReference = &w.AddReference("prodRef").Offer(Iface::PrdObject);
  return &rep;
}

class PickTest : public SelectionTest, public ::testing::WithParamInterface<PickCase> {};

TEST_P(PickTest, YieldsTheIdentifiersOfItsKindInOrder) {
  Object& doc = AddRecordingLayout();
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
                   inst->reference->hasPlmId = false;
                   return inst;
                 },
                 {"inst"},
                 {}},
        PickCase{
            "PlainComponent", [](World& w) { return &w.AddComponent("comp"); }, {"comp"}, {"comp"}},
        PickCase{"NoPLMObject", [](World& w) { return &w.Add("thing"); }, {}, {}}),
    [](const ::testing::TestParamInfo<PickCase>& info) { return info.param.name; });

TEST_F(SelectionTest, PathsFollowTheListAndSkipNullEntries) {
  Object& doc = AddRecordingLayout();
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
  AddRecordingLayout();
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
  AddRecordingLayout();
  Object* inst = InstanceWithReference(world);
  world.Script("QueryInterface", FaultKind::FailWithObject, kHostFailure);
  EXPECT_HR(kHostFailure, Select({inst, &world.AddComponent("comp")}, 1));
}

// The same for a reference object that comes back with a failure: it is given
// back and yields no identifier.
TEST_F(SelectionTest, AReferenceObjectThatComesBackWithAFailureIsGivenBack) {
  AddRecordingLayout();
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
  Object& doc = AddRecordingLayout();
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

}  // namespace
