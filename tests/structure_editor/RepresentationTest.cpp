// Representations: the representation instances of a leaf, each shown at the
// end of the product paths of the product instance that aggregates it, with
// the first path held back in mode 3; the component step when the
// aggregating object is no product instance.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "HostSweeps.h"
#include "ListLifetimes.h"
#include "ReferenceJournal.h"
#include "TestSupport.h"

using qorsim::FaultKind;
using qorsim::Iface;
using qorsim::Object;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

namespace {

// An editor below a tree node, and a representation reference `rep` whose
// representation instances are added by the tests.
class RepresentationTest : public WorldTest {
 protected:
  RepresentationTest()
      : editor(world.AddEditor("editor")),
        root(world.AddTreeNode("root", 4)),
        rep(world.AddRepReference("rep")) {
    editor.rootChain = {&root};
  }

  // A representation instance of `rep`, aggregated by a product instance
  // whose reference yields one path per entry of `paths`: a path element of
  // that chain, or none for an empty chain.
  Object& AddRepInstanceOnPaths(const std::string& name,
                                const std::vector<std::vector<Object*>>& paths) {
    Object& reference = world.Add(name + ".ref").Offer(Iface::PathAccess);
    for (std::size_t i = 0; i < paths.size(); ++i) {
      reference.nextPaths.push_back(
          &world.AddPathAccess(name + ".path" + std::to_string(i + 1), paths[i]));
    }
    Object& repInstance = world.AddRepInstance(name, &rep);
    repInstance.links->aggregating = &world.AddProductInstance(name + ".prd", &reference);
    return repInstance;
  }
  // A path of one top object and one product instance, by name.
  std::vector<Object*> Chain(const std::string& top, const std::string& instance) {
    Object* t = world.Find(top) ? world.Find(top) : &world.Add(top);
    Object* i = world.Find(instance) ? world.Find(instance) : &world.Add(instance);
    return {t, i};
  }
  // A plain component first, whose build fails: the result the
  // representation starts from is that failure.
  HRESULT Highlight(int mode) {
    Object& before = world.AddComponent("before");
    world.Script("BuildPathElement", &before, FaultKind::Fail, kHostFailure);
    return QORKSRXManagerServices::XHighlightInKSREditor(
        AsEditor(editor), world.MakePathList({{&before}, {&rep}}), mode);
  }
  qorsim::SetRecord& Selection() { return editor.selectionSet->record; }
  qorsim::SetRecord& Highlighted() { return editor.highlightSet->record; }

  Object& editor;
  Object& root;
  Object& rep;
};

// ---- one walk, by mode

struct RepresentationWalkCase {
  const char* name;
  int mode;
  std::vector<bool> elements;  // for each path of the walk: an element or none
  std::vector<std::string> published;
  std::vector<int> flags;  // -1: AddToHighlight
  int dispatched;
  bool resultWritten;  // 0 written, or the failure before kept
};
void PrintTo(const RepresentationWalkCase& c, std::ostream* os) { *os << c.name; }

class RepresentationWalkTest : public RepresentationTest,
                               public ::testing::WithParamInterface<RepresentationWalkCase> {};

TEST_P(RepresentationWalkTest, PublishesTheRepresentationAtTheEndOfEachPath) {
  const RepresentationWalkCase& c = GetParam();
  std::vector<std::vector<Object*>> paths;
  for (std::size_t i = 0; i < c.elements.size(); ++i) {
    paths.push_back(c.elements[i] ? Chain("top", "p" + std::to_string(i + 1))
                                  : std::vector<Object*>{});
  }
  Object& repInstance = AddRepInstanceOnPaths("ri", paths);
  // Between two steps of the walk the branch holds at most one element.
  std::vector<long> held;
  world.OnCall(
      "GetNextPath", world.Find("ri.ref"), [&] { held.push_back(world.LivePathElements()); }, -1);

  EXPECT_HR(c.resultWritten ? S_OK : kHostFailure, Highlight(c.mode));

  qorsim::SetRecord& target = c.mode == 2 ? Highlighted() : Selection();
  EXPECT_EQ(target.Paths(), c.published);
  EXPECT_EQ(Flags(target), c.flags);
  EXPECT_EQ(target.dispatched, c.dispatched);
  EXPECT_THAT((c.mode == 2 ? Selection() : Highlighted()).received, IsEmpty());
  for (long h : held) EXPECT_LE(h, 1);
  // The walk runs to the first GetNextPath that yields nothing.
  EXPECT_EQ(world.CountCalls("ri.ref", "GetNextPath"), static_cast<int>(c.elements.size()) + 1);
  EXPECT_EQ(world.CountCalls("GetPathElement"), static_cast<int>(c.elements.size()));
  EXPECT_EQ(world.CountCalls("ri", "QueryInterface"),
            static_cast<int>(std::count(c.elements.begin(), c.elements.end(), true)));
  (void)repInstance;
}

INSTANTIATE_TEST_SUITE_P(
    Modes, RepresentationWalkTest,
    ::testing::Values(
        // clang-format off
        // Mode 3 holds the first element back: published after the walk when
        // it stayed alone, never when more followed.
        RepresentationWalkCase{"Mode3NoPath",         3, {},                 {},                                      {},        0, false},
        RepresentationWalkCase{"Mode3OnePath",        3, {true},             {"top/p1/ri"},                           {0},       1, true},
        RepresentationWalkCase{"Mode3TwoPaths",       3, {true, true},       {"top/p2/ri"},                           {0},       1, true},
        RepresentationWalkCase{"Mode3ThreePaths",     3, {true, true, true}, {"top/p2/ri", "top/p3/ri"},              {0, 0},    1, true},
        // A path without an element does not count: the third element is the
        // second obtained.
        RepresentationWalkCase{"Mode3ElementNothingElement", 3, {true, false, true}, {"top/p3/ri"},            {0},       1, true},
        RepresentationWalkCase{"Mode3OnlyNothing",    3, {false, false},     {},                                      {},        0, false},
        RepresentationWalkCase{"Mode3NothingThenOne", 3, {false, true},      {"top/p2/ri"},                           {0},       1, true},
        RepresentationWalkCase{"Mode1ThreePaths",     1, {true, true, true}, {"top/p1/ri", "top/p2/ri", "top/p3/ri"}, {1, 1, 1}, 0, true},
        RepresentationWalkCase{"Mode1OnePath",        1, {true},             {"top/p1/ri"},                           {1},       0, true},
        RepresentationWalkCase{"Mode2ThreePaths",     2, {true, true, true}, {"top/p1/ri", "top/p2/ri", "top/p3/ri"}, {-1, -1, -1}, 0, true},
        RepresentationWalkCase{"Mode2OnePath",        2, {true},             {"top/p1/ri"},                           {-1},      0, true},
        RepresentationWalkCase{"Mode2NothingElement", 2, {false, true},      {"top/p2/ri"},                           {-1},      0, true},
        RepresentationWalkCase{"OtherModeTwoPaths",   0, {true, true},       {"top/p1/ri", "top/p2/ri"},              {1, 1},    0, true}),
    // clang-format on
    [](const ::testing::TestParamInfo<RepresentationWalkCase>& info) { return info.param.name; });

TEST_F(RepresentationTest, EachRepresentationInstanceEndsItsOwnPathsInMode1) {
  AddRepInstanceOnPaths("ri1", {Chain("top", "p1")});
  AddRepInstanceOnPaths("ri2", {Chain("top", "p2")});

  EXPECT_HR(S_OK, Highlight(1));

  EXPECT_THAT(Selection().Paths(), ElementsAre("top/p1/ri1", "top/p2/ri2"));
  EXPECT_THAT(Flags(Selection()), ElementsAre(1, 1));
  EXPECT_EQ(Selection().dispatched, 0);
}

// Each representation instance is a walk of its own: in mode 3 each one's
// single path is published after its walk.
TEST_F(RepresentationTest, Mode3HoldsBackTheFirstPathOfEachWalk) {
  AddRepInstanceOnPaths("ri1", {Chain("top", "p1")});
  AddRepInstanceOnPaths("ri2", {Chain("top", "p2"), Chain("top", "p3")});

  EXPECT_HR(S_OK, Highlight(3));

  EXPECT_THAT(Selection().Paths(), ElementsAre("top/p1/ri1", "top/p3/ri2"));
  EXPECT_EQ(Selection().dispatched, 1);
  EXPECT_EQ(world.Journal().back().op, "DispatchChange");
}

TEST_F(RepresentationTest, ALeafOfBothKindsHandlesTheReferencesInstancesFirst) {
  AddRepInstanceOnPaths("ri1", {Chain("top", "p1")});
  // The leaf itself is also a representation instance, aggregated too.
  rep.Offer(Iface::PLMNavRepInstance);
  Object& reference = world.Add("rep.ref").Offer(Iface::PathAccess);
  reference.nextPaths = {&world.AddPathAccess("rep.path", Chain("top", "p2"))};
  rep.links->aggregating = &world.AddProductInstance("rep.prd", &reference);

  EXPECT_HR(S_OK, Highlight(1));

  EXPECT_THAT(Selection().Paths(), ElementsAre("top/p1/ri1", "top/p2/rep"));
  std::vector<std::string> asked;
  for (const qorsim::Call& call : world.Journal()) {
    if (call.op == "GetAggregatingObject") asked.push_back(call.target);
  }
  EXPECT_THAT(asked, ElementsAre("ri1", "rep"));
}

TEST_F(RepresentationTest, ARepresentationInstanceLeafIsHandledAlone) {
  Object& lone = world.AddRepInstance("lone");
  Object& reference = world.Add("lone.ref").Offer(Iface::PathAccess);
  reference.nextPaths = {&world.AddPathAccess("lone.path", Chain("top", "p1"))};
  lone.links->aggregating = &world.AddProductInstance("lone.prd", &reference);
  Object& before = world.AddComponent("before");
  world.Script("BuildPathElement", &before, FaultKind::Fail, kHostFailure);

  EXPECT_HR(S_OK, QORKSRXManagerServices::XHighlightInKSREditor(
                      AsEditor(editor), world.MakePathList({{&before}, {&lone}}), 3));

  EXPECT_THAT(Selection().Paths(), ElementsAre("top/p1/lone"));
  EXPECT_EQ(world.CountCalls("ListRepInstances"), 0);
}

// ---- the component step instead of a walk

TEST_F(RepresentationTest, NoProductInstanceRunsTheComponentStepForEachEntry) {
  for (const char* name : {"ri1", "ri2", "ri3"}) {
    world.AddRepInstance(name, &rep).links->aggregating = &world.Add(std::string(name) + ".owner");
  }
  // The last build decides the result.
  world.Script("BuildPathElement", &rep, FaultKind::ReturnSuccess, S_OK, 2);
  world.Script("BuildPathElement", &rep, FaultKind::ReturnSuccess, kOtherSuccess, 1);

  EXPECT_HR(kOtherSuccess, Highlight(3));

  // The same component, the leaf, three times.
  EXPECT_THAT(Selection().Paths(), ElementsAre("rep", "rep", "rep"));
  EXPECT_THAT(Flags(Selection()), ElementsAre(0, 0, 0));
  EXPECT_EQ(Selection().dispatched, 1);
  EXPECT_EQ(world.CountCalls("rep", "BuildPathElement"), 3);
  EXPECT_EQ(world.CountCalls("GetReferenceAs"), 0);
}

TEST_F(RepresentationTest, TheComponentStepPublishesOnlyBelowATreeNode) {
  world.AddRepInstance("ri1", &rep).links->aggregating = &world.Add("owner");
  editor.rootChain = {&world.Add("notANode")};

  // Nothing was built at all, the component before included.
  EXPECT_HR(E_FAIL, Highlight(1));

  EXPECT_THAT(Selection().received, IsEmpty());
  EXPECT_EQ(world.CountCalls("rep", "BuildPathElement"), 0);
}

// ---- entries and steps that yield nothing

struct RepresentationSkipCase {
  const char* name;
  const char* op;  // scripted on the product instance's side
  const char* on;  // the object the fault is aimed at
  FaultKind kind;
  HRESULT hr;
  std::vector<std::string> published;
};
void PrintTo(const RepresentationSkipCase& c, std::ostream* os) { *os << c.name; }

class RepresentationSkipTest : public RepresentationTest,
                               public ::testing::WithParamInterface<RepresentationSkipCase> {};

// Two representation instances; the first one meets the fault, the second
// is published as usual. The component step runs only for an aggregating
// object that is no product instance, whatever a product instance's
// reference does.
TEST_P(RepresentationSkipTest, AFailedStepSkipsItsEntryOnly) {
  const RepresentationSkipCase& c = GetParam();
  AddRepInstanceOnPaths("ri1", {Chain("top", "p1"), Chain("top", "p2")});
  AddRepInstanceOnPaths("ri2", {Chain("top", "p3")});
  world.Script(c.op, world.Find(c.on), c.kind, c.hr, 1);

  EXPECT_HR(S_OK, Highlight(1));

  EXPECT_EQ(Selection().Paths(), c.published);
  EXPECT_EQ(world.CountCalls("rep", "BuildPathElement"),
            std::count(c.published.begin(), c.published.end(), "rep"));
  // The representation instance is appended only when it answered.
  EXPECT_EQ(world.CountCalls("AddChildElement"),
            std::count_if(c.published.begin(), c.published.end(), [](const std::string& path) {
              return path.size() > 3 && path.compare(path.size() - 3, 2, "ri") == 0;
            }));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RepresentationSkipTest,
    ::testing::Values(RepresentationSkipCase{"AggregatingFails",
                                             "GetAggregatingObject",
                                             "ri1",
                                             FaultKind::Fail,
                                             kHostFailure,
                                             {"top/p3/ri2"}},
                      RepresentationSkipCase{"AggregatingFailsWithAnObject",
                                             "GetAggregatingObject",
                                             "ri1",
                                             FaultKind::FailWithObject,
                                             kHostFailure,
                                             {"top/p3/ri2"}},
                      RepresentationSkipCase{"AggregatingYieldsNothing",
                                             "GetAggregatingObject",
                                             "ri1",
                                             FaultKind::SucceedEmpty,
                                             S_OK,
                                             {"top/p3/ri2"}},
                      RepresentationSkipCase{"NotAProductInstance",
                                             "QueryInterface",
                                             "ri1.prd",
                                             FaultKind::Fail,
                                             kHostFailure,
                                             {"rep", "top/p3/ri2"}},
                      RepresentationSkipCase{"ReferenceAsFails",
                                             "GetReferenceAs",
                                             "ri1.prd",
                                             FaultKind::Fail,
                                             kHostFailure,
                                             {"top/p3/ri2"}},
                      RepresentationSkipCase{"ReferenceAsFailsWithAnObject",
                                             "GetReferenceAs",
                                             "ri1.prd",
                                             FaultKind::FailWithObject,
                                             kHostFailure,
                                             {"top/p3/ri2"}},
                      // Successes other than 0 are successes.
                      RepresentationSkipCase{"AggregatingOtherSuccess",
                                             "GetAggregatingObject",
                                             "ri1",
                                             FaultKind::ReturnSuccess,
                                             kOtherSuccess,
                                             {"top/p1/ri1", "top/p2/ri1", "top/p3/ri2"}},
                      RepresentationSkipCase{"ReferenceAsOtherSuccess",
                                             "GetReferenceAs",
                                             "ri1.prd",
                                             FaultKind::ReturnSuccess,
                                             kOtherSuccess,
                                             {"top/p1/ri1", "top/p2/ri1", "top/p3/ri2"}},
                      RepresentationSkipCase{"ReferenceAsYieldsNothing",
                                             "GetReferenceAs",
                                             "ri1.prd",
                                             FaultKind::SucceedEmpty,
                                             S_OK,
                                             {"top/p3/ri2"}},
                      RepresentationSkipCase{"FirstNextPathFails",
                                             "GetNextPath",
                                             "ri1.ref",
                                             FaultKind::Fail,
                                             kHostFailure,
                                             {"top/p3/ri2"}},
                      // The next path that came back with the failure is given back.
                      RepresentationSkipCase{"FirstNextPathFailsWithAnObject",
                                             "GetNextPath",
                                             "ri1.ref",
                                             FaultKind::FailWithObject,
                                             kHostFailure,
                                             {"top/p3/ri2"}},
                      RepresentationSkipCase{"FirstNextPathYieldsNothing",
                                             "GetNextPath",
                                             "ri1.ref",
                                             FaultKind::SucceedEmpty,
                                             S_OK,
                                             {"top/p3/ri2"}},
                      // Another success still walks on.
                      RepresentationSkipCase{"NextPathOtherSuccess",
                                             "GetNextPath",
                                             "ri1.ref",
                                             FaultKind::ReturnSuccess,
                                             kOtherSuccess,
                                             {"top/p1/ri1", "top/p2/ri1", "top/p3/ri2"}},
                      RepresentationSkipCase{"NoPathElement",
                                             "GetPathElement",
                                             "ri1.path1",
                                             FaultKind::Fail,
                                             kHostFailure,
                                             {"top/p2/ri1", "top/p3/ri2"}},
                      // Without the representation instance's own object the element is
                      // published as it came.
                      RepresentationSkipCase{"NoObjectOfTheInstance",
                                             "QueryInterface",
                                             "ri1",
                                             FaultKind::Fail,
                                             kHostFailure,
                                             {"top/p1", "top/p2/ri1", "top/p3/ri2"}}),
    [](const ::testing::TestParamInfo<RepresentationSkipCase>& info) { return info.param.name; });

TEST_F(RepresentationTest, AFailedListOfInstancesKeepsWhatItListed) {
  AddRepInstanceOnPaths("ri1", {Chain("top", "p1")});
  world.AddRepInstance("ri2", &rep);
  // A null entry among them is passed over.
  rep.links->repInstances.insert(rep.links->repInstances.begin() + 1, nullptr);
  world.Script("ListRepInstances", FaultKind::FailWithObject, kHostFailure);

  EXPECT_HR(S_OK, Highlight(1));

  EXPECT_THAT(Selection().Paths(), ElementsAre("top/p1/ri1"));
  EXPECT_EQ(world.CountCalls("GetAggregatingObject"), 2);
}

TEST_F(RepresentationTest, AListOfInstancesThatFailsEmptyPublishesNothing) {
  AddRepInstanceOnPaths("ri1", {Chain("top", "p1")});
  world.Script("ListRepInstances", FaultKind::Fail, kHostFailure);

  EXPECT_HR(kHostFailure, Highlight(3));

  EXPECT_THAT(Selection().received, IsEmpty());
  EXPECT_EQ(Selection().dispatched, 0);
  EXPECT_EQ(world.CountCalls("GetAggregatingObject"), 0);
}

// The representation-instance list is given back whole: each entry
// released (the one taken for the leaf itself too), then the list emptied
// with RemoveAll(1), then destroyed. Only the journal tells these apart from
// a list destroyed without RemoveAll, emptied with another value or emptied
// first.
class RepresentationListTest;

struct RepresentationListCase {
  const char* name;
  // Arranges the world and returns the path list to highlight.
  std::function<const QORRawCollPV&(RepresentationListTest&, qorsim::World&)> setUp;
  std::string filledBy;  // "": the list that the branch filled itself
  std::vector<std::string> entries;
  int size;
};
void PrintTo(const RepresentationListCase& c, std::ostream* os) { *os << c.name; }

class RepresentationListTest : public RepresentationTest,
                               public ::testing::WithParamInterface<RepresentationListCase> {
 public:
  using RepresentationTest::AddRepInstanceOnPaths;
  using RepresentationTest::Chain;
  using RepresentationTest::rep;
};

TEST_P(RepresentationListTest, TheEntriesAreReleasedThenTheListEmptiedWithOneThenDestroyed) {
  const RepresentationListCase& c = GetParam();
  const QORRawCollPV& paths = c.setUp(*this, world);
  world.SetJournalReferences(true);
  world.SetJournalLifetimes(true);

  QORKSRXManagerServices::XHighlightInKSREditor(AsEditor(editor), paths, 1);

  const ListEnd got = EndOfList(world, c.filledBy, "QORIPLMNavRepInstance");
  ASSERT_FALSE(got.list.empty());
  EXPECT_THAT(got.released, UnorderedElementsAreArray(c.entries));
  EXPECT_EQ(got.made, "QORRawCollPV(initialSize=0)");
  EXPECT_THAT(got.end, ElementsAre("RemoveAll(memoryHandling=1, size=" + std::to_string(c.size) +
                                       ", nonNull=" + std::to_string(c.entries.size()) + ")",
                                   "~QORRawCollPV(size=0)"));
}

INSTANTIATE_TEST_SUITE_P(
    Lists, RepresentationListTest,
    ::testing::Values(
        RepresentationListCase{
            "AReference",
            [](RepresentationListTest& r, qorsim::World& world) -> const QORRawCollPV& {
              r.AddRepInstanceOnPaths("ri1", {r.Chain("top", "p1")});
              world.AddRepInstance("ri2", &r.rep).links->aggregating = &world.Add("owner");
              return world.MakePathList({{&r.rep}});
            },
            "rep.ListRepInstances()",
            {"ri1", "ri2"},
            2},
        // The leaf is also a representation instance: the list holds the
        // reference taken for it last.
        RepresentationListCase{
            "ALeafOfBothKinds",
            [](RepresentationListTest& r, qorsim::World& world) -> const QORRawCollPV& {
              r.AddRepInstanceOnPaths("ri1", {r.Chain("top", "p1")});
              r.rep.Offer(Iface::PLMNavRepInstance);
              return world.MakePathList({{&r.rep}});
            },
            "rep.ListRepInstances()",
            {"ri1", "rep"},
            2},
        RepresentationListCase{
            "ARepresentationInstanceAlone",
            [](RepresentationListTest&, qorsim::World& world) -> const QORRawCollPV& {
              Object& lone = world.AddRepInstance("lone");
              lone.links->aggregating = &world.Add("owner");
              return world.MakePathList({{&lone}});
            },
            "",
            {"lone"},
            1},
        // What a failed listing handed out goes back the same way.
        RepresentationListCase{
            "AFailedListingWithANullEntry",
            [](RepresentationListTest& r, qorsim::World& world) -> const QORRawCollPV& {
              r.AddRepInstanceOnPaths("ri1", {r.Chain("top", "p1")});
              world.AddRepInstance("ri2", &r.rep);
              r.rep.links->repInstances.insert(r.rep.links->repInstances.begin() + 1, nullptr);
              world.Script("ListRepInstances", FaultKind::FailWithObject, kHostFailure);
              return world.MakePathList({{&r.rep}});
            },
            "rep.ListRepInstances()",
            {"ri1", "ri2"},
            3}),
    [](const ::testing::TestParamInfo<RepresentationListCase>& info) { return info.param.name; });

// ---- nothing held after any failure or exception

// Everything taken for an entry goes back before the next entry, in the
// order of the walk: the representation instance's object, then the element
// held before, then the next path; after the walk the reference, the last
// element and the product instance; then the aggregating object. The list's
// references go last, before it is emptied and destroyed.
TEST_F(RepresentationTest, GivesBackEachReferenceInItsOrder) {
  AddRepInstanceOnPaths("ri1", {Chain("top", "p1"), Chain("top", "p2")});
  world.AddRepInstance("ri2", &rep).links->aggregating = &world.Add("owner");
  world.SetJournalReferences(true);
  world.SetJournalLifetimes(true);

  QORKSRXManagerServices::XHighlightInKSREditor(AsEditor(editor), world.MakePathList({{&rep}}), 3);

  EXPECT_THAT(
      ReferenceJournal(world, {"GetNextPath", "AddElement", "GetAggregatingObject", "RemoveAll",
                               "~QORRawCollPV", "BuildPathElement", "ListRepInstances"}),
      ElementsAre(
          "rep.ListRepInstances() via QORIPLMNavRepReference",
          "ri1.GetAggregatingObject() via QORIPLMNavRepInstance",
          "ri1.ref.GetNextPath() via QORIPathAccess", "ri1.Release() via QORBaseUnknown",
          "ri1.path1.Release() via QORIPathAccess", "ri1.ref.GetNextPath() via QORIPathAccess",
          "editor.cso.AddElement(element=[top/p2/ri1], notify=0) via QORCSO",
          "ri1.Release() via QORBaseUnknown",
          "QORPathElement.Release(path=[top/p1/ri1]) via QORPathElement",
          "ri1.path2.Release() via QORIPathAccess", "ri1.ref.GetNextPath() via QORIPathAccess",
          "ri1.ref.Release() via QORIPathAccess",
          "QORPathElement.Release(path=[top/p2/ri1]) via QORPathElement",
          "ri1.prd.Release() via QORIPrdInstance", "ri1.prd.Release() via QORBaseUnknown",
          "ri2.GetAggregatingObject() via QORIPLMNavRepInstance",
          "rep.BuildPathElement(parent=<null>) via QORIBuildPath",
          "editor.cso.AddElement(element=[rep], notify=0) via QORCSO",
          "QORPathElement.Release(path=[rep]) via QORPathElement",
          "rep.Release() via QORIBuildPath", "root.Release() via QORIImmUITreeNode",
          "owner.Release() via QORBaseUnknown", "ri1.Release() via QORIPLMNavRepInstance",
          "ri2.Release() via QORIPLMNavRepInstance",
          ::testing::StartsWith("QORRawCollPV.RemoveAll("),
          ::testing::StartsWith("QORRawCollPV.~QORRawCollPV("),
          "rep.Release() via QORIPLMNavRepReference"));
}

TEST_F(RepresentationTest, AFailureOrAnExceptionAtAnyCallLeavesNothingHeld) {
  AddRepInstanceOnPaths("ri1", {Chain("top", "p1"), {}, Chain("top", "p2")});
  world.AddRepInstance("ri2", &rep).links->aggregating = &world.Add("owner");
  const QORRawCollPV& paths = world.MakePathList({{&rep}});
  for (int mode : {1, 2, 3}) {
    EXPECT_GT(
        SweepEveryCall(
            world,
            [&] { QORKSRXManagerServices::XHighlightInKSREditor(AsEditor(editor), paths, mode); }),
        20)
        << mode;
  }
}

}  // namespace
