// XHighlightInKSREditor: delegation to the editor's content highlighting, the
// target set chosen by the mode, resolution of each leaf in the session, the
// component step and the call's result; then rule by rule, the exact calls of
// each road with their fixed arguments, which answers count as a success, and
// what unwinding gives back.
#include <string>
#include <thread>
#include <vector>

#include "DriverFixture.h"
#include "Lifetimes.h"

using qorsim::FaultKind;
using qorsim::Iface;
using qorsim::Object;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

class DriverTest : public DriverFixture {
 protected:
  // A component that is all five kinds of entity the driver asks for.
  Object& EveryKind(const std::string& name) {
    Object& o = world.AddComponent(name);
    for (Iface iface : {Iface::PLMNavRepReference, Iface::PLMNavRepInstance, Iface::PLMNavInstance,
                        Iface::PLMNavReference, Iface::PLMPort}) {
      o.Offer(iface);
    }
    return o;
  }
};

// ---- delegation

struct DelegationCase {
  int mode;
  bool select;
};
void PrintTo(const DelegationCase& c, std::ostream* os) {
  *os << "mode " << c.mode << (c.select ? ", select" : ", highlight");
}

class DelegationTest : public DriverTest, public ::testing::WithParamInterface<DelegationCase> {};

TEST_P(DelegationTest, HandsTheFoundComponentsToTheEditorAndLeavesTheSetsAlone) {
  editor.Offer(Iface::ContentHighlight);
  Object& a = world.AddComponent("a");
  Object& unloaded = world.AddComponent("unloaded");
  unloaded.loaded = false;
  Object& b = world.AddReference("b");
  const QORRawCollPV& paths = Paths({&a, &unloaded, &b});
  world.Script("HighlightContent", FaultKind::ReturnSuccess, kOtherSuccess);

  EXPECT_HR(kOtherSuccess, Highlight(paths, GetParam().mode));

  ASSERT_EQ(editor.contentCalls.size(), 1u);
  EXPECT_THAT(editor.contentCalls[0].components, ElementsAre("a", "b"));
  EXPECT_EQ(editor.contentCalls[0].scope, 1);
  EXPECT_EQ(editor.contentCalls[0].select, GetParam().select);
  for (const char* op : {"GetCSO", "GetHSO", "Empty", "EmptyHighlight", "DispatchChange"}) {
    EXPECT_EQ(world.CountCalls(op), 0) << op;
  }
  EXPECT_EQ(world.CountCalls("BuildPathElement"), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, DelegationTest,
                         // clang-format off
                         ::testing::Values(DelegationCase{1, true},
                                           DelegationCase{2, false},
                                           DelegationCase{3, true},
                                           DelegationCase{0, true},
                                           DelegationCase{4, true},
                                           DelegationCase{-1, true}));
// clang-format on

TEST_F(DriverTest, DelegationCallsTheEditorOnceEvenWhenNothingIsFound) {
  editor.Offer(Iface::ContentHighlight);
  Object& unloaded = world.AddComponent("unloaded");
  unloaded.loaded = false;
  Object& notZero = world.AddComponent("notZero");
  notZero.searchResult = S_FALSE;
  Object& noSpace = world.AddComponent("noSpace");
  noSpace.proxySpaceResult = kHostFailure;
  world.Script("HighlightContent", FaultKind::ReturnSuccess, kHostFailure);

  // The editor's failure comes back as it was given.
  EXPECT_HR(kHostFailure, Highlight(Paths({&unloaded, &notZero, &noSpace}), 1));

  ASSERT_EQ(editor.contentCalls.size(), 1u);
  EXPECT_THAT(editor.contentCalls[0].components, IsEmpty());
  EXPECT_EQ(world.CountCalls("QueryObjectInSession"), 0);
}

// Each path's proxy space is made and destroyed within the path; after the
// editor's call the list goes with its references, then the component id,
// then the content-highlight interface.
TEST_F(DriverTest, DelegationDestroysTheListThenTheComponentIdThenReleasesTheEditor) {
  editor.Offer(Iface::ContentHighlight);
  Object& a = world.AddComponent("a");
  Object& unloaded = world.AddComponent("unloaded");
  unloaded.loaded = false;
  const QORRawCollPV& paths = Paths({&a, &unloaded});
  world.SetJournalReferences(true);
  world.SetJournalLifetimes(true);

  EXPECT_HR(S_OK, Highlight(paths, 1));

  EXPECT_THAT(Lifetimes(world)
                  .ReleasesOf({"editor", "a"})
                  .Calls({"Search_ByPhysicalIdentity", "HighlightContent"})
                  .Steps(),
              ElementsAre("list(0)", "QORComponentId",
                          // a: found, its component appended; the list keeps
                          // its own reference. The id is cleared with an
                          // empty one before each search.
                          "QORProxySpace", "QORComponentId", "~QORComponentId",
                          "QORProxySpace.Search_ByPhysicalIdentity", "a.Release", "a.Release",
                          "~QORProxySpace",
                          // unloaded: not found.
                          "QORProxySpace", "QORComponentId", "~QORComponentId",
                          "QORProxySpace.Search_ByPhysicalIdentity", "~QORProxySpace",
                          "editor.HighlightContent", "a.Release", "~list", "~QORComponentId",
                          "editor.Release"));
}

// ---- target set and flags

struct ModeCase {
  int mode;
  bool highlightSet;
  std::vector<int> flags;
  int dispatched;
};
void PrintTo(const ModeCase& c, std::ostream* os) {
  *os << "mode " << c.mode << (c.highlightSet ? ", highlight set" : ", selection set");
}

class PlainComponentTest : public DriverTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(PlainComponentTest, PublishesEachComponentIntoTheModesTargetSet) {
  const ModeCase& c = GetParam();
  Object& a = world.AddComponent("a");
  Object& b = world.AddComponent("b");

  EXPECT_HR(S_OK, Highlight(Paths({&a, &b}), c.mode));

  qorsim::SetRecord& target = c.highlightSet ? Highlighted() : Selection();
  qorsim::SetRecord& other = c.highlightSet ? Selection() : Highlighted();
  EXPECT_THAT(target.Paths(), ElementsAre("a", "b"));
  EXPECT_EQ(Flags(target), c.flags);
  EXPECT_EQ(target.emptied, 1);
  EXPECT_EQ(target.dispatched, c.dispatched);
  EXPECT_THAT(other.received, IsEmpty());
  EXPECT_EQ(other.emptied, 0);
  EXPECT_EQ(other.dispatched, 0);
  EXPECT_EQ(world.CountCalls(c.highlightSet ? "GetCSO" : "GetHSO"), 0);
  // The set is emptied before anything is looked up, and notified after the
  // last addition.
  std::vector<std::string> journal = world.JournalText();
  ASSERT_GE(journal.size(), 3u);
  EXPECT_THAT(
      std::vector<std::string>(journal.begin(), journal.begin() + 3),
      ElementsAre("editor.QueryInterface(iid=IID_QORIContentHighlight)",
                  c.highlightSet ? "editor.GetHSO()" : "editor.GetCSO()",
                  c.highlightSet ? "editor.hso.EmptyHighlight()" : "editor.cso.Empty(notify=1)"));
  if (c.dispatched) {
    EXPECT_EQ(world.Journal().back().op, "DispatchChange");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, PlainComponentTest,
    // clang-format off
    ::testing::Values(ModeCase{1,  false, {1, 1},   0},
                      ModeCase{2,  true,  {-1, -1}, 0},
                      ModeCase{3,  false, {0, 0},   1},
                      ModeCase{0,  false, {1, 1},   0},
                      ModeCase{4,  false, {1, 1},   0},
                      ModeCase{-1, false, {1, 1},   0}));
// clang-format on

TEST_F(DriverTest, WithoutTheModesTargetSetNothingIsEmptiedOrLookedUp) {
  Object& a = world.AddComponent("a");
  const QORRawCollPV& paths = Paths({&a});
  Object* selection = editor.selectionSet;
  Object* highlight = editor.highlightSet;

  editor.highlightSet = nullptr;
  EXPECT_HR(E_FAIL, Highlight(paths, 2));
  editor.highlightSet = highlight;
  editor.selectionSet = nullptr;
  for (int mode : {1, 3, 0}) EXPECT_HR(E_FAIL, Highlight(paths, mode)) << mode;

  EXPECT_EQ(selection->record.emptied, 0);
  EXPECT_EQ(highlight->record.emptied, 0);
  EXPECT_EQ(world.CountCalls("GetProxySpaceByPLMID"), 0);
}

TEST_F(DriverTest, NothingFoundEmptiesTheSetAndFailsWithoutNotifying) {
  Object& unloaded = world.AddComponent("unloaded");
  unloaded.loaded = false;
  for (int mode : {1, 2, 3}) {
    EXPECT_HR(E_FAIL, Highlight(Paths({&unloaded, &unloaded}), mode)) << mode;
  }
  EXPECT_EQ(Selection().emptied, 2);
  EXPECT_EQ(Highlighted().emptied, 1);
  EXPECT_EQ(world.CountCalls("DispatchChange"), 0);
  EXPECT_EQ(world.CountCalls("QueryObjectInSession"), 0);
}

// ---- reading the list and finding each leaf

TEST_F(DriverTest, OnlyTheLeafOfEachUsablePathIsResolved) {
  Object& a = world.AddComponent("a");
  Object& b = world.AddComponent("b");
  Object& c = world.AddComponent("c");
  // A null path, an empty path, a null leaf below a real identifier, and a
  // path of three identifiers whose leaf is `c`.
  const QORRawCollPV& paths = world.MakeRawPathList(
      {{}, {}, {a.plmKey, 0}, {a.plmKey, b.plmKey, c.plmKey}}, {true, false, false, false});

  EXPECT_HR(S_OK, Highlight(paths, 1));

  EXPECT_THAT(Selection().Paths(), ElementsAre("c"));
  EXPECT_EQ(world.CountCalls("GetProxySpaceByPLMID"), 1);
}

TEST_F(DriverTest, AListWithoutUsablePathsStillEmptiesTheSet) {
  const QORRawCollPV& paths = world.MakeRawPathList({{}, {}, {0}}, {true, false, false});
  EXPECT_HR(E_FAIL, Highlight(paths, 3));
  EXPECT_EQ(Selection().emptied, 1);
  EXPECT_EQ(Selection().dispatched, 0);
}

struct NotFoundCase {
  const char* name;
  void (*make)(Object& leaf);
};
void PrintTo(const NotFoundCase& c, std::ostream* os) { *os << c.name; }

class NotFoundTest : public DriverTest, public ::testing::WithParamInterface<NotFoundCase> {};

// The second path is judged by its own search alone: whatever the search left
// in the component id (here the first path's component) is never used.
TEST_P(NotFoundTest, APathIsSkippedUnlessItsOwnSearchFindsIt) {
  Object& found = world.AddComponent("found");
  Object& missing = world.AddComponent("missing");
  GetParam().make(missing);

  EXPECT_HR(S_OK, Highlight(Paths({&found, &missing}), 3));

  EXPECT_THAT(Selection().Paths(), ElementsAre("found"));
  EXPECT_EQ(Selection().dispatched, 1);
  // Only the found path asks the session for its kind: five questions and
  // one for its path builder.
  EXPECT_EQ(world.CountCalls("QueryObjectInSession"), 6);
}

INSTANTIATE_TEST_SUITE_P(
    Variants, NotFoundTest,
    ::testing::Values(
        NotFoundCase{"NegativeProxySpace", [](Object& o) { o.proxySpaceResult = kHostFailure; }},
        NotFoundCase{"NotLoaded", [](Object& o) { o.loaded = false; }},
        NotFoundCase{"SearchAnswersOne",
                     [](Object& o) {
                       o.searchResult = S_FALSE;
                       o.searchWritesId = true;
                     }},
        NotFoundCase{"SearchAnswersOneAndLeavesTheOldId",
                     [](Object& o) {
                       o.searchResult = S_FALSE;
                       o.searchWritesId = false;
                     }},
        NotFoundCase{"SearchAnswersZeroWithoutAnId", [](Object& o) { o.searchWritesId = false; }}),
    [](const ::testing::TestParamInfo<NotFoundCase>& info) { return info.param.name; });

TEST_F(DriverTest, APositiveProxySpaceResultStillSearches) {
  Object& a = world.AddComponent("a");
  a.proxySpaceResult = S_FALSE;
  EXPECT_HR(S_OK, Highlight(Paths({&a}), 1));
  EXPECT_THAT(Selection().Paths(), ElementsAre("a"));
}

TEST_F(DriverTest, TheSessionIsAskedForTheFiveKindsInOrder) {
  Object& a = world.AddComponent("a");
  Highlight(Paths({&a}), 1);
  std::vector<std::string> asked;
  for (const qorsim::Call& call : world.Journal()) {
    if (call.op == "QueryObjectInSession") asked.push_back(call.ArgsText());
  }
  EXPECT_THAT(asked, ElementsAre("id=a, iid=IID_QORIPLMNavRepReference, filter=0",
                                 "id=a, iid=IID_QORIPLMNavRepInstance, filter=0",
                                 "id=a, iid=IID_QORIPLMNavInstance, filter=0",
                                 "id=a, iid=IID_QORIPLMNavReference, filter=0",
                                 "id=a, iid=IID_QORIPLMPort, filter=0",
                                 "id=a, iid=IID_QORIBuildPath, filter=0"));
  EXPECT_EQ(world.CountCalls("GetProxySpaceByPLMID"), 1);
  EXPECT_EQ(world.CountCalls("Search_ByPhysicalIdentity"), 1);
}

// ---- the component step

TEST_F(DriverTest, AComponentIsPublishedOnlyBelowATreeNode) {
  Object& a = world.AddComponent("a");
  Object& notANode = world.Add("notANode");
  const QORRawCollPV& paths = Paths({&a});
  for (const std::vector<Object*>& chain :
       std::vector<std::vector<Object*>>{{}, {&notANode}, {&notANode, &root}}) {
    editor.rootChain = chain;
    EXPECT_HR(E_FAIL, Highlight(paths, 1));
  }
  world.Script("GetCurrentRootPath", FaultKind::Fail, kHostFailure);
  editor.rootChain = {&root};
  EXPECT_HR(E_FAIL, Highlight(paths, 1));

  EXPECT_THAT(Selection().received, IsEmpty());
  EXPECT_EQ(world.CountCalls("BuildPathElement"), 0);
}

// The component id is made once, after the set is emptied, and goes after
// the change is dispatched. Within a path the component step gives back the
// element, the builder and the root node and destroys its root path; the
// proxy space goes last.
TEST_F(DriverTest, EachPathEndsWithItsProxySpaceAndTheCallWithTheComponentId) {
  Object& a = world.AddComponent("a");
  Object& b = world.AddComponent("b");
  const QORRawCollPV& paths = Paths({&a, &b});
  world.SetJournalReferences(true);
  world.SetJournalLifetimes(true);

  EXPECT_HR(S_OK, Highlight(paths, 3));

  std::vector<std::string> perPath;
  for (const char* name : {"a", "b"}) {
    const std::string n = name;
    for (const std::string& step :
         {std::string("QORProxySpace"),
          // The id cleared with an empty one before the search.
          std::string("QORComponentId"), std::string("~QORComponentId"),
          std::string("QORPathElement"), n + ".BuildPathElement",
          std::string("editor.cso.AddElement"), std::string("QORPathElement.Release"),
          n + ".Release", std::string("root.Release"), std::string("~QORPathElement"),
          std::string("~QORProxySpace")}) {
      perPath.push_back(step);
    }
  }
  std::vector<std::string> want = {"editor.cso.Empty", "QORComponentId"};
  want.insert(want.end(), perPath.begin(), perPath.end());
  want.insert(want.end(), {"editor.cso.DispatchChange", "~QORComponentId"});
  std::vector<std::string> steps =
      Lifetimes(world)
          .ReleasesOf({"a", "b", "root", "QORPathElement"})
          .Calls({"Empty", "BuildPathElement", "AddElement", "DispatchChange"})
          .Steps();
  EXPECT_THAT(steps, ElementsAreArray(want));
}

TEST_F(DriverTest, AComponentWithoutAPathBuilderPublishesNothing) {
  Object& a = world.AddComponent("a");
  a.Withdraw(Iface::BuildPath);
  EXPECT_HR(E_FAIL, Highlight(Paths({&a}), 1));
  EXPECT_THAT(Selection().received, IsEmpty());
}

// ---- the call's result

struct ResultCase {
  const char* name;
  FaultKind secondBuild;
  HRESULT secondResult;
  HRESULT expected;
  std::vector<std::string> published;
};
void PrintTo(const ResultCase& c, std::ostream* os) { *os << c.name; }

class ResultTest : public DriverTest, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(ResultTest, TheLastBuildDecidesTheResult) {
  const ResultCase& c = GetParam();
  Object& first = world.AddComponent("first");
  Object& second = world.AddComponent("second");
  world.Script("BuildPathElement", &second, c.secondBuild, c.secondResult);

  EXPECT_HR(c.expected, Highlight(Paths({&first, &second}), 1));
  EXPECT_EQ(Selection().Paths(), c.published);
}

INSTANTIATE_TEST_SUITE_P(
    Writers, ResultTest,
    ::testing::Values(
        ResultCase{"SecondFails", FaultKind::Fail, kHostFailure, kHostFailure, {"first"}},
        // An element that comes back from a failed build is released, never
        // published.
        ResultCase{"SecondFailsWithAnElement",
                   FaultKind::FailWithObject,
                   kHostFailure,
                   kHostFailure,
                   {"first"}},
        ResultCase{"SecondSucceedsOtherwise",
                   FaultKind::ReturnSuccess,
                   kOtherSuccess,
                   kOtherSuccess,
                   {"first", "second"}},
        ResultCase{
            "SecondSucceedsWithoutAnElement", FaultKind::SucceedEmpty, S_OK, S_OK, {"first"}}),
    [](const ::testing::TestParamInfo<ResultCase>& info) { return info.param.name; });

TEST_F(DriverTest, APathThatIsNotFoundLeavesTheResultOfTheOneBefore) {
  Object& first = world.AddComponent("first");
  Object& missing = world.AddComponent("missing");
  missing.loaded = false;
  world.Script("BuildPathElement", &first, FaultKind::ReturnSuccess, kOtherSuccess);
  EXPECT_HR(kOtherSuccess, Highlight(Paths({&first, &missing}), 1));
}

// ---- every failure and every exception leaves nothing behind

TEST_F(DriverTest, AFailureAtAnyPlatformCallLeavesNothingHeld) {
  Object& a = world.AddComponent("a");
  Object& b = world.AddComponent("b");
  const QORRawCollPV& paths = Paths({&a, &b});
  for (bool delegated : {false, true}) {
    if (delegated) editor.Offer(Iface::ContentHighlight);
    const long start = world.CallCount();
    Highlight(paths, 3);
    const long calls = world.CallCount() - start;
    ASSERT_GT(calls, 5);
    for (long k = 1; k <= calls; ++k) {
      world.FailCall(k, kHostFailure);
      Highlight(paths, 3);
      world.ClearFaults();
      EXPECT_THAT(world.TakeAuditReport(), IsEmpty()) << "failing call " << k;
    }
  }
}

TEST_F(DriverTest, AnExceptionFromTheHostReleasesEverythingOnTheWayOut) {
  Object& a = world.AddComponent("a");
  const QORRawCollPV& paths = Paths({&a});
  for (const char* op : {"BuildPathElement", "AddElement", "QueryObjectInSession",
                         "Search_ByPhysicalIdentity", "GetCurrentRootPath"}) {
    world.Script(op, FaultKind::Throw, E_FAIL, 1);
    EXPECT_THROW(Highlight(paths, 3), qorsim::InjectedFault) << op;
    world.ClearFaults();
    EXPECT_THAT(world.TakeAuditReport(), IsEmpty()) << op;
  }
  editor.Offer(Iface::ContentHighlight);
  world.Script("HighlightContent", FaultKind::Throw, E_FAIL, 1);
  EXPECT_THROW(Highlight(paths, 1), qorsim::InjectedFault);
}

}  // namespace

namespace {

// Calls on two threads, each with a world of its own, share nothing.
TEST(DriverThreadsTest, CallsOnTwoThreadsAtOnceStayApart) {
  auto run = [](int components, std::vector<std::string>* report, std::size_t* received) {
    qorsim::World world;
    world.SetJournaling(false);
    Object& editor = world.AddEditor("editor");
    editor.rootChain = {&world.AddTreeNode("root", 4)};
    std::vector<std::vector<const Object*>> paths;
    for (int i = 0; i < components; ++i) {
      paths.push_back({&world.AddComponent("c" + std::to_string(i))});
    }
    const QORRawCollPV& list = world.MakePathList(paths);
    for (int round = 0; round < 50; ++round) {
      QORKSRXManagerServices::XHighlightInKSREditor(editor.Identity(), list, 1 + round % 3);
    }
    *received =
        editor.selectionSet->record.received.size() + editor.highlightSet->record.received.size();
    *report = world.TakeAuditReport();
  };
  std::vector<std::string> reports[2];
  std::size_t received[2] = {0, 0};
  std::thread first(run, 100, &reports[0], &received[0]);
  std::thread second(run, 150, &reports[1], &received[1]);
  first.join();
  second.join();
  EXPECT_THAT(reports[0], IsEmpty());
  EXPECT_THAT(reports[1], IsEmpty());
  EXPECT_EQ(received[0], 50u * 100u);
  EXPECT_EQ(received[1], 50u * 150u);
}

// ---- the calls of each road, with every fixed argument

TEST_F(DriverTest, TheMainPathMakesTheseCallsWithTheseArgumentsInThisOrder) {
  Object& a = world.AddComponent("a");

  EXPECT_HR(S_OK, Highlight(Paths({&a}), 3));

  EXPECT_THAT(
      world.JournalText(),
      ElementsAre(
          "editor.QueryInterface(iid=IID_QORIContentHighlight)", "editor.GetCSO()",
          "editor.cso.Empty(notify=1)",
          "QORProxySpace.GetProxySpaceByPLMID(session=<null>, id=a, category=0, create=false)",
          "QORProxySpace.Search_ByPhysicalIdentity(id=a, filter=2, withUnloaded=false)",
          "QORComponentId.QueryObjectInSession(id=a, iid=IID_QORIPLMNavRepReference, filter=0)",
          "QORComponentId.QueryObjectInSession(id=a, iid=IID_QORIPLMNavRepInstance, filter=0)",
          "QORComponentId.QueryObjectInSession(id=a, iid=IID_QORIPLMNavInstance, filter=0)",
          "QORComponentId.QueryObjectInSession(id=a, iid=IID_QORIPLMNavReference, filter=0)",
          "QORComponentId.QueryObjectInSession(id=a, iid=IID_QORIPLMPort, filter=0)",
          // The root path's int is 0 when it is handed over.
          "QORKSRNavUtilities.GetCurrentRootPath(editor=editor, state=0)",
          "QORPathElement.InitToTopElement()", "QORPathElement.NextChildElement()",
          "root.QueryInterface(iid=IID_QORIImmUITreeNode)",
          "QORComponentId.QueryObjectInSession(id=a, iid=IID_QORIBuildPath, filter=0)",
          "a.BuildPathElement(parent=<null>)", "editor.cso.AddElement(element=[a], notify=0)",
          "editor.cso.DispatchChange()"));
}

TEST_F(DriverTest, TheDelegationMakesTheseCallsWithTheseArgumentsInThisOrder) {
  editor.Offer(Iface::ContentHighlight);
  Object& a = world.AddComponent("a");
  // Found in the session, but no PLM component: the list gets nothing for it.
  Object& thing = world.AddComponent("thing").Withdraw(Iface::PLMComponent);

  Highlight(Paths({&a, &thing}), 2);

  EXPECT_THAT(
      world.JournalText(),
      ElementsAre(
          "editor.QueryInterface(iid=IID_QORIContentHighlight)",
          "QORProxySpace.GetProxySpaceByPLMID(session=<null>, id=a, category=0, create=false)",
          "QORProxySpace.Search_ByPhysicalIdentity(id=a, filter=2, withUnloaded=false)",
          "QORComponentId.QueryObjectInSession(id=a, iid=IID_QORIPLMComponent, filter=0)",
          "QORProxySpace.GetProxySpaceByPLMID(session=<null>, id=thing, category=0, "
          "create=false)",
          "QORProxySpace.Search_ByPhysicalIdentity(id=thing, filter=2, withUnloaded=false)",
          "QORComponentId.QueryObjectInSession(id=thing, iid=IID_QORIPLMComponent, filter=0)",
          "editor.HighlightContent(count=1, scope=1, select=false)"));
  ASSERT_EQ(editor.contentCalls.size(), 1u);
  EXPECT_THAT(editor.contentCalls[0].components, ElementsAre("a"));
}

// ---- a success is any non-negative answer

struct AnySuccessCase {
  const char* op;
  bool delegated;
};
void PrintTo(const AnySuccessCase& c, std::ostream* os) {
  *os << c.op << (c.delegated ? ", delegated" : ", in the driver");
}

class DriverAnySuccessTest : public DriverTest,
                             public ::testing::WithParamInterface<AnySuccessCase> {};

TEST_P(DriverAnySuccessTest, ASuccessOtherThanZeroCountsAsSuccess) {
  if (GetParam().delegated) editor.Offer(Iface::ContentHighlight);
  Object& a = world.AddComponent("a");
  world.Script(GetParam().op, FaultKind::ReturnSuccess, kOtherSuccess);

  Highlight(Paths({&a}), 1);

  if (GetParam().delegated) {
    ASSERT_EQ(editor.contentCalls.size(), 1u);
    EXPECT_THAT(editor.contentCalls[0].components, ElementsAre("a"));
  } else {
    EXPECT_THAT(editor.selectionSet->record.Paths(), ElementsAre("a"));
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, DriverAnySuccessTest,
                         ::testing::Values(AnySuccessCase{"QueryInterface", true},
                                           AnySuccessCase{"GetProxySpaceByPLMID", true},
                                           AnySuccessCase{"QueryObjectInSession", true},
                                           AnySuccessCase{"QueryInterface", false},
                                           AnySuccessCase{"GetProxySpaceByPLMID", false},
                                           AnySuccessCase{"QueryObjectInSession", false},
                                           AnySuccessCase{"GetCurrentRootPath", false},
                                           AnySuccessCase{"BuildPathElement", false}),
                         [](const ::testing::TestParamInfo<AnySuccessCase>& info) {
                           return std::string(info.param.op) +
                                  (info.param.delegated ? "Delegated" : "");
                         });

// ---- the order of releases

std::vector<std::string> Releases(const qorsim::World& world) {
  std::vector<std::string> releases;
  for (const qorsim::Call& call : world.Journal()) {
    if (call.op == "Release") releases.push_back(call.target + " via " + call.iface);
  }
  return releases;
}

// After the branch has run, the five pointers of a path go in this order:
// representation reference, representation instance, reference, instance,
// port.
TEST_F(DriverTest, TheFiveKindsOfAPathAreGivenBackInTheirOrder) {
  Object& all = EveryKind("all");
  world.SetJournalReferences(true);

  Highlight(Paths({&all}), 1);

  std::vector<std::string> releases = Releases(world);
  ASSERT_GE(releases.size(), 5u);
  EXPECT_THAT(std::vector<std::string>(releases.end() - 5, releases.end()),
              ElementsAre("all via QORIPLMNavRepReference", "all via QORIPLMNavRepInstance",
                          "all via QORIPLMNavReference", "all via QORIPLMNavInstance",
                          "all via QORIPLMPort"));
}

// The component step gives back the element it published, then the path
// builder, then the root tree node.
TEST_F(DriverTest, TheComponentStepGivesBackTheElementThenTheBuilderThenTheNode) {
  Object& a = world.AddComponent("a");
  world.SetJournalReferences(true);

  Highlight(Paths({&a}), 1);

  EXPECT_THAT(Releases(world), ElementsAre("QORPathElement via QORPathElement",
                                           "a via QORIBuildPath", "root via QORIImmUITreeNode"));
}

// ---- references are given back path by path

// Whatever the driver took for one path (the five kinds, the path builder, the
// element) is given back before the next path is looked up.
TEST_F(DriverTest, EveryReferenceOfAPathIsGivenBackBeforeTheNextPath) {
  Object& all = EveryKind("all");
  Object& ref = world.AddReference("ref");
  const std::vector<Object*> leaves = {
      &all, &world.AddComponent("a"), &world.AddInstance("inst", &ref),
      &ref, &world.AddPort("port"),   &world.AddComponent("last")};
  std::vector<std::vector<const Object*>> paths;
  for (const Object* leaf : leaves) paths.push_back({leaf});
  const QORRawCollPV& list = world.MakePathList(paths);
  // The host's own check as well: each path is an item.
  world.SetItemCheck(true);

  for (int mode : {1, 2, 3}) {
    SCOPED_TRACE(mode);
    int checks = 0;
    for (std::size_t i = 0; i + 1 < leaves.size(); ++i) {
      world.OnCall("GetProxySpaceByPLMID", leaves[i + 1], [&, i] {
        ++checks;
        EXPECT_EQ(world.ExternalRefs(*leaves[i]), 0) << leaves[i]->Name();
      });
    }

    Highlight(list, mode);

    EXPECT_EQ(checks, static_cast<int>(leaves.size()) - 1);
  }
}

// ---- unwinding

// A host call that throws after an earlier call of the same path handed out
// an interface (a later question of the session, the path builder, the set)
// leaves nothing held: with every kind of leaf, in the modes that publish
// differently, and on the delegation.
TEST_F(DriverTest, AHostCallThatThrowsAnywhereLeavesNothingHeld) {
  Object& all = EveryKind("all");
  Object& ref = world.AddReference("ref");
  const QORRawCollPV& paths = Paths(
      {&all, &world.AddComponent("a"), &world.AddInstance("inst", &ref), &ref,
       &world.AddPort("port"), &world.AddRepInstance("rep", &world.AddRepReference("repRef"))});
  for (int mode : {1, 2, 3}) {
    SCOPED_TRACE(mode);
    ExpectEveryThrowLeavesNothing(world, [&] { Highlight(paths, mode); });
  }
  editor.Offer(Iface::ContentHighlight);
  ExpectEveryThrowLeavesNothing(world, [&] { Highlight(paths, 1); });
  EXPECT_THAT(world.TakeAuditReport(), IsEmpty());
}

}  // namespace
