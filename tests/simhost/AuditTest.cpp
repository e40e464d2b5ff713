// The simulated host's audit catches what a module gets wrong with references,
// identifiers, collections and path elements, and a world never goes with a
// problem that nobody looked at. These tests plant each fault themselves and
// take the report, so they use worlds of their own.
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"

using qorsim::Iface;
using qorsim::Object;
using qorsim::World;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// A reference through `iface`, as a query hands it out.
template <class T>
T* Query(Object& o, Iface iface) {
  // Stays null if the query fails. On success the caller owns one reference and must release it
  // through this same interface. The cast from void* is unchecked, so T has to be the type that
  // iface names.
  void* p = nullptr;
  o.Identity()->QueryInterface(qorsim::IfaceId(iface), &p);
  return static_cast<T*>(p);
}

// One planted fault. The undo function captures its pointers by value because it runs after plant
// has returned, while the world is still alive.
struct AuditCase {
  const char* name;
  // Plants the fault; returns what undoes it (frees what was leaked).
  std::function<std::function<void()>(World&)> plant;
  // The number of entries matters too: the report must have exactly as many lines.
  std::vector<const char*> expected;  // one substring per line of the report
};

// For faults that leave nothing to free, such as a release too many: taking the report is enough
// to clear them.
const std::function<void()> kNothing = [] {};

std::vector<AuditCase> Cases() {
  return {
      {"a reference not given back",
       [](World& w) -> std::function<void()> {
         auto* build = Query<QORIBuildPath>(w.AddComponent("c"), Iface::BuildPath);
         return [build] { build->Release(); };
       },
       {"'c' kept 1 reference(s) through QORIBuildPath"}},
      {"a reference given back twice",
       [](World& w) {
         auto* build = Query<QORIBuildPath>(w.AddComponent("c"), Iface::BuildPath);
         build->Release();
         build->Release();
         return kNothing;
       },
       {"'c' released through QORIBuildPath once more than it was referenced through it"}},
      {"a reference given back through the wrong interface",
       [](World& w) -> std::function<void()> {
         Object& c = w.AddComponent("c");
         auto* build = Query<QORIBuildPath>(c, Iface::BuildPath);
         c.Lend(Iface::PLMComponent)->Release();
         return [build] { build->Release(); };
       },
       {"'c' released through QORIPLMComponent once more",
        "'c' kept 1 reference(s) through QORIBuildPath"}},
      {"a call through an interface after its last release",
       [](World& w) {
         auto* build = Query<QORIBuildPath>(w.AddComponent("c"), Iface::BuildPath);
         build->Release();
         QORPathElement* out = nullptr;
         build->BuildPathElement(nullptr, out);
         out->Release();
         return kNothing;
       },
       {"call to BuildPathElement on 'c' through QORIBuildPath after its last reference"}},
      {"an AddRef through an interface after its last release",
       [](World& w) {
         auto* type = Query<QORIType>(w.Add("t").Offer(Iface::Type), Iface::Type);
         type->Release();
         type->AddRef();
         type->Release();
         return kNothing;
       },
       {"AddRef on 't' through QORIType after its last reference"}},
      {"a leaked identifier",
       [](World& w) -> std::function<void()> {
         auto* id = new QORPLMID(w.AddComponent("c").MakePLMID());
         return [id] { delete id; };
       },
       {"1 QORPLMID(s) still allocated"}},
      // Every value class of the platform is counted, not only identifiers:
      // a local made on the heap and never destroyed shows on every platform.
      {"a leaked proxy space",
       [](World&) -> std::function<void()> {
         auto* space = new QORProxySpace;
         return [space] { delete space; };
       },
       {"1 QORProxySpace(s) still alive"}},
      {"a leaked component id, and its copy",
       [](World&) -> std::function<void()> {
         auto* id = new QORComponentId;
         auto* copy = new QORComponentId(*id);
         return [id, copy] {
           delete copy;
           delete id;
         };
       },
       {"2 QORComponentId(s) still alive"}},
      {"leaked strings, each way of making one",
       [](World&) -> std::function<void()> {
         auto* empty = new QORUnicodeString;
         auto* named = new QORUnicodeString("PRODUCT");
         auto* copy = new QORUnicodeString(*named);
         return [empty, named, copy] {
           delete empty;
           delete named;
           delete copy;
         };
       },
       {"3 QORUnicodeString(s) still alive"}},
      {"a leaked type handle",
       [](World& w) -> std::function<void()> {
         auto* handle =
             new QORPLMTypeH(w.AddAdpType("adp", "PRODUCT").LendAs<QORIAdpType>(Iface::AdpType));
         return [handle] { delete handle; };
       },
       {"1 QORPLMTypeH(s) still alive"}},
      {"a leaked collection, and the reference in it",
       [](World& w) -> std::function<void()> {
         auto* list = new QORListPtrQORIPLMNavInstance(0);
         Object& ref = w.AddReference("r");
         w.AddInstance("i", &ref);
         ref.LendAs<QORIPLMNavReference>(Iface::PLMNavReference)->ListInstances(*list);
         return [list] {
           (*list)[1]->Release();
           delete list;
         };
       },
       {"'i' kept 1 reference(s) through QORIPLMNavInstance", "1 collection(s) still allocated"}},
      {"a leaked heap path element",
       [](World& w) -> std::function<void()> {
         auto* path = new QORPathElement(w.Add("top").Identity());
         path->AddChildElement(w.Add("leaf").Identity(), nullptr);
         return [path] { path->Release(); };
       },
       {"path element [top/leaf] kept 1 reference(s)"}},
      {"a heap path element given back twice, then called",
       [](World& w) {
         auto* path = new QORPathElement(w.Add("top").Identity());
         path->Release();
         path->Release();
         path->GetSize();
         return kNothing;
       },
       {"path element [top] released once more than it was referenced",
        "call to GetSize on path element [top] after its last release"}},
      {"a local path element destroyed while still referenced",
       [](World& w) {
         QORPathElement local(w.Add("top").Identity());
         local.AddRef();
         return kNothing;
       },
       {"local path element [top] destroyed with 1 reference(s) still counted"}},
      {"a path element published after its last release",
       [](World& w) {
         Object& editor = w.AddEditor("editor");
         auto* path = new QORPathElement(w.Add("top").Identity());
         path->Release();
         static_cast<QORFrmEditor*>(editor.Identity())->GetHSO()->AddToHighlight(path);
         return kNothing;
       },
       {"path element [top] given to 'editor.hso' after its last release"}},
      {"a heap path element deleted instead of released",
       [](World& w) {
         delete new QORPathElement(w.Add("top").Identity());
         return kNothing;
       },
       {"heap path element [top] deleted directly"}},
      {"a path element destroyed while a set holds it",
       [](World& w) {
         Object& editor = w.AddEditor("editor");
         QORCSO* cso = static_cast<QORFrmEditor*>(editor.Identity())->GetCSO();
         {
           QORPathElement local(w.Add("top").Identity());
           cso->AddElement(&local, 1);
         }
         // The set no longer holds the destroyed element.
         cso->Empty(1);
         return kNothing;
       },
       {"path element [top] destroyed while 'editor.cso' holds it"}},
      // A root object lent by the walk of one path, then taken with a
      // reference from another, released and used again: the lend ended with
      // the path that made it.
      {"a root object used after its release, once the path that lent it has gone",
       [](World& w) {
         Object& editor = w.AddEditor("editor");
         Object& root = w.Add("root");
         editor.rootChain = {&root};
         auto* frame = static_cast<QORFrmEditor*>(editor.Identity());
         int state = 0;
         {
           QORPathElement walked(nullptr);
           QORKSRNavUtilities::GetCurrentRootPath(walked, frame, state);
           walked.InitToTopElement();
           walked.NextChildElement();
         }
         QORPathElement rootPath(nullptr);
         QORKSRNavUtilities::GetCurrentRootPath(rootPath, frame, state);
         QORBaseUnknown* top = rootPath.FindElement(CLSID_QORBaseUnknown);
         top->Release();
         void* p = nullptr;
         top->QueryInterface(IID_QORIPLMComponent, &p);
         return kNothing;
       },
       {"call to QueryInterface on 'root' through QORBaseUnknown after its last reference"}},
      {"a released root object passed to ListOccurrences",
       [](World& w) {
         Object& ref = w.AddReference("r");
         auto* root = Query<QORIType>(w.Add("root").Offer(Iface::Type), Iface::Type);
         root->Release();
         QORListPtrQORIPLMNavOccurrence occurrences(0);
         ref.LendAs<QORIPLMNavReference>(Iface::PLMNavReference)
             ->ListOccurrences(root, occurrences);
         return kNothing;
       },
       {"'root' passed through QORIType as root to ListOccurrences after its last reference"}},
      {"a released component passed to GetPLMID",
       [](World& w) {
         auto* component = Query<QORIPLMComponent>(w.AddComponent("c"), Iface::PLMComponent);
         component->Release();
         QORPLMID id;
         QORKSRNavPLMServices::GetPLMID(component, id, 0, 0);
         return kNothing;
       },
       {"'c' passed through QORIPLMComponent as component to GetPLMID after its last"}},
      {"a released adapter type asked for its type",
       [](World& w) {
         auto* adp = Query<QORIAdpType>(w.AddAdpType("a", "PKG"), Iface::AdpType);
         QORPLMTypeH handle(adp);
         adp->Release();
         QORIType* type = nullptr;
         handle.GetIType(type);
         if (type) type->Release();
         return kNothing;
       },
       {"'a' passed through QORIAdpType as type to GetIType after its last"}},
      {"a type whose references were all given back, asked for its package",
       [](World& w) {
         auto* type =
             Query<QORIType>(w.AddAdpType("a", "PKG").links->type->Offer(Iface::Type), Iface::Type);
         {
           QORIType_var var(type);
           // Two releases for one reference of its own: the var is left with none.
           type->Release();
           type->Release();
           QORUnicodeString name;
           QORDixPLMNavServices::RetrieveModelerPackageNameFromType(var, name);
         }
         return kNothing;
       },
       {"'a.type' passed through QORIType as type to RetrieveModelerPackageNameFromType",
        "'a.type' released through QORIType once more"}},
      {"a released clone passed as the parent of a build",
       [](World& w) {
         Object& c = w.AddComponent("c");
         auto* clone = new QORPathElement(w.Add("top").Identity());
         clone->Release();
         QORPathElement* built = nullptr;
         c.LendAs<QORIBuildPath>(Iface::BuildPath)->BuildPathElement(clone, built);
         if (built) built->Release();
         return kNothing;
       },
       {"path element [top] passed as parent to BuildPathElement after its last release"}},
  };
}

// Each case gets a fresh world, so no fault can show up in another's report. The checks are
// EXPECTs, so that undo runs and the remaining cases are tried even after a failure.
TEST(AuditTest, CatchesEveryPlantedFaultOnceAndForgetsItOnceUndone) {
  for (const AuditCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    World world;
    std::function<void()> undo = c.plant(world);

    std::vector<std::string> report = world.TakeAuditReport();
    // The size catches extra lines and the loop below catches wrong ones; the order of the lines
    // is not checked.
    EXPECT_EQ(report.size(), c.expected.size()) << ::testing::PrintToString(report);
    for (const char* line : c.expected) {
      EXPECT_THAT(report, ::testing::Contains(HasSubstr(line)));
    }

    undo();
    // Must be empty before the world goes, since a world destroyed with an untaken problem aborts
    // the whole run.
    EXPECT_THAT(world.TakeAuditReport(), IsEmpty());
  }
}

TEST(AuditTest, ABalancedRunReportsNothing) {
  World world;
  Object& editor = world.AddEditor("editor");
  Object& ref = world.AddReference("r");
  world.AddInstance("i", &ref);
  Object& c = world.AddComponent("c");
  {
    // The inner block matters: the vars, the list and the local path element have to be gone
    // before the report is taken.
    QORBaseUnknown_var held(ref.Identity());
    QORIType_var none(held);
    auto* nav = Query<QORIPLMNavReference>(ref, Iface::PLMNavReference);
    QORListPtrQORIPLMNavInstance instances(0);
    nav->ListInstances(instances);
    // The list does not own its elements, so each is released by hand before RemoveAll takes the
    // pointers away.
    for (int i = 1; i <= instances.Size(); ++i) instances[i]->Release();
    instances.RemoveAll(1);
    nav->Release();

    QORPLMID id = c.MakePLMID();
    auto* copy = new QORPLMID(id);
    delete copy;

    // Lives on the stack and must be destroyed with no extra reference counted, so the build may
    // not keep one on its parent.
    QORPathElement parent(c.Identity());
    QORPathElement* built = nullptr;
    c.LendAs<QORIBuildPath>(Iface::BuildPath)->BuildPathElement(&parent, built);
    QORHSO* hso = static_cast<QORFrmEditor*>(editor.Identity())->GetHSO();
    hso->AddToHighlight(built);
    built->Release();  // the set keeps its own
    // Gives back the set's reference, the last one on the built element. Without it the element
    // would still be alive at the final count.
    hso->EmptyHighlight();
  }
  EXPECT_THAT(world.TakeAuditReport(), IsEmpty());
  // Also asks the counters directly, so that the empty report is backed by nothing being left
  // allocated.
  EXPECT_EQ(world.LiveIds() + world.LiveCollections() + world.LivePathElements(), 0);
}

TEST(AuditTest, AnObjectLentByAPathStaysCallableWhileThePathLives) {
  World world;
  Object& editor = world.AddEditor("editor");
  Object& root = world.AddTreeNode("root", 4);
  editor.rootChain = {&root};
  auto* frame = static_cast<QORFrmEditor*>(editor.Identity());
  int state = 0;
  {
    QORPathElement rootPath(nullptr);
    QORKSRNavUtilities::GetCurrentRootPath(rootPath, frame, state);
    rootPath.InitToTopElement();
    // A borrowed pointer: it carries no reference and must not be released.
    QORBaseUnknown* top = rootPath.NextChildElement();
    // A reference of one's own, given back, leaves the borrowed pointer as
    // good as the path that lent it.
    QORBaseUnknown* found = rootPath.FindElement(CLSID_QORBaseUnknown);
    // Both ways must give the same pointer, or the release below would say nothing about the
    // borrowed one.
    ASSERT_EQ(found, top);
    found->Release();
    // Queries through the borrowed pointer, which is the call the audit would report if the
    // release had ended the loan. The var is declared after the path, so it goes first.
    QORIImmUITreeNode_var node(top);
    EXPECT_FALSE(!node);
  }
  EXPECT_THAT(world.TakeAuditReport(), IsEmpty());
}

// Separates two kinds of problem: an event, such as a release too many, which is reported once,
// and a state, such as a kept reference, which is reported for as long as it lasts.
TEST(AuditTest, TakingTheReportClearsWhatWasSeenButNotWhatIsStillLeaked) {
  World world;
  Object& c = world.AddComponent("c");
  auto* build = Query<QORIBuildPath>(c, Iface::BuildPath);
  build->Release();
  build->Release();
  auto* kept = Query<QORIPLMComponent>(c, Iface::PLMComponent);

  // One line for the extra release of the build interface and one for the component reference
  // still held.
  EXPECT_EQ(world.TakeAuditReport().size(), 2u);
  // The over-release was seen once; the kept reference stands until given back.
  EXPECT_THAT(world.TakeAuditReport(),
              ElementsAre("'c' kept 1 reference(s) through QORIPLMComponent"));
  kept->Release();
  EXPECT_THAT(world.TakeAuditReport(), IsEmpty());
}

TEST(AuditTest, ASetGivesItsReferencesBackWhenEmptied) {
  World world;
  Object& editor = world.AddEditor("editor");
  auto* frame = static_cast<QORFrmEditor*>(editor.Identity());
  auto* path = new QORPathElement(world.Add("top").Identity());
  frame->GetCSO()->AddElement(path, 1);
  // The count goes from 1 to 2 when the set takes the element and back to 1 here, so the pointer
  // now lives on the set's reference alone.
  path->Release();

  // The set's reference keeps the element usable after the caller's release…
  EXPECT_EQ(path->GetSize(), 1);
  EXPECT_THAT(world.TakeAuditReport(), IsEmpty());

  // …until the set is emptied.
  frame->GetCSO()->Empty(1);
  path->GetSize();
  EXPECT_THAT(world.TakeAuditReport(),
              ElementsAre(HasSubstr("call to GetSize on path element [top] after its last")));
}

// A report looks through the world's objects and its path elements only
// while client code holds a reference: a runner that takes one after every
// step pays nothing for the world's size, nor for the elements of earlier
// steps, which the world keeps to catch a late call.
TEST(AuditTest, ACleanReportLooksThroughNothingHoweverLargeTheWorld) {
  World world;
  std::vector<Object*> components;
  for (int i = 0; i < 2000; ++i) components.push_back(&world.AddComponent("c" + std::to_string(i)));
  for (Object* c : components) {
    Query<QORIPLMComponent>(*c, Iface::PLMComponent)->Release();
    (new QORPathElement(c->Identity()))->Release();
  }
  EXPECT_THAT(world.TakeAuditReport(), IsEmpty());
  EXPECT_EQ(world.AuditScanned(), 0u);

  // Held, a reference and a path element are still found, each once…
  auto* kept = Query<QORIPLMComponent>(*components[1234], Iface::PLMComponent);
  auto* path = new QORPathElement(components[7]->Identity());
  path->AddRef();
  path->Release();
  EXPECT_THAT(world.TakeAuditReport(),
              ElementsAre("'c1234' kept 1 reference(s) through QORIPLMComponent",
                          "path element [c7] kept 1 reference(s)"));
  EXPECT_GT(world.AuditScanned(), 0u);

  // …and given back, nothing is looked through again.
  kept->Release();
  path->Release();
  EXPECT_THAT(world.TakeAuditReport(), IsEmpty());
  EXPECT_EQ(world.AuditScanned(), 0u);
}

TEST(AuditTest, APathListFreedBeforeTheWorldGoesTakesItsPathsAndIdentifiersWithIt) {
  World world;
  Object& a = world.AddComponent("a");
  Object& b = world.AddComponent("b");
  const long before = world.LiveHostValues();
  const QORRawCollPV& first = world.MakePathList({{&a, &b}, {&b}});
  const QORRawCollPV& second = world.MakeRawPathList({{1}, {}}, {false, true});
  // The first: its list, two paths and three identifiers; the second: its
  // list, one path, one identifier (a null path is no collection).
  EXPECT_EQ(world.LiveHostValues(), before + 6 + 3);

  world.FreePathList(first);
  EXPECT_EQ(world.LiveHostValues(), before + 3);
  ASSERT_EQ(second.Size(), 2);
  EXPECT_EQ(static_cast<QORRawCollPV*>(second[1])->Size(), 1);
  // A list the world did not make is left alone.
  {
    QORRawCollPV own(0);
    world.FreePathList(own);
    EXPECT_EQ(world.LiveHostValues(), before + 3);
    EXPECT_EQ(world.LiveCollections(), 1);
  }
  world.FreePathList(second);
  EXPECT_EQ(world.LiveHostValues(), before);
  EXPECT_THAT(world.TakeAuditReport(), IsEmpty());
}

// A world that goes with a problem nobody took aborts the run, loudly. The
// patterns stay within the simple regular expressions of every platform.
using AuditDeathTest = ::testing::Test;

// EXPECT_DEATH runs its statement in a child process, so neither the planted faults nor the abort
// touch this one. The dots in the pattern stand for the parentheses of the message, which are
// special characters in some regular expressions.
TEST_F(AuditDeathTest, AWorldWithAnUntakenProblemAborts) {
  EXPECT_DEATH(
      {
        World world;
        Query<QORIBuildPath>(world.AddComponent("c"), Iface::BuildPath);
      },
      "'c' kept 1 reference.s. through QORIBuildPath");
  EXPECT_DEATH(
      {
        World world;
        world.AddComponent("c").Lend(Iface::BuildPath)->Release();
      },
      "released through QORIBuildPath once more");
}

// The first report covers just the component reference. The second leak comes after it, and the
// first one is given back, so the abort can only be about the newer problem. The early return
// makes the test fail if the first report is wrong, because a statement that returns counts as not
// dying.
TEST_F(AuditDeathTest, AProblemThatAppearsAfterTheLastReportStillAborts) {
  EXPECT_DEATH(
      {
        World world;
        Object& c = world.AddComponent("c");
        auto* kept = Query<QORIPLMComponent>(c, Iface::PLMComponent);
        if (world.TakeAuditReport().size() != 1) return;
        Query<QORIBuildPath>(c, Iface::BuildPath);
        kept->Release();
      },
      "'c' kept 1 reference.s. through QORIBuildPath");
}

// The counterpart of the abort tests: the same leak, but reported once before the world goes. Its
// destruction at the end of the test must not abort, although the reference is still held.
TEST(AuditTest, AWorldWhoseProblemsWereAllTakenGoesQuietly) {
  World world;
  Query<QORIBuildPath>(world.AddComponent("c"), Iface::BuildPath);
  // Seen and left as it is: the test that took the report has failed already.
  EXPECT_EQ(world.TakeAuditReport().size(), 1u);
}

}  // namespace
