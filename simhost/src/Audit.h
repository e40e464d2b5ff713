// The audit of one world: the problems found as calls are made, the value
// objects that client code made and has not destroyed, the references it
// holds, and the per-item check.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "qorsim/World.h"

namespace qorsim {

struct FacetBase;
struct PathImpl;

// The kinds of item of the per-item check.
enum class ItemKind { Path, Window, PickedObject };
constexpr int kItemKinds = 3;

// An emptied table's buckets go back (a large one's are megabytes).
template <class Table>
void ReleaseIfEmpty(Table& table) {
  if (table.empty() && table.bucket_count() > 64) Table().swap(table);
}

class Audit {
 public:
  // ---- problems
  // A one-off problem, kept until a report takes it.
  void Violation(std::string text) { m_violations.push_back(std::move(text)); }
  // A report: the one-off problems since the last report, then `standing`
  // (references kept, values alive), which stays known as seen.
  std::vector<std::string> TakeReport(std::vector<std::string> standing);
  // The world's end: the one-off problems not yet taken, and those of
  // `standing` that the last report did not show (the test that took that
  // report has failed).
  std::vector<std::string> TakeUnseen(std::vector<std::string> standing);

  // ---- value objects
  // Identifiers and collections are registered as the client's, or as the
  // host's while HostOwned is held.
  enum class Register { Ids, Collections };
  void Add(Register r, const void* p, bool hostOwned);
  void Remove(Register r, const void* p);
  bool IsClientCollection(const void* p) const { return m_clientCollections.count(p) != 0; }
  long ClientIds() const { return static_cast<long>(m_clientIds.size()); }
  long ClientCollections() const { return static_cast<long>(m_clientCollections.size()); }
  long HostValues() const { return static_cast<long>(m_hostIds.size() + m_hostCollections.size()); }
  // The host's registers give back their buckets once emptied: a freed list
  // of 10^6 paths would leave megabytes of them.
  void ReleaseEmptyHostRegisters() {
    ReleaseIfEmpty(m_hostIds);
    ReleaseIfEmpty(m_hostCollections);
  }
  // Every live value object that client code made (identifiers, component
  // ids, proxy spaces, strings, type handles) has its class and its number
  // in the journal ("V3"). ValueMade returns the number; ValueGone returns
  // it and forgets the value, or returns 0 for a value never made here.
  long ValueMade(const void* p, const char* type);
  long ValueGone(const void* p);
  long ValueIdOf(const void* p) const;
  long LiveValues(const std::string& type) const;
  // The standing problems of the value objects: identifiers, collections
  // and every other value class still alive.
  void ValueProblems(std::vector<std::string>& report) const;

  // ---- references held
  // How many facets, and heap path elements not yet given back for the
  // last time, client code holds a reference to: a report looks through
  // every object or every heap element only when one is held, so that a
  // clean report costs the same however large the world has grown.
  void FacetsHeld(long delta) { m_heldFacets += delta; }
  void PathsHeld(long delta) { m_heldPaths += delta; }
  long HeldFacets() const { return m_heldFacets; }
  long HeldPaths() const { return m_heldPaths; }
  // The facets and path elements that the last report looked at.
  void SetScanned(std::size_t n) { m_scanned = n; }
  std::size_t Scanned() const { return m_scanned; }

  // ---- lists of smart pointers
  // Their entries are whole-call holders, left out of the per-item check.
  void VarListMade(const QORRawCollPV* list) { m_varLists.insert(list); }
  void VarListGone(const QORRawCollPV* list) { m_varLists.erase(list); }

  // ---- the per-item check
  // An item starts where the library must have given back what it took for
  // the previous item of the same kind; only what was touched (referenced
  // or released) since that start is compared.
  bool ItemCheck() const { return m_itemCheck; }
  // Every kind starts afresh. `resolve` names the facet of a list entry
  // (null: none of this world), so that the lists' entries are counted.
  template <class Resolve>
  void SetItemCheck(bool on, Resolve&& resolve);
  // QORSIM_ITEM_CHECK=0: no check, even in a world that asks (to measure
  // what the check costs).
  void ForceItemCheckOff() { m_itemCheckForcedOff = true; }
  // The identifier of the query being entered (null: none).
  void Querying(const IID* iid) { m_queriedIid = iid; }
  // Called before the references held through `f` (or by the heap path
  // element `d`) change, so that the check compares them at the next
  // item's start.
  void TouchFacet(const FacetBase& f);
  void TouchPath(const PathImpl& d);
  // A heap path element is freed: the check forgets it.
  void ForgetPath(const PathImpl* d);
  // An entry naming `f` enters (+1) or leaves (-1) a list of smart pointers.
  void ListEntry(const FacetBase& f, long delta);
  // At a call that may start an item.
  void ItemBoundary(FacetBase* self, const char* op, const Object* subject);

 private:
  struct ItemBaseline {
    bool started = false;
    const Object* startObject = nullptr;  // what started the item, named in a report
    // The references held when the item started, of each facet and heap
    // path element touched since, in the order first touched.
    std::unordered_map<const FacetBase*, long> facets;
    std::vector<const FacetBase*> facetOrder;
    std::unordered_map<const PathImpl*, long> paths;
    std::vector<const PathImpl*> pathOrder;
  };
  struct LiveValue {
    const char* type;
    long id;
  };
  ItemBaseline& Items(ItemKind kind) { return m_items[static_cast<std::size_t>(kind)]; }
  // The references held through a facet, apart from those that lists of
  // smart pointers hold (whose lifetime the audit checks at the end).
  long Held(const FacetBase& f) const;

  std::vector<std::string> m_violations;
  // The standing problems that the last report showed: the world's end
  // reports only what is new.
  std::vector<std::string> m_seenStanding;
  std::unordered_set<const void*> m_clientIds, m_hostIds;
  std::unordered_set<const void*> m_clientCollections, m_hostCollections;
  std::unordered_map<const void*, LiveValue> m_clientValues;
  long m_nextValueId = 1;
  long m_heldFacets = 0;
  long m_heldPaths = 0;
  std::size_t m_scanned = 0;
  std::unordered_set<const QORRawCollPV*> m_varLists;
  bool m_itemCheck = false;
  bool m_itemCheckForcedOff = false;
  const Object* m_currentPicked = nullptr;
  const IID* m_queriedIid = nullptr;
  std::array<ItemBaseline, kItemKinds> m_items;
  // While the check is on: the entries of live lists of smart pointers that
  // name each facet.
  std::unordered_map<const FacetBase*, long> m_listed;
};

template <class Resolve>
void Audit::SetItemCheck(bool on, Resolve&& resolve) {
  m_itemCheck = on && !m_itemCheckForcedOff;
  m_currentPicked = nullptr;
  for (auto& b : m_items) b = ItemBaseline{};
  // The lists' entries are counted only while the check is on.
  m_listed.clear();
  if (!m_itemCheck) return;
  for (const QORRawCollPV* list : m_varLists) {
    for (int i = 1; i <= list->Size(); ++i) {
      if (const FacetBase* f = resolve((*list)[i])) ++m_listed[f];
    }
  }
}

// Reports an argument that client code gave back before passing it.
void CheckArgument(const char* op, const char* role, const QORBaseUnknown* p);
void CheckPathArgument(const char* op, const char* role, const QORPathElement* p);
// An entry naming `p` enters (+1) or leaves (-1) a list of smart pointers.
void ListEntry(const QORBaseUnknown* p, long delta);
// Registers a value type made by client code (or by the host, while
// HostOwned is held) in the current world's audit, and forgets it.
void RegisterIn(Audit::Register r, const void* p);
void UnregisterFrom(Audit::Register r, const void* p);

}  // namespace qorsim
