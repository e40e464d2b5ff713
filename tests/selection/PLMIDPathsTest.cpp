// Reading, building and freeing PLM identifier path lists.
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "selection/PLMIDPaths.h"

namespace {

using qorsim::Object;
using ::testing::ElementsAre;
using ::testing::Pair;

class PLMIDPathsTest : public WorldTest {
 protected:
  // The entity whose identifier `id` is, by name; "?" for none.
  std::string NameOf(const QORPLMID& id) const {
    for (const Object* o : {&a, &b, &c, &d}) {
      if (id == o->MakePLMID()) return o->Name();
    }
    return "?";
  }

  // (index, leaf entity) for every path the readers would resolve.
  std::vector<std::pair<int, std::string>> Leaves(const PLMIDPathList& list, int size) const {
    std::vector<std::pair<int, std::string>> out;
    qorksrx::ForEachPLMIDLeaf(list, size, [&](int i, const PLMIDPath* path, const QORPLMID& leaf) {
      // The visitor sees the list's own path and the path's own last element.
      EXPECT_EQ(path, list[i]);
      EXPECT_EQ(&leaf, (*path)[path->Size()]);
      out.emplace_back(i, NameOf(leaf));
    });
    return out;
  }

  Object& a = world.AddComponent("a");
  Object& b = world.AddComponent("b");
  Object& c = world.AddComponent("c");
  Object& d = world.AddComponent("d");
};

TEST_F(PLMIDPathsTest, ReadersTakeOnlyTheLeafOfEachPathThatHasOne) {
  const std::uint64_t ka = a.plmKey, kb = b.plmKey, kc = c.plmKey, kd = d.plmKey;
  const QORRawCollPV& list = world.MakeRawPathList(
      {
          {},            // 1: null path
          {},            // 2: empty path
          {ka, kb, 0},   // 3: null leaf after real identifiers
          {ka, kb, kc},  // 4: read as its third identifier alone
          {0, kd},       // 5: a null root does not matter
          {kb},          // 6
      },
      {true});

  EXPECT_THAT(Leaves(list, list.Size()), ElementsAre(Pair(4, "c"), Pair(5, "d"), Pair(6, "b")));
  // The size is the one the caller read: paths beyond it are not visited.
  EXPECT_THAT(Leaves(list, 5), ElementsAre(Pair(4, "c"), Pair(5, "d")));
  EXPECT_THAT(Leaves(list, 0), ::testing::IsEmpty());

  EXPECT_EQ(qorksrx::PLMIDPathLeaf(nullptr), nullptr);
  for (int i : {1, 2, 3}) {
    EXPECT_EQ(qorksrx::PLMIDPathLeaf(static_cast<const PLMIDPath*>(list[i])), nullptr) << i;
  }
}

TEST_F(PLMIDPathsTest, BuildingMakesOneSeparateCopyPerPathInOrder) {
  const QORPLMID idA = a.MakePLMID();
  const QORPLMID idB = b.MakePLMID();
  const long ids = world.LiveIds();
  const long collections = world.LiveCollections();
  {
    qorksrx::OwnedPLMIDPathList owned;
    QORPLMID* copies[] = {owned.Append(idA), owned.Append(idB), owned.Append(idA)};

    const PLMIDPathList& list = owned.List();
    ASSERT_EQ(list.Size(), 3);
    for (int i = 1; i <= 3; ++i) {
      const auto* path = static_cast<const PLMIDPath*>(list[i]);
      ASSERT_NE(path, nullptr);
      ASSERT_EQ(path->Size(), 1) << i;
      EXPECT_EQ((*path)[1], copies[i - 1]) << "path " << i << " holds the copy returned";
    }
    EXPECT_THAT(Leaves(list, list.Size()), ElementsAre(Pair(1, "a"), Pair(2, "b"), Pair(3, "a")));
    // Two paths from one identifier hold two copies, neither of them the
    // caller's identifier.
    EXPECT_NE(copies[0], copies[2]);
    EXPECT_NE(copies[0], &idA);
    EXPECT_EQ(world.LiveIds(), ids + 3);
    EXPECT_EQ(world.LiveCollections(), collections + 4);  // the list and its three paths
  }
  EXPECT_EQ(world.LiveIds(), ids);
  EXPECT_EQ(world.LiveCollections(), collections);
}

TEST_F(PLMIDPathsTest, AnOwnedListIsFreedWhenUnwinding) {
  const QORPLMID id = a.MakePLMID();
  const long ids = world.LiveIds();
  const long collections = world.LiveCollections();
  try {
    qorksrx::OwnedPLMIDPathList owned;
    owned.Append(id);
    owned.Append(id);
    throw std::runtime_error("unwind");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(world.LiveIds(), ids);
  EXPECT_EQ(world.LiveCollections(), collections);
}

// A list shaped like one from a caller, freed by the module: null paths and
// null identifiers are passed over, every identifier of a longer path goes
// along with its leaf.
TEST_F(PLMIDPathsTest, FreeingSkipsNullsAndFreesEverythingElse) {
  const QORPLMID idA = a.MakePLMID();
  const QORPLMID idB = b.MakePLMID();
  const long ids = world.LiveIds();
  const long collections = world.LiveCollections();

  PLMIDPathList list(0);
  auto path = [&list](std::vector<const QORPLMID*> elements) {
    auto* p = new PLMIDPath(0);
    for (const QORPLMID* e : elements) p->Append(e ? new QORPLMID(*e) : nullptr);
    list.Append(p);
  };
  list.Append(nullptr);
  path({&idA, &idB, &idA});
  path({});
  path({nullptr, &idB, nullptr});
  list.Append(nullptr);
  path({&idB});
  EXPECT_EQ(world.LiveIds(), ids + 5);
  EXPECT_EQ(world.LiveCollections(), collections + 5);  // the list and four paths

  qorksrx::FreePLMIDPaths(list);

  EXPECT_EQ(list.Size(), 0);
  EXPECT_EQ(world.LiveIds(), ids);
  EXPECT_EQ(world.LiveCollections(), collections + 1);  // the list itself, still in scope
}

}  // namespace
