// HighlightRFLPEntity: the instances of a reference (or the instance itself)
// searched under each component of a node's set, instance-major; a path
// element per occurrence, or to the instance itself where there is none; the
// reference's own element last; every element published with flag 1 into
// the mode's target set, which is neither emptied nor notified.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Lifetimes.h"
#include "ListLifetimes.h"
#include "TestSupport.h"

using qorsim::FaultKind;
using qorsim::Iface;
using qorsim::Object;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using ::testing::UnorderedElementsAreArray;

namespace {

// A node whose set holds three components, and a reference with two
// instances, each of which has one occurrence under each component.
class EntityHighlightTest : public WorldTest {
 protected:
  EntityHighlightTest() {
    node.Offer(Iface::PLMComponentsSet);
    node.links->components = {&c1, &c2, &c3};
    for (Object* instance : {&i1, &i2}) {
      for (Object* component : {&c1, &c2, &c3}) {
        Object& occurrence = world.AddOccurrence(instance->Name() + "@" + component->Name());
        instance->occurrences[component] = {&occurrence};
      }
    }
  }

  HRESULT Highlight(Object& entity, int mode = XHighlightSelect) {
    return QORKSRXManagerServicesProbe::HighlightRFLPEntity(AsEditor(editor), entity.Identity(),
                                                            node.Identity(), mode);
  }
  qorsim::SetRecord& Selection() { return editor.selectionSet->record; }
  qorsim::SetRecord& Highlighted() { return editor.highlightSet->record; }
  // The occurrence searches, as "instance.ListOccurrences(root=component)".
  std::vector<std::string> Searches() const {
    std::vector<std::string> out;
    for (const qorsim::Call& c : world.Journal()) {
      if (c.op == "ListOccurrences") out.push_back(c.Text());
    }
    return out;
  }

  Object& editor = world.AddEditor("editor");
  Object& node = world.AddTreeNode("node", 8);
  Object& c1 = world.AddComponent("c1");
  Object& c2 = world.AddComponent("c2");
  Object& c3 = world.AddComponent("c3");
  Object& ref = world.AddReference("ref");
  Object& i1 = world.AddInstance("i1", &ref);
  Object& i2 = world.AddInstance("i2", &ref);
};

// How the call ends, after the reference's own element: the reference given
// back, then each instance given back and cleared and the instance list
// emptied, the same for the components, and only then both lists destroyed,
// the instance list first; the two copies go last.
TEST_F(EntityHighlightTest, BothListsAreEmptiedBeforeEitherIsDestroyed) {
  world.SetJournalReferences(true);
  world.SetJournalLifetimes(true);

  EXPECT_HR(S_OK, Highlight(ref));

  std::vector<std::string> steps = Lifetimes(world)
                                       .List("node.GetComponents()", "components")
                                       .List("ref.ListInstances()", "instances")
                                       .ReleasesOf({"ref", "node", "i1", "i2", "c1", "c2", "c3"})
                                       .Calls({"BuildPathElement"})
                                       .Steps();
  EXPECT_THAT(steps, Contains("components(0)"));
  EXPECT_THAT(steps, Contains("instances(0)"));
  const auto last = std::find(steps.rbegin(), steps.rend(), "ref.BuildPathElement");
  ASSERT_NE(last, steps.rend());
  const std::vector<std::string> end(last.base(), steps.end());
  ASSERT_EQ(end.size(), 13u) << ::testing::PrintToString(end);
  EXPECT_THAT(
      std::vector<std::string>(end.begin(), end.begin() + 11),
      ElementsAre("ref.Release",  // the reference's builder
                  "ref.Release", "i1.Release", "i2.Release", "instances.RemoveAll(1, nonNull=0)",
                  "c1.Release", "c2.Release", "c3.Release", "components.RemoveAll(1, nonNull=0)",
                  "~instances", "~components"));
  EXPECT_THAT(std::vector<std::string>(end.begin() + 11, end.end()),
              UnorderedElementsAre("ref.Release", "node.Release"));
}

TEST_F(EntityHighlightTest, AReferenceSearchesEachInstanceUnderEachComponentInstanceMajor) {
  EXPECT_HR(S_OK, Highlight(ref));

  EXPECT_THAT(Searches(),
              ElementsAre("i1.ListOccurrences(root=c1)", "i1.ListOccurrences(root=c2)",
                          "i1.ListOccurrences(root=c3)", "i2.ListOccurrences(root=c1)",
                          "i2.ListOccurrences(root=c2)", "i2.ListOccurrences(root=c3)"));
  EXPECT_THAT(Selection().Paths(),
              ElementsAre("i1@c1", "i1@c2", "i1@c3", "i2@c1", "i2@c2", "i2@c3", "ref"));
  EXPECT_THAT(Flags(Selection()), ElementsAreArray(std::vector<int>(7, 1)));
  // Every element is built without a parent path.
  for (const qorsim::Call& c : world.Journal()) {
    if (c.op == "BuildPathElement") {
      EXPECT_EQ(c.ArgsText(), "parent=<null>");
    }
  }
  EXPECT_EQ(Selection().emptied, 0);
  EXPECT_EQ(Selection().dispatched, 0);
  EXPECT_EQ(world.CountCalls("GetHSO"), 0);
}

TEST_F(EntityHighlightTest, AnInstanceIsSearchedItselfAndHasNoElementOfItsReference) {
  EXPECT_HR(S_OK, Highlight(i2));

  EXPECT_THAT(Searches(), ElementsAre("i2.ListOccurrences(root=c1)", "i2.ListOccurrences(root=c2)",
                                      "i2.ListOccurrences(root=c3)"));
  EXPECT_THAT(Selection().Paths(), ElementsAre("i2@c1", "i2@c2", "i2@c3"));
  EXPECT_EQ(world.CountCalls("ListInstances"), 0);
}

TEST_F(EntityHighlightTest, AnObjectThatIsBothReferenceAndInstanceIsAReference) {
  Object& both = world.AddReference("both").Offer(Iface::PLMNavInstance);
  both.links->instances = {&i1};
  both.occurrences[nullptr] = {&world.AddOccurrence("both@any")};

  EXPECT_HR(S_OK, Highlight(both));

  EXPECT_EQ(world.CountCalls("both", "ListInstances"), 1);
  EXPECT_EQ(world.CountCalls("both", "ListOccurrences"), 0);
  EXPECT_THAT(Selection().Paths(), ElementsAre("i1@c1", "i1@c2", "i1@c3", "both"));
}

// ---- the target set and the flag

struct HighlightModeCase {
  int mode;
  bool highlightSet;
};
void PrintTo(const HighlightModeCase& c, std::ostream* os) {
  *os << "mode " << c.mode << (c.highlightSet ? ", highlight set" : ", selection set");
}

class EntityHighlightModeTest : public EntityHighlightTest,
                                public ::testing::WithParamInterface<HighlightModeCase> {};

TEST_P(EntityHighlightModeTest, PublishesIntoTheModesSetWithImmediateNotification) {
  const HighlightModeCase& c = GetParam();

  EXPECT_HR(S_OK, Highlight(i1, c.mode));

  qorsim::SetRecord& target = c.highlightSet ? Highlighted() : Selection();
  qorsim::SetRecord& other = c.highlightSet ? Selection() : Highlighted();
  EXPECT_THAT(target.Paths(), ElementsAre("i1@c1", "i1@c2", "i1@c3"));
  // Flag 1 in every mode, mode 3 included; -1 records AddToHighlight.
  EXPECT_THAT(Flags(target), ElementsAreArray(std::vector<int>(3, c.highlightSet ? -1 : 1)));
  EXPECT_THAT(other.received, IsEmpty());
  EXPECT_EQ(world.CountCalls(c.highlightSet ? "GetCSO" : "GetHSO"), 0);
  EXPECT_EQ(world.CountCalls(c.highlightSet ? "GetHSO" : "GetCSO"), 1);
  for (const char* op : {"Empty", "EmptyHighlight", "DispatchChange"}) {
    EXPECT_EQ(world.CountCalls(op), 0) << op;
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, EntityHighlightModeTest,
                         // clang-format off
                         ::testing::Values(HighlightModeCase{1, false},
                                           HighlightModeCase{2, true},
                                           HighlightModeCase{3, false},
                                           HighlightModeCase{0, false},
                                           HighlightModeCase{4, false},
                                           HighlightModeCase{-1, false}));
// clang-format on

TEST_F(EntityHighlightTest, WithoutTheModesSetEverythingRunsAndNothingIsPublished) {
  editor.selectionSet = nullptr;
  Object& highlight = *editor.highlightSet;
  world.Script("BuildPathElement", &ref, FaultKind::Fail, kHostFailure);

  // The result is the last build's, the reference's.
  EXPECT_HR(kHostFailure, Highlight(ref, 1));

  EXPECT_EQ(world.CountCalls("ListOccurrences"), 6);
  EXPECT_EQ(world.CountCalls("BuildPathElement"), 7);
  EXPECT_THAT(highlight.record.received, IsEmpty());
  EXPECT_EQ(world.CountCalls("GetHSO"), 0);

  // The same for mode 2 without a highlight set.
  world.ClearJournal();
  editor.highlightSet = nullptr;
  EXPECT_HR(S_OK, Highlight(i1, 2));
  EXPECT_EQ(world.CountCalls("BuildPathElement"), 3);
}

// ---- falling back to the instance itself

TEST_F(EntityHighlightTest, AnInstanceWithoutOccurrencesUnderAComponentStandsForItself) {
  i1.occurrences = {{&c2, {&world.AddOccurrence("only")}}};

  EXPECT_HR(S_OK, Highlight(i1));

  EXPECT_THAT(Selection().Paths(), ElementsAre("i1", "only", "i1"));
  EXPECT_EQ(world.CountCalls("ListOccurrences"), 3);
}

TEST_F(EntityHighlightTest, ANullComponentGivesTheInstanceItsOwnElementWithoutASearch) {
  node.links->components = {&c1, nullptr, &c3};

  EXPECT_HR(S_OK, Highlight(i1));

  EXPECT_THAT(Searches(),
              ElementsAre("i1.ListOccurrences(root=c1)", "i1.ListOccurrences(root=c3)"));
  EXPECT_THAT(Selection().Paths(), ElementsAre("i1@c1", "i1", "i1@c3"));
}

TEST_F(EntityHighlightTest, AFailedSearchFallsBackToTheInstanceForThatComponentOnly) {
  // The failed search hands its occurrences out all the same: they are given
  // back unpublished.
  world.Script("ListOccurrences", &i1, FaultKind::FailWithObject, kHostFailure, 1);
  world.Script("BuildPathElement", &i1, FaultKind::Fail, kHostFailure);

  // The last write is the last occurrence's build.
  EXPECT_HR(S_OK, Highlight(i1));

  EXPECT_THAT(Selection().Paths(), ElementsAre("i1@c2", "i1@c3"));
  EXPECT_EQ(world.CountCalls("i1", "BuildPathElement"), 1);
  EXPECT_EQ(world.CountCalls("i1@c1", "BuildPathElement"), 0);
}

TEST_F(EntityHighlightTest, ASearchThatSucceedsEmptyFallsBackToTheInstance) {
  world.Script("ListOccurrences", &i1, FaultKind::SucceedEmpty, kOtherSuccess, 1);

  EXPECT_HR(S_OK, Highlight(i1));

  EXPECT_THAT(Selection().Paths(), ElementsAre("i1", "i1@c2", "i1@c3"));
}

TEST_F(EntityHighlightTest, NullOccurrencesAndOccurrencesThatBuildNoPathAreSkipped) {
  Object& a = world.AddOccurrence("a");
  Object& mute = world.AddOccurrence("mute");
  mute.Withdraw(Iface::BuildPath);
  Object& b = world.AddOccurrence("b");
  i1.occurrences = {{&c1, {&a, nullptr, &mute, &b}}};
  node.links->components = {&c1};
  world.Script("BuildPathElement", &b, FaultKind::ReturnSuccess, kOtherSuccess);

  // An occurrence without a builder leaves the result as the build before
  // it left it; the last build writes it.
  EXPECT_HR(kOtherSuccess, Highlight(i1));

  EXPECT_THAT(Selection().Paths(), ElementsAre("a", "b"));
  EXPECT_EQ(world.CountCalls("i1", "BuildPathElement"), 0);
}

TEST_F(EntityHighlightTest, NullInstancesAreSkipped) {
  ref.links->instances = {nullptr, &i2};

  EXPECT_HR(S_OK, Highlight(ref));

  EXPECT_THAT(Selection().Paths(), ElementsAre("i2@c1", "i2@c2", "i2@c3", "ref"));
}

// ---- building and the result

TEST_F(EntityHighlightTest, AFailedBuildPublishesNothingAndBecomesTheResult) {
  node.links->components = {&c1, &c2};
  // The element that the failed build hands out is given back unpublished.
  world.Script("BuildPathElement", world.Find("i1@c2"), FaultKind::FailWithObject, kHostFailure);

  EXPECT_HR(kHostFailure, Highlight(i1));

  EXPECT_THAT(Selection().Paths(), ElementsAre("i1@c1"));
}

TEST_F(EntityHighlightTest, ABuildThatSucceedsWithoutAnElementPublishesNothing) {
  node.links->components = {&c1};
  world.Script("BuildPathElement", FaultKind::SucceedEmpty, kOtherSuccess);

  EXPECT_HR(kOtherSuccess, Highlight(ref));

  EXPECT_THAT(Selection().received, IsEmpty());
}

TEST_F(EntityHighlightTest, TheReferencesOwnElementComesLastWhateverTheSearchesDid) {
  world.Script("BuildPathElement", world.Find("i2@c3"), FaultKind::Fail, kHostFailure);
  world.Script("BuildPathElement", &ref, FaultKind::ReturnSuccess, kOtherSuccess);

  EXPECT_HR(kOtherSuccess, Highlight(ref));

  EXPECT_EQ(Selection().Paths().back(), "ref");
  EXPECT_EQ(Selection().received.size(), 6u);
}

TEST_F(EntityHighlightTest, AReferenceThatCannotBuildAPathLeavesTheLastSearchsResult) {
  ref.Withdraw(Iface::BuildPath);
  world.Script("BuildPathElement", world.Find("i2@c3"), FaultKind::Fail, kHostFailure);

  EXPECT_HR(kHostFailure, Highlight(ref));

  EXPECT_EQ(Selection().received.size(), 5u);
}

// ---- what the node and the entity give to search

TEST_F(EntityHighlightTest, ANodeWithoutAComponentSetGivesAnInstanceNothing) {
  node.Withdraw(Iface::PLMComponentsSet);

  EXPECT_HR(E_FAIL, Highlight(i1));

  EXPECT_EQ(world.CountCalls("ListOccurrences"), 0);
  EXPECT_THAT(Selection().received, IsEmpty());
}

TEST_F(EntityHighlightTest, ANodeWithoutComponentsGivesAReferenceOnlyItsOwnElement) {
  node.links->components = {};
  world.Script("BuildPathElement", &ref, FaultKind::ReturnSuccess, kOtherSuccess);

  EXPECT_HR(kOtherSuccess, Highlight(ref));

  EXPECT_EQ(world.CountCalls("ListOccurrences"), 0);
  EXPECT_THAT(Selection().Paths(), ElementsAre("ref"));

  // Also when the node offers no set: the reference still gets its element.
  node.Withdraw(Iface::PLMComponentsSet);
  EXPECT_HR(kOtherSuccess, Highlight(ref));
  EXPECT_THAT(Selection().Paths(), ElementsAre("ref", "ref"));
}

TEST_F(EntityHighlightTest, AReferenceWithoutInstancesGetsOnlyItsOwnElement) {
  ref.links->instances = {};

  EXPECT_HR(S_OK, Highlight(ref));

  EXPECT_EQ(world.CountCalls("ListOccurrences"), 0);
  EXPECT_THAT(Selection().Paths(), ElementsAre("ref"));
}

TEST_F(EntityHighlightTest, AFailedListingSkipsTheSearchesButNotTheReference) {
  // The instances handed out with the failure are given back.
  world.Script("ListInstances", FaultKind::FailWithObject, kHostFailure);

  EXPECT_HR(S_OK, Highlight(ref));

  EXPECT_EQ(world.CountCalls("ListOccurrences"), 0);
  EXPECT_THAT(Selection().Paths(), ElementsAre("ref"));

  // Without a build of its own, the listing's failure is the result.
  ref.Withdraw(Iface::BuildPath);
  EXPECT_HR(kHostFailure, Highlight(ref));
}

// Any success of the listings lets the searches run, and any success of a
// search hands its occurrences on.
TEST_F(EntityHighlightTest, SuccessesOtherThanSOkCountAsSuccesses) {
  node.links->components = {&c1};
  world.Script("GetComponents", FaultKind::ReturnSuccess, kOtherSuccess);
  world.Script("ListInstances", FaultKind::ReturnSuccess, kOtherSuccess);
  world.Script("ListOccurrences", FaultKind::ReturnSuccess, kOtherSuccess);

  EXPECT_HR(S_OK, Highlight(ref));

  EXPECT_THAT(Selection().Paths(), ElementsAre("i1@c1", "i2@c1", "ref"));

  // With nothing to build after it, the search's own success is the result.
  world.ClearJournal();
  for (Object* o : {world.Find("i1@c1"), world.Find("i2@c1"), &ref}) o->Withdraw(Iface::BuildPath);
  EXPECT_HR(kOtherSuccess, Highlight(ref));
  EXPECT_EQ(world.CountCalls("ListOccurrences"), 2);
}

TEST_F(EntityHighlightTest, AFailedComponentListingSkipsTheSearchesOfAnInstance) {
  // The components handed out with the failure are given back.
  world.Script("GetComponents", FaultKind::FailWithObject, kHostFailure);

  EXPECT_HR(kHostFailure, Highlight(i1));

  EXPECT_EQ(world.CountCalls("ListOccurrences"), 0);
  EXPECT_THAT(Selection().received, IsEmpty());
}

TEST_F(EntityHighlightTest, AReferenceListingOverwritesTheComponentListingsResult) {
  world.Script("GetComponents", FaultKind::Fail, kHostFailure);
  world.Script("ListInstances", FaultKind::ReturnSuccess, kOtherSuccess);
  ref.Withdraw(Iface::BuildPath);

  EXPECT_HR(kOtherSuccess, Highlight(ref));

  EXPECT_EQ(world.CountCalls("ListOccurrences"), 0);
  EXPECT_THAT(Selection().received, IsEmpty());
}

TEST_F(EntityHighlightTest, AnEntityThatIsNeitherGivesTheComponentListingsResult) {
  Object& plain = world.AddComponent("plain");
  world.Script("GetComponents", FaultKind::ReturnSuccess, kOtherSuccess);

  EXPECT_HR(kOtherSuccess, Highlight(plain));
  node.Withdraw(Iface::PLMComponentsSet);
  EXPECT_HR(E_FAIL, Highlight(plain));

  EXPECT_THAT(Selection().received, IsEmpty());
  EXPECT_EQ(world.CountCalls("BuildPathElement"), 0);
}

// A query that fails while handing an interface out is no answer: the
// interface is given back and the branch it would steer is not taken.
TEST_F(EntityHighlightTest, QueriesThatFailWithAnInterfaceSteerNothing) {
  world.Script("QueryInterface", &node, FaultKind::FailWithObject, kHostFailure, 1);
  EXPECT_HR(E_FAIL, Highlight(i1));
  EXPECT_EQ(world.CountCalls("GetComponents"), 0);

  // The entity's reference query fails with an interface: it is taken as an
  // instance (its instance query comes next).
  Object& both = world.AddReference("both").Offer(Iface::PLMNavInstance);
  both.links->instances = {&i1};
  both.occurrences[nullptr] = {&world.AddOccurrence("both@any")};
  world.Script("QueryInterface", &both, FaultKind::FailWithObject, kHostFailure, 1);
  EXPECT_HR(S_OK, Highlight(both));
  EXPECT_EQ(world.CountCalls("both", "ListInstances"), 0);
  EXPECT_THAT(Selection().Paths(), ElementsAre("both@any", "both@any", "both@any"));
}

// ---- giving the lists back

// One list of the call, known by the host call that filled it ("" for the
// one the call filled itself), with the entries it held that are not null.
struct HeldList {
  std::string filledBy;
  std::string iface;
  std::vector<std::string> entries;
  int size;
};

class EntityHighlightListTest;

struct ListCase {
  const char* name;
  // Arranges the world and runs the call.
  std::function<void(EntityHighlightListTest&)> run;
  std::vector<HeldList> lists;
};
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class EntityHighlightListTest : public EntityHighlightTest,
                                public ::testing::WithParamInterface<ListCase> {
 public:
  using EntityHighlightTest::c1;
  using EntityHighlightTest::c3;
  using EntityHighlightTest::Highlight;
  using EntityHighlightTest::i1;
  using EntityHighlightTest::i2;
  using EntityHighlightTest::node;
  using EntityHighlightTest::ref;
  using WorldTest::world;
};

// Each list is given back whole before it goes: every entry released, then
// the list emptied with RemoveAll(1), then destroyed. A list destroyed
// without RemoveAll, emptied with another value or emptied first shows here
// only: the audit sees the references given back all the same.
TEST_P(EntityHighlightListTest, EachListIsReleasedThenEmptiedWithOneThenDestroyed) {
  world.SetJournalReferences(true);
  world.SetJournalLifetimes(true);

  GetParam().run(*this);

  for (const HeldList& want : GetParam().lists) {
    SCOPED_TRACE(want.filledBy.empty() ? "the list filled by the call" : want.filledBy);
    const ListEnd got = EndOfList(world, want.filledBy, want.iface);
    ASSERT_FALSE(got.list.empty());
    EXPECT_THAT(got.released, UnorderedElementsAreArray(want.entries));
    EXPECT_EQ(got.made, "QORRawCollPV(initialSize=0)");
    // Every entry was set to null before RemoveAll.
    EXPECT_THAT(got.end, ElementsAre("RemoveAll(memoryHandling=1, size=" +
                                         std::to_string(want.size) + ", nonNull=0)",
                                     "~QORRawCollPV(size=0)"));
  }
}

const char kComponent[] = "QORIPLMComponent";
const char kInstance[] = "QORIPLMNavInstance";
const char kOccurrence[] = "QORIPLMNavOccurrence";

INSTANTIATE_TEST_SUITE_P(
    Lists, EntityHighlightListTest,
    ::testing::Values(ListCase{"AReference",
                               [](EntityHighlightListTest& t) { t.Highlight(t.ref); },
                               {{"node.GetComponents()", kComponent, {"c1", "c2", "c3"}, 3},
                                {"ref.ListInstances()", kInstance, {"i1", "i2"}, 2},
                                {"i1.ListOccurrences(root=c1)", kOccurrence, {"i1@c1"}, 1},
                                {"i1.ListOccurrences(root=c2)", kOccurrence, {"i1@c2"}, 1},
                                {"i1.ListOccurrences(root=c3)", kOccurrence, {"i1@c3"}, 1},
                                {"i2.ListOccurrences(root=c1)", kOccurrence, {"i2@c1"}, 1},
                                {"i2.ListOccurrences(root=c2)", kOccurrence, {"i2@c2"}, 1},
                                {"i2.ListOccurrences(root=c3)", kOccurrence, {"i2@c3"}, 1}}},
                      // The instance list holds the entity's own instance.
                      ListCase{"AnInstance",
                               [](EntityHighlightListTest& t) { t.Highlight(t.i1); },
                               {{"", kInstance, {"i1"}, 1},
                                {"node.GetComponents()", kComponent, {"c1", "c2", "c3"}, 3}}},
                      ListCase{"NullEntries",
                               [](EntityHighlightListTest& t) {
                                 t.node.links->components = {&t.c1, nullptr, &t.c3};
                                 t.ref.links->instances = {nullptr, &t.i2};
                                 t.i2.occurrences[&t.c1].insert(t.i2.occurrences[&t.c1].begin(),
                                                                nullptr);
                                 t.Highlight(t.ref);
                               },
                               {{"node.GetComponents()", kComponent, {"c1", "c3"}, 3},
                                {"ref.ListInstances()", kInstance, {"i2"}, 2},
                                {"i2.ListOccurrences(root=c1)", kOccurrence, {"i2@c1"}, 2}}},
                      // What a failed call handed out is given back the same way.
                      ListCase{"FailedListings",
                               [](EntityHighlightListTest& t) {
                                 t.world.Script("GetComponents", FaultKind::FailWithObject,
                                                kHostFailure, 1);
                                 t.Highlight(t.i1);
                                 t.world.Script("ListInstances", FaultKind::FailWithObject,
                                                kHostFailure, 1);
                                 t.Highlight(t.ref);
                               },
                               {{"node.GetComponents()", kComponent, {"c1", "c2", "c3"}, 3},
                                {"ref.ListInstances()", kInstance, {"i1", "i2"}, 2}}},
                      ListCase{"AFailedSearch",
                               [](EntityHighlightListTest& t) {
                                 t.world.Script("ListOccurrences", &t.i1, FaultKind::FailWithObject,
                                                kHostFailure, 1);
                                 t.Highlight(t.i1);
                               },
                               {{"i1.ListOccurrences(root=c1)", kOccurrence, {"i1@c1"}, 1},
                                {"i1.ListOccurrences(root=c2)", kOccurrence, {"i1@c2"}, 1}}}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return info.param.name; });

}  // namespace
