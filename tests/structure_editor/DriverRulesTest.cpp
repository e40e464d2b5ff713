// XHighlightInKSREditor, rule by rule: the exact calls of each road with
// their fixed arguments, which answers count as a success, and what unwinding
// gives back.
#include <string>
#include <vector>

#include "DriverFixture.h"

using qorsim::FaultKind;
using qorsim::Iface;
using qorsim::Object;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class DriverRulesTest : public DriverFixture {};

// ---- the calls of each road, with every fixed argument

TEST_F(DriverRulesTest, TheMainPathMakesTheseCallsWithTheseArgumentsInThisOrder) {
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

TEST_F(DriverRulesTest, TheDelegationMakesTheseCallsWithTheseArgumentsInThisOrder) {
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

class DriverAnySuccessTest : public DriverRulesTest,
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
TEST_F(DriverRulesTest, TheFiveKindsOfAPathAreGivenBackInTheirOrder) {
  Object& all = world.AddComponent("all");
  for (Iface iface : {Iface::PLMNavRepReference, Iface::PLMNavRepInstance, Iface::PLMNavInstance,
                      Iface::PLMNavReference, Iface::PLMPort}) {
    all.Offer(iface);
  }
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
TEST_F(DriverRulesTest, TheComponentStepGivesBackTheElementThenTheBuilderThenTheNode) {
  Object& a = world.AddComponent("a");
  world.SetJournalReferences(true);

  Highlight(Paths({&a}), 1);

  EXPECT_THAT(Releases(world), ElementsAre("QORPathElement via QORPathElement",
                                           "a via QORIBuildPath", "root via QORIImmUITreeNode"));
}

// ---- references are given back path by path

// Whatever the driver took for one path (the five kinds, the path builder, the
// element) is given back before the next path is looked up.
TEST_F(DriverRulesTest, EveryReferenceOfAPathIsGivenBackBeforeTheNextPath) {
  Object& all = world.AddComponent("all");
  for (Iface iface : {Iface::PLMNavRepReference, Iface::PLMNavRepInstance, Iface::PLMNavInstance,
                      Iface::PLMNavReference, Iface::PLMPort}) {
    all.Offer(iface);
  }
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
TEST_F(DriverRulesTest, AHostCallThatThrowsAnywhereLeavesNothingHeld) {
  Object& all = world.AddComponent("all");
  for (Iface iface : {Iface::PLMNavRepReference, Iface::PLMNavRepInstance, Iface::PLMNavInstance,
                      Iface::PLMNavReference, Iface::PLMPort}) {
    all.Offer(iface);
  }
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
