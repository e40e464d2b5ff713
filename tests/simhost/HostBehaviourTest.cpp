// The simulated host behaves as the platform it stands for, and its
// observation and fault machinery does what tests rely on: path elements are
// real chains, sets record what they receive, the journal records calls in
// order, and scripted faults hit exactly the calls they name.
#include <algorithm>
#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "TestSupport.h"

using qorsim::FaultKind;
using qorsim::Iface;
using qorsim::Object;
using qorsim::World;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// Drives the simulated host through the platform's own interfaces and compares object identities,
// result codes, set records and journal text with what a real host would give. The fixture's world
// supplies the named objects, and a path is judged by walking it from the top and comparing plain
// identity pointers. The tests go from storage and name lookup through path elements, the frame
// services and the observing sets and journal to scripted faults. HostFaultTest builds on this
// fixture with repeatable probes, each run under a fault and again after ClearFaults. The last
// test gives two threads a world each and checks that the fixture's world noticed nothing.
class HostBehaviourTest : public WorldTest {
 protected:
  // The objects of a path, top first, as one walk sees them.
  static std::vector<QORBaseUnknown*> Walk(QORPathElement& p) {
    // The walk position lives in the path itself, so the cursor is set back to the top before
    // reading and stands at the end afterwards. The pointers gathered here are not released, so
    // they serve for comparison and not as holds on the objects.
    std::vector<QORBaseUnknown*> out;
    p.InitToTopElement();
    while (QORBaseUnknown* e = p.NextChildElement()) out.push_back(e);
    return out;
  }
  // Walk yields identity pointers, so an expected chain has to be turned into the same kind of
  // pointer before the two vectors can be compared.
  static std::vector<QORBaseUnknown*> Ids(std::initializer_list<Object*> objects) {
    std::vector<QORBaseUnknown*> out;
    for (Object* o : objects) out.push_back(o->Identity());
    return out;
  }
  static QORIBuildPath* Builder(Object& o) { return o.LendAs<QORIBuildPath>(Iface::BuildPath); }
  // Tests compare this count around a hand-out: 1 after a single FindElement means that the caller
  // owes exactly one Release.
  long Refs(const Object& o) const { return world.ExternalRefs(o); }

  // These initialisers call into the world held by the base class, which is constructed before
  // them. Tests lean on the difference in kind: the component lends a BuildPath interface, while
  // the tree node does not.
  Object& root = world.AddTreeNode("root", 4);
  Object& mid = world.Add("mid");
  Object& c = world.AddComponent("c");
};

// ---- path elements

TEST_F(HostBehaviourTest, WhatOnlySomeKindsUseIsStoredOnlyOnceWritten) {
#if defined(__GLIBCXX__) && __SIZEOF_POINTER__ == 8
  // A world of 10^5 components holds 10^5 of these.
  EXPECT_LE(sizeof(Object), 248u);
#endif
  Object& part = c;
  // Writing the build chain must not bring the other two groups into being; the two checks that
  // follow would fail if it shared their storage.
  part.buildChain = {&root, &part};
  EXPECT_FALSE(part.links.Stored());
  EXPECT_FALSE(part.frame.Stored());
  // Read, an unwritten group answers its defaults and stays unstored.
  const Object& seen = part;
  // Reads go through the const reference, or through Read() on the object itself, because the
  // arrow on a non-const object also gives write access, as the root path test uses it to set
  // rootState.
  EXPECT_EQ(seen.links->reference, nullptr);
  EXPECT_TRUE(seen.links->instances.empty());
  EXPECT_EQ(seen.frame->rootState, 1);
  EXPECT_EQ(part.frame.Read().windowEditor, nullptr);
  EXPECT_FALSE(part.links.Stored());
  EXPECT_FALSE(part.frame.Stored());

  Object& reference = world.AddReference("ref");
  Object& instance = world.AddInstance("inst", &reference);
  EXPECT_TRUE(instance.links.Stored());
  EXPECT_EQ(instance.links->reference, &reference);
  // Adding an instance links both ways: the instance names its reference, and the reference lists
  // the instance without a separate call.
  EXPECT_THAT(reference.links->instances, ElementsAre(&instance));
  Object& editor = world.AddEditor("editor");
  Object& window = world.AddWindow("window", &editor);
  EXPECT_EQ(window.frame->windowEditor, &editor);
  EXPECT_FALSE(editor.frame.Stored());
  EXPECT_FALSE(root.links.Stored());

  // A facet is made when first lent or handed out, and stays the same one
  // through a withdrawal and a new offer.
  QORBaseUnknown* lent = part.Lend(Iface::PLMComponent);
  ASSERT_NE(lent, nullptr);
  EXPECT_EQ(part.Lend(Iface::PLMComponent), lent);
  part.Withdraw(Iface::PLMComponent);
  EXPECT_EQ(part.Lend(Iface::PLMComponent), nullptr);
  part.Offer(Iface::PLMComponent);
  EXPECT_EQ(part.Lend(Iface::PLMComponent), lent);
  EXPECT_NE(part.Lend(Iface::BuildPath), lent);
  // An interface the component never offered answers null, just as a withdrawn one does.
  EXPECT_EQ(part.Lend(Iface::PLMNavInstance), nullptr);
}

TEST(NameChainTest, KeepsTwoNamesInPlaceAndLongerChainsInABlockThroughCopiesAndMoves) {
  const std::vector<std::string_view> names = {"a", "b", "c", "d"};
  // The lengths 0 to 4 cover both sides of the two-name limit: 0, 1 and 2 fit in place, 3 and 4
  // need a block.
  for (std::size_t n = 0; n <= names.size(); ++n) {
    const std::vector<std::string_view> some(names.begin(), names.begin() + n);
    qorsim::NameChain chain(some);
    EXPECT_THAT(chain, ElementsAreArray(some));
    EXPECT_EQ(chain.size(), n);
    qorsim::NameChain copy(chain);
    // The copy is taken before the move, since the source chain is not looked at again once it has
    // been moved from.
    qorsim::NameChain moved(std::move(chain));
    EXPECT_THAT(copy, ElementsAreArray(some));
    EXPECT_THAT(moved, ElementsAreArray(some));
    copy = moved;
    // Giving the moved chain new content right after it was copied shows that the two share no
    // block: with n = 3 the copy must still read a, b, c while the other now reads a, b, c, d.
    moved = qorsim::NameChain(names);
    EXPECT_THAT(copy, ElementsAreArray(some));
    EXPECT_THAT(moved, ElementsAreArray(names));
    // An empty chain has no first or last name to ask for, and names[n - 1] would index before the
    // start of the vector.
    if (n > 0) {
      EXPECT_EQ(copy.front(), "a");
      EXPECT_EQ(copy.back(), names[n - 1]);
    }
  }
#if __SIZEOF_POINTER__ == 8
  // Two names and a count: a set of 10^5 paths of two keeps no block each.
  EXPECT_LE(sizeof(qorsim::NameChain), 40u);
#endif
}

TEST(WorldIndexTest, FindsEveryObjectByNameAsTheWorldGrowsAndRefusesANameTwice) {
  World world;
  std::vector<Object*> made;
  for (int i = 0; i < 5000; ++i) {
    made.push_back(&world.Add("o" + std::to_string(i)));
    // Every object made so far, through each growth of the index.
    if ((i & (i + 1)) == 0 || i == 4999) {
      // The full check runs when i + 1 is a power of two, so at i = 0, 1, 3, 7 and so on to 4095,
      // and once more at 4999. That makes 8191 + 5000 = 13191 lookups, where checking after each
      // insertion would take about 12.5 million. Comparing addresses also proves that objects stay
      // where they are while the world grows.
      for (int j = 0; j <= i; ++j) ASSERT_EQ(world.Find("o" + std::to_string(j)), made[j]);
    }
  }
  EXPECT_EQ(world.Find("o5000"), nullptr);
  EXPECT_EQ(world.Find(""), nullptr);
  EXPECT_THROW(world.Add("o4321"), std::invalid_argument);
  // The refused second Add must leave the first entry in place; an index that overwrote before it
  // threw would fail here.
  EXPECT_EQ(world.Find("o4321"), made[4321]);
  Object* unnamed = &world.Add("");
  EXPECT_EQ(world.Find(""), unnamed);
}

TEST_F(HostBehaviourTest, BuildPathElementYieldsTheParentsChainFollowedByTheObject) {
  Object& p1 = world.Add("p1");
  Object& p2 = world.Add("p2");
  // The occurrence stands for a chain of two objects, so building from it appends p1 and p2 and
  // not the occurrence itself. The last case shows this: parent root gives root, p1, p2.
  Object& occurrence = world.AddOccurrence("occ", {&p1, &p2});
  struct Case {
    std::vector<Object*> parent;  // empty: no parent
    Object* builder;
    std::vector<Object*> expected;
  };
  const Case cases[] = {
      {{}, &c, {&c}},
      {{&root}, &c, {&root, &c}},
      {{&root, &mid}, &c, {&root, &mid, &c}},
      {{&root}, &occurrence, {&root, &p1, &p2}},
  };
  for (const Case& k : cases) {
    // A path made from null is empty. The first object goes in through the constructor, which is
    // why the loop below starts at 1.
    QORPathElement parent(k.parent.empty() ? nullptr : k.parent[0]->Identity());
    for (std::size_t i = 1; i < k.parent.size(); ++i) {
      parent.AddChildElement(k.parent[i]->Identity(), nullptr);
    }
    // BuildPathElement hands over a new path through this pointer, and the caller must release it,
    // as happens at the end of each case.
    QORPathElement* out = nullptr;
    ASSERT_HR(S_OK,
              Builder(*k.builder)->BuildPathElement(k.parent.empty() ? nullptr : &parent, out));
    ASSERT_NE(out, nullptr);
    std::vector<QORBaseUnknown*> expected;
    for (Object* o : k.expected) expected.push_back(o->Identity());
    EXPECT_EQ(Walk(*out), expected);
    EXPECT_EQ(parent.GetSize(), static_cast<int>(k.parent.size()));  // the parent is untouched
    out->Release();
  }
  // The journal also holds whatever else the cases called, so it is filtered by operation. One
  // line per case remains, in case order, and a missing parent reads as <null>, which tells it
  // apart from an empty path.
  std::vector<std::string> builds;
  for (const qorsim::Call& call : world.Journal()) {
    if (call.op == "BuildPathElement") builds.push_back(call.target + ": " + call.ArgsText());
  }
  EXPECT_THAT(builds, ElementsAre("c: parent=<null>", "c: parent=[root]", "c: parent=[root/mid]",
                                  "occ: parent=[root]"));
}

TEST_F(HostBehaviourTest, PathWalkSizeCloneAndAddChildElementWorkOnRealChains) {
  QORPathElement empty;
  EXPECT_EQ(empty.GetSize(), 0);
  EXPECT_THAT(Walk(empty), IsEmpty());

  QORPathElement path(root.Identity());
  EXPECT_HR(S_OK, path.AddChildElement(mid.Identity(), nullptr));
  EXPECT_EQ(path.GetSize(), 2);
  path.InitToTopElement();
  EXPECT_EQ(path.NextChildElement(), root.Identity());
  path.InitToTopElement();  // restarts the walk
  EXPECT_EQ(Walk(path), Ids({&root, &mid}));

  // A clone comes with a reference owned by the caller and ends with Release, unlike the two paths
  // on the stack.
  QORPathElement* clone = path.Clone();
  ASSERT_NE(clone, nullptr);
  EXPECT_HR(S_OK, clone->AddChildElement(c.Identity(), nullptr));
  EXPECT_EQ(Walk(*clone), Ids({&root, &mid, &c}));
  EXPECT_EQ(Walk(path), Ids({&root, &mid}));  // the clone is a chain of its own
  // Below a given father, the rest of the chain gives way.
  EXPECT_HR(S_OK, clone->AddChildElement(c.Identity(), root.Identity()));
  EXPECT_EQ(Walk(*clone), Ids({&root, &c}));
  // The object named as father was dropped when c went directly below root in the step before, so
  // there is nothing to hang the child under and the call fails.
  EXPECT_HR(E_FAIL, clone->AddChildElement(c.Identity(), mid.Identity()));
  EXPECT_HR(E_INVALIDARG, clone->AddChildElement(nullptr, nullptr));
  // The count is 1 for the clone; the two paths on the stack are alive at this point as well but
  // are not part of it.
  EXPECT_EQ(world.LivePathElements(), 1);
  clone->Release();

  QORPathElement* emptyClone = empty.Clone();
  ASSERT_NE(emptyClone, nullptr);
  EXPECT_EQ(emptyClone->GetSize(), 0);
  emptyClone->Release();
}

// Each edit from chains of every length the storage treats apart (none, the
// one object held in place, a block that must grow or shrink): the walk, the
// size, a clone, the whole sub-path and a search all see the edited chain.
TEST_F(HostBehaviourTest, PathEditsReshapeChainsOfEveryLength) {
  Object& a = world.Add("a");
  Object& b = world.Add("b");
  Object& d = world.Add("d");
  Object& e = world.Add("e");
  Object& x = world.Add("x");
  QORBaseUnknown* const xi = x.Identity();
  // The chain takes c from the fixture between four new objects, so its order is a, b, c, d, e.
  // The object x is in none of the starting chains and marks what an edit put in.
  const std::vector<Object*> five = {&a, &b, &c, &d, &e};
  using Edit = std::function<HRESULT(QORPathElement&)>;
  const Edit father = [&](QORPathElement& p) { return p.AddFatherElement(xi); };
  const Edit child = [&](QORPathElement& p) { return p.AddChildElement(xi, nullptr); };
  // The object is captured by reference, which is sound because it lives in the world and outlasts
  // the table of cases. The same holds for the removing edits below.
  const auto childOf = [&](Object& o) {
    return Edit([&o, xi](QORPathElement& p) { return p.AddChildElement(xi, o.Identity()); });
  };
  const Edit brother = [&](QORPathElement& p) { return p.AddBrotherElement(xi); };
  const auto remove = [](Object& o) {
    return Edit([&o](QORPathElement& p) { return p.RemoveElement(o.Identity()); });
  };
  const Edit removeChild = [](QORPathElement& p) { return p.RemoveChildElement(); };
  struct Case {
    const char* what;
    std::vector<Object*> start;
    std::vector<Edit> edits;
    HRESULT last;  // what the last edit answers
    std::vector<Object*> expected;
  };
  // A father goes on top, a child goes at the end or below a named object, and a brother takes the
  // place of the last object. Duplicates are allowed: four fathers on five objects give nine, four
  // of them x. A refused edit leaves the chain as it was. In the shrinking case five less four
  // leaves a, and two children make it a, x, x.
  const Case cases[] = {
      {"father of none", {}, {father}, S_OK, {&x}},
      {"father of one", {&a}, {father}, S_OK, {&x, &a}},
      {"father of two", {&a, &b}, {father}, S_OK, {&x, &a, &b}},
      {"fathers of five",
       five,
       {father, father, father, father},
       S_OK,
       {&x, &x, &x, &x, &a, &b, &c, &d, &e}},
      {"child of one", {&a}, {child}, S_OK, {&a, &x}},
      {"child below the top of five", five, {childOf(a)}, S_OK, {&a, &x}},
      {"child below the last of five", five, {childOf(e)}, S_OK, {&a, &b, &c, &d, &e, &x}},
      {"child below an object not there", {&a}, {childOf(b)}, E_FAIL, {&a}},
      {"brother of none", {}, {brother}, E_FAIL, {}},
      {"brother of one", {&a}, {brother}, S_OK, {&x}},
      {"brother of five", five, {brother}, S_OK, {&a, &b, &c, &d, &x}},
      {"remove the one", {&a}, {remove(a)}, S_OK, {}},
      {"remove from the middle", five, {remove(c)}, S_OK, {&a, &b, &d, &e}},
      {"remove the top and the last", five, {remove(a), remove(e)}, S_OK, {&b, &c, &d}},
      {"remove one not there", {&a, &b}, {remove(c)}, E_FAIL, {&a, &b}},
      {"remove the last child of one", {&a}, {removeChild}, S_OK, {}},
      {"remove the last child of none", {}, {removeChild}, E_FAIL, {}},
      {"shrink five to one and grow again",
       five,
       {removeChild, removeChild, removeChild, removeChild, child, child},
       S_OK,
       {&a, &x, &x}},
      {"empty one and fill it again", {&a}, {removeChild, child}, S_OK, {&x}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    QORPathElement path(k.start.empty() ? nullptr : k.start[0]->Identity());
    for (std::size_t i = 1; i < k.start.size(); ++i) {
      ASSERT_HR(S_OK, path.AddChildElement(k.start[i]->Identity(), nullptr));
    }
    HRESULT hr = S_OK;
    // Only the answer of the last edit is kept, so an earlier edit that failed would show up
    // through the wrong chain and not through its code.
    for (const Edit& edit : k.edits) hr = edit(path);
    EXPECT_HR(k.last, hr);
    std::vector<QORBaseUnknown*> expected;
    for (Object* o : k.expected) expected.push_back(o->Identity());
    const int n = static_cast<int>(expected.size());
    EXPECT_EQ(Walk(path), expected);
    EXPECT_EQ(path.GetSize(), n);
    QORPathElement* clone = path.Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(Walk(*clone), expected);
    clone->Release();
    if (n > 0) {
      // Positions count from 1 and both ends belong to the sub-path, so 1 to n is the whole chain.
      QORPathElement* whole = path.GetSubPath(1, n);
      ASSERT_NE(whole, nullptr);
      EXPECT_EQ(Walk(*whole), expected);
      whole->Release();
      // Search answers the first match, counted from 1. For a, x, x the last object is x, first
      // found at index 1, so the expected answer is 2 and not 3; std::find reproduces that rule.
      EXPECT_EQ(path.Search(expected.back()),
                static_cast<int>(std::find(expected.begin(), expected.end(), expected.back()) -
                                 expected.begin()) +
                    1);
    }
    // An end one past the last position is refused with null. For an empty chain this asks for 1
    // to 1, which must fail too.
    EXPECT_EQ(path.GetSubPath(1, n + 1), nullptr);
  }
}

// A long chain, built one object at a time, keeps every object in its place:
// sub-paths cut out of it and searches past an offset see them there.
TEST_F(HostBehaviourTest, ALongChainKeepsItsOrderForSubPathsAndSearches) {
  std::vector<QORBaseUnknown*> objects;
  for (int i = 0; i < 100; ++i) objects.push_back(world.Add("o" + std::to_string(i)).Identity());
  QORPathElement path(objects[0]);
  for (std::size_t i = 1; i < objects.size(); ++i) path.AddChildElement(objects[i], nullptr);
  EXPECT_EQ(Walk(path), objects);
  QORPathElement* sub = path.GetSubPath(40, 60);
  ASSERT_NE(sub, nullptr);
  // Positions 40 to 60 are the 21 objects at indices 39 to 59; the second iterator is exclusive,
  // hence begin + 60.
  EXPECT_EQ(Walk(*sub), std::vector<QORBaseUnknown*>(objects.begin() + 39, objects.begin() + 60));
  sub->Release();
  EXPECT_EQ(path.Search(objects[70]), 71);
  // An offset of 71 skips the first 71 positions. The object at index 70 sits at position 71 and
  // is no longer found, which Search reports as 0. The next object still answers 72, its position
  // in the whole chain and not its distance from the offset.
  path.SetOffsetForSearch(71);
  EXPECT_EQ(path.Search(objects[70]), 0);
  EXPECT_EQ(path.Search(objects[71]), 72);
  // Cut below the 10th object and grown again: the rest gave way.
  EXPECT_HR(S_OK, path.AddChildElement(objects[99], objects[9]));
  // Naming the object at index 9 as father keeps ten objects, o0 to o9, and the added one makes
  // eleven.
  std::vector<QORBaseUnknown*> cut(objects.begin(), objects.begin() + 10);
  cut.push_back(objects[99]);
  EXPECT_EQ(Walk(path), cut);
}

TEST_F(HostBehaviourTest, FindElementHandsOutTheFirstObjectOfferingTheInterfaceWithAReference) {
  QORPathElement path(root.Identity());
  path.AddChildElement(c.Identity(), nullptr);

  QORBaseUnknown* top = path.FindElement(CLSID_QORBaseUnknown);
  EXPECT_EQ(top, root.Identity());
  // The reference comes from FindElement alone, since Walk and Lend leave nothing behind that the
  // test has to give back.
  EXPECT_EQ(Refs(root), 1);
  top->Release();

  QORBaseUnknown* builder = path.FindElement(IID_QORIBuildPath);  // the root does not build
  EXPECT_EQ(builder, c.Lend(Iface::BuildPath));
  EXPECT_EQ(Refs(c), 1);
  builder->Release();

  EXPECT_EQ(path.FindElement(IID_QORIType), nullptr);
  // An empty path finds nothing even for the base class, which the root answered above.
  EXPECT_EQ(QORPathElement().FindElement(CLSID_QORBaseUnknown), nullptr);
}

// ---- the frame

TEST_F(HostBehaviourTest, FrameServesTheCurrentEditorLayoutWindowsAndSets) {
  Object& editor = world.AddEditor("editor");
  Object& edited = world.Add("edited");
  Object& objectEditor = world.AddObjectEditor("objectEditor", &edited);
  Object& bare = world.AddEditor("bare");
  // Both sets are taken away so that the two getters can be seen to answer null instead of
  // failing.
  bare.selectionSet = nullptr;
  bare.highlightSet = nullptr;
  Object& w1 = world.AddWindow("w1", &editor);
  Object& w2 = world.AddWindow("w2", nullptr);
  Object& layout = world.AddLayout("layout", {&w1, &w2});

  EXPECT_EQ(QORFrmEditor::GetCurrentEditor(), nullptr);
  EXPECT_EQ(QORFrmLayout::GetCurrentLayout(), nullptr);
  world.SetCurrentEditor(&objectEditor);
  world.SetCurrentLayout(&layout);
  EXPECT_EQ(QORFrmEditor::GetCurrentEditor(), objectEditor.Identity());
  QORFrmLayout* current = QORFrmLayout::GetCurrentLayout();
  ASSERT_EQ(current, layout.Identity());

  // This host list counts from 1, so the two windows are at 1 and 2. The window made without an
  // editor must answer null, not the editor of its neighbour.
  const QORListPtrQORFrmWindow& windows = current->GetWindowList(0, 0);
  ASSERT_EQ(windows.Size(), 2);
  EXPECT_EQ(windows[1]->GetEditor(), editor.Identity());
  EXPECT_EQ(windows[2]->GetEditor(), nullptr);

  const QORMetaClass* meta = QORFrmObjectEditor::MetaObject();
  auto* asObjectEditor = static_cast<QORFrmObjectEditor*>(
      QORSysDynamicCast(meta, objectEditor.Identity(), "QORFrmObjectEditor"));
  ASSERT_EQ(asObjectEditor, objectEditor.Identity());
  EXPECT_EQ(asObjectEditor->GetEditedObject(), edited.Identity());
  // The cast answers null for a plain editor and for a component's facet, so callers can use it to
  // test whether an editor is an object editor.
  EXPECT_EQ(QORSysDynamicCast(meta, editor.Identity(), "QORFrmObjectEditor"), nullptr);
  EXPECT_EQ(QORSysDynamicCast(meta, c.Lend(Iface::PLMComponent), "QORFrmObjectEditor"), nullptr);

  EXPECT_EQ(AsEditor(editor)->GetCSO(), editor.selectionSet->Identity());
  EXPECT_EQ(AsEditor(editor)->GetHSO(), editor.highlightSet->Identity());
  EXPECT_EQ(AsEditor(bare)->GetCSO(), nullptr);
  EXPECT_EQ(AsEditor(bare)->GetHSO(), nullptr);
}

TEST_F(HostBehaviourTest, GetCurrentRootPathFillsThePathAndMayWriteTheEditorBack) {
  Object& editor = world.AddEditor("editor");
  Object& owner = world.AddEditor("owner");
  Object& failing = world.AddEditor("failing");
  Object& emptyRoot = world.AddEditor("emptyRoot");
  editor.rootChain = {&root, &mid};
  editor.frame->rootState = 5;
  owner.rootChain = {&root};
  owner.frame->rootEditor = &editor;
  failing.rootChain = {&root};
  // The fault names one editor as its target, so the same static service keeps working for the
  // other three cases in the table.
  world.Script("GetCurrentRootPath", &failing, FaultKind::Fail, kHostFailure);

  struct Case {
    Object* editor;
    HRESULT result;
    std::vector<QORBaseUnknown*> path;
    Object* editorAfter;
    int stateAfter;
  };
  // The owner case hands back the other editor but keeps its own state: it reports the default 1,
  // not the 5 written into the editor it names. An empty root chain is a success with an empty
  // path. The failing case must leave the editor and the state as they were passed in.
  const Case cases[] = {
      {&editor, S_OK, Ids({&root, &mid}), &editor, 5},
      {&owner, S_OK, Ids({&root}), &editor, 1},
      {&emptyRoot, S_OK, {}, &emptyRoot, 1},
      {&failing, kHostFailure, {}, &failing, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.editor->Name());
    QORPathElement path;
    QORFrmEditor* e = AsEditor(*k.editor);
    // Starting from 0, which differs from the default state 1, makes it visible whether the call
    // wrote a state at all.
    int state = 0;
    EXPECT_HR(k.result, QORKSRNavUtilities::GetCurrentRootPath(path, e, state));
    // Handed back walked to its end: only InitToTopElement starts a walk.
    EXPECT_EQ(path.NextChildElement(), nullptr);
    EXPECT_EQ(Walk(path), k.path);
    EXPECT_EQ(e, AsEditor(*k.editorAfter));
    EXPECT_EQ(state, k.stateAfter);
  }
  QORPathElement path;
  // The editor is passed by reference and may be written, so a null one needs a variable of its
  // own.
  QORFrmEditor* none = nullptr;
  int state = 0;
  EXPECT_HR(E_FAIL, QORKSRNavUtilities::GetCurrentRootPath(path, none, state));
}

// ---- observation

TEST_F(HostBehaviourTest, SetsRecordTheChainAndFlagOfWhatTheyReceiveAndHowOftenEmptied) {
  Object& editor = world.AddEditor("editor");
  QORCSO* cso = AsEditor(editor)->GetCSO();
  QORHSO* hso = AsEditor(editor)->GetHSO();
  // These paths are made on the heap because a set keeps a reference to what it receives. Each
  // Release below gives back only the test's own reference.
  auto* rootMid = new QORPathElement(root.Identity());
  rootMid->AddChildElement(mid.Identity(), nullptr);
  auto* leaf = new QORPathElement(c.Identity());

  EXPECT_HR(S_OK, cso->Empty(1));
  EXPECT_HR(S_OK, cso->AddElement(rootMid, 0));
  EXPECT_HR(S_OK, cso->AddElement(leaf, 1));
  EXPECT_HR(E_INVALIDARG, cso->AddElement(nullptr, 1));
  EXPECT_HR(S_OK, cso->DispatchChange());
  EXPECT_HR(S_OK, hso->AddToHighlight(leaf));
  EXPECT_HR(S_OK, hso->EmptyHighlight());
  EXPECT_HR(S_OK, hso->EmptyHighlight());
  rootMid->Release();
  leaf->Release();

  const qorsim::SetRecord& selection = editor.selectionSet->record;
  // Two and not three: the null element was refused and must leave no trace in the record.
  ASSERT_EQ(selection.received.size(), 2u);
  EXPECT_THAT(selection.received[0].chain, ElementsAre("root", "mid"));
  EXPECT_EQ(selection.received[0].flag, 0);
  EXPECT_EQ(selection.received[1].flag, 1);
  EXPECT_THAT(selection.Paths(), ElementsAre("root/mid", "c"));
  EXPECT_EQ(selection.emptied, 1);
  EXPECT_EQ(selection.dispatched, 1);

  const qorsim::SetRecord& highlight = editor.highlightSet->record;
  // The set was emptied twice, yet the path is still listed. Emptying drops what the set holds but
  // not the history of what it received.
  EXPECT_THAT(highlight.Paths(), ElementsAre("c"));
  // AddToHighlight takes no flag, so the record keeps -1, which cannot be mistaken for the 0 or 1
  // recorded for the selection.
  EXPECT_EQ(highlight.received[0].flag, -1);
  EXPECT_EQ(highlight.emptied, 2);
  EXPECT_EQ(highlight.dispatched, 0);
}

// A call that hands a set a list of 10^5 paths leaves its record and holds
// sized for them, not grown by doubling with the old block beside the new.
TEST_F(HostBehaviourTest, ASetMakesRoomAtOnceForTheReceptionsTheWorldExpects) {
  Object& editor = world.AddEditor("editor");
  QORCSO* cso = AsEditor(editor)->GetCSO();
  QORHSO* hso = AsEditor(editor)->GetHSO();
  auto* leaf = new QORPathElement(c.Identity());

  world.ExpectReceptions(5);
  EXPECT_HR(S_OK, cso->AddElement(leaf, 1));
  EXPECT_HR(S_OK, hso->AddToHighlight(leaf));
  // A capacity of exactly 5 after a single reception shows that the room was made in one step from
  // the announced number.
  EXPECT_EQ(editor.selectionSet->record.received.capacity(), 5u);
  EXPECT_EQ(editor.highlightSet->record.received.capacity(), 5u);
  // With the expectation withdrawn, five more receptions bring the selection to 1 + 5 = 6, one
  // beyond the reserved room, so ordinary growth must still work.
  world.ExpectReceptions(0);
  for (int i = 0; i < 5; ++i) EXPECT_HR(S_OK, cso->AddElement(leaf, 0));
  EXPECT_EQ(editor.selectionSet->record.received.size(), 6u);
  EXPECT_THAT(editor.selectionSet->record.Paths(), Each(std::string("c")));
  // Release answers the count that remains after the test's own reference is gone: six holds from
  // the selection and one from the highlight set. The path then lives on through those holds until
  // both sets are emptied below.
  EXPECT_EQ(leaf->Release(), 7u);  // the sets hold it seven times
  EXPECT_HR(S_OK, cso->Empty(1));
  EXPECT_HR(S_OK, hso->EmptyHighlight());
}

// Benchmarks switch the record off so that a set does not grow from call to
// call; the set still holds what it received and still counts.
TEST_F(HostBehaviourTest, SetsWithRecordingOffHoldAndCountButKeepNoRecord) {
  Object& editor = world.AddEditor("editor");
  QORCSO* cso = AsEditor(editor)->GetCSO();
  QORHSO* hso = AsEditor(editor)->GetHSO();
  auto* leaf = new QORPathElement(c.Identity());

  world.SetRecordingSets(false);
  EXPECT_HR(S_OK, cso->AddElement(leaf, 1));
  EXPECT_HR(S_OK, hso->AddToHighlight(leaf));
  EXPECT_HR(S_OK, cso->DispatchChange());
  EXPECT_EQ(leaf->Release(), 2u);  // both sets still hold it
  EXPECT_HR(S_OK, cso->Empty(1));
  EXPECT_THAT(editor.selectionSet->record.received, IsEmpty());
  EXPECT_THAT(editor.highlightSet->record.received, IsEmpty());
  EXPECT_EQ(editor.selectionSet->record.emptied, 1);
  EXPECT_EQ(editor.selectionSet->record.dispatched, 1);

  // Switching back on does not recover earlier receptions. The highlight set still holds the leaf
  // at this point, but its record starts with the path added next.
  world.SetRecordingSets(true);
  auto* other = new QORPathElement(mid.Identity());
  EXPECT_HR(S_OK, hso->AddToHighlight(other));
  other->Release();
  EXPECT_THAT(editor.highlightSet->record.Paths(), ElementsAre("mid"));
  EXPECT_HR(S_OK, hso->EmptyHighlight());
}
TEST_F(HostBehaviourTest, JournalKeepsCallsInOrderWithTheirArguments) {
  Object& editor = world.AddEditor("editor");
  Object& port = world.AddPort("port", &mid, &c);
  // The port is linked to c, and its query for the linkable interface can be met only if c offers
  // it.
  c.Offer(Iface::LinkableObject);
  world.SetCurrentEditor(&editor);

  QORFrmEditor* current = QORFrmEditor::GetCurrentEditor();
  current->GetCSO()->Empty(1);
  {
    // The query that the host makes to fill the smart pointer is its own.
    QORILinkableObject_var linkable;
    port.LendAs<QORIPLMPort>(Iface::PLMPort)->GetLinkableObject(linkable);
    EXPECT_FALSE(!linkable);
  }
  QORPLMID id = c.MakePLMID();
  QORProxySpace space;
  QORProxySpace::GetProxySpaceByPLMID(nullptr, id, space, 0, false);

  EXPECT_THAT(world.JournalText(),
              ElementsAre("QORFrmEditor.GetCurrentEditor()", "editor.GetCSO()",
                          "editor.cso.Empty(notify=1)", "port.GetLinkableObject()",
                          "QORProxySpace.GetProxySpaceByPLMID(session=<null>, id=c, category=0, "
                          "create=false)"));
  EXPECT_EQ(world.CountCalls("Empty"), 1);
  EXPECT_EQ(world.CountCalls("editor.cso", "Empty"), 1);
  // A target is matched by its whole name, so calls on editor.cso do not count for editor.
  EXPECT_EQ(world.CountCalls("editor", "Empty"), 0);
  EXPECT_EQ(world.CountCalls("QueryInterface"), 0);

  // The count of served calls goes on while journaling is off, so it rises by one for GetHSO
  // although the journal stays at its five entries.
  const long served = world.CallCount();
  world.SetJournaling(false);
  current->GetHSO();
  world.SetJournaling(true);
  EXPECT_EQ(world.CallCount(), served + 1);  // served, not journaled
  EXPECT_EQ(world.Journal().size(), 5u);
  world.ClearJournal();
  EXPECT_THAT(world.Journal(), IsEmpty());
}

// ---- faults

// What a call did under a fault: its result, whether it did its work.
struct Effect {
  // Whether the work was done is judged from what came out and not from the result code, because a
  // fault may fail a call that still delivers its object. After a throw the code keeps its default
  // and says nothing, so tests compare it only when nothing was thrown.
  bool threw = false;
  HRESULT hr = S_OK;
  bool worked = false;
};

// Adds the objects the probes act on and the means to run a probe under a fault. The members below
// are initialised before the constructor body runs, so the body can link the instance to its
// reference although both are declared further down.
class HostFaultTest : public HostBehaviourTest {
 protected:
  HostFaultTest() { instance.links->reference = &reference; }

  // One probe per shape of operation: an out pointer, a new path, a change
  // to a set, and a static service that fills a value.
  struct Probe {
    const char* op;
    const Object* target;
    std::function<Effect()> run;
  };
  // The closures capture the fixture, so they must not outlive the test. Each probe cleans up
  // after itself, releasing what it got or emptying the set, so that it can be run many times in a
  // row.
  std::vector<Probe> Probes() {
    return {
        {"GetReference", &instance,
         [this] {
           QORIPLMNavReference* out = nullptr;
           Effect e;
           e.hr = instance.LendAs<QORIPLMNavInstance>(Iface::PLMNavInstance)->GetReference(out);
           e.worked = out != nullptr;
           if (out) out->Release();
           return e;
         }},
        {"BuildPathElement", &c,
         [this] {
           QORPathElement* out = nullptr;
           Effect e;
           e.hr = Builder(c)->BuildPathElement(nullptr, out);
           e.worked = out != nullptr;
           if (out) out->Release();
           return e;
         }},
        {"AddToHighlight", editor.highlightSet,
         [this] {
           QORPathElement path(c.Identity());
           // Emptying the set does not clear its record, so the probe looks for growth in the
           // record instead of comparing with a fixed number.
           const std::size_t before = editor.highlightSet->record.received.size();
           Effect e;
           e.hr = AsEditor(editor)->GetHSO()->AddToHighlight(&path);
           e.worked = editor.highlightSet->record.received.size() > before;
           // The path lives on the stack here while the set keeps a reference to what it receives,
           // so the set has to let go before the path goes out of scope.
           AsEditor(editor)->GetHSO()->EmptyHighlight();
           return e;
         }},
        {"GetPLMID", &c,
         [this] {
           QORPLMID id;
           Effect e;
           e.hr = QORKSRNavPLMServices::GetPLMID(c.LendAs<QORIPLMComponent>(Iface::PLMComponent),
                                                 id, 0, 0);
           e.worked = !id.IsNull();
           return e;
         }},
    };
  }
  // Only the injected exception is turned into an effect; another exception goes on to the test
  // framework and fails the test. The probe's own effect is lost when it throws, so a fresh one is
  // returned.
  static Effect Run(const Probe& p) {
    try {
      return p.run();
    } catch (const qorsim::InjectedFault&) {
      Effect e;
      e.threw = true;
      return e;
    }
  }

  Object& reference = world.AddReference("reference");
  Object& instance = world.AddInstance("instance");
  Object& editor = world.AddEditor("editor");
};

TEST_F(HostFaultTest, EachFaultKindChangesTheCallAsItSays) {
  struct Case {
    FaultKind kind;
    HRESULT hr;
    bool worked;
    bool threw;
  };
  // The kinds differ in two things, the code returned and whether the work is done: a failure with
  // or without the object, a success with nothing delivered, and another success code with the
  // work done. The code in the Throw row is handed to the script but never compared.
  const Case cases[] = {
      {FaultKind::Fail, kHostFailure, false, false},
      {FaultKind::FailWithObject, kHostFailure, true, false},
      {FaultKind::SucceedEmpty, S_FALSE, false, false},
      {FaultKind::ReturnSuccess, kOtherSuccess, true, false},
      {FaultKind::Throw, E_FAIL, false, true},
  };
  for (const Probe& p : Probes()) {
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(p.op) + " faulted as kind " +
                   std::to_string(static_cast<int>(k.kind)));
      // Without a target and a count the rule applies to each call of this operation until it is
      // cleared. The other calls a probe makes, such as EmptyHighlight, go on normally.
      world.Script(p.op, k.kind, k.hr);
      const Effect e = Run(p);
      EXPECT_EQ(e.threw, k.threw);
      if (!k.threw) {
        EXPECT_HR(k.hr, e.hr);
      }
      EXPECT_EQ(e.worked, k.worked);
      world.ClearFaults();
      // The second run shows that clearing takes the fault away completely and that the faulted
      // call left nothing behind that disturbs the next one.
      const Effect clean = Run(p);
      EXPECT_HR(S_OK, clean.hr);
      EXPECT_TRUE(clean.worked);
    }
  }
}

TEST_F(HostFaultTest, AFaultHitsOnlyItsTargetAndOnlyAsOftenAsScripted) {
  Object& other = world.AddComponent("other");
  auto plmid = [](Object& o) {
    QORPLMID id;
    return QORKSRNavPLMServices::GetPLMID(o.LendAs<QORIPLMComponent>(Iface::PLMComponent), id, 0,
                                          0);
  };
  auto build = [](Object& o) {
    QORPathElement* out = nullptr;
    const HRESULT hr = Builder(o)->BuildPathElement(nullptr, out);
    if (out) out->Release();
    return hr;
  };
  struct Case {
    const char* what;
    std::function<HRESULT(Object&)> call;
    const char* op;
  };
  const Case cases[] = {{"a call on an object", build, "BuildPathElement"},
                        {"a static service about an object", plmid, "GetPLMID"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The rule is good for two calls on c. The call on the other object comes first to show that
    // it neither fails nor uses up one of the two.
    world.Script(k.op, &c, FaultKind::Fail, kHostFailure, 2);
    EXPECT_HR(S_OK, k.call(other));
    EXPECT_HR(kHostFailure, k.call(c));
    EXPECT_HR(kHostFailure, k.call(c));
    EXPECT_HR(S_OK, k.call(c));  // twice, then spent

    world.Script(k.op, FaultKind::Fail, kHostFailure);  // any object, always
    for (int i = 0; i < 3; ++i) {
      EXPECT_HR(kHostFailure, k.call(c));
      EXPECT_HR(kHostFailure, k.call(other));
    }
    world.ClearFaults();
    EXPECT_HR(S_OK, k.call(c));
  }
}

TEST_F(HostFaultTest, FailCallSweepsEveryCallOfARun) {
  // Fetched before the sweep starts, so that GetCSO is not one of the calls being counted.
  QORCSO* cso = AsEditor(editor)->GetCSO();
  Object& port = world.AddPort("port", &mid, &c);
  c.Offer(Iface::LinkableObject);
  world.SetCurrentEditor(&editor);
  // Four platform calls; the third serves a query of its own that no sweep
  // counts.
  auto run = [&] {
    std::vector<bool> failed;
    failed.push_back(QORFrmEditor::GetCurrentEditor() == nullptr);
    failed.push_back(AsEditor(editor)->GetHSO() == nullptr);
    QORILinkableObject_var linkable;
    failed.push_back(FAILED(port.LendAs<QORIPLMPort>(Iface::PLMPort)->GetLinkableObject(linkable)));
    failed.push_back(cso->Empty(1) == kHostFailure);
    return failed;
  };
  for (long k = 1; k <= 4; ++k) {
    for (bool andAfter : {false, true}) {
      SCOPED_TRACE("k=" + std::to_string(k) + (andAfter ? " and after" : ""));
      world.FailCall(k, kHostFailure, andAfter);
      std::vector<bool> expected(4, false);
      // For k = 2 the pattern is false, true, false, false, and with andAfter it is false, true,
      // true, true.
      for (long i = 1; i <= 4; ++i) expected[i - 1] = i == k || (andAfter && i > k);
      EXPECT_EQ(run(), expected);
      world.ClearFaults();
      EXPECT_EQ(run(), std::vector<bool>(4, false));
    }
  }
}

// The k-th-call fault takes every kind a rule takes, on the call it counts
// and, with andAfter, on every later one.
TEST_F(HostFaultTest, FailCallTakesEveryFaultKind) {
  struct Case {
    FaultKind kind;
    HRESULT hr;
    bool worked;
    bool threw;
  };
  const Case cases[] = {
      {FaultKind::Fail, kHostFailure, false, false},
      {FaultKind::FailWithObject, kHostFailure, true, false},
      {FaultKind::SucceedEmpty, S_OK, false, false},
      {FaultKind::ReturnSuccess, kOtherSuccess, true, false},
      {FaultKind::Throw, E_FAIL, false, true},
  };
  // The probes that make exactly one platform call.
  std::vector<Probe> probes;
  for (Probe& p : Probes()) {
    // The operation is a C string, so it is wrapped in std::string to compare the text and not the
    // addresses.
    if (std::string(p.op) == "GetReference" || std::string(p.op) == "GetPLMID") probes.push_back(p);
  }
  ASSERT_EQ(probes.size(), 2u);
  for (const Probe& p : probes) {
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(p.op) + " faulted as kind " +
                   std::to_string(static_cast<int>(k.kind)));
      for (bool andAfter : {false, true}) {
        // Counting starts with this call, so the run that follows is call 1 and must be untouched,
        // and the one after it is call 2 and takes the fault.
        world.FailCall(2, k.kind, k.hr, andAfter);
        const Effect first = Run(p);
        EXPECT_HR(S_OK, first.hr);
        EXPECT_TRUE(first.worked);
        // With andAfter three runs are checked, calls 2 to 4, and the run after the loop is call
        // 5, still faulted. Without it only call 2 is faulted, and the run after the loop is call
        // 3, which must work again.
        for (int later = 0; later < (andAfter ? 3 : 1); ++later) {
          const Effect e = Run(p);
          EXPECT_EQ(e.threw, k.threw);
          if (!k.threw) {
            EXPECT_HR(k.hr, e.hr);
          }
          EXPECT_EQ(e.worked, k.worked);
        }
        const Effect after = Run(p);
        EXPECT_EQ(after.threw, andAfter && k.threw);
        EXPECT_EQ(after.worked, !andAfter || k.worked);
        world.ClearFaults();
      }
    }
  }
}

TEST_F(HostFaultTest, IdentitySearchAnswersAsEachEntityIsSet) {
  Object& other = world.AddComponent("other");
  struct Case {
    const char* what;
    std::function<void(Object&)> set;
    HRESULT proxySpace;
    HRESULT search;      // not asked when the proxy space failed
    const char* holder;  // whose id the component id holds afterwards
  };
  // The last column tells whether the component id was overwritten: "e" stands for the entity of
  // the row, "other" for the answer that was there before. It stays "other" when the proxy space
  // fails, when the search writes nothing although it succeeds, and when the entity is not loaded.
  const Case cases[] = {
      {"loaded", [](Object&) {}, S_OK, S_OK, "e"},
      {"a failing proxy space", [](Object& e) { e.proxySpaceResult = kHostFailure; }, kHostFailure,
       S_OK, "other"},
      {"another proxy-space success", [](Object& e) { e.proxySpaceResult = S_FALSE; }, S_FALSE,
       S_OK, "e"},
      {"a search that answers 1", [](Object& e) { e.searchResult = S_FALSE; }, S_OK, S_FALSE, "e"},
      {"a search that writes nothing", [](Object& e) { e.searchWritesId = false; }, S_OK, S_OK,
       "other"},
      {"not loaded", [](Object& e) { e.loaded = false; }, S_OK, E_FAIL, "other"},
  };
  int n = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Each row gets an entity of its own, e1 to e6, because the world refuses a name twice and the
    // settings of one row must not reach the next.
    Object& e = world.AddComponent("e" + std::to_string(++n));
    k.set(e);
    QORTosQuery_Filter filter = 2;
    // The component id still holds the previous search's answer.
    QORComponentId cid;
    {
      QORPLMID otherId = other.MakePLMID();
      QORProxySpace space;
      ASSERT_HR(S_OK, QORProxySpace::GetProxySpaceByPLMID(nullptr, otherId, space, 0, false));
      ASSERT_HR(S_OK, space.Search_ByPhysicalIdentity(otherId, cid, filter, false));
    }
    QORPLMID id = e.MakePLMID();
    QORProxySpace space;
    const HRESULT proxy = QORProxySpace::GetProxySpaceByPLMID(nullptr, id, space, 0, false);
    EXPECT_HR(k.proxySpace, proxy);
    // A proxy space that answers S_FALSE still counts as a success, so the search goes ahead in
    // that row; after a failure it is skipped and the id keeps its earlier answer.
    if (SUCCEEDED(proxy)) {
      EXPECT_HR(k.search, space.Search_ByPhysicalIdentity(id, cid, filter, false));
    }

    Object& holder = std::string(k.holder) == "e" ? e : other;
    void* found = nullptr;
    QORTosQuery_Filter none = 0;
    cid.QueryObjectInSession(IID_QORIPLMComponent, &found, none);
    EXPECT_EQ(found, holder.Lend(Iface::PLMComponent));
    // The query hands out a reference with the interface it finds, and the caller has to give it
    // back.
    if (found) static_cast<QORIPLMComponent*>(found)->Release();
  }
}

// ---- worlds in threads

TEST_F(HostBehaviourTest, WorldsInTwoThreadsServeTheirOwnThreadsIndependently) {
  constexpr int kRounds = 300;
  // Each world dies with its thread's function, so what the checks need is copied out here and
  // compared in the main thread after both have ended.
  struct Outcome {
    bool ownWorld = false;
    std::size_t received = 0;
    int emptied = 0;
    int built = 0;
    std::vector<std::string> audit;
  };
  // Each thread counts itself in once its world is built and waits for the other, so neither can
  // finish before the other has started.
  std::atomic<int> ready{0};
  auto work = [&](const std::string& name, Outcome& out) {
    World w;
    Object& editor = w.AddEditor(name);
    Object& leaf = w.AddComponent(name + ".leaf");
    ++ready;
    while (ready.load() < 2) std::this_thread::yield();  // both worlds live at once
    out.ownWorld = World::Current() == &w;
    QORHSO* hso = static_cast<QORFrmEditor*>(editor.Identity())->GetHSO();
    for (int i = 0; i < kRounds; ++i) {
      QORPathElement* path = nullptr;
      leaf.LendAs<QORIBuildPath>(Iface::BuildPath)->BuildPathElement(nullptr, path);
      hso->AddToHighlight(path);
      path->Release();
      // The set is emptied when i is 9, 19 and so on to 299, which is 30 times in 300 rounds. The
      // last round is one of them, so the set holds no path when the audit report is taken.
      if (i % 10 == 9) hso->EmptyHighlight();
    }
    out.received = editor.highlightSet->record.received.size();
    out.emptied = editor.highlightSet->record.emptied;
    out.built = w.CountCalls(name + ".leaf", "BuildPathElement");
    out.audit = w.TakeAuditReport();
  };
  Outcome a, b;
  // std::thread copies its arguments, so the outcome is wrapped in std::ref to let the work write
  // into the variable of this function.
  std::thread ta(work, "a", std::ref(a));
  std::thread tb(work, "b", std::ref(b));
  // Both threads must have ended before the outcomes are read, as nothing else orders their plain
  // fields between threads.
  ta.join();
  tb.join();

  for (const Outcome* o : {&a, &b}) {
    EXPECT_TRUE(o->ownWorld);
    EXPECT_EQ(o->received, static_cast<std::size_t>(kRounds));
    EXPECT_EQ(o->emptied, kRounds / 10);
    EXPECT_EQ(o->built, kRounds);
    EXPECT_THAT(o->audit, IsEmpty());
  }
  // The current world belongs to the thread: the main thread still has the fixture's world, and
  // none of the calls made in the two threads reached its journal.
  EXPECT_EQ(World::Current(), &world);
  EXPECT_THAT(world.Journal(), IsEmpty());
}

}  // namespace
