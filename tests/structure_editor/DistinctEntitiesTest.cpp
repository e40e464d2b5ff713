// The instance branch entered directly with an instance and a reference that
// are distinct objects, as no single session object shows them: which of the
// two each way asks.
#include <string>
#include <vector>

#include "TestSupport.h"
#include "structure_editor/EditorDriver.h"

using qorsim::FaultKind;
using qorsim::Iface;
using qorsim::Object;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The fixture builds one tree, editor to rflp to productView to comp, and gives each possible
// answer its own name, so a published path shows which object was asked and below which parent.
class DistinctEntitiesTest : public WorldTest {
 protected:
  DistinctEntitiesTest()
      : editor(world.AddEditor("editor")),
        rflp(world.AddTreeNode("rflp", 4)),
        productView(world.AddTreeNode("productView", 8).Offer(Iface::PLMComponentsSet)),
        comp(world.AddComponent("comp")),
        product(world.AddAdpType("productType", "PRODUCT")),
        ref(world.AddReference("ref")),
        inst(world.AddInstance("inst", &ref)) {
    productView.links->components = {&comp};
    rflp.children = {&productView};
    editor.rootChain = {&rflp};
    // The instance occurs under both comp and the root, the reference only under the root. No
    // adpType is set here, so a test that wants a tree lookup to succeed sets it on one of the
    // two.
    inst.occurrences[&comp] = {&world.AddOccurrence("instUnderComp")};
    inst.occurrences[&rflp] = {&world.AddOccurrence("instUnderRoot")};
    ref.occurrences[&rflp] = {&world.AddOccurrence("refUnderRoot")};
  }

  // Enters the branch with both entities already resolved, so no path list or session search is
  // involved. The target is the selection set whatever the mode, which suits the modes 1 and 3
  // used here.
  void Run(int mode) {
    qorksrx::EditorCall call(AsEditor(editor),
                             static_cast<QORCSO*>(editor.selectionSet->Identity()), nullptr, mode);
    qorksrx::HighlightInstanceOrReference(
        call, qorksrx::ResolvedEntity{
                  nullptr, nullptr, inst.LendAs<QORIPLMNavInstance>(Iface::PLMNavInstance),
                  ref.LendAs<QORIPLMNavReference>(Iface::PLMNavReference), nullptr});
  }
  // Gives the operations in journal order. Reference counting is not journaled unless
  // SetJournalReferences(true) is called, so an empty result means no other journaled call reached
  // the target.
  std::vector<std::string> CallsOn(const std::string& target) const {
    std::vector<std::string> out;
    for (const qorsim::Call& call : world.Journal()) {
      if (call.target == target) out.push_back(call.op);
    }
    return out;
  }
  qorsim::SetRecord& Selection() { return editor.selectionSet->record; }

  Object& editor;
  Object& rflp;
  Object& productView;
  Object& comp;
  Object& product;
  // Must stay declared before inst: members are initialized in declaration order, and inst is made
  // from the address of ref.
  Object& ref;
  Object& inst;
};

TEST_F(DistinctEntitiesTest, AnInstanceFoundInTheTreeLeavesTheReferenceUnasked) {
  inst.adpType = &product;
  Run(3);
  EXPECT_THAT(Selection().Paths(), ElementsAre("instUnderComp"));
  // Flag 1 in mode 3 sets this road apart from the fallback, which publishes with 0 in the same
  // mode.
  EXPECT_THAT(Selection().received[0].flag, 1);
  EXPECT_THAT(CallsOn("ref"), IsEmpty());
}

TEST_F(DistinctEntitiesTest, TheReferenceIsLookedUpWhenTheInstanceIsNotFound) {
  ref.adpType = &product;
  Run(1);
  // The reference's instances under the node's component, then itself.
  EXPECT_THAT(Selection().Paths(), ElementsAre("instUnderComp", "ref"));
  // Looked up and highlighted as a reference; no fallback followed.
  EXPECT_EQ(world.CountCalls("ref", "GetAdpType"), 1);
  // The one ListInstances call shows that instUnderComp was reached through the reference.
  EXPECT_EQ(world.CountCalls("ref", "ListInstances"), 1);
  EXPECT_EQ(world.CountCalls("ref", "ListOccurrences"), 0);
  EXPECT_EQ(world.CountCalls("Clone"), 0);
}

// With no adpType on either object both lookups fail. The reference has an occurrence under the
// root too, so refUnderRoot would show up if it were searched.
TEST_F(DistinctEntitiesTest, TheFallbackSearchesTheInstancesOccurrencesOnly) {
  Run(3);
  EXPECT_THAT(Selection().Paths(), ElementsAre("rflp/instUnderRoot"));
  EXPECT_THAT(Selection().received[0].flag, 0);
  EXPECT_EQ(world.CountCalls("ref", "ListOccurrences"), 0);
  EXPECT_EQ(world.CountCalls("inst", "ListOccurrences"), 1);
}

TEST_F(DistinctEntitiesTest, TheFallbackSearchesTheReferenceWithoutAnInstance) {
  // Run always passes both entities, so the call is built here with a null instance.
  qorksrx::EditorCall call(AsEditor(editor), static_cast<QORCSO*>(editor.selectionSet->Identity()),
                           nullptr, 1);
  qorksrx::HighlightInstanceOrReference(
      call,
      qorksrx::ResolvedEntity{nullptr, nullptr, nullptr,
                              ref.LendAs<QORIPLMNavReference>(Iface::PLMNavReference), nullptr});
  EXPECT_THAT(Selection().Paths(), ElementsAre("rflp/refUnderRoot"));
  EXPECT_THAT(CallsOn("inst"), IsEmpty());
}

}  // namespace
