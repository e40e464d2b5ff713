// The checks every member makes on entry, before it touches anything: one
// table, each case run on a world where the call would otherwise have work
// to do (a current editor in the current layout beside an edited object that
// takes paths itself, loaded components, a path list naming one of them).
// Lists of size 0 are here too, for every member that takes a list.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

using qorsim::Object;

// Modes named by the header, and values that must behave as mode 1.
const int kModes[] = {XHighlightSelect, XHighlightOnly, XHighlightSelectInstances, 0, 4, -1};

struct Scene {
  Object& editor;  // current editor, shown in the current layout
  Object& bare;    // an editor without a selection set
  Object& entity;
  Object& node;
  const QORRawCollPV& paths;  // one path naming a loaded component
  const QORRawCollPV& empty;
  QORBaseUnknown_var& found;  // found-node argument, preset to another object
};

struct Case {
  const char* name;
  HRESULT expected;
  bool takesMode;
  // Operations the check itself may ask of the host; any other call fails
  // the case.
  std::set<std::string> allowedOps;
  // The mode in which alone they may be asked; 0: in every mode.
  int allowedOnlyInMode;
  std::function<HRESULT(Scene&, int mode)> call;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

using Svc = QORKSRXManagerServices;
using Probe = QORKSRXManagerServicesProbe;

const Case kCases[] = {
    {"SelectionNullObject",
     E_INVALIDARG,
     true,
     {},
     0,
     [](Scene&, int mode) {
       return Svc::XHighlightSelection(static_cast<QORBaseUnknown*>(nullptr), mode);
     }},
    // The list overload has no check of its own: an empty list makes no path,
    // so no editor receives anything. Mode 2 serves the current editor even
    // with nothing picked: it gets an empty path list, which it turns down
    // before asking for anything.
    {"SelectionEmptyList",
     E_FAIL,
     true,
     {"GetCurrentEditor"},
     XHighlightOnly,
     [](Scene&, int mode) {
       QORListPtrQORBaseUnknown objects(0);
       return Svc::XHighlightSelection(objects, mode);
     }},
    {"KSRNullEditor",
     E_FAIL,
     true,
     {},
     0,
     [](Scene& s, int mode) { return Svc::XHighlightInKSREditor(nullptr, s.paths, mode); }},
    {"KSREmptyList",
     E_FAIL,
     true,
     {},
     0,
     [](Scene& s, int mode) {
       return Svc::XHighlightInKSREditor(AsEditor(s.editor), s.empty, mode);
     }},
    {"RFLPNullEditor",
     E_FAIL,
     false,
     {},
     0,
     [](Scene& s, int) { return Svc::XHighlightInRFLPEditor(nullptr, s.paths); }},
    {"RFLPEmptyList",
     E_FAIL,
     false,
     {},
     0,
     [](Scene& s, int) { return Svc::XHighlightInRFLPEditor(AsEditor(s.editor), s.empty); }},
    {"RFLPNoSelectionSet",
     E_FAIL,
     false,
     {"GetCSO"},
     0,
     [](Scene& s, int) { return Svc::XHighlightInRFLPEditor(AsEditor(s.bare), s.paths); }},
    {"FindNodeNullEditor",
     E_INVALIDARG,
     false,
     {},
     0,
     [](Scene& s, int) { return Probe::FindRFLPUINode(nullptr, s.entity.Identity(), s.found); }},
    {"FindNodeEmptyEntity",
     E_INVALIDARG,
     false,
     {},
     0,
     [](Scene& s, int) {
       return Probe::FindRFLPUINode(AsEditor(s.editor), QORBaseUnknown_var(), s.found);
     }},
    {"HighlightEntityNullEditor",
     E_INVALIDARG,
     true,
     {},
     0,
     [](Scene& s, int mode) {
       return Probe::HighlightRFLPEntity(nullptr, s.entity.Identity(), s.node.Identity(), mode);
     }},
    {"HighlightEntityEmptyEntity",
     E_INVALIDARG,
     true,
     {},
     0,
     [](Scene& s, int mode) {
       return Probe::HighlightRFLPEntity(AsEditor(s.editor), QORBaseUnknown_var(),
                                         s.node.Identity(), mode);
     }},
    {"HighlightEntityEmptyNode",
     E_INVALIDARG,
     true,
     {},
     0,
     [](Scene& s, int mode) {
       return Probe::HighlightRFLPEntity(AsEditor(s.editor), s.entity.Identity(),
                                         QORBaseUnknown_var(), mode);
     }},
};

// A world where every member would have work to do.
class CheckScene : public WorldTest {
 protected:
  CheckScene() {
    Object& root = world.AddTreeNode("root", 4);
    Object& part = world.AddComponent("part");
    part.buildChain = {&root, &part};
    editor.rootChain = {&root};
    bare.rootChain = {&root};
    bare.selectionSet = nullptr;
    world.SetCurrentEditor(&editor);
    world.SetCurrentLayout(&world.AddLayout(
        "layout", {&world.AddWindow("w1", &editor), &world.AddWindow("w2", &bare),
                   &world.AddWindow("w3", &world.AddObjectEditor("docEditor", &doc))}));
    paths = &world.MakePathList({{&part}});
  }

  Object& editor = world.AddEditor("editor");
  Object& bare = world.AddEditor("bare");
  Object& entity = world.AddInstance("entity", &world.AddReference("entityRef"));
  Object& node = world.AddTreeNode("node", 5);
  Object& preset = world.AddComponent("preset");
  Object& doc = world.Add("doc").Offer(qorsim::Iface::KeloXManager);
  const QORRawCollPV* paths = nullptr;
  const QORRawCollPV& empty = world.MakeRawPathList({});
};

class ArgumentChecks : public CheckScene, public ::testing::WithParamInterface<Case> {};

TEST_P(ArgumentChecks, RejectedBeforeAnythingIsTouched) {
  const Case& c = GetParam();
  std::vector<int> modes = {XHighlightSelect};
  if (c.takesMode) modes.assign(std::begin(kModes), std::end(kModes));
  Object* sets[] = {editor.selectionSet, editor.highlightSet, bare.highlightSet};

  for (int mode : modes) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    world.ClearJournal();
    QORBaseUnknown_var found = preset.Identity();
    Scene scene{editor, bare, entity, node, *paths, empty, found};

    EXPECT_HR(c.expected, c.call(scene, mode));

    const bool mayAsk = c.allowedOnlyInMode == 0 || c.allowedOnlyInMode == mode;
    for (const qorsim::Call& call : world.Journal()) {
      EXPECT_TRUE(mayAsk && c.allowedOps.count(call.op) == 1) << "unexpected call " << call.Text();
    }
    EXPECT_THAT(doc.xManagerCalls, ::testing::IsEmpty());
    for (Object* set : sets) {
      EXPECT_THAT(set->record.received, ::testing::IsEmpty()) << set->Name();
      EXPECT_EQ(set->record.emptied, 0) << set->Name();
      EXPECT_EQ(set->record.dispatched, 0) << set->Name();
    }
    // The found node is not examined and not written.
    EXPECT_EQ(static_cast<QORBaseUnknown*>(found), preset.Identity());
    // The smart-pointer arguments were copies of the member's own, given
    // back on return.
    EXPECT_EQ(world.ExternalRefs(entity), 0);
    EXPECT_EQ(world.ExternalRefs(node), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryMember, ArgumentChecks, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

// Arguments that pass the checks: the member goes on to its work, which asks
// the host for more than the checks do.
class AcceptedArguments;

struct AcceptedCase {
  const char* name;
  std::set<std::string> checkOps;  // what the check itself asks
  std::function<HRESULT(AcceptedArguments&, QORBaseUnknown_var& found)> call;
};

void PrintTo(const AcceptedCase& c, std::ostream* os) { *os << c.name; }

class AcceptedArguments : public CheckScene, public ::testing::WithParamInterface<AcceptedCase> {
 public:
  Object& Editor() { return editor; }
  Object& Entity() { return entity; }
  Object& Node() { return node; }
  const QORRawCollPV& Paths() { return *paths; }
};

TEST_P(AcceptedArguments, GoOnPastTheChecks) {
  QORBaseUnknown_var found;
  const HRESULT hr = GetParam().call(*this, found);
  std::vector<std::string> beyond;
  for (const qorsim::Call& call : world.Journal()) {
    if (GetParam().checkOps.count(call.op) == 0) beyond.push_back(call.op);
  }
  EXPECT_THAT(beyond, ::testing::Not(::testing::IsEmpty())) << "result " << HrName(hr);
  EXPECT_NE(hr, E_INVALIDARG);
}

INSTANTIATE_TEST_SUITE_P(
    EveryMember, AcceptedArguments,
    ::testing::Values(AcceptedCase{"KSROnePath",
                                   {},
                                   [](AcceptedArguments& a, QORBaseUnknown_var&) {
                                     return Svc::XHighlightInKSREditor(AsEditor(a.Editor()),
                                                                       a.Paths(), 1);
                                   }},
                      AcceptedCase{"RFLPOnePath",
                                   {"GetCSO"},
                                   [](AcceptedArguments& a, QORBaseUnknown_var&) {
                                     return Svc::XHighlightInRFLPEditor(AsEditor(a.Editor()),
                                                                        a.Paths());
                                   }},
                      AcceptedCase{"FindNode",
                                   {},
                                   [](AcceptedArguments& a, QORBaseUnknown_var& found) {
                                     return Probe::FindRFLPUINode(AsEditor(a.Editor()),
                                                                  a.Entity().Identity(), found);
                                   }},
                      AcceptedCase{"HighlightEntity",
                                   {},
                                   [](AcceptedArguments& a, QORBaseUnknown_var&) {
                                     return Probe::HighlightRFLPEntity(AsEditor(a.Editor()),
                                                                       a.Entity().Identity(),
                                                                       a.Node().Identity(), 1);
                                   }}),
    [](const ::testing::TestParamInfo<AcceptedCase>& info) {
      return std::string(info.param.name);
    });

TEST(ModuleMarker, ReturnsOneOnEveryCall) {
  for (int i = 0; i < 3; ++i) EXPECT_EQ(BREVALON_OXL2_INTERNAL_QORKSRXHighlightServices(), 1);
}

}  // namespace
