// Instances and references: the RFLP way under the node the lookup finds,
// the instance before the reference, and otherwise the occurrences under the
// top object of the editor's root path, published by the driver's rule. The
// call's result is never written here.
#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "HostSweeps.h"
#include "ListLifetimes.h"
#include "ReferenceJournal.h"
#include "TestSupport.h"

using qorsim::FaultKind;
using qorsim::Iface;
using qorsim::Object;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::UnorderedElementsAreArray;

namespace {

// An editor whose root path is an RFLP tree: a root node of type 4 with a
// product view (type 8) standing for one component, `comp`.
class InstanceBranchTest : public WorldTest {
 public:
  InstanceBranchTest()
      : editor(world.AddEditor("editor")),
        rflp(world.AddTreeNode("rflp", 4)),
        productView(world.AddTreeNode("productView", 8).Offer(Iface::PLMComponentsSet)),
        comp(world.AddComponent("comp")),
        product(world.AddAdpType("productType", "PRODUCT")) {
    productView.links->components = {&comp};
    rflp.children = {&world.AddTreeNode("functionalView", 6), &productView};
    editor.rootChain = {&rflp};
  }

  // An entity of the product view when `inProductView`, else one that no
  // view of the tree shows.
  Object& AddInstance(const std::string& name, bool inProductView) {
    Object& o = world.AddInstance(name);
    if (inProductView) o.adpType = &product;
    return o;
  }
  std::vector<Object*> Occurrences(const std::string& prefix, int count) {
    std::vector<Object*> out;
    for (int i = 1; i <= count; ++i) {
      out.push_back(&world.AddOccurrence(prefix + std::to_string(i)));
    }
    return out;
  }
  HRESULT Highlight(std::initializer_list<const Object*> leaves, int mode) {
    std::vector<std::vector<const Object*>> paths;
    for (const Object* leaf : leaves) paths.push_back({leaf});
    return QORKSRXManagerServices::XHighlightInKSREditor(AsEditor(editor),
                                                         world.MakePathList(paths), mode);
  }
  qorsim::SetRecord& Target(int mode) {
    return (mode == 2 ? editor.highlightSet : editor.selectionSet)->record;
  }
  // The root objects the occurrences were asked under, in order.
  std::vector<std::string> OccurrenceSearches() const {
    std::vector<std::string> out;
    for (const qorsim::Call& call : world.Journal()) {
      if (call.op == "ListOccurrences") out.push_back(call.target + " " + call.ArgsText());
    }
    return out;
  }

  Object& editor;
  Object& rflp;
  Object& productView;
  Object& comp;
  Object& product;
};

// ---- which way, by mode

struct WayCase {
  const char* name;
  // Builds the world and returns the leaf.
  std::function<Object&(InstanceBranchTest&, qorsim::World&)> setUp;
  std::vector<std::string> published;
  bool fallback;  // published by the driver's rule: flag 0 and a dispatch in mode 3
  int lookups;    // GetCurrentRootPath calls of the lookups
  std::vector<std::string> searches;
};
void PrintTo(const WayCase& c, std::ostream* os) { *os << c.name; }

class InstanceWayTest : public InstanceBranchTest,
                        public ::testing::WithParamInterface<std::tuple<WayCase, int>> {};

TEST_P(InstanceWayTest, TakesTheFirstWayThatFindsANode) {
  const WayCase& c = std::get<0>(GetParam());
  const int mode = std::get<1>(GetParam());
  Object& leaf = c.setUp(*this, world);

  // Published or not, a path of this branch writes no result.
  EXPECT_HR(E_FAIL, Highlight({&leaf}, mode));

  qorsim::SetRecord& target = Target(mode);
  EXPECT_EQ(target.Paths(), c.published);
  const int flag = mode == 2 ? -1 : (mode == 3 && c.fallback) ? 0 : 1;
  for (const qorsim::Received& r : target.received) EXPECT_EQ(r.flag, flag);
  EXPECT_EQ(target.dispatched, mode == 3 && c.fallback && !c.published.empty() ? 1 : 0);
  EXPECT_THAT(Target(mode == 2 ? 1 : 2).received, IsEmpty());
  EXPECT_EQ(OccurrenceSearches(), c.searches);
  // One root path per lookup, and one for the fallback when it ran.
  EXPECT_EQ(world.CountCalls("GetCurrentRootPath"), c.lookups + (c.fallback ? 1 : 0));
  if (!c.fallback) {
    EXPECT_EQ(world.CountCalls("Clone"), 0);
    EXPECT_EQ(world.CountCalls("FindElement"), 0);
  }
}

const WayCase kWays[] = {
    // Found for the instance: the reference is never looked up.
    {"InstanceWay",
     [](InstanceBranchTest& t, qorsim::World& world) -> Object& {
       Object& leaf = t.AddInstance("leaf", true).Offer(Iface::PLMNavReference);
       leaf.occurrences[&t.rflp] = {&world.AddOccurrence("underRoot")};
       Object& inst = t.AddInstance("inst", false);
       leaf.links->instances = {&inst};
       inst.occurrences[&t.comp] = t.Occurrences("occ", 2);
       return leaf;
     },
     // Handled as a reference by the highlight: its instances, then itself.
     {"occ1", "occ2", "leaf"},
     false,
     1,
     {"inst root=comp"}},
    {"InstanceWayPlainInstance",
     [](InstanceBranchTest& t, qorsim::World& world) -> Object& {
       Object& leaf = t.AddInstance("leaf", true);
       leaf.occurrences[&t.rflp] = {&world.AddOccurrence("underRoot")};
       leaf.occurrences[&t.comp] = t.Occurrences("occ", 1);
       return leaf;
     },
     {"occ1"},
     false,
     1,
     {"leaf root=comp"}},
    // The instance's lookup fails; the reference's finds the node.
    {"ReferenceWay",
     [](InstanceBranchTest& t, qorsim::World& world) -> Object& {
       Object& leaf = t.AddInstance("leaf", true).Offer(Iface::PLMNavReference);
       leaf.occurrences[&t.rflp] = {&world.AddOccurrence("underRoot")};
       world.Script("GetCurrentRootPath", &t.editor, FaultKind::Fail, kHostFailure, 1);
       return leaf;
     },
     {"leaf"},
     false,
     2,
     {}},
    // The instance's lookup succeeds without a node: its root path came
    // back empty.
    {"ReferenceWayAfterALookupWithoutANode",
     [](InstanceBranchTest& t, qorsim::World& world) -> Object& {
       Object& leaf = t.AddInstance("leaf", true).Offer(Iface::PLMNavReference);
       world.Script("GetCurrentRootPath", &t.editor, FaultKind::SucceedEmpty, S_OK, 1);
       return leaf;
     },
     {"leaf"},
     false,
     2,
     {}},
    {"ReferenceOnly",
     [](InstanceBranchTest& t, qorsim::World& world) -> Object& {
       Object& leaf = world.AddReference("leaf");
       leaf.adpType = &t.product;
       world.AddInstance("ref1", &leaf).occurrences[&t.comp] = t.Occurrences("ref1occ", 1);
       return leaf;
     },
     {"ref1occ1", "leaf"},
     false,
     1,
     {"ref1 root=comp"}},
    // No node for either: the occurrences under the root's top object,
    // asked of the instance only, each below a clone of the root path.
    {"FallbackForBoth",
     [](InstanceBranchTest& t, qorsim::World&) -> Object& {
       Object& leaf = t.AddInstance("leaf", false).Offer(Iface::PLMNavReference);
       leaf.occurrences[&t.rflp] = t.Occurrences("o", 2);
       return leaf;
     },
     {"rflp/o1", "rflp/o2"},
     true,
     2,
     {"leaf root=rflp"}},
    {"FallbackForAReference",
     [](InstanceBranchTest& t, qorsim::World& world) -> Object& {
       Object& leaf = world.AddReference("leaf");
       leaf.occurrences[&t.rflp] = t.Occurrences("o", 1);
       return leaf;
     },
     {"rflp/o1"},
     true,
     1,
     {"leaf root=rflp"}},
    // An editor that is no RFLP tree always takes the fallback.
    {"FallbackTopNotATreeNode",
     [](InstanceBranchTest& t, qorsim::World& world) -> Object& {
       Object& top = world.Add("top");
       t.editor.rootChain = {&top, &t.rflp};
       Object& leaf = t.AddInstance("leaf", true);
       leaf.occurrences[&top] = t.Occurrences("o", 1);
       return leaf;
     },
     {"top/rflp/o1"},
     true,
     1,
     {"leaf root=top"}},
    {"FallbackRootOfAnotherType",
     [](InstanceBranchTest& t, qorsim::World& world) -> Object& {
       Object& top = world.AddTreeNode("top", 5);
       top.children = {&t.productView};
       t.editor.rootChain = {&top};
       Object& leaf = t.AddInstance("leaf", true);
       leaf.occurrences[&top] = t.Occurrences("o", 1);
       return leaf;
     },
     {"top/o1"},
     true,
     1,
     {"leaf root=top"}},
    // An empty root path: the lookups succeed without a node, and the
    // fallback has nothing to search under.
    {"EmptyRootPath",
     [](InstanceBranchTest& t, qorsim::World&) -> Object& {
       t.editor.rootChain.clear();
       Object& leaf = t.AddInstance("leaf", true).Offer(Iface::PLMNavReference);
       leaf.occurrences[nullptr] = t.Occurrences("o", 1);
       return leaf;
     },
     {},
     true,
     2,
     {}},
};

std::string WayCaseName(const ::testing::TestParamInfo<std::tuple<WayCase, int>>& info) {
  return std::string(std::get<0>(info.param).name) + "_Mode" +
         std::to_string(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Ways, InstanceWayTest,
                         ::testing::Combine(::testing::ValuesIn(kWays), ::testing::Values(1, 2, 3)),
                         WayCaseName);

// ---- the editor variable

// The fallback's root path writes the driver's editor variable, and the
// later lookups use that editor; a lookup's own write-back stays inside it.
TEST_F(InstanceBranchTest, LaterStepsUseTheEditorThatTheFallbacksRootPathNamed) {
  Object& other = world.AddEditor("other");
  other.rootChain = {&rflp};
  editor.rootChain = {&world.Add("top")};
  editor.frame->rootEditor = &other;
  Object& first = AddInstance("first", true);
  first.occurrences[world.Find("top")] = Occurrences("o", 1);
  Object& second = AddInstance("second", true);
  second.occurrences[&comp] = Occurrences("c", 1);

  EXPECT_HR(E_FAIL, Highlight({&first, &second}, 3));

  std::vector<std::string> roots;
  for (const qorsim::Call& call : world.Journal()) {
    if (call.op == "GetCurrentRootPath") roots.push_back(call.ArgsText());
  }
  // First path: the lookup in `editor`, whose write-back it keeps to
  // itself, then the fallback's, which reaches the driver. Second path: the
  // lookup in `other`.
  EXPECT_THAT(roots, ElementsAre("editor=editor, state=0", "editor=editor, state=0",
                                 "editor=other, state=0"));
  // The fallback publishes into the driver's set; the RFLP way takes the
  // set of the editor it was given.
  EXPECT_THAT(Target(3).Paths(), ElementsAre("top/o1"));
  EXPECT_EQ(Target(3).dispatched, 1);
  EXPECT_THAT(other.selectionSet->record.Paths(), ElementsAre("c1"));
  EXPECT_THAT(other.selectionSet->record.received[0].flag, 1);
}

// ---- the fallback's occurrences

class FallbackTest : public InstanceBranchTest {
 protected:
  // An instance that no view shows, with three occurrences under the root.
  FallbackTest() : leaf(AddInstance("leaf", false)) {
    leaf.occurrences[&rflp] = Occurrences("o", 3);
  }
  Object& leaf;
};

TEST_F(FallbackTest, AnOccurrenceWithoutAPathBuilderIsSkipped) {
  world.Find("o2")->Withdraw(Iface::BuildPath);

  EXPECT_HR(E_FAIL, Highlight({&leaf}, 1));

  EXPECT_THAT(Target(1).Paths(), ElementsAre("rflp/o1", "rflp/o3"));
  EXPECT_EQ(world.CountCalls("Clone"), 2);
}

TEST_F(FallbackTest, NullOccurrencesArePassedOver) {
  leaf.occurrences[&rflp].insert(leaf.occurrences[&rflp].begin(), nullptr);
  leaf.occurrences[&rflp].push_back(nullptr);

  Highlight({&leaf}, 1);

  EXPECT_THAT(Target(1).Paths(), ElementsAre("rflp/o1", "rflp/o2", "rflp/o3"));
}

TEST_F(FallbackTest, ThePathsResultIsTheOneBefore) {
  Object& before = world.AddComponent("before");
  editor.rootChain = {&rflp};
  world.Script("BuildPathElement", &before, FaultKind::ReturnSuccess, kOtherSuccess);
  world.Script("BuildPathElement", world.Find("o1"), FaultKind::Fail, kHostFailure);

  EXPECT_HR(kOtherSuccess, Highlight({&before, &leaf}, 1));

  EXPECT_THAT(Target(1).Paths(), ElementsAre("before", "rflp/o2", "rflp/o3"));
}

struct OccurrenceFaultCase {
  const char* name;
  const char* op;
  const char* on;  // null: any object
  FaultKind kind;
  HRESULT hr;
  int times;
  std::vector<std::string> published;
  int searches = 1;  // ListOccurrences
};
void PrintTo(const OccurrenceFaultCase& c, std::ostream* os) { *os << c.name; }

class FallbackFaultTest : public FallbackTest,
                          public ::testing::WithParamInterface<OccurrenceFaultCase> {};

TEST_P(FallbackFaultTest, AFailureSkipsWhatItConcerns) {
  const OccurrenceFaultCase& c = GetParam();
  // Aimed at the fallback: scripted once the lookup has read the tree.
  world.OnCall("GetChildren", &rflp, [&] {
    world.Script(c.op, c.on ? world.Find(c.on) : nullptr, c.kind, c.hr, c.times);
  });

  EXPECT_HR(E_FAIL, Highlight({&leaf}, 3));

  EXPECT_EQ(Target(3).Paths(), c.published);
  EXPECT_EQ(Target(3).dispatched, c.published.empty() ? 0 : 1);
  EXPECT_EQ(world.CountCalls("ListOccurrences"), c.searches);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FallbackFaultTest,
    ::testing::Values(
        OccurrenceFaultCase{"RootPathFails",
                            "GetCurrentRootPath",
                            "editor",
                            FaultKind::Fail,
                            kHostFailure,
                            1,
                            {},
                            0},
        OccurrenceFaultCase{"RootPathOtherSuccess",
                            "GetCurrentRootPath",
                            "editor",
                            FaultKind::ReturnSuccess,
                            kOtherSuccess,
                            1,
                            {"rflp/o1", "rflp/o2", "rflp/o3"}},
        OccurrenceFaultCase{
            "NoRootObject", "FindElement", nullptr, FaultKind::Fail, kHostFailure, 1, {}, 0},
        OccurrenceFaultCase{
            "OccurrencesFail", "ListOccurrences", "leaf", FaultKind::Fail, kHostFailure, 1, {}},
        // What a failed search listed is given back, not published.
        OccurrenceFaultCase{"OccurrencesFailWithEntries",
                            "ListOccurrences",
                            "leaf",
                            FaultKind::FailWithObject,
                            kHostFailure,
                            1,
                            {}},
        OccurrenceFaultCase{"OccurrencesOtherSuccess",
                            "ListOccurrences",
                            "leaf",
                            FaultKind::ReturnSuccess,
                            kOtherSuccess,
                            1,
                            {"rflp/o1", "rflp/o2", "rflp/o3"}},
        OccurrenceFaultCase{"BuilderQueryFails",
                            "QueryInterface",
                            "o1",
                            FaultKind::Fail,
                            kHostFailure,
                            1,
                            {"rflp/o2", "rflp/o3"}},
        OccurrenceFaultCase{"BuilderQueryFailsWithAnInterface",
                            "QueryInterface",
                            "o1",
                            FaultKind::FailWithObject,
                            kHostFailure,
                            1,
                            {"rflp/o2", "rflp/o3"}},
        OccurrenceFaultCase{
            "NoClone", "Clone", nullptr, FaultKind::Fail, kHostFailure, 1, {"rflp/o2", "rflp/o3"}},
        OccurrenceFaultCase{"BuildFails",
                            "BuildPathElement",
                            "o2",
                            FaultKind::Fail,
                            kHostFailure,
                            1,
                            {"rflp/o1", "rflp/o3"}},
        OccurrenceFaultCase{"BuildFailsWithAnElement",
                            "BuildPathElement",
                            "o2",
                            FaultKind::FailWithObject,
                            kHostFailure,
                            1,
                            {"rflp/o1", "rflp/o3"}},
        OccurrenceFaultCase{"BuildSucceedsEmpty",
                            "BuildPathElement",
                            "o2",
                            FaultKind::SucceedEmpty,
                            S_OK,
                            1,
                            {"rflp/o1", "rflp/o3"}},
        OccurrenceFaultCase{"BuildOtherSuccess",
                            "BuildPathElement",
                            "o3",
                            FaultKind::ReturnSuccess,
                            kOtherSuccess,
                            1,
                            {"rflp/o1", "rflp/o2", "rflp/o3"}}),
    [](const ::testing::TestParamInfo<OccurrenceFaultCase>& info) { return info.param.name; });

// An empty root path has no top object to search under: nothing is asked.
TEST_F(FallbackTest, AnEmptyRootPathMakesNoSearch) {
  editor.rootChain.clear();
  leaf.occurrences[nullptr] = Occurrences("any", 1);

  EXPECT_HR(E_FAIL, Highlight({&leaf}, 3));

  EXPECT_THAT(Target(3).received, IsEmpty());
  EXPECT_EQ(Target(3).dispatched, 0);
  EXPECT_EQ(world.CountCalls("FindElement"), 0);
  EXPECT_EQ(world.CountCalls("ListOccurrences"), 0);
}

// The root object goes back right after the search; each occurrence's
// element, clone and builder before the next one; the occurrences, the
// list's RemoveAll, the root path and the list at the end.
TEST_F(FallbackTest, GivesBackEachReferenceInItsOrder) {
  world.SetJournalReferences(true);
  world.SetJournalLifetimes(true);
  leaf.occurrences[&rflp].pop_back();

  Highlight({&leaf}, 3);

  std::vector<std::string> journal = ReferenceJournal(
      world, {"ListOccurrences", "AddElement", "FindElement", "RemoveAll", "~QORRawCollPV",
              "BuildPathElement", "Clone", "GetCurrentRootPath", "~QORPathElement"});
  // From the fallback's root path on.
  auto fallback = std::find_if(journal.rbegin(), journal.rend(), [](const std::string& e) {
                    return e.rfind("QORKSRNavUtilities.GetCurrentRootPath", 0) == 0;
                  }).base();
  ASSERT_NE(fallback, journal.begin());
  EXPECT_THAT(std::vector<std::string>(fallback, journal.end()),
              ElementsAre("QORPathElement.FindElement(iid=CLSID_QORBaseUnknown) via QORPathElement",
                          "leaf.ListOccurrences(root=rflp) via QORIPLMNavInstance",
                          "rflp.Release() via QORBaseUnknown",
                          "QORPathElement.Clone(path=[rflp]) via QORPathElement",
                          "o1.BuildPathElement(parent=[rflp]) via QORIBuildPath",
                          "editor.cso.AddElement(element=[rflp/o1], notify=0) via QORCSO",
                          "QORPathElement.Release(path=[rflp/o1]) via QORPathElement",
                          "QORPathElement.Release(path=[rflp]) via QORPathElement",
                          "o1.Release() via QORIBuildPath",
                          "QORPathElement.Clone(path=[rflp]) via QORPathElement",
                          "o2.BuildPathElement(parent=[rflp]) via QORIBuildPath",
                          "editor.cso.AddElement(element=[rflp/o2], notify=0) via QORCSO",
                          "QORPathElement.Release(path=[rflp/o2]) via QORPathElement",
                          "QORPathElement.Release(path=[rflp]) via QORPathElement",
                          "o2.Release() via QORIBuildPath", "o1.Release() via QORIPLMNavOccurrence",
                          "o2.Release() via QORIPLMNavOccurrence",
                          ::testing::StartsWith("QORRawCollPV.RemoveAll("),
                          // The root path goes before the occurrence list.
                          ::testing::StartsWith("QORPathElement.~QORPathElement("),
                          ::testing::StartsWith("QORRawCollPV.~QORRawCollPV("),
                          "leaf.Release() via QORIPLMNavInstance"));
}

// A failed search ends the fallback; the root object still goes back right
// after it, before what the search listed and the list's RemoveAll.
TEST_F(FallbackTest, AFailedSearchGivesBackTheRootObjectBeforeWhatItListed) {
  world.SetJournalReferences(true);
  world.SetJournalLifetimes(true);
  leaf.occurrences[&rflp].pop_back();
  world.Script("ListOccurrences", &leaf, FaultKind::FailWithObject, kHostFailure, 1);

  Highlight({&leaf}, 3);

  const std::vector<std::string> journal =
      ReferenceJournal(world, {"ListOccurrences", "RemoveAll", "Clone"});
  const auto search = std::find(journal.begin(), journal.end(),
                                "leaf.ListOccurrences(root=rflp) via QORIPLMNavInstance");
  ASSERT_GE(journal.end() - search, 5);
  EXPECT_THAT(
      std::vector<std::string>(search + 1, search + 5),
      ElementsAre("rflp.Release() via QORBaseUnknown", "o1.Release() via QORIPLMNavOccurrence",
                  "o2.Release() via QORIPLMNavOccurrence",
                  ::testing::StartsWith("QORRawCollPV.RemoveAll(")));
  EXPECT_EQ(world.CountCalls("Clone"), 0);
}

// The fallback's occurrence list is given back whole: each occurrence
// released, then the list emptied with RemoveAll(1), then destroyed. Only
// the journal tells these apart from a list destroyed without RemoveAll,
// emptied with another value or emptied first.
class FallbackListTest;

struct FallbackListCase {
  const char* name;
  // Arranges the world and returns the leaf; the occurrences it listed and
  // the list's size follow.
  std::function<Object&(FallbackListTest&, qorsim::World&)> setUp;
  std::string filledBy;
  std::vector<std::string> entries;
  int size;
};
void PrintTo(const FallbackListCase& c, std::ostream* os) { *os << c.name; }

class FallbackListTest : public FallbackTest,
                         public ::testing::WithParamInterface<FallbackListCase> {
 public:
  using FallbackTest::leaf;
  using InstanceBranchTest::rflp;
};

TEST_P(FallbackListTest, TheOccurrencesAreReleasedThenTheListEmptiedWithOneThenDestroyed) {
  const FallbackListCase& c = GetParam();
  Object& entity = c.setUp(*this, world);
  world.SetJournalReferences(true);
  world.SetJournalLifetimes(true);

  Highlight({&entity}, 1);

  const ListEnd got = EndOfList(world, c.filledBy, "QORIPLMNavOccurrence");
  ASSERT_FALSE(got.list.empty());
  EXPECT_THAT(got.released, UnorderedElementsAreArray(c.entries));
  EXPECT_EQ(got.made, "QORRawCollPV(initialSize=0)");
  EXPECT_THAT(got.end, ElementsAre("RemoveAll(memoryHandling=1, size=" + std::to_string(c.size) +
                                       ", nonNull=" + "0" + ")",
                                   "~QORRawCollPV(size=0)"));
}

INSTANTIATE_TEST_SUITE_P(
    Lists, FallbackListTest,
    ::testing::Values(
        FallbackListCase{"AnInstance",
                         [](FallbackListTest& t, qorsim::World&) -> Object& { return t.leaf; },
                         "leaf.ListOccurrences(root=rflp)",
                         {"o1", "o2", "o3"},
                         3},
        FallbackListCase{
            "AReference",
            [](FallbackListTest& t, qorsim::World& world) -> Object& {
              Object& r = world.AddReference("r");
              r.occurrences[&t.rflp] = {&world.AddOccurrence("ro1"), &world.AddOccurrence("ro2")};
              return r;
            },
            "r.ListOccurrences(root=rflp)",
            {"ro1", "ro2"},
            2},
        FallbackListCase{"NullEntries",
                         [](FallbackListTest& t, qorsim::World&) -> Object& {
                           auto& listed = t.leaf.occurrences[&t.rflp];
                           listed.insert(listed.begin() + 1, nullptr);
                           listed.push_back(nullptr);
                           return t.leaf;
                         },
                         "leaf.ListOccurrences(root=rflp)",
                         {"o1", "o2", "o3"},
                         5},
        // What a failed search listed goes back the same way.
        FallbackListCase{"AFailedSearch",
                         [](FallbackListTest& t, qorsim::World& world) -> Object& {
                           world.Script("ListOccurrences", &t.leaf, FaultKind::FailWithObject,
                                        kHostFailure, 1);
                           return t.leaf;
                         },
                         "leaf.ListOccurrences(root=rflp)",
                         {"o1", "o2", "o3"},
                         3}),
    [](const ::testing::TestParamInfo<FallbackListCase>& info) { return info.param.name; });

// ---- nothing held after any failure or exception

TEST_F(FallbackTest, AFailureOrAnExceptionAtAnyCallLeavesNothingHeld) {
  leaf.Offer(Iface::PLMNavReference);
  for (int mode : {1, 2, 3}) {
    EXPECT_GT(SweepEveryCall(world, [&] { Highlight({&leaf}, mode); }), 20) << mode;
  }
}

TEST_F(InstanceBranchTest, TheRFLPWayLeavesNothingHeldAfterAnyFailureOrException) {
  Object& leaf = AddInstance("leaf", true).Offer(Iface::PLMNavReference);
  Object& inst = AddInstance("inst", false);
  leaf.links->instances = {&inst};
  inst.occurrences[&comp] = Occurrences("occ", 2);
  for (int mode : {1, 3}) {
    EXPECT_GT(SweepEveryCall(world, [&] { Highlight({&leaf}, mode); }), 20) << mode;
  }
}

// The RFLP highlight takes the node and the entity by value. Their copies are
// made, and given back, in one order on every compiler: the node's reference
// first, the entity's first back (left to the compiler, clang and GCC differ).
TEST_F(InstanceBranchTest, TheRFLPWayCopiesTheNodeThenTheEntityAndGivesBackTheEntityFirst) {
  world.SetJournalReferences(true);
  Object& leaf = AddInstance("leaf", true);

  Highlight({&leaf}, 1);

  const std::vector<std::string> journal = ReferenceJournal(world, {"GetCSO"});
  const std::vector<std::string> copies = {"productView.AddRef() via QORIImmUITreeNode",
                                           "leaf.AddRef() via QORIPLMNavInstance",
                                           "editor.GetCSO() via QORFrmEditor"};
  EXPECT_NE(std::search(journal.begin(), journal.end(), copies.begin(), copies.end()),
            journal.end());
  // The member's copies, then the branch's own holders, then the driver's.
  ASSERT_GE(journal.size(), 5u);
  EXPECT_THAT(std::vector<std::string>(journal.end() - 5, journal.end()),
              ElementsAre("leaf.Release() via QORIPLMNavInstance",
                          "productView.Release() via QORIImmUITreeNode",
                          "leaf.Release() via QORIPLMNavInstance",
                          "productView.Release() via QORIImmUITreeNode",
                          "leaf.Release() via QORIPLMNavInstance"));
}

}  // namespace
