// Which branch a resolved leaf goes to. The driver is built here with
// branches that only record that they ran, so that the order of the rules is
// seen apart from what each branch does.
#include <string>
#include <vector>

#include "TestSupport.h"
#include "structure_editor/EditorDriver.h"

namespace {
std::vector<std::string> g_branchesRun;
}

namespace qorksrx {
void HighlightRepresentation(EditorCall&, const ResolvedEntity&) {
  g_branchesRun.push_back("representation");
}
void HighlightInstanceOrReference(EditorCall&, const ResolvedEntity&) {
  g_branchesRun.push_back("instance");
}
void HighlightPort(EditorCall&, const ResolvedEntity&) { g_branchesRun.push_back("port"); }
}  // namespace qorksrx

namespace {

using qorsim::Iface;

struct DispatchCase {
  std::vector<Iface> offers;
  const char* branch;  // null: the component step
};
void PrintTo(const DispatchCase& c, std::ostream* os) {
  *os << (c.branch ? c.branch : "component step") << " for";
  for (Iface iface : c.offers) *os << ' ' << qorsim::IfaceName(iface);
  if (c.offers.empty()) *os << " a bare component";
}

class DispatchTest : public WorldTest, public ::testing::WithParamInterface<DispatchCase> {
 protected:
  void SetUp() override { g_branchesRun.clear(); }
};

TEST_P(DispatchTest, TheFirstRuleThatHoldsPicksTheBranch) {
  qorsim::Object& editor = world.AddEditor("editor");
  qorsim::Object& root = world.AddTreeNode("root", 4);
  editor.rootChain = {&root};
  qorsim::Object& leaf = world.AddComponent("leaf");
  for (Iface iface : GetParam().offers) leaf.Offer(iface);

  qorksrx::HighlightInKSREditor(editor.Identity(), world.MakePathList({{&leaf}}), 1);

  if (GetParam().branch) {
    EXPECT_THAT(g_branchesRun, ::testing::ElementsAre(GetParam().branch));
    EXPECT_EQ(world.CountCalls("BuildPathElement"), 0);
  } else {
    EXPECT_THAT(g_branchesRun, ::testing::IsEmpty());
    EXPECT_THAT(editor.selectionSet->record.Paths(), ::testing::ElementsAre("leaf"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DispatchTest,
    // clang-format off
    ::testing::Values(
        DispatchCase{{}, nullptr},
        DispatchCase{{Iface::PLMPort}, "port"},
        DispatchCase{{Iface::PLMNavReference}, "instance"},
        DispatchCase{{Iface::PLMNavInstance, Iface::PLMPort}, "instance"},
        DispatchCase{{Iface::PLMNavRepInstance}, "representation"},
        DispatchCase{{Iface::PLMNavRepReference, Iface::PLMNavInstance, Iface::PLMPort}, "representation"},
        DispatchCase{{Iface::PLMNavReference, Iface::PLMNavRepInstance}, "representation"}));
// clang-format on

}  // namespace
