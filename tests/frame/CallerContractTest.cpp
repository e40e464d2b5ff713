// What a caller may rely on whichever public member it calls: the arguments
// are borrowed and only read, a call leaves nothing behind that a later call
// could see, and a request served only by instances or references answers
// E_FAIL although their paths were published. One world with an entity of
// every kind the members route, one row per member and mode.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

using qorsim::Iface;
using qorsim::Object;
using qorsim::World;
using ::testing::IsEmpty;
using ::testing::Not;

// A world in which every public member has work to do: a product-structure
// editor (current, and in the layout beside an object editor whose edited
// object takes the paths itself), a part, a wheel reference with an instance
// placed under the editor's root, and a port carried by a housing.
struct ContractScene {
  explicit ContractScene(World& w)
      : world(w),
        root(w.AddTreeNode("root", 1)),
        editor(w.AddEditor("editor")),
        doc(w.Add("doc").Offer(Iface::KeloXManager)),
        part(w.AddComponent("part")),
        wheel(w.AddReference("wheel")),
        wheel1(w.AddInstance("wheel.1", &wheel)),
        port(w.AddPort("port", &w.AddComponent("housing"))) {
    editor.rootChain = {&root};
    part.buildChain = {&root, &part};
    Object& occurrence = w.AddOccurrence("wheel.1@root", {&wheel1});
    wheel.occurrences[&root] = {&occurrence};
    wheel1.occurrences[&root] = {&occurrence};
    w.SetCurrentEditor(&editor);
    w.SetCurrentLayout(&w.AddLayout(
        "layout",
        {&w.AddWindow("w1", &editor), &w.AddWindow("w2", &w.AddObjectEditor("docEditor", &doc))}));
  }

  // Everything a call could take a reference to.
  std::vector<Object*> All() {
    std::vector<Object*> all = {&root, &editor, &doc, &part, &wheel, &wheel1, &port};
    all.push_back(world.Find("wheel.1@root"));
    all.push_back(world.Find("docEditor"));
    all.push_back(world.Find("housing"));
    return all;
  }

  World& world;
  Object& root;
  Object& editor;
  Object& doc;
  Object& part;
  Object& wheel;
  Object& wheel1;
  Object& port;
};

// A call of one member with the caller's arguments: the picked objects, or a
// path list of the caller's own that mixes usable paths with a null path, an
// empty one, one whose leaf is null and a longer one.
struct Args {
  QORListPtrQORBaseUnknown& picked;
  const QORRawCollPV& paths;
};

struct Member {
  const char* name;
  std::function<HRESULT(ContractScene&, Args&)> call;
};

void PrintTo(const Member& m, std::ostream* os) { *os << m.name; }

using Svc = QORKSRXManagerServices;

const Member kMembers[] = {
    {"SelectionListMode1",
     [](ContractScene&, Args& a) { return Svc::XHighlightSelection(a.picked, XHighlightSelect); }},
    {"SelectionListMode2",
     [](ContractScene&, Args& a) { return Svc::XHighlightSelection(a.picked, XHighlightOnly); }},
    {"SelectionListMode3",
     [](ContractScene&, Args& a) {
       return Svc::XHighlightSelection(a.picked, XHighlightSelectInstances);
     }},
    {"SelectionObject",
     [](ContractScene& s, Args&) {
       return Svc::XHighlightSelection(s.wheel1.Identity(), XHighlightSelect);
     }},
    {"KSREditorMode1",
     [](ContractScene& s, Args& a) {
       return Svc::XHighlightInKSREditor(s.editor.Identity(), a.paths, XHighlightSelect);
     }},
    {"KSREditorMode2",
     [](ContractScene& s, Args& a) {
       return Svc::XHighlightInKSREditor(s.editor.Identity(), a.paths, XHighlightOnly);
     }},
    {"KSREditorMode3",
     [](ContractScene& s, Args& a) {
       return Svc::XHighlightInKSREditor(s.editor.Identity(), a.paths, XHighlightSelectInstances);
     }},
    {"KSREditorContentHighlight",
     [](ContractScene& s, Args& a) {
       s.editor.Offer(Iface::ContentHighlight);
       return Svc::XHighlightInKSREditor(s.editor.Identity(), a.paths, XHighlightSelect);
     }},
    {"RFLPEditor",
     [](ContractScene& s, Args& a) {
       return Svc::XHighlightInRFLPEditor(s.editor.Identity(), a.paths);
     }},
};

// The caller's list as the caller sees it: the addresses of its paths and of
// their identifiers, and the identifiers' values.
struct Shape {
  std::vector<const void*> addresses;
  std::vector<int> sizes;
  std::vector<QORPLMID> ids;
  bool operator==(const Shape& o) const {
    return addresses == o.addresses && sizes == o.sizes && ids == o.ids;
  }
};

Shape ShapeOf(const QORRawCollPV& list) {
  Shape shape;
  for (int i = 1; i <= list.Size(); ++i) {
    const auto* path = static_cast<const QORRawCollPV*>(list[i]);
    shape.addresses.push_back(path);
    if (path == nullptr) continue;
    shape.sizes.push_back(path->Size());
    for (int j = 1; j <= path->Size(); ++j) {
      const auto* id = static_cast<const QORPLMID*>((*path)[j]);
      shape.addresses.push_back(id);
      if (id) shape.ids.push_back(*id);
    }
  }
  return shape;
}

const QORRawCollPV& CallersPaths(ContractScene& s) {
  return s.world.MakeRawPathList({{s.part.plmKey},
                                  {},
                                  {s.wheel.plmKey, 0},
                                  {s.part.plmKey, s.wheel.plmKey},
                                  {s.port.plmKey},
                                  {}},
                                 {false, false, false, false, false, true});
}

class CallerContractTest : public WorldTest, public ::testing::WithParamInterface<Member> {};

// Whatever a member does in the editors, the caller's list, paths and
// identifiers are as they were, the picked objects are where they were, and
// the library holds no reference to anything once it returns. The pointers
// the caller passed are never given a reference nor given one back.
TEST_P(CallerContractTest, TheCallersArgumentsAreBorrowedAndOnlyRead) {
  ContractScene s(world);
  QORListPtrQORBaseUnknown picked(0);
  for (Object* o : {&s.part, &s.wheel1, &s.port}) picked.Append(o->Identity());
  Args args{picked, CallersPaths(s)};
  const Shape before = ShapeOf(args.paths);
  const long idsBefore = world.LiveIds();

  // How a reference through each passed pointer would show in the journal.
  world.SetJournalReferences(true);
  std::map<std::string, std::string> identityIface;
  for (Object* o : {&s.part, &s.wheel1, &s.port, &s.editor}) {
    o->Identity()->AddRef();
    o->Identity()->Release();
    identityIface[o->Name()] = world.Journal().back().iface;
  }
  world.ClearJournal();

  GetParam().call(s, args);

  EXPECT_TRUE(ShapeOf(args.paths) == before) << "the caller's path list changed";
  EXPECT_EQ(world.LiveIds(), idsBefore) << "identifiers made and not freed, or the caller's freed";
  ASSERT_EQ(picked.Size(), 3);
  EXPECT_EQ(picked[1], s.part.Identity());
  EXPECT_EQ(picked[2], s.wheel1.Identity());
  EXPECT_EQ(picked[3], s.port.Identity());
  for (Object* o : s.All()) EXPECT_EQ(world.ExternalRefs(*o), 0) << o->Name();
  for (const qorsim::Call& c : world.Journal()) {
    if (c.op != "AddRef" && c.op != "Release") continue;
    const auto passed = identityIface.find(c.target);
    EXPECT_FALSE(passed != identityIface.end() && passed->second == c.iface)
        << c.op << " on the pointer the caller passed for " << c.target;
  }
  // Something was done: the test is not vacuous.
  EXPECT_GT(world.CountCalls("AddElement") + world.CountCalls("AddToHighlight") +
                world.CountCalls("HighlightContent") + world.CountCalls("HighlightPLMIDPaths"),
            0);
}

// A call keeps nothing: a request made after another one makes exactly the
// host calls it makes in a world where it is the first. Natively CTest runs
// each case in a process of its own, so that first call is also the
// process's first: state kept from one call to any later one shows.
TEST_P(CallerContractTest, ACallLeavesNothingThatALaterCallSees) {
  auto journalOf = [](bool afterAnother) {
    World fresh;
    std::vector<std::string> text;
    {
      ContractScene s(fresh);
      QORListPtrQORBaseUnknown picked(0);
      picked.Append(s.part.Identity());
      picked.Append(s.wheel1.Identity());
      Args args{picked, CallersPaths(s)};
      if (afterAnother) {
        // A different request first, in every mode and through every
        // member, on other paths.
        QORListPtrQORBaseUnknown other(0);
        other.Append(s.port.Identity());
        const QORRawCollPV& otherPaths = fresh.MakePathList({{&s.wheel}, {&s.port}});
        for (int mode : {1, 2, 3}) {
          Svc::XHighlightSelection(other, mode);
          Svc::XHighlightInKSREditor(s.editor.Identity(), otherPaths, mode);
        }
        Svc::XHighlightInRFLPEditor(s.editor.Identity(), otherPaths);
        fresh.ClearJournal();
      }
      GetParam().call(s, args);
      text = fresh.JournalText();
    }
    EXPECT_THAT(fresh.TakeAuditReport(), IsEmpty());
    return text;
  };
  const std::vector<std::string> first = journalOf(false);
  EXPECT_THAT(first, Not(IsEmpty()));
  EXPECT_EQ(journalOf(true), first);
}

INSTANTIATE_TEST_SUITE_P(EveryPublicMember, CallerContractTest, ::testing::ValuesIn(kMembers),
                         [](const auto& info) { return std::string(info.param.name); });

// A request whose paths all lead to instances or references publishes their
// paths and still answers E_FAIL: that branch never writes the result. A
// component among them gives its own result.
struct InstanceCase {
  const char* name;
  std::function<HRESULT(ContractScene&, const QORRawCollPV& paths)> call;
  std::function<Object*(ContractScene&)> set;  // where the paths are published
};

void PrintTo(const InstanceCase& c, std::ostream* os) { *os << c.name; }

class InstancesOnlyTest : public WorldTest, public ::testing::WithParamInterface<InstanceCase> {};

TEST_P(InstancesOnlyTest, AnswersEFailAlthoughThePathsWerePublished) {
  ContractScene s(world);
  Object& set = *GetParam().set(s);

  EXPECT_HR(E_FAIL, GetParam().call(s, world.MakePathList({{&s.wheel1}, {&s.wheel}})));
  EXPECT_THAT(set.record.Paths(), Not(IsEmpty()));

  set.record = {};
  EXPECT_HR(S_OK, GetParam().call(s, world.MakePathList({{&s.wheel1}, {&s.part}})));
  EXPECT_THAT(set.record.Paths(), ::testing::Contains("root/part"));
}

// The paths handed in, or the picked objects that name the same entities.
HRESULT SelectLeaves(const QORRawCollPV& paths, int mode) {
  World& w = *World::Current();
  QORListPtrQORBaseUnknown picked(0);
  for (int i = 1; i <= paths.Size(); ++i) {
    const auto* path = static_cast<const QORRawCollPV*>(paths[i]);
    const auto* leaf = static_cast<const QORPLMID*>((*path)[path->Size()]);
    for (const char* name : {"wheel.1", "wheel", "part"}) {
      if (w.Find(name)->MakePLMID() == *leaf) picked.Append(w.Find(name)->Identity());
    }
  }
  return Svc::XHighlightSelection(picked, mode);
}

const InstanceCase kInstanceCases[] = {
    {"KSREditorMode1",
     [](ContractScene& s, const QORRawCollPV& p) {
       return Svc::XHighlightInKSREditor(s.editor.Identity(), p, 1);
     },
     [](ContractScene& s) { return s.editor.selectionSet; }},
    {"KSREditorMode2",
     [](ContractScene& s, const QORRawCollPV& p) {
       return Svc::XHighlightInKSREditor(s.editor.Identity(), p, 2);
     },
     [](ContractScene& s) { return s.editor.highlightSet; }},
    {"KSREditorMode3",
     [](ContractScene& s, const QORRawCollPV& p) {
       return Svc::XHighlightInKSREditor(s.editor.Identity(), p, 3);
     },
     [](ContractScene& s) { return s.editor.selectionSet; }},
    {"RFLPEditor",
     [](ContractScene& s, const QORRawCollPV& p) {
       return Svc::XHighlightInRFLPEditor(s.editor.Identity(), p);
     },
     [](ContractScene& s) { return s.editor.selectionSet; }},
    // The layout's last window is the product-structure editor here, so
    // that its answer is the call's.
    {"SelectionMode1",
     [](ContractScene& s, const QORRawCollPV& p) {
       Object* editorOnly = s.world.Find("editorOnly");
       if (editorOnly == nullptr)
         editorOnly = &s.world.AddLayout("editorOnly", {s.world.Find("w1")});
       s.world.SetCurrentLayout(editorOnly);
       return SelectLeaves(p, 1);
     },
     [](ContractScene& s) { return s.editor.selectionSet; }},
    {"SelectionMode2", [](ContractScene&, const QORRawCollPV& p) { return SelectLeaves(p, 2); },
     [](ContractScene& s) { return s.editor.highlightSet; }},
};

INSTANTIATE_TEST_SUITE_P(EveryWay, InstancesOnlyTest, ::testing::ValuesIn(kInstanceCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
