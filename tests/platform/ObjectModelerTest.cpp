// The object modeler's value types as the library relies on them: smart
// pointers that hold exactly one reference, 1-based collections that never
// touch their entries, strings and identifiers.
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "TestSupport.h"

using qorsim::FaultKind;
using qorsim::Iface;
using qorsim::Kind;
using qorsim::Object;
using ::testing::ElementsAre;

namespace {

// The one copyable list is the window list, which the library copies before
// walking it; lists whose entries carry references refuse copies.
static_assert(std::is_copy_constructible_v<QORListPtrQORFrmWindow>);
static_assert(!std::is_copy_constructible_v<QORListPtrQORIPLMComponent>);
static_assert(!std::is_copy_constructible_v<QORListValQORBaseUnknown_var>);
static_assert(std::has_virtual_destructor_v<QORRawCollPV>);
static_assert(std::has_virtual_destructor_v<QORListPtrQORBaseUnknown>);
static_assert(std::has_virtual_destructor_v<QORListPtrQORIPLMNavOccurrence>);

// Smart pointers convert into one another implicitly, as function arguments
// and in copy-initialization.
static_assert(std::is_convertible_v<const QORIImmUITreeNode_var&, QORBaseUnknown_var>);
static_assert(std::is_convertible_v<const QORIImmUITreeNode_var&, QORIImmUITreeNodeProperties_var>);
static_assert(std::is_convertible_v<const QORBaseUnknown_var&, QORIPathAccess_var>);
static_assert(std::is_convertible_v<QORBaseUnknown*, QORILinkableObject_var>);
static_assert(std::is_convertible_v<QORIType*, QORIType_var>);
static_assert(std::is_assignable_v<QORIType_var&, const QORBaseUnknown_var&>);
static_assert(std::is_assignable_v<QORBaseUnknown_var&, const QORIType_var&>);
static_assert(std::is_assignable_v<QORIImmUITreeNode_var&, const QORIImmUITreeNodeProperties_var&>);

// The typed lists and smart pointers are classes of their own name, which is
// the name that signatures taking them are linked under.
#if defined(__GXX_ABI_VERSION)
TEST(PlatformNames, TypedListsAndSmartPointersAreLinkedUnderTheirOwnNames) {
  const std::pair<const std::type_info*, const char*> cases[] = {
      {&typeid(QORListPtrQORBaseUnknown), "24QORListPtrQORBaseUnknown"},
      {&typeid(QORListPtrQORFrmWindow), "22QORListPtrQORFrmWindow"},
      {&typeid(QORListPtrQORIPLMComponent), "26QORListPtrQORIPLMComponent"},
      {&typeid(QORListPtrQORIPLMNavInstance), "28QORListPtrQORIPLMNavInstance"},
      {&typeid(QORListPtrQORIPLMNavOccurrence), "30QORListPtrQORIPLMNavOccurrence"},
      {&typeid(QORListPtrQORIPLMNavRepInstance), "31QORListPtrQORIPLMNavRepInstance"},
      {&typeid(QORIImmUITreeNode_var), "21QORIImmUITreeNode_var"},
      {&typeid(QORIImmUITreeNodeProperties_var), "31QORIImmUITreeNodeProperties_var"},
      {&typeid(QORIPathAccess_var), "18QORIPathAccess_var"},
      {&typeid(QORILinkableObject_var), "22QORILinkableObject_var"},
      {&typeid(QORIType_var), "12QORIType_var"},
  };
  for (const auto& [type, mangled] : cases) EXPECT_STREQ(type->name(), mangled);
}
#endif

class ObjectModelerTest : public WorldTest {
 protected:
  long Refs(const Object& o) const { return world.ExternalRefs(o); }

  Object& a = world.Add("a");
  Object& b = world.Add("b");
};

template <class Var, class Call>
std::string NullVarType(Var& var, Call call) {
  try {
    call(var);
  } catch (const QORNullVarError& e) {
    return e.VarType();
  }
  return "<nothing raised>";
}

// ---- smart pointers

TEST_F(ObjectModelerTest, BaseVarHoldsExactlyOneReferenceOfItsOwn) {
  QORBaseUnknown* ra = a.Identity();
  {
    QORBaseUnknown_var v(ra);
    EXPECT_EQ(Refs(a), 1);
    EXPECT_TRUE(v == ra);
    EXPECT_FALSE(v != ra);
    EXPECT_FALSE(!v);
    EXPECT_EQ(static_cast<QORBaseUnknown*>(v), ra);

    QORBaseUnknown_var copy(v);
    EXPECT_EQ(Refs(a), 2);
    copy = b.Identity();  // gives a's reference back, takes one on b
    EXPECT_EQ(Refs(a), 1);
    EXPECT_EQ(Refs(b), 1);
    copy = v;
    EXPECT_EQ(Refs(a), 2);
    EXPECT_EQ(Refs(b), 0);

    QORBaseUnknown_var moved(std::move(copy));
    EXPECT_TRUE(!copy);  // NOLINT(bugprone-use-after-move): a moved-from var is empty
    EXPECT_EQ(Refs(a), 2);
    v = nullptr;
    EXPECT_TRUE(!v);
    EXPECT_EQ(Refs(a), 1);
    moved = QORBaseUnknown_var();
    EXPECT_EQ(Refs(a), 0);
  }
  EXPECT_EQ(Refs(a), 0);
}

TEST_F(ObjectModelerTest, BaseVarAssignedWhatItHoldsKeepsItAlive) {
  // A reference from a query, on an identity never lent: had the var given its
  // reference back before taking the new one, the object would have gone.
  Object& t = world.Add("t").Offer(Iface::Type);
  void* p = nullptr;
  ASSERT_HR(S_OK, t.Lend(Iface::Type)->QueryInterface(CLSID_QORBaseUnknown, &p));
  QORBaseUnknown_var v(static_cast<QORBaseUnknown*>(p));
  static_cast<QORBaseUnknown*>(p)->Release();

  v = static_cast<QORBaseUnknown*>(v);
  EXPECT_EQ(Refs(t), 1);
  QORBaseUnknown_var& alias = v;
  v = alias;
  EXPECT_EQ(Refs(t), 1);
}

TEST_F(ObjectModelerTest, CallingThroughAnEmptyVarRaisesThePlatformNullError) {
  QORBaseUnknown_var empty;
  QORIType_var emptyType;
  EXPECT_EQ(NullVarType(empty, [](QORBaseUnknown_var& v) { v->AddRef(); }), "QORBaseUnknown_var");
  EXPECT_EQ(NullVarType(emptyType, [](QORIType_var& v) { v->AddRef(); }), "QORIType_var");
  EXPECT_THROW(ThrowErrorNullVar("x"), QORNullVarError);
  // Testing and comparing an empty var is no call through it.
  EXPECT_TRUE(!empty);
  EXPECT_TRUE(empty == nullptr);
}

TEST_F(ObjectModelerTest, TypedVarQueriesItsInterfaceOnConstruction) {
  Object& type = world.Add("type").Offer(Iface::Type);
  {
    QORIType_var v(type.Identity());
    ASSERT_FALSE(!v);
    // It holds the interface pointer, not the identity it was made from.
    EXPECT_TRUE(v == type.Lend(Iface::Type));
    EXPECT_FALSE(v == type.Identity());
    EXPECT_EQ(Refs(type), 1);
    EXPECT_THAT(world.JournalText(), ElementsAre("type.QueryInterface(iid=IID_QORIType)"));

    QORIType_var fromVar{QORBaseUnknown_var(type.Identity())};
    QORIType_var copy(v);
    EXPECT_EQ(Refs(type), 3);
    copy = a.Identity();  // a lacks the interface: the copy ends up empty
    EXPECT_TRUE(!copy);
    EXPECT_EQ(Refs(type), 2);
    EXPECT_EQ(Refs(a), 0);
    copy = fromVar;
    EXPECT_EQ(Refs(type), 3);
  }
  EXPECT_EQ(Refs(type), 0);
}

TEST_F(ObjectModelerTest, TypedVarStaysEmptyWhenTheInterfaceIsMissingOrTheObjectNull) {
  Object& type = world.Add("type").Offer(Iface::Type);
  QORIType_var lacking(a.Identity());
  QORIType_var null(static_cast<QORBaseUnknown*>(nullptr));
  QORIType_var nullVar{QORBaseUnknown_var()};
  // Asked through another of the object's interfaces, the query goes there.
  QORIPathAccess_var viaOtherInterface(type.Lend(Iface::Type));
  type.Withdraw(Iface::Type);
  QORIType_var withdrawn(type.Identity());

  for (const QORIType_var* v : {&lacking, &null, &nullVar, &withdrawn}) EXPECT_TRUE(!*v);
  EXPECT_TRUE(!viaOtherInterface);
  EXPECT_EQ(Refs(a) + Refs(type), 0);
  EXPECT_EQ(world.CountCalls("QueryInterface"), 3);  // no query of a null object
}

TEST_F(ObjectModelerTest, TypedVarGivesBackWhatAFailedQueryHandedOut) {
  Object& type = world.Add("type").Offer(Iface::Type);
  world.Script("QueryInterface", FaultKind::FailWithObject, E_FAIL, 1);
  world.Script("QueryInterface", FaultKind::SucceedEmpty, S_OK, 1);

  QORIType_var failed(type.Identity());
  QORIType_var succeededEmpty(type.Identity());

  EXPECT_TRUE(!failed);
  EXPECT_TRUE(!succeededEmpty);
  EXPECT_EQ(Refs(type), 0);
}

// A smart pointer taken by value, as the private members take theirs.
long RefsInside(QORBaseUnknown_var held, const qorsim::World& w, const Object& o) {
  return held == nullptr ? -1 : w.ExternalRefs(o);
}

TEST_F(ObjectModelerTest, SmartPointersAreMadeFromOneAnotherImplicitly) {
  Object& node = world.AddTreeNode("node", 4);
  {
    QORIImmUITreeNode_var tree(node.Identity());
    ASSERT_FALSE(!tree);
    world.ClearJournal();

    // A typed var from another: one query, one reference of its own.
    QORIImmUITreeNodeProperties_var properties = tree;
    ASSERT_FALSE(!properties);
    EXPECT_TRUE(properties == node.Lend(Iface::TreeNodeProperties));
    EXPECT_THAT(world.JournalText(),
                ElementsAre("node.QueryInterface(iid=IID_QORIImmUITreeNodeProperties)"));
    EXPECT_EQ(Refs(node), 2);

    // The base var from a typed one holds that very interface pointer.
    QORBaseUnknown_var base = tree;
    EXPECT_TRUE(base == static_cast<QORIImmUITreeNode*>(tree));
    EXPECT_EQ(Refs(node), 3);
    // Passed by value: one more reference for the call, given back after it.
    EXPECT_EQ(RefsInside(tree, world, node), 4);
    EXPECT_EQ(RefsInside(properties, world, node), 4);
    EXPECT_EQ(Refs(node), 3);
    EXPECT_EQ(world.CountCalls("QueryInterface"), 1);

    // A typed var from an object that lacks the interface stays empty.
    QORIType_var type = tree;
    EXPECT_TRUE(!type);
    QORIPathAccess_var fromBase = base;
    EXPECT_TRUE(!fromBase);
    EXPECT_EQ(Refs(node), 3);

    // Assignments across types: the old reference goes, the new one comes.
    base = properties;
    EXPECT_TRUE(base == node.Lend(Iface::TreeNodeProperties));
    tree = properties;
    ASSERT_FALSE(!tree);
    EXPECT_EQ(Refs(node), 3);
    properties = type;  // an empty var empties it
    EXPECT_TRUE(!properties);
    EXPECT_EQ(Refs(node), 2);
  }
  EXPECT_EQ(Refs(node), 0);
}

// ---- collections

TEST_F(ObjectModelerTest, RawCollectionIsOneBasedAndStartsEmptyWhateverRoomItReserves) {
  int items[3];
  for (int reserved : {0, 1, 5}) {
    SCOPED_TRACE(reserved);
    QORRawCollPV list(reserved);
    const QORRawCollPV& read = list;
    EXPECT_EQ(list.Size(), 0);
    EXPECT_THROW(static_cast<void>(read[1]), std::out_of_range);

    for (int i = 0; i < 3; ++i) EXPECT_EQ(list.Append(&items[i]), i + 1);
    EXPECT_EQ(read[1], &items[0]);
    EXPECT_EQ(read[3], &items[2]);
    list[2] = nullptr;
    EXPECT_EQ(read[2], nullptr);
    for (int outside : {-1, 0, 4}) {
      EXPECT_THROW(static_cast<void>(read[outside]), std::out_of_range) << outside;
      EXPECT_THROW(static_cast<void>(list[outside]), std::out_of_range) << outside;
    }

    list.RemoveAll(1);
    EXPECT_EQ(list.Size(), 0);
    EXPECT_THROW(static_cast<void>(read[1]), std::out_of_range);
    EXPECT_EQ(list.Append(&items[1]), 1);
    EXPECT_EQ(read[1], &items[1]);
  }
}

TEST_F(ObjectModelerTest, RawCollectionCopiesAreIndependentAndKeepOrderAcrossGrowth) {
  constexpr int kCount = 1000;
  static char items[kCount];
  QORRawCollPV list(0);
  for (int i = 0; i < kCount; ++i) list.Append(&items[i]);
  QORRawCollPV copy(list);
  QORRawCollPV assigned(0);
  assigned.Append(&items[0]);
  assigned = list;
  EXPECT_EQ(world.LiveCollections(), 3);

  copy[1] = nullptr;
  copy.Append(nullptr);
  EXPECT_EQ(list.Size(), kCount);
  EXPECT_EQ(list[1], &items[0]);
  EXPECT_EQ(copy.Size(), kCount + 1);
  ASSERT_EQ(assigned.Size(), kCount);
  for (int i = 1; i <= kCount; ++i) {
    ASSERT_EQ(list[i], &items[i - 1]) << i;
    ASSERT_EQ(assigned[i], &items[i - 1]) << i;
  }
}

TEST_F(ObjectModelerTest, RawCollectionNeverReleasesNorFreesItsEntries) {
  QORBaseUnknown* p = a.Identity();
  p->AddRef();
  auto* id = new QORPLMID(world.AddComponent("c").MakePLMID());
  {
    QORRawCollPV list(0);
    list.Append(p);
    list.Append(id);
    list.RemoveAll(1);
    list.Append(p);
  }
  EXPECT_EQ(Refs(a), 1);
  EXPECT_EQ(world.LiveIds(), 1);
  EXPECT_EQ(world.LiveCollections(), 0);
  p->Release();
  delete id;
}

// How to get a pointer of each typed list's entry type out of a world.
template <class T>
struct EntryOf;
template <>
struct EntryOf<QORBaseUnknown> {
  static QORBaseUnknown* Make(qorsim::World& w, const std::string& n) {
    return w.Add(n).Identity();
  }
};
template <>
struct EntryOf<QORFrmWindow> {
  static QORFrmWindow* Make(qorsim::World& w, const std::string& n) {
    return static_cast<QORFrmWindow*>(w.AddWindow(n, nullptr).Identity());
  }
};
template <class T, Iface I>
struct InterfaceEntry {
  static T* Make(qorsim::World& w, const std::string& n) { return w.Add(n).Offer(I).LendAs<T>(I); }
};
template <>
struct EntryOf<QORIPLMComponent> : InterfaceEntry<QORIPLMComponent, Iface::PLMComponent> {};
template <>
struct EntryOf<QORIPLMNavInstance> : InterfaceEntry<QORIPLMNavInstance, Iface::PLMNavInstance> {};
template <>
struct EntryOf<QORIPLMNavOccurrence>
    : InterfaceEntry<QORIPLMNavOccurrence, Iface::PLMNavOccurrence> {};
template <>
struct EntryOf<QORIPLMNavRepInstance>
    : InterfaceEntry<QORIPLMNavRepInstance, Iface::PLMNavRepInstance> {};

template <class List>
class PlatformListTest : public WorldTest {};

using TypedLists =
    ::testing::Types<QORListPtrQORBaseUnknown, QORListPtrQORFrmWindow, QORListPtrQORIPLMComponent,
                     QORListPtrQORIPLMNavInstance, QORListPtrQORIPLMNavOccurrence,
                     QORListPtrQORIPLMNavRepInstance>;
TYPED_TEST_SUITE(PlatformListTest, TypedLists);

TYPED_TEST(PlatformListTest, IsOneBasedAndLeavesItsEntriesReferencesAlone) {
  using T = std::remove_pointer_t<decltype(std::declval<const TypeParam&>()[1])>;
  T* x = EntryOf<T>::Make(this->world, "x");
  T* y = EntryOf<T>::Make(this->world, "y");
  x->AddRef();  // an entry that carries a reference, as navigation lists hold them
  {
    TypeParam list(0);
    const TypeParam& read = list;
    EXPECT_EQ(list.Size(), 0);
    EXPECT_EQ(list.Append(x), 1);
    EXPECT_EQ(list.Append(y), 2);
    EXPECT_EQ(read[1], x);
    EXPECT_EQ(read[2], y);
    T* viaSlot = list[1];
    EXPECT_EQ(viaSlot, x);
    list[2] = x;
    EXPECT_EQ(read[2], x);
    EXPECT_THROW(static_cast<void>(read[0]), std::out_of_range);
    EXPECT_THROW(static_cast<void>(read[3]), std::out_of_range);
    list.RemoveAll(1);
    EXPECT_EQ(list.Size(), 0);
    EXPECT_THROW(static_cast<void>(read[1]), std::out_of_range);
    EXPECT_EQ(this->world.LiveCollections(), 1);
  }
  EXPECT_EQ(this->world.LiveCollections(), 0);
  EXPECT_EQ(this->world.ExternalRefs(*this->world.Find("x")), 1);
  x->Release();
}

TEST_F(ObjectModelerTest, WindowListCopyOutlivesChangesToTheLayoutsOwnList) {
  Object& w1 = world.AddWindow("w1", nullptr);
  Object& w2 = world.AddWindow("w2", nullptr);
  Object& layout = world.AddLayout("layout", {&w1, &w2});
  auto* frame = static_cast<QORFrmLayout*>(layout.Identity());

  QORListPtrQORFrmWindow copy(frame->GetWindowList(0, 0));
  layout.windows = {&w2};
  const QORListPtrQORFrmWindow& own = frame->GetWindowList(0, 0);

  ASSERT_EQ(copy.Size(), 2);
  EXPECT_EQ(std::as_const(copy)[1], static_cast<QORFrmWindow*>(w1.Identity()));
  EXPECT_EQ(std::as_const(copy)[2], static_cast<QORFrmWindow*>(w2.Identity()));
  ASSERT_EQ(own.Size(), 1);
  EXPECT_EQ(own[1], static_cast<QORFrmWindow*>(w2.Identity()));
  // The layout's list is the host's; only the copy is the caller's to free.
  EXPECT_EQ(world.LiveCollections(), 1);
  QORListPtrQORFrmWindow assigned(0);
  assigned = copy;
  EXPECT_EQ(assigned.Size(), 2);
}

TEST_F(ObjectModelerTest, VarListHoldsOneReferencePerEntryAndGivesThemBack) {
  {
    QORListValQORBaseUnknown_var list(0);
    EXPECT_EQ(list.Append(a.Identity()), 1);
    EXPECT_EQ(list.Append(QORBaseUnknown_var()), 2);
    EXPECT_EQ(list.Append(QORBaseUnknown_var(b.Identity())), 3);
    EXPECT_EQ(Refs(a), 1);
    EXPECT_EQ(Refs(b), 1);

    EXPECT_EQ(list.Size(), 3);
    EXPECT_TRUE(list[1] == a.Identity());
    EXPECT_TRUE(!list[2]);
    {
      QORBaseUnknown_var held = list[3];
      EXPECT_EQ(Refs(b), 2);
    }
    EXPECT_EQ(Refs(b), 1);
    EXPECT_THROW(static_cast<void>(list[0]), std::out_of_range);
    EXPECT_THROW(static_cast<void>(list[4]), std::out_of_range);
  }
  EXPECT_EQ(Refs(a), 0);
  EXPECT_EQ(Refs(b), 0);
}

// ---- strings and identifiers

TEST_F(ObjectModelerTest, UnicodeStringStartsEmptyAndComparesWithLiterals) {
  QORUnicodeString empty;
  EXPECT_TRUE(empty == "");
  EXPECT_FALSE(empty == "x");
  EXPECT_EQ(empty.GetLengthInChar(), 0);
  EXPECT_STREQ(empty.ConvertToChar(), "");
  EXPECT_TRUE(QORUnicodeString(nullptr) == "");

  QORUnicodeString name("PRODUCTCFG");
  EXPECT_TRUE(name == "PRODUCTCFG");
  for (const char* other : {"PRODUCTCF", "PRODUCTCFGX", "productcfg", ""}) {
    EXPECT_TRUE(name != other) << other;
  }
  EXPECT_EQ(name.GetLengthInChar(), 10);

  QORUnicodeString copy(name);
  QORUnicodeString assigned;
  assigned = name;
  name = empty;
  EXPECT_TRUE(copy == "PRODUCTCFG");
  EXPECT_TRUE(assigned == "PRODUCTCFG");
  EXPECT_TRUE(name == "");
}

TEST_F(ObjectModelerTest, PLMIDIsACopyableValueComparedByContent) {
  Object& c1 = world.AddComponent("c1");
  Object& c2 = world.AddComponent("c2");
  {
    QORPLMID none;
    QORPLMID id1 = c1.MakePLMID();
    QORPLMID id2 = c2.MakePLMID();
    QORPLMID copy(id1);
    EXPECT_TRUE(none.IsNull());
    EXPECT_FALSE(id1.IsNull());
    EXPECT_TRUE(id1 == c1.MakePLMID());
    EXPECT_TRUE(copy == id1);
    EXPECT_TRUE(id1 != id2);
    EXPECT_TRUE(none != id1);
    copy = id2;
    EXPECT_TRUE(copy == id2);
    EXPECT_TRUE(id1 == c1.MakePLMID());
    copy = none;
    EXPECT_TRUE(copy.IsNull());

    // Heap copies, as identifier paths hold them, are counted until freed.
    auto* heap = new QORPLMID(id1);
    EXPECT_EQ(world.LiveIds(), 5);
    EXPECT_TRUE(*heap == id1);
    delete heap;
    EXPECT_EQ(world.LiveIds(), 4);
  }
  EXPECT_EQ(world.LiveIds(), 0);
}

TEST_F(ObjectModelerTest, ComponentIdStartsEmptyAndFindsNothingInTheSession) {
  world.AddComponent("c");
  QORComponentId id;
  QORComponentId copy(id);
  EXPECT_TRUE(id.IsNull());
  EXPECT_TRUE(copy.IsNull());

  void* found = &id;
  QORTosQuery_Filter filter = 0;
  id.QueryObjectInSession(IID_QORIPLMComponent, &found, filter);
  EXPECT_EQ(found, nullptr);
}

}  // namespace
