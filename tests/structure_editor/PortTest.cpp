// Ports: one path element per port, from the first way that yields one: the
// linkable object under a clone of the root path, the linkable object under
// the owner's path, or the owner with the port below it; the call's result
// written by each way's step.
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "HostSweeps.h"
#include "ReferenceJournal.h"
#include "TestSupport.h"

using qorsim::FaultKind;
using qorsim::Iface;
using qorsim::Object;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

constexpr HRESULT kOwnerFailure = static_cast<HRESULT>(0x80041234u);

// A port whose linkable object builds its own path, and whose owner offers
// a path of its own: every way can yield an element until a test takes it
// away.
class PortTest : public WorldTest {
 protected:
  PortTest()
      : editor(world.AddEditor("editor")),
        root(world.AddTreeNode("root", 4)),
        owner(world.AddPathAccess("owner", {&world.Add("top"), nullptr})),
        linkable(world.Add("link").Offer(Iface::LinkableObject).Offer(Iface::BuildPath)),
        port(world.AddPort("port", &owner, &linkable)),
        before(world.AddComponent("before")) {
    owner.pathChain.back() = &owner;
    editor.rootChain = {&root};
    // A plain component first whose build fails: the result the port starts
    // from is that failure.
    world.Script("BuildPathElement", &before, FaultKind::Fail, kHostFailure);
  }

  HRESULT Highlight(int mode) {
    return QORKSRXManagerServices::XHighlightInKSREditor(
        AsEditor(editor), world.MakePathList({{&before}, {&port}}), mode);
  }
  qorsim::SetRecord& Target(int mode) {
    return (mode == 2 ? editor.highlightSet : editor.selectionSet)->record;
  }

 public:
  // The cases of the table change them.
  Object& editor;
  Object& root;
  Object& owner;
  Object& linkable;
  Object& port;
  Object& before;
};

struct PortWayCase {
  const char* name;
  std::function<void(PortTest&, qorsim::World&)> setUp;
  std::vector<std::string> published;
  HRESULT result;
  int ownerCalls;  // GetOwner
  int builds;      // BuildPathElement of the linkable object
};
void PrintTo(const PortWayCase& c, std::ostream* os) { *os << c.name; }

class PortWayTest : public PortTest,
                    public ::testing::WithParamInterface<std::tuple<PortWayCase, int>> {};

TEST_P(PortWayTest, PublishesTheFirstElementThatAWayYields) {
  const PortWayCase& c = std::get<0>(GetParam());
  const int mode = std::get<1>(GetParam());
  c.setUp(*this, world);
  // The element's allocation shows in the journal of lifetimes.
  world.SetJournalLifetimes(true);

  EXPECT_HR(c.result, Highlight(mode));

  qorsim::SetRecord& target = Target(mode);
  EXPECT_EQ(target.Paths(), c.published);
  for (const qorsim::Received& r : target.received) {
    EXPECT_EQ(r.flag, mode == 2 ? -1 : mode == 3 ? 0 : 1);
  }
  EXPECT_EQ(target.dispatched, mode == 3 && !c.published.empty() ? 1 : 0);
  EXPECT_THAT(Target(mode == 2 ? 1 : 2).received, IsEmpty());
  EXPECT_EQ(world.CountCalls("port", "GetOwner"), c.ownerCalls);
  EXPECT_EQ(world.CountCalls("link", "BuildPathElement"), c.builds);
  EXPECT_EQ(world.CountCalls("port", "GetLinkableObject"), 1);
  // Only the owner-and-port path is made here, through the element's own
  // allocation operator, with the port appended below the owner.
  const bool ownWay = !c.published.empty() && c.published[0] == "owner/port";
  const std::string allocation =
      "QORPathElement.operator new(size=" + std::to_string(sizeof(QORPathElement)) +
      ", file=<null>, function=<null>, line=0)";
  if (ownWay) {
    EXPECT_THAT(world.JournalText(), Contains(allocation));
    EXPECT_THAT(world.JournalText(),
                Contains("QORPathElement.AddChildElement(object=port, father=<null>)"));
  } else {
    EXPECT_EQ(world.CountCalls("operator new"), 0);
  }
}

void Way1Fails(PortTest&, qorsim::World& world) {
  world.Script("BuildPathElement", world.Find("link"), FaultKind::Fail, kHostFailure, 1);
}

const PortWayCase kPortWays[] = {
    {"UnderTheRootPath", [](PortTest&, qorsim::World&) {}, {"root/link"}, S_OK, 0, 1},
    {"UnderTheRootPathOtherSuccess",
     [](PortTest&, qorsim::World& world) {
       world.Script("BuildPathElement", world.Find("link"), FaultKind::ReturnSuccess,
                    kOtherSuccess);
     },
     {"root/link"},
     kOtherSuccess,
     0,
     1},
    // The root path is cloned also when it is empty or could not be had.
    {"UnderAnEmptyRootPath",
     [](PortTest& t, qorsim::World&) { t.editor.rootChain.clear(); },
     {"link"},
     S_OK,
     0,
     1},
    {"UnderAFailedRootPath",
     [](PortTest&, qorsim::World& world) {
       world.Script("GetCurrentRootPath", FaultKind::Fail, kHostFailure);
     },
     {"link"},
     S_OK,
     0,
     1},
    // Way 3 directly; its GetOwner writes the result.
    {"NoLinkableObject",
     [](PortTest& t, qorsim::World& world) {
       t.port.links->linkable = nullptr;
       world.Script("GetOwner", FaultKind::ReturnSuccess, kOtherSuccess);
     },
     {"owner/port"},
     kOtherSuccess,
     1,
     0},
    {"LinkableObjectCallFailsWithTheObject",
     [](PortTest&, qorsim::World& world) {
       world.Script("GetLinkableObject", FaultKind::FailWithObject, kHostFailure);
     },
     {"owner/port"},
     S_OK,
     1,
     0},
    {"LinkableObjectOtherSuccess",
     [](PortTest&, qorsim::World& world) {
       world.Script("GetLinkableObject", FaultKind::ReturnSuccess, kOtherSuccess);
     },
     {"root/link"},
     S_OK,
     0,
     1},
    {"LinkableObjectCallSucceedsEmpty",
     [](PortTest&, qorsim::World& world) {
       world.Script("GetLinkableObject", FaultKind::SucceedEmpty, S_OK);
     },
     {"owner/port"},
     S_OK,
     1,
     0},
    // The failed query's result does not survive GetOwner's.
    {"LinkableObjectWithoutABuilder",
     [](PortTest& t, qorsim::World& world) {
       t.linkable.Withdraw(Iface::BuildPath);
       world.Script("GetOwner", FaultKind::ReturnSuccess, kOtherSuccess);
     },
     {"owner/port"},
     kOtherSuccess,
     1,
     0},
    {"BuilderQueryFailsWithAnInterface",
     [](PortTest&, qorsim::World& world) {
       world.Script("QueryInterface", world.Find("link"), FaultKind::FailWithObject, kHostFailure);
     },
     {"owner/port"},
     S_OK,
     1,
     0},
    {"NoClone",
     [](PortTest&, qorsim::World& world) {
       world.Script("Clone", FaultKind::Fail, kHostFailure);
       world.Script("GetOwner", FaultKind::ReturnSuccess, kOtherSuccess);
     },
     {"owner/port"},
     kOtherSuccess,
     1,
     0},
    // Way 2 after way 1 yields nothing; its build writes the result.
    {"UnderTheOwnersPath", Way1Fails, {"top/owner/link"}, S_OK, 1, 2},
    {"UnderTheOwnersPathOtherSuccess",
     [](PortTest& t, qorsim::World& world) {
       Way1Fails(t, world);
       world.Script("BuildPathElement", world.Find("link"), FaultKind::ReturnSuccess,
                    kOtherSuccess);
     },
     {"top/owner/link"},
     kOtherSuccess,
     1,
     2},
    {"Way1FailsWithAnElement",
     [](PortTest&, qorsim::World& world) {
       world.Script("BuildPathElement", world.Find("link"), FaultKind::FailWithObject, kHostFailure,
                    1);
     },
     {"top/owner/link"},
     S_OK,
     1,
     2},
    {"Way1SucceedsEmpty",
     [](PortTest&, qorsim::World& world) {
       world.Script("BuildPathElement", world.Find("link"), FaultKind::SucceedEmpty, S_OK, 1);
     },
     {"top/owner/link"},
     S_OK,
     1,
     2},
    // Ways 1 and 2 yield nothing: GetOwner twice, and way 3 publishes.
    {"Way2BuildFails",
     [](PortTest&, qorsim::World& world) {
       world.Script("BuildPathElement", world.Find("link"), FaultKind::FailWithObject,
                    kHostFailure);
       world.Script("GetOwner", FaultKind::ReturnSuccess, kOtherSuccess);
     },
     {"owner/port"},
     kOtherSuccess,
     2,
     2},
    {"Way2BuildSucceedsEmpty",
     [](PortTest&, qorsim::World& world) {
       world.Script("BuildPathElement", world.Find("link"), FaultKind::SucceedEmpty, S_OK);
     },
     {"owner/port"},
     S_OK,
     2,
     2},
    {"OwnerWithoutPathAccess",
     [](PortTest& t, qorsim::World& world) {
       Way1Fails(t, world);
       t.owner.Withdraw(Iface::PathAccess);
     },
     {"owner/port"},
     S_OK,
     2,
     1},
    {"OwnerWithoutAPath",
     [](PortTest& t, qorsim::World& world) {
       Way1Fails(t, world);
       t.owner.pathChain.clear();
     },
     {"owner/port"},
     S_OK,
     2,
     1},
    // Way 2's GetOwner does not write the result; way 3's does.
    {"Way2OwnerFails",
     [](PortTest& t, qorsim::World& world) {
       Way1Fails(t, world);
       world.Script("GetOwner", FaultKind::Fail, kOwnerFailure, 1);
     },
     {"owner/port"},
     S_OK,
     2,
     1},
    {"Way2OwnerFailsWithTheOwner",
     [](PortTest& t, qorsim::World& world) {
       Way1Fails(t, world);
       world.Script("GetOwner", FaultKind::FailWithObject, kOwnerFailure, 1);
     },
     {"owner/port"},
     S_OK,
     2,
     1},
    // Way 3 yields nothing: the result is its GetOwner's.
    {"NoOwner",
     [](PortTest& t, qorsim::World&) {
       t.port.links->linkable = nullptr;
       t.port.links->owner = nullptr;
     },
     {},
     E_FAIL,
     1,
     0},
    {"OwnerCallFails",
     [](PortTest& t, qorsim::World& world) {
       t.port.links->linkable = nullptr;
       world.Script("GetOwner", FaultKind::FailWithObject, kOwnerFailure);
     },
     {},
     kOwnerFailure,
     1,
     0},
    {"EmptyOwner",
     [](PortTest& t, qorsim::World& world) {
       Way1Fails(t, world);
       t.owner.Withdraw(Iface::PathAccess);
       world.Script("GetOwner", FaultKind::SucceedEmpty, kOtherSuccess);
     },
     {},
     kOtherSuccess,
     2,
     1},
};

std::string PortWayCaseName(const ::testing::TestParamInfo<std::tuple<PortWayCase, int>>& info) {
  return std::string(std::get<0>(info.param).name) + "_Mode" +
         std::to_string(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Ways, PortWayTest,
                         ::testing::Combine(::testing::ValuesIn(kPortWays),
                                            ::testing::Values(1, 2, 3)),
                         PortWayCaseName);

TEST_F(PortTest, EachPortOfTheListGetsItsOwnElement) {
  Object& second = world.AddPort("second", &owner, nullptr);
  const QORRawCollPV& paths = world.MakePathList({{&port}, {&second}, {&port}});

  EXPECT_HR(S_OK, QORKSRXManagerServices::XHighlightInKSREditor(AsEditor(editor), paths, 3));

  EXPECT_THAT(Target(3).Paths(), ElementsAre("root/link", "owner/second", "root/link"));
  EXPECT_EQ(Target(3).dispatched, 1);
  EXPECT_EQ(world.Journal().back().op, "DispatchChange");
}

TEST_F(PortTest, AnAllocationWithoutStorageLeavesNothingHeld) {
  port.links->linkable = nullptr;
  world.Script("operator new", FaultKind::Fail, E_FAIL);
  // Nothing is published; the result is that of the owner's GetOwner.
  EXPECT_HR(S_OK, Highlight(1));
  world.ClearFaults();
  EXPECT_THAT(Target(1).received, IsEmpty());
  EXPECT_THAT(world.JournalText(), Not(Contains(::testing::HasSubstr("AddChildElement"))));
}

// Way 2 after a failed way 1: the failed build's element goes back before
// the owner is asked; the owner's path after the build, then the path access
// and the owner; after publishing, the element, the clone and the builder,
// then the root path; the linkable object and the port holder last.
TEST_F(PortTest, WaysOneAndTwoGiveBackEachReferenceInItsOrder) {
  world.SetJournalReferences(true);
  world.SetJournalLifetimes(true);
  world.Script("BuildPathElement", &linkable, FaultKind::FailWithObject, kHostFailure, 1);
  world.ClearJournal();

  QORKSRXManagerServices::XHighlightInKSREditor(AsEditor(editor), world.MakePathList({{&port}}), 1);

  EXPECT_THAT(
      ReferenceJournal(world, {"GetLinkableObject", "Clone", "BuildPathElement", "GetOwner",
                               "GetPathElement", "AddElement", "~QORPathElement"}),
      ElementsAre("port.AddRef() via QORIPLMPort", "port.GetLinkableObject() via QORIPLMPort",
                  "QORPathElement.Clone(path=[root]) via QORPathElement",
                  "link.BuildPathElement(parent=[root]) via QORIBuildPath",
                  "QORPathElement.Release(path=[root/link]) via QORPathElement",
                  "port.GetOwner() via QORIPLMPort", "owner.GetPathElement() via QORIPathAccess",
                  "link.BuildPathElement(parent=[top/owner]) via QORIBuildPath",
                  "QORPathElement.Release(path=[top/owner]) via QORPathElement",
                  "owner.Release() via QORIPathAccess", "owner.Release() via QORBaseUnknown",
                  "editor.cso.AddElement(element=[top/owner/link], notify=1) via QORCSO",
                  "QORPathElement.Release(path=[top/owner/link]) via QORPathElement",
                  "QORPathElement.Release(path=[root]) via QORPathElement",
                  "link.Release() via QORIBuildPath",
                  // The root path goes after the clone and the builder.
                  ::testing::StartsWith("QORPathElement.~QORPathElement("),
                  "link.Release() via QORILinkableObject", "port.Release() via QORIPLMPort",
                  "port.Release() via QORIPLMPort"));
}

TEST_F(PortTest, WayThreeGivesBackTheElementThenTheOwner) {
  world.SetJournalReferences(true);
  world.SetJournalLifetimes(true);
  port.links->linkable = nullptr;
  world.ClearJournal();

  QORKSRXManagerServices::XHighlightInKSREditor(AsEditor(editor), world.MakePathList({{&port}}), 1);

  EXPECT_THAT(
      ReferenceJournal(world, {"GetOwner", "operator new", "AddChildElement", "AddElement"}),
      ElementsAre("port.AddRef() via QORIPLMPort", "port.GetOwner() via QORIPLMPort",
                  ::testing::StartsWith("QORPathElement.operator new("),
                  "QORPathElement.AddChildElement(object=port, father=<null>) via "
                  "QORPathElement",
                  "editor.cso.AddElement(element=[owner/port], notify=1) via QORCSO",
                  "QORPathElement.Release(path=[owner/port]) via QORPathElement",
                  "owner.Release() via QORBaseUnknown", "port.Release() via QORIPLMPort",
                  "port.Release() via QORIPLMPort"));
}

TEST_F(PortTest, AFailureOrAnExceptionAtAnyCallLeavesNothingHeld) {
  for (int mode : {1, 2, 3}) {
    EXPECT_GT(SweepEveryCall(world,
                             [&] {
                               // Ways 1 and 2 build and fail, and way 3
                               // publishes: every step runs.
                               world.Script("BuildPathElement", &linkable,
                                            FaultKind::FailWithObject, kHostFailure);
                               Highlight(mode);
                             }),
              15)
        << mode;
  }
}

}  // namespace
