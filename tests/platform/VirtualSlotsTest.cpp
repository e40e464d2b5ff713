// The host's binaries call platform objects through fixed virtual slots, so
// the slot of every positioned operation is part of the binary contract. The
// test reads each slot from a pointer to member function, whose layout the
// Itanium C++ ABI fixes: a virtual one stores 1 + the byte offset of its slot
// (on ARM, the offset, with the flag in the adjustment's low bit).
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

// QORBaseUnknown has 16 virtual operations; its virtual destructor takes two
// slots (complete and deleting), so an interface's own operations start at 18.
constexpr long kFirstOwn = 18;
constexpr long kNonVirtual = -1;
constexpr long kAnyOwnSlot = -2;  // virtual, below the base, position not fixed

struct Row {
  const char* operation;
  long slot;  // kNonVirtual when not virtual
  long expected;
};

#if defined(__GXX_ABI_VERSION)
template <class Pmf>
long SlotOf(Pmf pmf) {
  static_assert(sizeof(Pmf) == 2 * sizeof(std::ptrdiff_t), "Itanium pointer to member function");
  std::ptrdiff_t words[2];
  std::memcpy(words, &pmf, sizeof words);
#if defined(__arm__) || defined(__aarch64__)
  if ((words[1] & 1) == 0) return kNonVirtual;
  return static_cast<long>(words[0] / static_cast<std::ptrdiff_t>(sizeof(void*)));
#else
  if ((words[0] & 1) == 0) return kNonVirtual;
  return static_cast<long>((words[0] - 1) / static_cast<std::ptrdiff_t>(sizeof(void*)));
#endif
}
#define QOR_SLOT(pmf, expected) \
  Row { #pmf, SlotOf(pmf), expected }

std::vector<Row> Rows() {
  using B = QORBaseUnknown;
  using P = QORPathElement;
  return {
      // QORBaseUnknown, in its binary order.
      QOR_SLOT(static_cast<HRESULT (B::*)(const IID&, void**)>(&B::QueryInterface), 0),
      QOR_SLOT(&B::AddRef, 1),
      QOR_SLOT(&B::Release, 2),
      QOR_SLOT(&B::GetTypeInfoCount, 3),
      QOR_SLOT(&B::GetTypeInfo, 4),
      QOR_SLOT(&B::GetIDsOfNames, 5),
      QOR_SLOT(&B::Invoke, 6),
      QOR_SLOT(static_cast<HRESULT (B::*)(const char*, void**)>(&B::QueryInterface), 7),
      // 8 and 9: the destructor.
      QOR_SLOT(&B::GetMetaObject, 10),
      QOR_SLOT(&B::IsA, 11),
      QOR_SLOT(&B::IsAKindOf, 12),
      QOR_SLOT(&B::GetImpl, 13),
      QOR_SLOT(&B::SetImpl, 14),
      QOR_SLOT(&B::IsNull, 15),
      QOR_SLOT(&B::IsEqual, 16),
      QOR_SLOT(&B::ChangeComponentState, 17),

      // The path element overrides five base operations, adds its own in this
      // order, and walks its chain without virtual calls.
      QOR_SLOT(&P::AddRef, 1),
      QOR_SLOT(&P::Release, 2),
      QOR_SLOT(&P::GetMetaObject, 10),
      QOR_SLOT(&P::IsA, 11),
      QOR_SLOT(&P::IsAKindOf, 12),
      QOR_SLOT(&P::Clone, kFirstOwn + 0),
      QOR_SLOT(&P::AddFatherElement, kFirstOwn + 1),
      QOR_SLOT(&P::AddChildElement, kFirstOwn + 2),
      QOR_SLOT(&P::AddBrotherElement, kFirstOwn + 3),
      QOR_SLOT(&P::RemoveElement, kFirstOwn + 4),
      QOR_SLOT(&P::GetSubPath, kFirstOwn + 5),
      QOR_SLOT(&P::FindElement, kFirstOwn + 6),
      QOR_SLOT(&P::Search, kFirstOwn + 7),
      QOR_SLOT(&P::SetOffsetForSearch, kFirstOwn + 8),
      QOR_SLOT(&P::SetInteractiveContext, kFirstOwn + 9),
      QOR_SLOT(&P::GetInteractiveContext, kFirstOwn + 10),
      QOR_SLOT(&P::FindObject, kFirstOwn + 11),
      QOR_SLOT(&P::RemoveChildElement, kFirstOwn + 12),
      QOR_SLOT(&P::GetSize, kNonVirtual),
      QOR_SLOT(&P::InitToTopElement, kNonVirtual),
      QOR_SLOT(&P::NextChildElement, kNonVirtual),

      // Interfaces: "second own operation" means one reserved slot first.
      QOR_SLOT(&QORIBuildPath::BuildPathElement, kFirstOwn + 0),
      QOR_SLOT(&QORIPathAccess::GetPathElement, kFirstOwn + 0),
      QOR_SLOT(&QORIPathAccess::GetNextPath, kFirstOwn + 1),
      QOR_SLOT(&QORIContentHighlight::HighlightContent, kFirstOwn + 0),
      QOR_SLOT(&QORIKeloXManager::HighlightPLMIDPaths, kFirstOwn + 0),
      QOR_SLOT(&QORIPLMComponent::GetAdpType, kFirstOwn + 1),
      QOR_SLOT(&QORIPLMComponentsSet::GetComponents, kFirstOwn + 0),
      QOR_SLOT(&QORIPLMNavReference::ListInstances, kFirstOwn + 1),
      QOR_SLOT(&QORIPLMNavReference::ListOccurrences, kFirstOwn + 2),
      QOR_SLOT(&QORIPLMNavInstance::GetReference, kFirstOwn + 1),
      QOR_SLOT(&QORIPLMNavInstance::ListOccurrences, kFirstOwn + 2),
      QOR_SLOT(&QORIPLMNavRepReference::ListRepInstances, kFirstOwn + 0),
      QOR_SLOT(&QORIPLMNavRepInstance::GetAggregatingObject, kFirstOwn + 0),
      QOR_SLOT(&QORIPLMNavRepInstance::GetReference, kFirstOwn + 1),
      QOR_SLOT(&QORIPLMPort::GetLinkableObject, kFirstOwn + 2),
      QOR_SLOT(&QORIPLMPort::GetOwner, kFirstOwn + 3),
      QOR_SLOT(&QORIPrdObject::GetReferenceAs, kFirstOwn + 2),
      QOR_SLOT(&QORIPrdInstance::GetReferenceAs, kFirstOwn + 2),
      QOR_SLOT(&QORIInstance::GetType, kFirstOwn + 3),

      // Called through objects, but at no fixed position.
      QOR_SLOT(&QORFrmEditor::GetCSO, kAnyOwnSlot),
      QOR_SLOT(&QORFrmEditor::GetHSO, kAnyOwnSlot),
      QOR_SLOT(&QORFrmObjectEditor::GetEditedObject, kAnyOwnSlot),
      QOR_SLOT(&QORFrmWindow::GetEditor, kAnyOwnSlot),
      QOR_SLOT(&QORFrmLayout::GetWindowList, kAnyOwnSlot),
      QOR_SLOT(&QORCSO::Empty, kAnyOwnSlot),
      QOR_SLOT(&QORCSO::AddElement, kAnyOwnSlot),
      QOR_SLOT(&QORCSO::DispatchChange, kAnyOwnSlot),
      QOR_SLOT(&QORIImmUITreeNode::GetChildren, kAnyOwnSlot),
      QOR_SLOT(&QORIImmUITreeNodeProperties::GetNodeType, kAnyOwnSlot),
  };
}
#endif

TEST(VirtualSlotsTest, EveryPositionedOperationSitsInItsSlot) {
#if !defined(__GXX_ABI_VERSION)
  GTEST_SKIP() << "slots are read through the Itanium C++ ABI's member pointers";
#else
  for (const Row& row : Rows()) {
    if (row.expected == kAnyOwnSlot) {
      EXPECT_GE(row.slot, kFirstOwn) << row.operation;
    } else {
      EXPECT_EQ(row.slot, row.expected) << row.operation;
    }
  }
  // The highlight set's order is fixed only relative to each other.
  EXPECT_LT(SlotOf(&QORHSO::AddToHighlight), SlotOf(&QORHSO::EmptyHighlight));
  EXPECT_GE(SlotOf(&QORHSO::AddToHighlight), kFirstOwn);
#endif
}

}  // namespace
