// The audit: references counted per facet and per path element, calls and
// arguments after the last release, what is left alive, and the per-item
// check.
#include <algorithm>
#include <cstring>

#include "Internals.h"
#include "PathImpl.h"
#include "Text.h"

namespace qorsim {

void Internals::Violation(World::State& s, std::string text) {
  s.violations.push_back(std::move(text));
}

void Internals::CheckArgument(const char* op, const char* role, const QORBaseUnknown* p) {
  World::State* s = CurrentState();
  if (s == nullptr || InHostCall::Active()) return;
  FacetBase* f = Resolve(p);
  if (f == nullptr || f->Callable()) return;
  Violation(*s, "'" + f->owner->Name() + "' passed through " + f->IfaceName() + " as " + role +
                    " to " + op + " after its last reference was given back");
}

void Internals::CheckPathArgument(const char* op, const char* role, const QORPathElement* p) {
  World::State* s = CurrentState();
  if (s == nullptr || p == nullptr || InHostCall::Active()) return;
  const PathImpl* d = static_cast<const PathImpl*>(PathStorage(p));
  if (!d->zombie) return;
  const std::string chain = ChainNames(d->chain);
  Violation(*s, "path element [" + chain + "] passed as " + role + " to " + op +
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

World::State::ItemBaseline& Items(World::State& s, ItemKind kind) {
  return s.items[static_cast<std::size_t>(kind)];
}

// The references held through a facet, apart from those that lists of
// smart pointers hold (whose lifetime the audit checks at the end).
long Held(const World::State& s, const FacetBase& f) {
  auto it = s.listed.find(&f);
  return f.external - (it == s.listed.end() ? 0 : it->second);
}

}  // namespace

void Internals::TouchChecked(World::State& s, const FacetBase& f) {
  long before = -1;  // computed once, for the first kind that needs it
  for (World::State::ItemBaseline& b : s.items) {
    if (!b.started || b.facets.count(&f) != 0) continue;
    if (before < 0) before = std::max(0L, Held(s, f));
    b.facets.emplace(&f, before);
    b.facetOrder.push_back(&f);
  }
}

void Internals::TouchPath(const PathImpl& d) {
  if (d.world == nullptr || !d.world->itemCheck || !d.heap) return;
  for (World::State::ItemBaseline& b : d.world->items) {
    if (!b.started || b.paths.count(&d) != 0) continue;
    b.paths.emplace(&d, d.zombie ? 0 : std::max(0L, static_cast<long>(d.external)));
    b.pathOrder.push_back(&d);
  }
}

void Internals::ForgetPath(World::State& s, const PathImpl* d) {
  for (World::State::ItemBaseline& b : s.items) {
    if (b.paths.erase(d) != 0)
      b.pathOrder.erase(std::find(b.pathOrder.begin(), b.pathOrder.end(), d));
  }
}

void Internals::ListEntry(const QORBaseUnknown* p, long delta) {
  World::State* s = CurrentState();
  if (s == nullptr || !s->itemCheck) return;
  if (const FacetBase* f = Resolve(p)) {
    TouchChecked(*s, *f);
    s->listed[f] += delta;
  }
}

void Internals::ItemBoundary(World& w, FacetBase* self, const char* op, const Object* subject) {
  World::State& s = *w.m_state;
  // Where a sequence of items of one call begins, the previous call's last
  // item is over: the driver asks its editor for content highlighting
  // first, the routing takes the layout's windows first.
  if (self && std::strcmp(op, "QueryInterface") == 0 && s.queriedIid != nullptr &&
      *s.queriedIid == IID_QORIContentHighlight) {
    Items(s, ItemKind::Path).started = false;
  } else if (self && std::strcmp(op, "GetWindowList") == 0) {
    Items(s, ItemKind::Window).started = false;
  }
  ItemKind kind;
  const Object* start = nullptr;
  if (std::strcmp(op, "GetProxySpaceByPLMID") == 0) {
    kind = ItemKind::Path;
    start = subject;
  } else if (self && std::strcmp(op, "GetEditor") == 0 && self->owner->GetKind() == Kind::Window) {
    kind = ItemKind::Window;
    start = self->owner;
  } else if (self && self->lent && self->owner->selectionItem && self->owner != s.currentPicked &&
             std::strcmp(op, "QueryInterface") == 0) {
    kind = ItemKind::PickedObject;
    s.currentPicked = self->owner;
    start = self->owner;
  } else {
    return;
  }
  World::State::ItemBaseline& b = Items(s, kind);
  if (b.started) {
    // Only what was touched since the item started can hold more now.
    for (const FacetBase* f : b.facetOrder) {
      const long before = b.facets[f];
      const long held = Held(s, *f);
      if (held > before) {
        Violation(s, "item check: '" + f->owner->Name() + "' kept " +
                         std::to_string(held - before) + " reference(s) through " + f->IfaceName() +
                         " from the item started by " + StartText(kind, b.startObject) + " into " +
                         StartText(kind, start));
      }
    }
    for (const PathImpl* p : b.pathOrder) {
      const long before = b.paths[p];
      if (!p->zombie && p->external > before) {
        Violation(s, "item check: path element [" + ChainNames(p->chain) + "] #" +
                         std::to_string(p->id) + " kept " + std::to_string(p->external - before) +
                         " reference(s) from the item started by " +
                         StartText(kind, b.startObject) + " into " + StartText(kind, start));
      }
    }
  }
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
    Violation(s, "AddRef on '" + f.owner->Name() + "' through " + f.IfaceName() +
                     " after its last reference was given back");
  }
  Touch(f);
  AddExternal(f, 1);
  return static_cast<unsigned long>(f.external);
}

unsigned long Internals::Release(FacetBase& f) {
  World::State& s = StateOf(f.owner->GetWorld());
  JournalReference(f, "Release");
  if (f.external <= 0) {
    Violation(s, "'" + f.owner->Name() + "' released through " + f.IfaceName() +
                     " once more than it was referenced through it");
  }
  Touch(f);
  AddExternal(f, -1);
  return f.external > 0 ? static_cast<unsigned long>(f.external) : 0;
}

void RegisterIn(std::unordered_set<const void*> World::State::*client,
                std::unordered_set<const void*> World::State::*host, const void* p) {
  if (World::State* s = Internals::CurrentState()) {
    ((*s).*(HostOwned::Active() ? host : client)).insert(p);
  }
}

void UnregisterFrom(std::unordered_set<const void*> World::State::*client,
                    std::unordered_set<const void*> World::State::*host, const void* p) {
  if (World::State* s = Internals::CurrentState()) {
    if (((*s).*client).erase(p) == 0) ((*s).*host).erase(p);
  }
}

void World::SetItemCheck(bool on) {
  State& s = *m_state;
  s.itemCheck = on && !s.itemCheckForcedOff;
  s.currentPicked = nullptr;
  for (auto& b : s.items) b = State::ItemBaseline{};
  // The lists' entries are counted only while the check is on.
  s.listed.clear();
  if (!s.itemCheck) return;
  for (const QORRawCollPV* list : s.varLists) {
    for (int i = 1; i <= list->Size(); ++i) {
      if (const FacetBase* f = Internals::Resolve(static_cast<const QORBaseUnknown*>((*list)[i]))) {
        ++s.listed[f];
      }
    }
  }
}

void World::SetKeepReleasedPaths(bool keep) { m_state->keepReleasedPaths = keep; }

std::vector<std::string> World::TakeAuditReport() {
  State& s = *m_state;
  std::vector<std::string> report;
  report.swap(s.violations);
  s.seenStanding = Internals::StandingProblems(*this);
  report.insert(report.end(), s.seenStanding.begin(), s.seenStanding.end());
  return report;
}

std::vector<std::string> Internals::StandingProblems(World& w) {
  World::State& s = *w.m_state;
  std::vector<std::string> report;
  s.auditScanned = 0;
  for (std::size_t i = 0; s.heldFacets > 0 && i < w.m_objects.size(); ++i) {
    const auto& o = w.m_objects[i];
    s.auditScanned += 1 + o->m_ifaces.size();
    auto check = [&](const FacetBase* f) {
      if (f && f->external > 0) {
        report.push_back("'" + o->Name() + "' kept " + std::to_string(f->external) +
                         " reference(s) through " + f->IfaceName());
      }
    };
    check(o->m_identity.get());
    for (const auto& f : o->m_ifaces) check(f.get());
  }
  for (const PathImpl* p = s.heldPaths > 0 ? s.heapFirst : nullptr; p != nullptr; p = p->heapNext) {
    ++s.auditScanned;
    if (!p->zombie && p->external > 0) {
      const std::string chain = ChainNames(p->chain);
      report.push_back("path element [" + chain + "] kept " + std::to_string(p->external) +
                       " reference(s)");
    }
  }
  if (!s.clientIds.empty()) {
    report.push_back(std::to_string(s.clientIds.size()) + " QORPLMID(s) still allocated");
  }
  if (!s.clientCollections.empty()) {
    report.push_back(std::to_string(s.clientCollections.size()) + " collection(s) still allocated");
  }
  // Identifiers are counted above; every other value class by name, in a
  // fixed order so that a report reads the same on every platform.
  // (A sorted vector, not a map: the host-ABI build has only the standard
  // library's header-only parts, and a map's tree is compiled.)
  std::vector<std::pair<std::string, long>> values;
  for (const auto& v : s.clientValues) {
    if (std::strcmp(v.second.type, "QORPLMID") == 0) continue;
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
  return report;
}

std::size_t World::AuditScanned() const { return m_state->auditScanned; }

long World::ExternalRefs(const Object& object) const {
  long n = object.m_identity->external;
  for (const auto& f : object.m_ifaces) n += f->external;
  return n;
}

long World::LiveIds() const { return static_cast<long>(m_state->clientIds.size()); }
long World::LiveValues(const std::string& type) const {
  long n = 0;
  for (const auto& v : m_state->clientValues) n += type == v.second.type ? 1 : 0;
  return n;
}

long Internals::ValueIdOf(const void* p) {
  World::State* s = CurrentState();
  if (s == nullptr) return 0;
  auto it = s->clientValues.find(p);
  return it == s->clientValues.end() ? 0 : it->second.id;
}

long World::LiveHostValues() const {
  return static_cast<long>(m_state->hostIds.size() + m_state->hostCollections.size());
}
long World::LiveCollections() const { return static_cast<long>(m_state->clientCollections.size()); }
long World::LivePathElements() const {
  long n = 0;
  for (const PathImpl* p = m_state->heapFirst; p != nullptr; p = p->heapNext) {
    n += (!p->zombie && p->external > 0) ? 1 : 0;
  }
  return n;
}

}  // namespace qorsim
