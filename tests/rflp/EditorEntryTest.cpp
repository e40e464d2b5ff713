// XHighlightInRFLPEditor: the selection set emptied first, each path judged
// by its own search, the loaded paths handed to the driver in select mode as
// the caller's own path objects, in order.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Lifetimes.h"
#include "ListLifetimes.h"
#include "TestSupport.h"

using qorsim::Iface;
using qorsim::Object;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class EditorEntryTest : public WorldTest {
 protected:
  EditorEntryTest() { editor.rootChain = {&root}; }

  HRESULT Highlight(const QORRawCollPV& paths) {
    return QORKSRXManagerServices::XHighlightInRFLPEditor(editor.Identity(), paths);
  }
  const QORRawCollPV& Paths(std::initializer_list<const Object*> leaves) {
    std::vector<std::vector<const Object*>> paths;
    for (const Object* leaf : leaves) paths.push_back({leaf});
    return world.MakePathList(paths);
  }
  qorsim::SetRecord& Selection() { return editor.selectionSet->record; }
  // Calls of a session service `op` about the identifier of `entity`.
  int CallsAbout(const std::string& op, const std::string& entity) const {
    int n = 0;
    for (const qorsim::Call& call : world.Journal()) {
      n += call.op == op && call.ArgsText().find("id=" + entity + ",") != std::string::npos ? 1 : 0;
    }
    return n;
  }

  Object& editor = world.AddEditor("editor");
  Object& root = world.AddTreeNode("root", 4);
  Object& a = world.AddComponent("a");
  Object& b = world.AddComponent("b");
  Object& c = world.AddComponent("c");
};

TEST_F(EditorEntryTest, TheLoadedPathsAreSelectedInTheirOrder) {
  b.loaded = false;

  EXPECT_HR(S_OK, Highlight(Paths({&c, &b, &a})));

  EXPECT_THAT(Selection().Paths(), ElementsAre("c", "a"));
  for (const qorsim::Received& r : Selection().received) EXPECT_EQ(r.flag, 1);
  EXPECT_EQ(Selection().dispatched, 0);
  // Emptied here, then once more by the driver.
  EXPECT_EQ(Selection().emptied, 2);
  std::vector<std::string> journal = world.JournalText();
  ASSERT_GE(journal.size(), 3u);
  EXPECT_THAT(std::vector<std::string>(journal.begin(), journal.begin() + 2),
              ElementsAre("editor.GetCSO()", "editor.cso.Empty(notify=1)"));
  EXPECT_EQ(world.Journal()[2].op, "GetProxySpaceByPLMID");
}

TEST_F(EditorEntryTest, NothingLoadedEmptiesTheSetAndFails) {
  a.loaded = false;
  b.loaded = false;

  EXPECT_HR(E_FAIL, Highlight(Paths({&a, &b})));

  // The driver gets an empty list and asks the editor nothing.
  EXPECT_EQ(Selection().emptied, 1);
  EXPECT_EQ(world.CountCalls("GetCSO"), 1);
  EXPECT_EQ(world.CountCalls("QueryInterface"), 0);
}

TEST_F(EditorEntryTest, EachPathIsJudgedByItsOwnSearch) {
  // After a loaded path: one whose proxy space cannot be obtained, one whose
  // search answers a success other than 0, one whose search answers 0
  // without naming a component.
  Object& noSpace = world.AddComponent("noSpace");
  noSpace.proxySpaceResult = kHostFailure;
  Object& notZero = world.AddComponent("notZero");
  notZero.searchResult = S_FALSE;
  Object& unnamed = world.AddComponent("unnamed");
  unnamed.searchWritesId = false;

  EXPECT_HR(S_OK, Highlight(Paths({&a, &noSpace, &a, &notZero, &a, &unnamed, &c})));

  EXPECT_THAT(Selection().Paths(), ElementsAre("a", "a", "a", "c"));
  // None of them reached the driver, which would have searched it again.
  for (const char* name : {"noSpace", "notZero", "unnamed"}) {
    EXPECT_EQ(CallsAbout("GetProxySpaceByPLMID", name), 1) << name;
  }
  EXPECT_EQ(CallsAbout("Search_ByPhysicalIdentity", "notZero"), 1);
  EXPECT_EQ(CallsAbout("Search_ByPhysicalIdentity", "unnamed"), 1);
  EXPECT_EQ(CallsAbout("Search_ByPhysicalIdentity", "noSpace"), 0);
  // The loaded ones were searched here and again by the driver.
  EXPECT_EQ(CallsAbout("Search_ByPhysicalIdentity", "a"), 6);
}

TEST_F(EditorEntryTest, ASinglePathIsJudgedAndSelected) {
  EXPECT_HR(S_OK, Highlight(Paths({&b})));

  EXPECT_THAT(Selection().Paths(), ElementsAre("b"));
  // The session is asked as the driver asks it.
  std::vector<std::string> journal = world.JournalText();
  ASSERT_GE(journal.size(), 4u);
  EXPECT_THAT(std::vector<std::string>(journal.begin() + 2, journal.begin() + 4),
              ElementsAre("QORProxySpace.GetProxySpaceByPLMID(session=<null>, id=b, category=0, "
                          "create=false)",
                          "QORProxySpace.Search_ByPhysicalIdentity(id=b, filter=2, "
                          "withUnloaded=false)"));
}

TEST_F(EditorEntryTest, AProxySpaceThatSucceedsOtherwiseThanSOkIsSearched) {
  b.proxySpaceResult = kOtherSuccess;

  EXPECT_HR(S_OK, Highlight(Paths({&a, &b})));

  EXPECT_THAT(Selection().Paths(), ElementsAre("a", "b"));
}

TEST_F(EditorEntryTest, PathsWithoutALeafAreNeverFound) {
  // A null path between two good ones, an empty path, a null leaf.
  const QORRawCollPV& paths =
      world.MakeRawPathList({{a.plmKey}, {}, {}, {b.plmKey, 0}, {b.plmKey, c.plmKey}},
                            {false, true, false, false, false});

  EXPECT_HR(S_OK, Highlight(paths));

  EXPECT_THAT(Selection().Paths(), ElementsAre("a", "c"));
  EXPECT_EQ(CallsAbout("GetProxySpaceByPLMID", "b"), 0);
}

// The driver reads the caller's own path objects: a change made to them
// once the driver has started shows in what it selects.
TEST_F(EditorEntryTest, TheDriverReceivesTheCallersPathObjects) {
  const QORRawCollPV& paths = Paths({&a, &b, &c});
  auto leafSlot = [&](int i) -> void*& {
    auto* path = static_cast<QORRawCollPV*>(paths[i]);
    return (*path)[path->Size()];
  };
  // The driver's first call asks the editor for content highlighting; the
  // entry itself never queries the editor.
  world.OnCall("QueryInterface", &editor, [&] { std::swap(leafSlot(1), leafSlot(3)); });

  EXPECT_HR(S_OK, Highlight(paths));

  EXPECT_THAT(Selection().Paths(), ElementsAre("c", "b", "a"));
}

TEST_F(EditorEntryTest, AnEditorWithContentHighlightingStillHasItsSelectionEmptiedHere) {
  editor.Offer(Iface::ContentHighlight);
  b.loaded = false;
  world.Script("HighlightContent", qorsim::FaultKind::ReturnSuccess, kOtherSuccess);

  EXPECT_HR(kOtherSuccess, Highlight(Paths({&a, &b, &c})));

  EXPECT_EQ(Selection().emptied, 1);
  ASSERT_EQ(editor.contentCalls.size(), 1u);
  EXPECT_THAT(editor.contentCalls[0].components, ElementsAre("a", "c"));
  EXPECT_TRUE(editor.contentCalls[0].select);
  EXPECT_THAT(Selection().received, IsEmpty());
}

TEST_F(EditorEntryTest, TheResultIsTheDriversResult) {
  world.Script("BuildPathElement", &c, qorsim::FaultKind::Fail, kHostFailure);

  EXPECT_HR(kHostFailure, Highlight(Paths({&a, &c})));

  EXPECT_THAT(Selection().Paths(), ElementsAre("a"));
}

// Each path's proxy space is made for its search and destroyed right after
// it; the found list is made only once every path was searched, just before
// the driver's call, and goes after it, before the component id.
TEST_F(EditorEntryTest, EveryPathIsSearchedInItsOwnProxySpaceBeforeTheFoundListIsMade) {
  b.loaded = false;
  const QORRawCollPV& paths = Paths({&a, &b});
  world.SetJournalLifetimes(true);

  EXPECT_HR(S_OK, Highlight(paths));

  std::vector<std::string> steps =
      Lifetimes(world).Calls({"Empty", "GetProxySpaceByPLMID", "AddElement"}).Steps();
  // The driver's own steps come between; the entry's are around them.
  const auto driver = std::find(steps.begin(), steps.end(), "editor.cso.AddElement");
  ASSERT_NE(driver, steps.end());
  ASSERT_GE(steps.size(), 14u);
  EXPECT_THAT(std::vector<std::string>(steps.begin(), steps.begin() + 14),
              ElementsAre("editor.cso.Empty", "QORComponentId", "QORProxySpace",
                          "QORProxySpace.GetProxySpaceByPLMID",
                          // The id cleared with an empty one before the search.
                          "QORComponentId", "~QORComponentId", "~QORProxySpace", "QORProxySpace",
                          "QORProxySpace.GetProxySpaceByPLMID", "QORComponentId", "~QORComponentId",
                          "~QORProxySpace",
                          // Both searched: the found list, then the driver.
                          "list(0)", "editor.cso.Empty"));
  EXPECT_THAT(std::vector<std::string>(steps.end() - 2, steps.end()),
              ElementsAre("~list", "~QORComponentId"));
}

// The found list only points at the caller's paths: it is destroyed as it
// stands, without RemoveAll, and the caller's list and paths are as they
// were. Also when the driver hands the paths on to content highlighting.
TEST_F(EditorEntryTest, TheFoundListIsDestroyedWithoutRemoveAllAndTheCallersPathsStay) {
  b.loaded = false;
  const QORRawCollPV& paths = Paths({&a, &b, &c});
  std::vector<void*> before;
  for (int i = 1; i <= paths.Size(); ++i) before.push_back(paths[i]);
  world.SetJournalReferences(true);
  world.SetJournalLifetimes(true);

  for (bool content : {false, true}) {
    SCOPED_TRACE(content ? "content highlighting" : "the driver's own way");
    if (content) editor.Offer(Iface::ContentHighlight);
    world.ClearJournal();

    EXPECT_HR(S_OK, Highlight(paths));

    const ListEnd found = EndOfList(world, "", "");
    ASSERT_FALSE(found.list.empty());
    EXPECT_THAT(found.end, ElementsAre("~QORRawCollPV(size=2)"));
    EXPECT_EQ(world.CountCalls("RemoveAll"), 0);
    ASSERT_EQ(paths.Size(), 3);
    for (int i = 1; i <= paths.Size(); ++i) {
      EXPECT_EQ(paths[i], before[static_cast<std::size_t>(i - 1)]) << i;
      EXPECT_EQ(static_cast<const QORRawCollPV*>(paths[i])->Size(), 1) << i;
    }
  }
  EXPECT_THAT(Selection().Paths(), ElementsAre("a", "c"));
}

}  // namespace
