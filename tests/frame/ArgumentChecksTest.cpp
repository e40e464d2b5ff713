// The checks every member makes on entry, before it touches anything: one
// table, each case run on a world where the call would otherwise have work
// to do (a current editor in the current layout, loaded components, a path
// list naming one of them).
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
     [](Scene&, int mode) {
       return Svc::XHighlightSelection(static_cast<QORBaseUnknown*>(nullptr), mode);
     }},
    // The list overload has no check of its own: an empty list makes no path,
    // so no editor receives anything (mode 2 may look up the current editor).
    {"SelectionEmptyList",
     E_FAIL,
     true,
     {"GetCurrentEditor"},
     [](Scene&, int mode) {
       QORListPtrQORBaseUnknown objects(0);
       return Svc::XHighlightSelection(objects, mode);
     }},
    {"KSRNullEditor",
     E_FAIL,
     true,
     {},
     [](Scene& s, int mode) { return Svc::XHighlightInKSREditor(nullptr, s.paths, mode); }},
    {"KSREmptyList",
     E_FAIL,
     true,
     {},
     [](Scene& s, int mode) {
       return Svc::XHighlightInKSREditor(AsEditor(s.editor), s.empty, mode);
     }},
    {"RFLPNullEditor",
     E_FAIL,
     false,
     {},
     [](Scene& s, int) { return Svc::XHighlightInRFLPEditor(nullptr, s.paths); }},
    {"RFLPEmptyList",
     E_FAIL,
     false,
     {},
     [](Scene& s, int) { return Svc::XHighlightInRFLPEditor(AsEditor(s.editor), s.empty); }},
    {"RFLPNoSelectionSet",
     E_FAIL,
     false,
     {"GetCSO"},
     [](Scene& s, int) { return Svc::XHighlightInRFLPEditor(AsEditor(s.bare), s.paths); }},
    {"FindNodeNullEditor",
     E_INVALIDARG,
     false,
     {},
     [](Scene& s, int) { return Probe::FindRFLPUINode(nullptr, s.entity.Identity(), s.found); }},
    {"FindNodeEmptyEntity",
     E_INVALIDARG,
     false,
     {},
     [](Scene& s, int) {
       return Probe::FindRFLPUINode(AsEditor(s.editor), QORBaseUnknown_var(), s.found);
     }},
    {"HighlightEntityNullEditor",
     E_INVALIDARG,
     true,
     {},
     [](Scene& s, int mode) {
       return Probe::HighlightRFLPEntity(nullptr, s.entity.Identity(), s.node.Identity(), mode);
     }},
    {"HighlightEntityEmptyEntity",
     E_INVALIDARG,
     true,
     {},
     [](Scene& s, int mode) {
       return Probe::HighlightRFLPEntity(AsEditor(s.editor), QORBaseUnknown_var(),
                                         s.node.Identity(), mode);
     }},
    {"HighlightEntityEmptyNode",
     E_INVALIDARG,
     true,
     {},
     [](Scene& s, int mode) {
       return Probe::HighlightRFLPEntity(AsEditor(s.editor), s.entity.Identity(),
                                         QORBaseUnknown_var(), mode);
     }},
};

class ArgumentChecks : public WorldTest, public ::testing::WithParamInterface<Case> {
 protected:
  ArgumentChecks() {
    Object& root = world.AddTreeNode("root", 4);
    Object& part = world.AddComponent("part");
    part.buildChain = {&root, &part};
    editor.rootChain = {&root};
    bare.rootChain = {&root};
    bare.selectionSet = nullptr;
    world.SetCurrentEditor(&editor);
    world.SetCurrentLayout(&world.AddLayout(
        "layout", {&world.AddWindow("w1", &editor), &world.AddWindow("w2", &bare)}));
    paths = &world.MakePathList({{&part}});
  }

  Object& editor = world.AddEditor("editor");
  Object& bare = world.AddEditor("bare");
  Object& entity = world.AddInstance("entity", &world.AddReference("entityRef"));
  Object& node = world.AddTreeNode("node", 5);
  Object& preset = world.AddComponent("preset");
  const QORRawCollPV* paths = nullptr;
  const QORRawCollPV& empty = world.MakeRawPathList({});
};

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

    for (const qorsim::Call& call : world.Journal()) {
      EXPECT_EQ(c.allowedOps.count(call.op), 1u) << "unexpected call " << call.Text();
    }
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

TEST(ModuleMarker, ReturnsOneOnEveryCall) {
  for (int i = 0; i < 3; ++i) EXPECT_EQ(BREVALON_OXL2_INTERNAL_QORKSRXHighlightServices(), 1);
}

}  // namespace
