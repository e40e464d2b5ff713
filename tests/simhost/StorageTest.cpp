// Where the simulated host keeps a large world: its objects in chunks, their
// facets and facet lists in the world's arena, a path list's paths and
// identifiers in a block each. What they hand out stays where it is while
// the world grows, and everything goes with the world or the list.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "../../simhost/src/Arena.h"
#include "TestSupport.h"

using qorsim::Arena;
using qorsim::Iface;
using qorsim::Object;
using qorsim::World;
using ::testing::IsEmpty;

namespace {

struct Span {
  std::uintptr_t from, to;
};

Span SpanOf(void* p, std::size_t size) {
  const auto at = reinterpret_cast<std::uintptr_t>(p);
  return Span{at, at + size};
}

TEST(ArenaTest, BlocksAreAlignedAndApartThroughChunksOfGrowingSize) {
  Arena arena(256, 1024);
  struct Ask {
    std::size_t size, align;
  };
  const Ask asks[] = {{1, 1}, {8, 8}, {24, 8}, {3, 2}, {16, 16}, {0, 8}, {40, 8}, {60, 4}};
  std::vector<Span> spans;
  for (int round = 0; round < 200; ++round) {
    for (const Ask& a : asks) {
      void* p = arena.Allocate(a.size, a.align);
      ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % a.align, 0u) << a.size << "/" << a.align;
      std::fill_n(static_cast<unsigned char*>(p), a.size, 0xA5);  // writable, whole
      spans.push_back(SpanOf(p, a.size == 0 ? 1 : a.size));
    }
  }
  std::sort(spans.begin(), spans.end(),
            [](const Span& a, const Span& b) { return a.from < b.from; });
  for (std::size_t i = 1; i < spans.size(); ++i) ASSERT_LE(spans[i - 1].to, spans[i].from) << i;
  // Chunks double from 256 bytes and stop at 1024: far fewer than blocks.
  EXPECT_GT(arena.Chunks(), 3u);
  EXPECT_LT(arena.Chunks(), spans.size() / 10);
  EXPECT_LE(arena.BytesHeld(), 256u + 512u + 1024u * arena.Chunks());
}

TEST(ArenaTest, ALargeBlockTakesAChunkOfItsOwnAndTheCurrentChunkGoesOn) {
  Arena arena(1024, 1024);
  char* first = static_cast<char*>(arena.Allocate(8, 8));
  void* large = arena.Allocate(4096, 8);
  char* next = static_cast<char*>(arena.Allocate(8, 8));
  EXPECT_EQ(next, first + 8);  // the chunk being cut was not left for the large block
  EXPECT_EQ(arena.Chunks(), 2u);
  EXPECT_EQ(arena.BytesHeld(), 1024u + 4096u);
  std::fill_n(static_cast<unsigned char*>(large), 4096, 0x5A);
  // A block that just fits ends the chunk; the next starts another.
  arena.Allocate(1024 - 16, 8);
  EXPECT_EQ(arena.Chunks(), 2u);
  arena.Allocate(8, 8);
  EXPECT_EQ(arena.Chunks(), 3u);
}

class WorldStorageTest : public WorldTest {};

TEST_F(WorldStorageTest, AFacetStaysWhereItWasHandedOutWhileItsObjectsListOfFacetsGrows) {
  Object& o = world.Add("all");
  std::vector<Iface> all;
  for (int i = static_cast<int>(Iface::KeloXManager); i >= 0; --i) {
    all.push_back(static_cast<Iface>(i));
    o.Offer(all.back());
  }
  // Made last first: each new facet goes to the front of the list.
  std::vector<std::pair<Iface, QORBaseUnknown*>> lent;
  for (Iface iface : all) {
    lent.emplace_back(iface, o.Lend(iface));
    ASSERT_NE(lent.back().second, nullptr) << qorsim::IfaceName(iface);
    for (const auto& [each, p] : lent) ASSERT_EQ(o.Lend(each), p) << qorsim::IfaceName(each);
  }
  // Each is a live facet of its own, called through.
  for (const auto& [iface, p] : lent) {
    void* out = nullptr;
    EXPECT_HR(S_OK, p->QueryInterface(CLSID_QORBaseUnknown, &out)) << qorsim::IfaceName(iface);
    EXPECT_EQ(out, o.Identity());
    static_cast<QORBaseUnknown*>(out)->Release();
  }
  EXPECT_EQ(world.ExternalRefs(o), 0);
}

TEST_F(WorldStorageTest, ObjectsOfManyChunksAreFoundByNameAndKeyAndKeepTheirFacets) {
  std::vector<Object*> made;
  std::vector<QORBaseUnknown*> identities;
  for (int i = 0; i < 3000; ++i) {
    made.push_back(&world.AddComponent("c" + std::to_string(i)));
    identities.push_back(made.back()->Identity());
  }
  for (int i = 0; i < 3000; ++i) {
    ASSERT_EQ(world.Find("c" + std::to_string(i)), made[i]);
    ASSERT_EQ(world.FindByKey(made[i]->plmKey), made[i]);
    ASSERT_EQ(made[i]->Name(), "c" + std::to_string(i));
    ASSERT_EQ(made[i]->Identity(), identities[i]);
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(made[i]) % alignof(Object), 0u);
  }
  EXPECT_EQ(world.FindByKey(0), nullptr);
  EXPECT_EQ(world.FindByKey(3001), nullptr);
}

TEST_F(WorldStorageTest, AFreedPathListTakesItsOwnWhereverTheyMovedAndWhatWasPutInTheirPlace) {
  Object& a = world.AddComponent("a");
  Object& b = world.AddComponent("b");
  const QORRawCollPV& list = world.MakePathList({{&a}, {&a, &b}, {}, {&b}});
  world.MakeRawPathList({{a.plmKey}}, {});  // another list, left to the world's end
  // Five lists and four identifiers, then three more values.
  EXPECT_EQ(world.LiveHostValues(), 5 + 4 + 3);
  // Client code moves the world's paths and identifiers around, and puts an
  // identifier of its own in the place of one of them.
  auto& paths = const_cast<QORRawCollPV&>(list);
  std::swap(paths[1], paths[4]);
  auto& second = *static_cast<QORRawCollPV*>(paths[2]);
  std::swap(second[1], second[2]);
  second[1] = new QORPLMID(b.MakePLMID());  // the world's own goes with its block
  EXPECT_EQ(world.LiveIds(), 1);
  world.FreePathList(list);
  EXPECT_EQ(world.LiveIds(), 0);
  EXPECT_EQ(world.LiveHostValues(), 3);
}

}  // namespace
