// An allocation that fails while XHighlightSelection builds, routes and frees
// its paths: the call ends with the exception, and every path, identifier and
// reference made so far is given back, each exactly once.
//
// This program replaces the process's array allocation, through which the
// platform's collections grow, so that the n-th one from a chosen moment
// fails.
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {
// Array allocations still to succeed before one fails; -1: none fails.
thread_local long g_allocationsBeforeFailure = -1;
thread_local long g_allocationsSeen = 0;
}  // namespace

void* operator new[](std::size_t size) {
  ++g_allocationsSeen;
  if (g_allocationsBeforeFailure == 0) {
    g_allocationsBeforeFailure = -1;
    throw std::bad_alloc();
  }
  if (g_allocationsBeforeFailure > 0) --g_allocationsBeforeFailure;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using qorsim::Iface;
using qorsim::Object;

class AllocationFailureTest : public WorldTest {
 protected:
  HRESULT Select(int mode) {
    QORListPtrQORBaseUnknown list(0);
    for (Object* o : picked) list.Append(o->Identity());
    // Only the call's own allocations are counted and failed.
    g_allocationsSeen = 0;
    g_allocationsBeforeFailure = failAfter;
    struct Disarm {
      ~Disarm() { g_allocationsBeforeFailure = -1; }
    } disarm;
    return QORKSRXManagerServices::XHighlightSelection(list, mode);
  }

  std::vector<Object*> picked;
  long failAfter = -1;
};

TEST_F(AllocationFailureTest, AFailedAllocationAnywhereEndsTheCallAndLeavesNothing) {
  Object& doc = world.Add("doc").Offer(Iface::KeloXManager);
  Object& tree = world.AddEditor("tree");
  tree.rootChain = {&world.AddTreeNode("tree.root", 4)};
  Object& content = world.AddEditor("content").Offer(Iface::ContentHighlight);
  world.SetCurrentLayout(&world.AddLayout(
      "layout", {&world.AddWindow("w1", &world.AddObjectEditor("docEditor", &doc)),
                 &world.AddWindow("w2", &tree), &world.AddWindow("w3", &content)}));
  // Enough identifiers for the path list to grow more than once.
  for (int i = 0; i < 5; ++i) picked.push_back(&world.AddComponent("c" + std::to_string(i)));
  picked.push_back(&world.AddRepInstance("rep", &world.AddRepReference("repRef")));
  picked.push_back(&world.AddInstance("inst", &world.AddReference("ref")));

  for (int mode : {1, 3}) {
    SCOPED_TRACE(mode);
    failAfter = -1;
    Select(mode);
    const long allocations = g_allocationsSeen;
    ASSERT_GE(allocations, 8) << "each path and the list grow by array allocations";
    ASSERT_THAT(world.TakeAuditReport(), ::testing::IsEmpty());
    for (failAfter = 0; failAfter < allocations; ++failAfter) {
      EXPECT_THROW(Select(mode), std::bad_alloc) << "allocation " << failAfter + 1;
      EXPECT_THAT(world.TakeAuditReport(), ::testing::IsEmpty()) << "allocation " << failAfter + 1;
    }
  }
}

}  // namespace

namespace {

// The RFLP way under a node: an instance put into the list the call makes
// itself, and the lists the host fills, each of which may fail to grow.
TEST_F(AllocationFailureTest, AFailedAllocationUnderAnRFLPNodeLeavesNothing) {
  Object& editor = world.AddEditor("editor");
  Object& node = world.AddTreeNode("node", 8).Offer(Iface::PLMComponentsSet);
  Object& instance = world.AddInstance("instance");
  for (int i = 0; i < 3; ++i) {
    Object& component = world.AddComponent("c" + std::to_string(i));
    node.links->components.push_back(&component);
    instance.occurrences[&component] = {&world.AddOccurrence("o" + std::to_string(i))};
  }
  const auto highlight = [&](long after) {
    g_allocationsSeen = 0;
    g_allocationsBeforeFailure = after;
    struct Disarm {
      ~Disarm() { g_allocationsBeforeFailure = -1; }
    } disarm;
    return QORKSRXManagerServicesProbe::HighlightRFLPEntity(AsEditor(editor), instance.Identity(),
                                                            node.Identity(), 1);
  };
  EXPECT_HR(S_OK, highlight(-1));
  const long allocations = g_allocationsSeen;
  ASSERT_GE(allocations, 2) << "the lists grow by array allocations";
  ASSERT_THAT(world.TakeAuditReport(), ::testing::IsEmpty());
  for (long after = 0; after < allocations; ++after) {
    EXPECT_THROW(highlight(after), std::bad_alloc) << "allocation " << after + 1;
    EXPECT_THAT(world.TakeAuditReport(), ::testing::IsEmpty()) << "allocation " << after + 1;
  }
}

}  // namespace
