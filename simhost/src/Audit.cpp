// The audit: references counted per facet and per path element, calls and
// arguments after the last release, what is left alive, and the per-item
// check.
#include "Audit.h"

#include <algorithm>
#include <cstring>

#include "Internals.h"
#include "PathImpl.h"
#include "Text.h"

namespace qorsim {

// Swapping with an empty vector hands over the one-off problems and clears the member in one step,
// so no later report repeats them. The standing lines are copied into the report rather than
// moved, because TakeUnseen compares against m_seenStanding later. Each report replaces that
// memory; it doesn't add to it.
std::vector<std::string> Audit::TakeReport(std::vector<std::string> standing) {
  std::vector<std::string> report;
  report.swap(m_violations);
  m_seenStanding = std::move(standing);
  report.insert(report.end(), m_seenStanding.begin(), m_seenStanding.end());
  return report;
}

// Lines are matched by their whole text, and each seen line cancels only one equal standing line.
// With one "A" seen and two standing, one "A" is reported. A count that changed, such as "kept 1"
// becoming "kept 2", makes a different text and so shows up as new. The matching uses up a copy,
// which leaves m_seenStanding as the last report set it.
std::vector<std::string> Audit::TakeUnseen(std::vector<std::string> standing) {
  std::vector<std::string> report;
  report.swap(m_violations);
  std::vector<std::string> seen = m_seenStanding;
  for (std::string& line : standing) {
    auto it = std::find(seen.begin(), seen.end(), line);
    if (it != seen.end()) {
      seen.erase(it);
    } else {
      report.push_back(std::move(line));
    }
  }
  return report;
}

// Only reports: the caller goes on with the call whatever is found. Arguments passed while a host
// call is active are exempt, and so is a pointer that resolves to no facet, null included.
void CheckArgument(const char* op, const char* role, const QORBaseUnknown* p) {
  World::State* s = Internals::CurrentState();
  if (s == nullptr || InHostCall::Active()) return;
  FacetBase* f = Internals::Resolve(p);
  if (f == nullptr || f->Callable()) return;
  s->audit.Violation("'" + f->owner->Name() + "' passed through " + f->IfaceName() + " as " + role +
                     " to " + op + " after its last reference was given back");
}

// The zombie flag is read from the element's own storage, so `p` must point to memory that has not
// been freed yet, even when its last reference is gone.
void CheckPathArgument(const char* op, const char* role, const QORPathElement* p) {
  World::State* s = Internals::CurrentState();
  if (s == nullptr || p == nullptr || InHostCall::Active()) return;
  const PathImpl* d = static_cast<const PathImpl*>(PathStorage(p));
  if (!d->zombie) return;
  const std::string chain = ChainNames(d->chain);
  s->audit.Violation("path element [" + chain + "] passed as " + role + " to " + op +
                     " after its last release");
}

namespace {

// What started an item, as a report names it.
std::string StartText(ItemKind kind, const Object* o) {
  const std::string name = o ? o->Name() : "?";
  switch (kind) {
    case ItemKind::Path:
      return "GetProxySpaceByPLMID of '" + name + "'";
    case ItemKind::Window:
      return "GetEditor of '" + name + "'";
    case ItemKind::PickedObject:
      return "the first query of '" + name + "'";
  }
  return name;
}

}  // namespace

// A reference held by a list of smart pointers counts in both `external` and m_listed, so the
// subtraction cancels it. With external 5 and two list entries, 3 references are left for the
// per-item check.
long Audit::Held(const FacetBase& f) const {
  auto it = m_listed.find(&f);
  return f.external - (it == m_listed.end() ? 0 : it->second);
}

// Must run before the count changes, since the value read here becomes the baseline. Only the
// first touch since an item's start is recorded for each kind; later touches find the facet
// already there and leave the baseline alone.
void Audit::TouchFacet(const FacetBase& f) {
  long before = -1;  // computed once, for the first kind that needs it
  for (ItemBaseline& b : m_items) {
    if (!b.started || b.facets.count(&f) != 0) continue;
    // Clamping at 0 treats a negative count as nothing held. It also keeps a computed value apart
    // from the -1 that means not computed yet.
    if (before < 0) before = std::max(0L, Held(f));
    b.facets.emplace(&f, before);
    b.facetOrder.push_back(&f);
  }
}

void Audit::TouchPath(const PathImpl& d) {
  if (!m_itemCheck || !d.heap) return;
  for (ItemBaseline& b : m_items) {
    if (!b.started || b.paths.count(&d) != 0) continue;
    // A zombie enters with 0, whatever its counter says, since its last release has already
    // happened.
    b.paths.emplace(&d, d.zombie ? 0 : std::max(0L, static_cast<long>(d.external)));
    b.pathOrder.push_back(&d);
  }
}

// Without this the next ItemBoundary would read freed memory through pathOrder, and a new element
// at the same address would inherit the old baseline. The map and the order vector hold the same
// elements, which is why the result of find can be erased without a test.
void Audit::ForgetPath(const PathImpl* d) {
  for (ItemBaseline& b : m_items) {
    if (b.paths.erase(d) != 0)
      b.pathOrder.erase(std::find(b.pathOrder.begin(), b.pathOrder.end(), d));
  }
}

// The baseline is taken before the entry is counted. With external 1 and no entries, it is 1; the
// new entry brings Held to 0 and the list's AddRef brings it back to 1, so appending to a list
// never looks like a kept reference.
void Audit::ListEntry(const FacetBase& f, long delta) {
  TouchFacet(f);
  m_listed[&f] += delta;
}

// Entries made while the check is off are not lost: turning it on counts the live lists afresh.
void ListEntry(const QORBaseUnknown* p, long delta) {
  World::State* s = Internals::CurrentState();
  if (s == nullptr || !s->audit.ItemCheck()) return;
  if (const FacetBase* f = Internals::Resolve(p)) s->audit.ListEntry(*f, delta);
}

// The name of the call, and for some calls the object it is made on, decide whether an item starts
// here. If one does, the previous item of the same kind is compared with its baseline and a new
// baseline is opened. Any other call returns before the comparison.
void Audit::ItemBoundary(FacetBase* self, const char* op, const Object* subject) {
  // Where a sequence of items of one call begins, the previous call's last
  // item is over: the driver asks its editor for content highlighting
  // first, the routing takes the layout's windows first.
  if (self && std::strcmp(op, "QueryInterface") == 0 && m_queriedIid != nullptr &&
      *m_queriedIid == IID_QORIContentHighlight) {
    // With `started` cleared, touches are no longer recorded for this kind and its next start
    // compares nothing.
    Items(ItemKind::Path).started = false;
  } else if (self && std::strcmp(op, "GetWindowList") == 0) {
    Items(ItemKind::Window).started = false;
  }
  ItemKind kind;
  const Object* start = nullptr;
  if (std::strcmp(op, "GetProxySpaceByPLMID") == 0) {
    kind = ItemKind::Path;
    start = subject;
  } else if (self && std::strcmp(op, "GetEditor") == 0 && self->owner->GetKind() == Kind::Window) {
    kind = ItemKind::Window;
    start = self->owner;
  } else if (self && self->lent && self->owner->selectionItem && self->owner != m_currentPicked &&
             std::strcmp(op, "QueryInterface") == 0) {
    kind = ItemKind::PickedObject;
    // Remembering the object keeps its further queries from starting new items. Picking A, then B,
    // then A again starts three items, however often each is queried in between.
    m_currentPicked = self->owner;
    start = self->owner;
  } else {
    return;
  }
  ItemBaseline& b = Items(kind);
  if (b.started) {
    // Only what was touched since the item started can hold more now.
    for (const FacetBase* f : b.facetOrder) {
      // Only a rise is a problem. A baseline of 1 with 3 held now is reported as 2 kept; a drop to
      // 0 passes silently.
      const long before = b.facets[f];
      const long held = Held(*f);
      if (held > before) {
        Violation("item check: '" + f->owner->Name() + "' kept " + std::to_string(held - before) +
                  " reference(s) through " + f->IfaceName() + " from the item started by " +
                  StartText(kind, b.startObject) + " into " + StartText(kind, start));
      }
    }
    // Each pointer here is still valid as long as ForgetPath is called for every element that is
    // freed.
    for (const PathImpl* p : b.pathOrder) {
      const long before = b.paths[p];
      if (!p->zombie && p->external > before) {
        Violation("item check: path element [" + ChainNames(p->chain) + "] #" +
                  std::to_string(p->id) + " kept " + std::to_string(p->external - before) +
                  " reference(s) from the item started by " + StartText(kind, b.startObject) +
                  " into " + StartText(kind, start));
      }
    }
  }
  // The new baseline starts empty and is filled by TouchFacet and TouchPath as counts are about to
  // change. What is never touched needs no entry, since its count stayed the same.
  b.started = true;
  b.startObject = start;
  b.facets.clear();
  b.facetOrder.clear();
  b.paths.clear();
  b.pathOrder.clear();
}

unsigned long Internals::AddRef(FacetBase& f) {
  World::State& s = StateOf(f.owner->GetWorld());
  JournalReference(f, "AddRef");
  if (!InHostCall::Active() && !f.Callable()) {
    s.audit.Violation("AddRef on '" + f.owner->Name() + "' through " + f.IfaceName() +
                      " after its last reference was given back");
  }
  // Comes before AddExternal, so that the per-item check can record the count as it was before
  // this reference.
  Touch(f);
  AddExternal(f, 1);
  return static_cast<unsigned long>(f.external);
}

unsigned long Internals::Release(FacetBase& f) {
  World::State& s = StateOf(f.owner->GetWorld());
  JournalReference(f, "Release");
  // Tested before the count drops: a count of 0 here means this release has no matching AddRef
  // through this facet. Unlike the test in AddRef, this one also applies during a host call.
  if (f.external <= 0) {
    s.audit.Violation("'" + f.owner->Name() + "' released through " + f.IfaceName() +
                      " once more than it was referenced through it");
  }
  Touch(f);
  AddExternal(f, -1);
  // The returned count is clamped, so that a count below zero does not turn into a huge unsigned
  // number.
  return f.external > 0 ? static_cast<unsigned long>(f.external) : 0;
}

void Audit::Add(Register r, const void* p, bool hostOwned) {
  if (r == Register::Ids) {
    (hostOwned ? m_hostIds : m_clientIds).insert(p);
  } else {
    (hostOwned ? m_hostCollections : m_clientCollections).insert(p);
  }
}

// The caller need not know who owned the value: the client's set is tried first and the host's
// only if nothing was erased there.
void Audit::Remove(Register r, const void* p) {
  auto& client = r == Register::Ids ? m_clientIds : m_clientCollections;
  auto& host = r == Register::Ids ? m_hostIds : m_hostCollections;
  if (client.erase(p) == 0) host.erase(p);
}

// Ownership is settled by whether HostOwned is held at this moment, not by who uses the value
// later.
void RegisterIn(Audit::Register r, const void* p) {
  if (World::State* s = Internals::CurrentState()) s->audit.Add(r, p, HostOwned::Active());
}

void UnregisterFrom(Audit::Register r, const void* p) {
  if (World::State* s = Internals::CurrentState()) s->audit.Remove(r, p);
}

void World::SetItemCheck(bool on) {
  // The lists store plain void pointers, so each entry is cast back to QORBaseUnknown before it is
  // resolved to its facet.
  m_state->audit.SetItemCheck(on, [](void* entry) -> const FacetBase* {
    return Internals::Resolve(static_cast<const QORBaseUnknown*>(entry));
  });
}

void World::SetKeepReleasedPaths(bool keep) { m_state->keepReleasedPaths = keep; }

std::vector<std::string> World::TakeAuditReport() {
  return m_state->audit.TakeReport(Internals::StandingProblems(*this));
}

std::vector<std::string> Internals::StandingProblems(World& w) {
  World::State& s = *w.m_state;
  std::vector<std::string> report;
  std::size_t scanned = 0;
  for (std::size_t i = 0; s.audit.HeldFacets() > 0 && i < w.m_objects.size(); ++i) {
    const auto& o = w.m_objects[i];
    // One for the identity plus one for each interface: an object with three interfaces adds 4.
    scanned += 1 + o->m_ifaces.size();
    auto check = [&](const FacetBase* f) {
      if (f && f->external > 0) {
        report.push_back("'" + o->Name() + "' kept " + std::to_string(f->external) +
                         " reference(s) through " + f->IfaceName());
      }
    };
    check(o->m_identity.get());
    for (const auto& f : o->m_ifaces) check(f.get());
  }
  // When no path reference is held the walk starts at null, so the heap elements are not visited
  // at all.
  for (const PathImpl* p = s.audit.HeldPaths() > 0 ? s.heapFirst : nullptr; p != nullptr;
       p = p->heapNext) {
    ++scanned;
    if (!p->zombie && p->external > 0) {
      const std::string chain = ChainNames(p->chain);
      report.push_back("path element [" + chain + "] kept " + std::to_string(p->external) +
                       " reference(s)");
    }
  }
  s.audit.SetScanned(scanned);
  s.audit.ValueProblems(report);
  return report;
}

void Audit::ValueProblems(std::vector<std::string>& report) const {
  if (!m_clientIds.empty()) {
    report.push_back(std::to_string(m_clientIds.size()) + " QORPLMID(s) still allocated");
  }
  if (!m_clientCollections.empty()) {
    report.push_back(std::to_string(m_clientCollections.size()) + " collection(s) still allocated");
  }
  // Identifiers are counted above; every other value class by name, in a
  // fixed order so that a report reads the same on every platform.
  // (A sorted vector, not a map: the host-ABI build has only the standard
  // library's header-only parts, and a map's tree is compiled.)
  std::vector<std::pair<std::string, long>> values;
  for (const auto& v : m_clientValues) {
    if (std::strcmp(v.second.type, "QORPLMID") == 0) continue;
    // The insertion point keeps the vector sorted by class name, so one search serves both to find
    // a class and to place a new one. Two live strings end up as a single entry with count 2.
    auto it = std::lower_bound(values.begin(), values.end(), v.second.type,
                               [](const auto& e, const char* t) { return e.first < t; });
    if (it == values.end() || it->first != v.second.type) {
      it = values.insert(it, {v.second.type, 0});
    }
    ++it->second;
  }
  for (const auto& v : values) {
    report.push_back(std::to_string(v.second) + " " + v.first + "(s) still alive");
  }
}

std::size_t World::AuditScanned() const { return m_state->audit.Scanned(); }

long World::ExternalRefs(const Object& object) const {
  long n = object.m_identity->external;
  for (const auto& f : object.m_ifaces) n += f->external;
  return n;
}

long World::LiveIds() const { return m_state->audit.ClientIds(); }
long World::LiveValues(const std::string& type) const { return m_state->audit.LiveValues(type); }

// Numbers start at 1 and are not reused, so 0 is free to mean an unknown value. A new value at the
// address of a destroyed one gets a number of its own.
long Audit::ValueMade(const void* p, const char* type) {
  const long id = m_nextValueId++;
  m_clientValues[p] = LiveValue{type, id};
  return id;
}

long Audit::ValueGone(const void* p) {
  auto it = m_clientValues.find(p);
  if (it == m_clientValues.end()) return 0;
  // Read before the erase, which invalidates the iterator.
  const long id = it->second.id;
  m_clientValues.erase(it);
  return id;
}

long Audit::LiveValues(const std::string& type) const {
  long n = 0;
  for (const auto& v : m_clientValues) n += type == v.second.type ? 1 : 0;
  return n;
}

long Audit::ValueIdOf(const void* p) const {
  auto it = m_clientValues.find(p);
  return it == m_clientValues.end() ? 0 : it->second.id;
}

long Internals::ValueIdOf(const void* p) {
  World::State* s = CurrentState();
  return s == nullptr ? 0 : s->audit.ValueIdOf(p);
}

long World::LiveHostValues() const { return m_state->audit.HostValues(); }
long World::LiveCollections() const { return m_state->audit.ClientCollections(); }
long World::LivePathElements() const {
  long n = 0;
  for (const PathImpl* p = m_state->heapFirst; p != nullptr; p = p->heapNext) {
    n += (!p->zombie && p->external > 0) ? 1 : 0;
  }
  return n;
}

}  // namespace qorsim
