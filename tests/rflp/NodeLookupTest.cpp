// FindRFLPUINode: the checks on the editor's root node, the node type sought
// for an entity's modeler package, and the scan of the root's children.
#include <functional>
#include <string>
#include <vector>

#include "Lifetimes.h"
#include "TestSupport.h"
#include "rflp/RFLPNodeType.h"

using qorksrx::NodeTypeFunctional;
using qorksrx::NodeTypeLogical;
using qorksrx::NodeTypeOther;
using qorksrx::NodeTypeProduct;
using qorksrx::NodeTypeRoot;
using qorsim::FaultKind;
using qorsim::Iface;
using qorsim::Object;
using qorsim::World;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// A PLM component named "entity" whose adapter type belongs to `package`.
Object& ComponentOf(World& world, const std::string& package) {
  Object& c = world.AddComponent("entity");
  c.adpType = &world.AddAdpType("adp", package);
  return c;
}

// An RFLP tree: a root of type 4 with one child of each view, the root type
// last, so that every sought type finds a node of its own.
class NodeLookupTest : public WorldTest {
 protected:
  NodeLookupTest() {
    editor.rootChain = {&root};
    root.children = {&other, &functional, &logical, &product, &rootLike};
  }

  HRESULT Find(QORBaseUnknown* entity) {
    return QORKSRXManagerServicesProbe::FindRFLPUINode(AsEditor(editor), entity, found);
  }
  // The calls made on `object` (by name), in order.
  std::vector<std::string> CallsOn(const std::string& object) const {
    std::vector<std::string> ops;
    for (const qorsim::Call& c : world.Journal()) {
      if (c.target == object) ops.push_back(c.op);
    }
    return ops;
  }
  // The name of the object the found node holds, or "" when it is empty.
  std::string FoundName() const {
    if (!found) return "";
    for (Object* child : root.children) {
      if (child && found == child->Lend(Iface::TreeNode)) return child->Name();
    }
    return "<not a child seen as a tree node>";
  }

  Object& editor = world.AddEditor("editor");
  Object& root = world.AddTreeNode("root", NodeTypeRoot);
  Object& other = world.AddTreeNode("other", NodeTypeOther);
  Object& functional = world.AddTreeNode("functional", NodeTypeFunctional);
  Object& logical = world.AddTreeNode("logical", NodeTypeLogical);
  Object& product = world.AddTreeNode("product", NodeTypeProduct);
  Object& rootLike = world.AddTreeNode("rootLike", NodeTypeRoot);
  QORBaseUnknown_var found;

  // The test's own reference to the node found goes before the audit.
  void TearDown() override {
    found = QORBaseUnknown_var();
    WorldTest::TearDown();
  }
};

// ---- the sought type

struct SoughtCase {
  const char* name;
  // Builds the entity (named "entity") in the world of the test.
  std::function<Object&(World&)> entity;
  const char* found;
};

void PrintTo(const SoughtCase& c, std::ostream* os) { *os << c.name; }

class SoughtTypeTest : public NodeLookupTest, public ::testing::WithParamInterface<SoughtCase> {};

SoughtCase PackageCase(const char* name, const char* package, const char* found) {
  return {name, [package](World& w) -> Object& { return ComponentOf(w, package); }, found};
}

const SoughtCase kSoughtCases[] = {
    PackageCase("Product", "PRODUCT", "product"),
    PackageCase("Functional", "RFLPLMFunctional", "functional"),
    PackageCase("FunctionalCommunication", "RFLPLMFunctionalCommunication", "functional"),
    PackageCase("Flow", "RFLPLMFlow", "functional"),
    PackageCase("Logical", "RFLKSRLogical", "logical"),
    PackageCase("LogicalCommunication", "RFLKSRLogicalCommunication", "logical"),
    PackageCase("SystemType", "RFLKSRSystemType", "logical"),
    // Names are compared exactly.
    PackageCase("LowerCaseProduct", "product", "other"),
    PackageCase("ProductPlural", "PRODUCTS", "other"),
    PackageCase("ProductPrefix", "PRODUC", "other"),
    PackageCase("FlowWithSuffix", "RFLPLMFlowX", "other"),
    PackageCase("LogicalLowerCase", "rflksrlogical", "other"),
    PackageCase("OtherPackage", "Mechanical", "other"),
    PackageCase("EmptyName", "", "other"),
    // A typed instance gives its own type; the adapter type is not asked.
    {"TypedInstance",
     [](World& w) -> Object& {
       Object& e = ComponentOf(w, "PRODUCT").Offer(Iface::Instance);
       e.links->instanceType = w.AddAdpType("own", "RFLPLMFlow").links->type;
       return e;
     },
     "functional"},
    {"TypedInstanceWithoutType",
     [](World& w) -> Object& { return ComponentOf(w, "PRODUCT").Offer(Iface::Instance); }, "other"},
    {"NoAdapterType", [](World& w) -> Object& { return w.AddComponent("entity"); }, "other"},
    {"AdapterTypeFails",
     [](World& w) -> Object& {
       Object& e = ComponentOf(w, "PRODUCT");
       w.Script("GetAdpType", &e, FaultKind::Fail, kHostFailure);
       return e;
     },
     "other"},
    // The type came back with a failure: it is given back, never named.
    {"ITypeFailsWithAType",
     [](World& w) -> Object& {
       Object& e = ComponentOf(w, "PRODUCT");
       w.Script("GetIType", FaultKind::FailWithObject, kHostFailure);
       return e;
     },
     "other"},
    {"ITypeFails",
     [](World& w) -> Object& {
       Object& e = ComponentOf(w, "PRODUCT");
       w.Script("GetIType", FaultKind::Fail, kHostFailure);
       return e;
     },
     "other"},
    // The adapter type came back with a failure: its type is still used.
    {"AdapterTypeFailsWithAType",
     [](World& w) -> Object& {
       Object& e = ComponentOf(w, "PRODUCT");
       w.Script("GetAdpType", &e, FaultKind::FailWithObject, kHostFailure);
       return e;
     },
     "product"},
    // Any success hands the type on, not only S_OK.
    {"ITypeOtherSuccess",
     [](World& w) -> Object& {
       Object& e = ComponentOf(w, "PRODUCT");
       w.Script("GetIType", FaultKind::ReturnSuccess, kOtherSuccess);
       return e;
     },
     "product"},
    {"PackageNameNotRetrieved",
     [](World& w) -> Object& {
       Object& e = ComponentOf(w, "PRODUCT");
       w.Script("RetrieveModelerPackageNameFromType", FaultKind::Fail, kHostFailure);
       return e;
     },
     "other"},
    {"NotAComponent", [](World& w) -> Object& { return w.Add("entity"); }, "rootLike"},
    // A component query that fails, also one that hands an interface out.
    {"ComponentQueryFailsWithAnInterface",
     [](World& w) -> Object& {
       Object& e = ComponentOf(w, "PRODUCT");
       w.Script("QueryInterface", &e, FaultKind::FailWithObject, kHostFailure, 1);
       return e;
     },
     "rootLike"},
};

TEST_P(SoughtTypeTest, FindsTheFirstChildOfTheEntitysView) {
  Object& entity = GetParam().entity(world);

  EXPECT_HR(S_OK, Find(entity.Identity()));

  EXPECT_EQ(FoundName(), GetParam().found);
  // The type is only ever named once it is known.
  for (const qorsim::Call& c : world.Journal()) {
    if (c.op == "RetrieveModelerPackageNameFromType") {
      EXPECT_NE(c.ArgsText(), "type=<null>");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Entities, SoughtTypeTest, ::testing::ValuesIn(kSoughtCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The package name is made once the entity is known to be a component and
// lives until the return: the children list goes before it, the root node's
// properties, the root node and the root path after it, the entity copy
// last. The type handle goes right after the adapter type it was built on.
TEST_F(NodeLookupTest, ThePackageNameGoesAtTheReturnBeforeTheRootNodeAndTheRootPath) {
  Object& entity = ComponentOf(world, "PRODUCT");
  world.SetJournalReferences(true);
  world.SetJournalLifetimes(true);

  EXPECT_HR(S_OK, Find(entity.Identity()));

  EXPECT_EQ(FoundName(), "product");
  EXPECT_THAT(
      Lifetimes(world)
          .ReleasesOf({"root", "entity", "adp", "adp.type"})
          .Calls({"GetCurrentRootPath", "GetAdpType", "GetIType",
                  "RetrieveModelerPackageNameFromType", "GetChildren"})
          .Steps(),
      ElementsAre("QORPathElement", "QORKSRNavUtilities.GetCurrentRootPath", "QORUnicodeString",
                  "entity.GetAdpType", "QORPLMTypeH", "QORPLMTypeH.GetIType", "adp.Release",
                  "~QORPLMTypeH", "QORDixPLMNavServices.RetrieveModelerPackageNameFromType",
                  "adp.type.Release",  // the smart pointer held for the call
                  "adp.type.Release", "entity.Release", "root.GetChildren", "~list",
                  "~QORUnicodeString", "root.Release", "root.Release", "~QORPathElement",
                  "entity.Release"));
}

// An entity that is not a component gets no package name at all.
TEST_F(NodeLookupTest, AnEntityThatIsNotAComponentGetsNoPackageName) {
  Object& entity = world.Add("entity");
  world.SetJournalLifetimes(true);

  EXPECT_HR(S_OK, Find(entity.Identity()));

  EXPECT_EQ(FoundName(), "rootLike");
  EXPECT_THAT(Lifetimes(world).Steps(), ElementsAre("QORPathElement", "~list", "~QORPathElement"));
}

TEST_F(NodeLookupTest, ATypeThatComesBackFailedIsNotAskedForItsPackage) {
  Object& entity = ComponentOf(world, "PRODUCT");
  world.Script("GetIType", FaultKind::FailWithObject, kHostFailure);

  EXPECT_HR(S_OK, Find(entity.Identity()));

  EXPECT_EQ(FoundName(), "other");
  EXPECT_EQ(world.CountCalls("RetrieveModelerPackageNameFromType"), 0);
}

TEST_F(NodeLookupTest, WithoutAnAdapterTypeNoTypeHandleIsAsked) {
  Object& entity = world.AddComponent("entity");
  world.Script("GetAdpType", &entity, FaultKind::SucceedEmpty, kOtherSuccess, 1);

  EXPECT_HR(S_OK, Find(entity.Identity()));
  EXPECT_EQ(FoundName(), "other");

  // Also when the adapter type fails without one.
  found = QORBaseUnknown_var();
  EXPECT_HR(S_OK, Find(entity.Identity()));
  EXPECT_EQ(FoundName(), "other");

  EXPECT_EQ(world.CountCalls("GetAdpType"), 2);
  EXPECT_EQ(world.CountCalls("GetIType"), 0);
  EXPECT_EQ(world.CountCalls("RetrieveModelerPackageNameFromType"), 0);
}

TEST_F(NodeLookupTest, ATypedInstanceIsNotAskedForItsAdapterType) {
  Object& entity = ComponentOf(world, "PRODUCT").Offer(Iface::Instance);
  entity.links->instanceType = world.AddAdpType("own", "RFLKSRLogical").links->type;

  EXPECT_HR(S_OK, Find(entity.Identity()));

  EXPECT_EQ(FoundName(), "logical");
  EXPECT_EQ(world.CountCalls("GetAdpType"), 0);
  EXPECT_EQ(world.CountCalls("GetIType"), 0);
}

TEST_F(NodeLookupTest, AnEntityThatIsNotAComponentFailsWithoutAChildOfTypeFour) {
  root.children = {&other, &functional, &logical, &product};
  Object& entity = world.Add("entity");

  EXPECT_HR(E_FAIL, Find(entity.Identity()));

  EXPECT_FALSE(found);
}

TEST_F(NodeLookupTest, NoChildOfTheSoughtTypeFailsAndLeavesTheNodeEmpty) {
  root.children = {&other, &logical, &rootLike};
  Object& entity = ComponentOf(world, "PRODUCT");

  EXPECT_HR(E_FAIL, Find(entity.Identity()));

  EXPECT_FALSE(found);
  // Every child was looked at.
  for (const char* child : {"other", "logical", "rootLike"}) {
    EXPECT_EQ(world.CountCalls(child, "GetNodeType"), 1) << child;
  }
}

// ---- the root checks come first

struct RootCase {
  const char* name;
  std::function<void(Object& editor, Object& root, World&)> setup;
  HRESULT expected;
};

void PrintTo(const RootCase& c, std::ostream* os) { *os << c.name; }

class RootCheckTest : public NodeLookupTest, public ::testing::WithParamInterface<RootCase> {};

const RootCase kRootCases[] = {
    {"RootPathFails",
     [](Object& e, Object&, World& w) {
       w.Script("GetCurrentRootPath", &e, FaultKind::Fail, kHostFailure);
     },
     kHostFailure},
    // A root path handed out with a failure is not used.
    {"RootPathFailsWithAPath",
     [](Object& e, Object&, World& w) {
       w.Script("GetCurrentRootPath", &e, FaultKind::FailWithObject, kHostFailure);
     },
     kHostFailure},
    // An empty root path passes its non-negative result on, without a node.
    {"EmptyRootPath", [](Object& e, Object&, World&) { e.rootChain = {}; }, S_OK},
    {"EmptyRootPathOtherSuccess",
     [](Object& e, Object&, World& w) {
       e.rootChain = {};
       w.Script("GetCurrentRootPath", &e, FaultKind::ReturnSuccess, kOtherSuccess);
     },
     kOtherSuccess},
    {"TopObjectIsNoTreeNode", [](Object& e, Object&, World& w) { e.rootChain = {&w.Add("top")}; },
     E_FAIL},
    {"RootWithoutProperties",
     [](Object&, Object& r, World&) { r.Withdraw(Iface::TreeNodeProperties); }, E_FAIL},
    {"RootOfAnotherType", [](Object&, Object& r, World&) { r.nodeType = NodeTypeOther; }, E_FAIL},
    {"RootOfTypeZero", [](Object&, Object& r, World&) { r.nodeType = 0; }, E_FAIL},
    // A root whose type cannot be read is not taken for a root.
    {"RootTypeUnreadable",
     [](Object&, Object& r, World& w) {
       w.Script("GetNodeType", &r, FaultKind::Fail, kHostFailure);
     },
     E_FAIL},
};

TEST_P(RootCheckTest, NothingIsAskedOfTheEntityOrTheChildren) {
  Object& entity = ComponentOf(world, "PRODUCT");
  Object& preset = world.AddTreeNode("preset", NodeTypeProduct);
  found = preset.Identity();
  GetParam().setup(editor, root, world);

  EXPECT_HR(GetParam().expected, Find(entity.Identity()));

  EXPECT_TRUE(found == preset.Identity()) << "the found node was changed";
  EXPECT_THAT(CallsOn("entity"), IsEmpty());
  EXPECT_EQ(world.CountCalls("GetChildren"), 0);
}

INSTANTIATE_TEST_SUITE_P(Roots, RootCheckTest, ::testing::ValuesIn(kRootCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NodeLookupTest, TheRootIsCheckedBeforeTheEntityIsAsked) {
  Object& entity = ComponentOf(world, "RFLKSRSystemType");

  EXPECT_HR(S_OK, Find(entity.Identity()));

  EXPECT_EQ(FoundName(), "logical");
  // The root's type is read before the entity is asked anything, and the
  // children are listed once the sought type is known.
  const std::vector<qorsim::Call>& journal = world.Journal();
  auto firstOn = [&](const std::string& target) {
    for (std::size_t i = 0; i < journal.size(); ++i) {
      if (journal[i].target == target) return i;
    }
    return journal.size();
  };
  auto lastOn = [&](const std::string& target) {
    std::size_t last = journal.size();
    for (std::size_t i = 0; i < journal.size(); ++i) {
      if (journal[i].target == target) last = i;
    }
    return last;
  };
  std::size_t rootType = 0;
  std::size_t children = 0;
  for (std::size_t i = 0; i < journal.size(); ++i) {
    if (journal[i].Text() == "root.GetNodeType()") rootType = i;
    if (journal[i].Text() == "root.GetChildren()") children = i;
  }
  EXPECT_EQ(journal.front().Text(),
            "QORKSRNavUtilities.GetCurrentRootPath(editor=editor, state=0)");
  EXPECT_LT(rootType, firstOn("entity"));
  EXPECT_LT(lastOn("entity"), children);
  std::size_t packageNamed = journal.size();
  for (std::size_t i = 0; i < journal.size(); ++i) {
    if (journal[i].op == "RetrieveModelerPackageNameFromType") packageNamed = i;
  }
  EXPECT_LT(packageNamed, children);
}

TEST_F(NodeLookupTest, ARootPathThatSucceedsOtherwiseThanSOkIsUsed) {
  world.Script("GetCurrentRootPath", &editor, FaultKind::ReturnSuccess, kOtherSuccess);
  Object& entity = ComponentOf(world, "PRODUCT");

  EXPECT_HR(S_OK, Find(entity.Identity()));

  EXPECT_EQ(FoundName(), "product");
}

TEST_F(NodeLookupTest, AnEditorWrittenBackByTheRootPathStaysInsideTheLookup) {
  Object& elsewhere = world.AddEditor("elsewhere");
  editor.frame->rootEditor = &elsewhere;
  Object& entity = ComponentOf(world, "PRODUCT");

  EXPECT_HR(S_OK, Find(entity.Identity()));

  EXPECT_EQ(FoundName(), "product");
  EXPECT_THAT(CallsOn("elsewhere"), IsEmpty());
}

// ---- the scan of the children

TEST_F(NodeLookupTest, TheFirstOfTwoMatchingChildrenIsFoundAndTheSecondNeverExamined) {
  Object& second = world.AddTreeNode("second", NodeTypeFunctional);
  root.children = {&other, &functional, &second};
  Object& entity = ComponentOf(world, "RFLPLMFlow");

  EXPECT_HR(S_OK, Find(entity.Identity()));

  EXPECT_TRUE(found == functional.Lend(Iface::TreeNode));
  EXPECT_THAT(CallsOn("second"), IsEmpty());
}

TEST_F(NodeLookupTest, ChildrenWithoutPropertiesOrThatAreNoTreeNodesMatchNothing) {
  Object& noProperties = world.AddTreeNode("noProperties", NodeTypeProduct);
  noProperties.Withdraw(Iface::TreeNodeProperties);
  Object& notANode = world.Add("notANode").Offer(Iface::TreeNodeProperties);
  notANode.nodeType = NodeTypeProduct;
  // A child of the sought type first, then the ones that cannot match, then
  // the match; and the same with a null entry in the list.
  root.children = {&logical, &noProperties, nullptr, &notANode, &product};
  Object& entity = ComponentOf(world, "PRODUCT");

  EXPECT_HR(S_OK, Find(entity.Identity()));

  EXPECT_EQ(FoundName(), "product");
  EXPECT_EQ(world.CountCalls("noProperties", "GetNodeType"), 0);
  EXPECT_EQ(world.CountCalls("notANode", "GetNodeType"), 0);
}

// A child whose type cannot be read must not keep the type read before it:
// here the root's 4, which an entity that is not a component looks for.
TEST_F(NodeLookupTest, AChildWhoseTypeCannotBeReadMatchesNothing) {
  Object& unreadable = world.AddTreeNode("unreadable", NodeTypeOther);
  world.Script("GetNodeType", &unreadable, FaultKind::Fail, kHostFailure);
  root.children = {&unreadable, &other, &rootLike};
  Object& entity = world.Add("entity");

  EXPECT_HR(S_OK, Find(entity.Identity()));
  EXPECT_EQ(FoundName(), "rootLike");

  // Also after a child whose type is not read at all.
  Object& noProperties = world.AddTreeNode("noProperties", NodeTypeRoot);
  noProperties.Withdraw(Iface::TreeNodeProperties);
  root.children = {&noProperties, &unreadable, &rootLike};
  found = QORBaseUnknown_var();
  EXPECT_HR(S_OK, Find(entity.Identity()));
  EXPECT_EQ(FoundName(), "rootLike");

  // Alone, it leaves the lookup without a node.
  root.children = {&unreadable};
  found = QORBaseUnknown_var();
  EXPECT_HR(E_FAIL, Find(entity.Identity()));
  EXPECT_FALSE(found);
}

TEST_F(NodeLookupTest, AFoundNodeSetOnEntryIsKeptAndNoChildIsExamined) {
  Object& preset = world.AddTreeNode("preset", NodeTypeProduct);
  found = preset.Identity();
  Object& entity = ComponentOf(world, "PRODUCT");

  EXPECT_HR(S_OK, Find(entity.Identity()));

  EXPECT_TRUE(found == preset.Identity());
  EXPECT_EQ(world.CountCalls("GetChildren"), 1);
  for (Object* child : root.children) EXPECT_THAT(CallsOn(child->Name()), IsEmpty());
}

TEST_F(NodeLookupTest, ARootWithoutAChildrenListFails) {
  root.hasChildrenList = false;
  Object& entity = ComponentOf(world, "PRODUCT");

  EXPECT_HR(E_FAIL, Find(entity.Identity()));

  EXPECT_FALSE(found);
  EXPECT_EQ(world.CountCalls("GetChildren"), 1);
}

TEST_F(NodeLookupTest, ARootWithoutChildrenFails) {
  root.children = {};
  Object& entity = world.Add("entity");

  EXPECT_HR(E_FAIL, Find(entity.Identity()));

  EXPECT_FALSE(found);
}

}  // namespace
