// Bad input, across the members: null, empty and null-leaf paths among good
// ones (lists of size 0 are in frame/ArgumentChecksTest.cpp), very long lists, picked-object lists
// with null entries, objects that answer every interface, and queries that succeed without a
// pointer. Each case says what the member must still do; the fixture's audit checks that it kept
// and leaked nothing.
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"

using qorsim::FaultKind;
using qorsim::Iface;
using qorsim::Object;
using qorsim::World;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

class BadInputTest : public WorldTest {
 protected:
  // An editor below a tree node: plain components are published there.
  Object& TreeEditor(const std::string& name) {
    Object& editor = world.AddEditor(name);
    editor.rootChain = {&world.AddTreeNode(name + ".root", 1)};
    return editor;
  }
  HRESULT InEditor(Object& editor, const QORRawCollPV& paths, int mode) {
    return QORKSRXManagerServices::XHighlightInKSREditor(editor.Identity(), paths, mode);
  }
  HRESULT Select(const std::vector<Object*>& picked, int mode) {
    QORListPtrQORBaseUnknown list(0);
    for (Object* o : picked) list.Append(o ? o->Identity() : nullptr);
    return QORKSRXManagerServices::XHighlightSelection(list, mode);
  }
  // Every interface the host models, on one object.
  Object& Everything(const std::string& name) {
    Object& o = world.AddComponent(name);
    for (int i = 0; i <= static_cast<int>(Iface::KeloXManager); ++i) {
      o.Offer(static_cast<Iface>(i));
    }
    return o;
  }
  qorsim::SetRecord& TargetOf(Object& editor, int mode) {
    return mode == 2 ? editor.highlightSet->record : editor.selectionSet->record;
  }
  // Forgets what the editor's sets received so far (the sets keep what they
  // hold).
  void ForgetRecords(Object& editor) {
    editor.selectionSet->record = qorsim::SetRecord{};
    editor.highlightSet->record = qorsim::SetRecord{};
  }
};

// ---- odd paths among good ones

TEST_F(BadInputTest, OddPathsAmongGoodOnesAreSkippedAndTheGoodOnesKeepTheirOrder) {
  Object& editor = TreeEditor("editor");
  Object& a = world.AddComponent("a");
  Object& b = world.AddComponent("b");
  Object& root = world.AddComponent("pathRoot");
  // null path, a, empty path, null leaf after a good root, b under a root,
  // null leaf alone, a again.
  const QORRawCollPV& paths = world.MakeRawPathList(
      {{}, {a.plmKey}, {}, {root.plmKey, 0}, {root.plmKey, a.plmKey, b.plmKey}, {0}, {a.plmKey}},
      {true, false, false, false, false, false, false});
  for (int mode : {1, 2, 3}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    ForgetRecords(editor);
    EXPECT_HR(S_OK, InEditor(editor, paths, mode));
    EXPECT_THAT(TargetOf(editor, mode).Paths(), ElementsAre("a", "b", "a"));
  }
  // Only the three good leaves were looked up, in each mode.
  EXPECT_EQ(world.CountCalls("GetProxySpaceByPLMID"), 9);
}

TEST_F(BadInputTest, AListOfOnlyOddPathsEmptiesTheTargetSetAndFails) {
  Object& editor = TreeEditor("editor");
  Object& a = world.AddComponent("a");
  const QORRawCollPV& paths =
      world.MakeRawPathList({{}, {}, {a.plmKey, 0}, {0, 0, 0}}, {true, false, false, false});
  for (int mode : {1, 2, 3}) {
    EXPECT_HR(E_FAIL, InEditor(editor, paths, mode));
    EXPECT_THAT(TargetOf(editor, mode).received, IsEmpty());
  }
  EXPECT_EQ(editor.selectionSet->record.emptied, 2);
  EXPECT_EQ(editor.highlightSet->record.emptied, 1);
  EXPECT_EQ(editor.selectionSet->record.dispatched, 0);
  EXPECT_EQ(world.CountCalls("GetProxySpaceByPLMID"), 0);
}

// ---- very long lists

TEST_F(BadInputTest, AVeryLongPathListIsServedWholeAndInOrder) {
  world.SetJournaling(false);
  Object& editor = TreeEditor("editor");
  constexpr int kComponents = 500;
  constexpr int kRepeats = 40;  // 20,000 paths
  std::vector<Object*> components;
  for (int i = 0; i < kComponents; ++i) {
    components.push_back(&world.AddComponent("c" + std::to_string(i)));
  }
  std::vector<std::vector<const Object*>> paths;
  std::vector<std::string> expected;
  for (int r = 0; r < kRepeats; ++r) {
    for (Object* c : components) {
      paths.push_back({c});
      expected.push_back(c->Name());
    }
  }
  const QORRawCollPV& list = world.MakePathList(paths);
  EXPECT_HR(S_OK, InEditor(editor, list, 3));
  EXPECT_THAT(editor.selectionSet->record.Paths(), ElementsAreArray(expected));
  EXPECT_EQ(editor.selectionSet->record.dispatched, 1);
}

TEST_F(BadInputTest, AVeryLongSelectionBecomesOnePathPerObject) {
  world.SetJournaling(false);
  Object& doc = world.Add("doc").Offer(Iface::KeloXManager);
  world.SetCurrentLayout(&world.AddLayout(
      "layout", {&world.AddWindow("w", &world.AddObjectEditor("docEditor", &doc))}));
  std::vector<Object*> picked;
  std::vector<std::vector<std::string>> expected;
  for (int i = 0; i < 10000; ++i) {
    if (i % 7 == 0) picked.push_back(nullptr);
    picked.push_back(&world.AddComponent("c" + std::to_string(i)));
    expected.push_back({picked.back()->Name()});
  }
  world.Script("HighlightPLMIDPaths", FaultKind::ReturnSuccess, kOtherSuccess);
  EXPECT_HR(kOtherSuccess, Select(picked, 1));
  ASSERT_EQ(doc.xManagerCalls.size(), 1u);
  EXPECT_EQ(doc.xManagerCalls[0].paths, expected);
  EXPECT_EQ(world.LiveIds(), 0);
}

// ---- picked-object lists with null entries

TEST_F(BadInputTest, NullPickedObjectsAreNeitherAskedNorCounted) {
  Object& editor = TreeEditor("editor");
  world.SetCurrentEditor(&editor);
  world.SetCurrentLayout(&world.AddLayout("layout", {&world.AddWindow("w", &editor)}));
  Object& a = world.AddComponent("a");
  Object& thing = world.Add("thing");
  for (int mode : {1, 2, 3}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    world.ClearJournal();
    ForgetRecords(editor);
    // Only nulls: nothing is asked; mode 2 still serves the current editor.
    EXPECT_HR(E_FAIL, Select({nullptr, nullptr, nullptr}, mode));
    EXPECT_EQ(world.CountCalls("QueryInterface"), 0);
    // A failed question before trailing nulls stays the conversion's result.
    EXPECT_HR(E_NOINTERFACE, Select({nullptr, &thing, nullptr}, mode == 2 ? 1 : mode));
    EXPECT_HR(S_OK, Select({nullptr, &a, nullptr, nullptr}, mode));
    EXPECT_THAT(TargetOf(editor, mode).Paths(), ElementsAre("a"));
  }
}

// ---- objects that answer every interface

TEST_F(BadInputTest, APickedObjectThatAnswersEverythingIsTakenAsAnInstance) {
  Object& doc = world.Add("doc").Offer(Iface::KeloXManager);
  world.SetCurrentLayout(&world.AddLayout(
      "layout", {&world.AddWindow("w", &world.AddObjectEditor("docEditor", &doc))}));
  Object& everything = Everything("everything");
  everything.links->reference = &world.AddReference("ref");
  for (int mode : {1, 3}) {
    doc.xManagerCalls.clear();
    EXPECT_HR(S_OK, Select({&everything}, mode));
    ASSERT_EQ(doc.xManagerCalls.size(), 1u);
    EXPECT_EQ(doc.xManagerCalls[0].paths,
              (std::vector<std::vector<std::string>>{{mode == 3 ? "everything" : "ref"}}));
  }
}

TEST_F(BadInputTest, ALeafThatAnswersEverythingGoesToTheRepresentationsOnly) {
  Object& editor = TreeEditor("editor");
  Object& everything = Everything("everything");
  everything.links->reference = &world.AddReference("ref");
  everything.links->linkable = &everything;
  everything.links->owner = &world.Add("owner");
  everything.occurrences[nullptr] = {&world.AddOccurrence("occ")};
  const QORRawCollPV& paths = world.MakePathList({{&everything}});
  for (int mode : {1, 2, 3}) InEditor(editor, paths, mode);
  for (const char* op : {"GetLinkableObject", "GetOwner", "ListOccurrences", "GetNodeType"}) {
    EXPECT_EQ(world.CountCalls(op), 0) << op;
  }
}

// An editor object that also answers everything delegates to its own
// content highlighting and touches no set.
TEST_F(BadInputTest, AnEditorThatAnswersEverythingDelegates) {
  Object& editor = TreeEditor("editor");
  for (int i = 0; i <= static_cast<int>(Iface::KeloXManager); ++i) {
    editor.Offer(static_cast<Iface>(i));
  }
  Object& a = world.AddComponent("a");
  const QORRawCollPV& paths = world.MakePathList({{&a}});
  EXPECT_HR(S_OK, InEditor(editor, paths, 1));
  ASSERT_EQ(editor.contentCalls.size(), 1u);
  EXPECT_THAT(editor.contentCalls[0].components, ElementsAre("a"));
  EXPECT_EQ(editor.selectionSet->record.emptied, 0);
}

// ---- queries that succeed without a pointer

TEST_F(BadInputTest, QueriesThatSucceedWithoutAPointerObtainNothing) {
  Object& editor = TreeEditor("editor").Offer(Iface::ContentHighlight);
  world.SetCurrentEditor(&editor);
  world.SetCurrentLayout(&world.AddLayout("layout", {&world.AddWindow("w", &editor)}));
  Object& instance = world.AddInstance("inst", &world.AddReference("ref"));
  Object& a = world.AddComponent("a");
  world.Script("QueryInterface", FaultKind::SucceedEmpty, S_OK);
  // Nothing picked yields an identifier, so nothing is routed; the result is
  // the last question's.
  EXPECT_HR(S_OK, Select({&instance, &a}, 1));
  EXPECT_EQ(world.CountCalls("GetPLMID"), 0);
  EXPECT_EQ(world.CountCalls("GetCurrentLayout"), 0);
  // The editor's content highlighting is not obtained either, so the main
  // path runs; the root object is then no tree node, and nothing is built.
  const QORRawCollPV& paths = world.MakePathList({{&a}});
  EXPECT_HR(E_FAIL, InEditor(editor, paths, 1));
  EXPECT_EQ(editor.selectionSet->record.emptied, 1);
  EXPECT_THAT(editor.selectionSet->record.received, IsEmpty());
  EXPECT_THAT(editor.contentCalls, IsEmpty());
  EXPECT_EQ(world.CountCalls("BuildPathElement"), 0);
}

TEST_F(BadInputTest, SessionObjectsThatComeBackWithoutAPointerPublishNothing) {
  Object& editor = TreeEditor("editor");
  Object& delegating = world.AddEditor("delegating").Offer(Iface::ContentHighlight);
  Object& a = world.AddComponent("a");
  Object& instance = world.AddInstance("inst", &world.AddReference("ref"));
  Object& port = world.AddPort("port", &world.Add("owner"));
  const QORRawCollPV& paths = world.MakePathList({{&a}, {&instance}, {&port}});
  world.Script("QueryObjectInSession", FaultKind::SucceedEmpty, S_OK);
  for (int mode : {1, 2, 3}) {
    EXPECT_HR(E_FAIL, InEditor(editor, paths, mode));
    EXPECT_THAT(TargetOf(editor, mode).received, IsEmpty());
  }
  EXPECT_EQ(editor.selectionSet->record.dispatched, 0);
  // Delegation hands over an empty list.
  EXPECT_HR(S_OK, InEditor(delegating, paths, 1));
  ASSERT_EQ(delegating.contentCalls.size(), 1u);
  EXPECT_THAT(delegating.contentCalls[0].components, IsEmpty());
}

}  // namespace
