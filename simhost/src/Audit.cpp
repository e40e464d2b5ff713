// The audit: references counted per facet and per path element, calls and
// arguments after the last release, what is left alive, and the per-item
// check.
#include <algorithm>
#include <cstring>
#include <map>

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
  Violation(*s, "'" + f->owner->Name() + "' passed through " + f->ifaceName + " as " + role +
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

void Internals::ItemBoundary(World& w, FacetBase* self, const char* op, const Object* subject) {
  World::State& s = *w.m_state;
  // Where a sequence of items of one call begins, the previous call's last
  // item is over: the driver asks its editor for content highlighting
  // first, the routing takes the layout's windows first.
  if (self && std::strcmp(op, "QueryInterface") == 0 && s.queriedIid != nullptr &&
      *s.queriedIid == IID_QORIContentHighlight) {
    s.items[0].started = false;
  } else if (self && std::strcmp(op, "GetWindowList") == 0) {
    s.items[1].started = false;
  }
  int kind = -1;
  std::string start;
  if (std::strcmp(op, "GetProxySpaceByPLMID") == 0) {
    kind = 0;
    start = std::string("GetProxySpaceByPLMID of '") + (subject ? subject->Name() : "?") + "'";
  } else if (self && std::strcmp(op, "GetEditor") == 0 && self->owner->GetKind() == Kind::Window) {
    kind = 1;
    start = "GetEditor of '" + self->owner->Name() + "'";
  } else if (self && self->lent && self->owner->selectionItem && self->owner != s.currentPicked &&
             std::strcmp(op, "QueryInterface") == 0) {
    kind = 2;
    s.currentPicked = self->owner;
    start = "the first query of '" + self->owner->Name() + "'";
  }
  if (kind < 0) return;
  // References held by lists of smart pointers belong to the list, whose
  // lifetime the audit checks at the end.
  std::unordered_map<const FacetBase*, long> inLists;
  for (const QORRawCollPV* list : s.varLists) {
    for (int i = 1; i <= list->Size(); ++i) {
      if (const FacetBase* f = Resolve(static_cast<const QORBaseUnknown*>((*list)[i]))) {
        ++inLists[f];
      }
    }
  }
  auto held = [&](const FacetBase& f) {
    auto it = inLists.find(&f);
    return f.external - (it == inLists.end() ? 0 : it->second);
  };
  auto facets = [&](const std::function<void(const FacetBase&)>& each) {
    for (const auto& o : w.m_objects) {
      each(*o->m_facets->identity);
      for (const auto& f : o->m_facets->byIface) {
        if (f) each(*f);
      }
    }
  };
  World::State::ItemBaseline& b = s.items[static_cast<std::size_t>(kind)];
  if (b.started) {
    facets([&](const FacetBase& f) {
      auto it = b.facets.find(&f);
      const long before = it == b.facets.end() ? 0 : it->second;
      if (held(f) > before) {
        Violation(s, "item check: '" + f.owner->Name() + "' kept " +
                         std::to_string(held(f) - before) + " reference(s) through " + f.ifaceName +
                         " from the item started by " + b.start + " into " + start);
      }
    });
    for (const PathImpl* p : s.heapPaths) {
      auto it = b.paths.find(p);
      const long before = it == b.paths.end() ? 0 : it->second;
      if (!p->zombie && p->external > before) {
        const std::string chain = ChainNames(p->chain);
        Violation(s, "item check: path element [" + chain + "] #" + std::to_string(p->id) +
                         " kept " + std::to_string(p->external - before) +
                         " reference(s) from the item started by " + b.start + " into " + start);
      }
    }
  }
  b.started = true;
  b.start = start;
  b.facets.clear();
  b.paths.clear();
  facets([&](const FacetBase& f) {
    if (held(f) > 0) b.facets[&f] = held(f);
  });
  for (const PathImpl* p : s.heapPaths) {
    if (!p->zombie && p->external > 0) b.paths[p] = p->external;
  }
}

unsigned long Internals::AddRef(FacetBase& f) {
  World::State& s = StateOf(f.owner->GetWorld());
  JournalReference(f, "AddRef");
  if (!InHostCall::Active() && !f.Callable()) {
    Violation(s, "AddRef on '" + f.owner->Name() + "' through " + f.ifaceName +
                     " after its last reference was given back");
  }
  return static_cast<unsigned long>(++f.external);
}

unsigned long Internals::Release(FacetBase& f) {
  World::State& s = StateOf(f.owner->GetWorld());
  JournalReference(f, "Release");
  if (f.external <= 0) {
    Violation(s, "'" + f.owner->Name() + "' released through " + f.ifaceName +
                     " once more than it was referenced through it");
  }
  --f.external;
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
  s.itemCheck = on;
  s.currentPicked = nullptr;
  for (auto& b : s.items) b = State::ItemBaseline{};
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
  for (const auto& o : w.m_objects) {
    auto check = [&](const FacetBase* f) {
      if (f && f->external > 0) {
        report.push_back("'" + o->Name() + "' kept " + std::to_string(f->external) +
                         " reference(s) through " + f->ifaceName);
      }
    };
    check(o->m_facets->identity.get());
    for (const auto& f : o->m_facets->byIface) check(f.get());
  }
  for (const PathImpl* p : s.heapPaths) {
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
  std::map<std::string, long> values;
  for (const auto& v : s.clientValues) {
    if (std::strcmp(v.second.type, "QORPLMID") != 0) ++values[v.second.type];
  }
  for (const auto& v : values) {
    report.push_back(std::to_string(v.second) + " " + v.first + "(s) still alive");
  }
  return report;
}

long World::ExternalRefs(const Object& object) const {
  long n = object.m_facets->identity->external;
  for (const auto& f : object.m_facets->byIface) n += f ? f->external : 0;
  return n;
}

long World::LiveIds() const { return static_cast<long>(m_state->clientIds.size()); }
long World::LiveValues(const std::string& type) const {
  long n = 0;
  for (const auto& v : m_state->clientValues) n += type == v.second.type ? 1 : 0;
  return n;
}

std::string Internals::ValueIdText(const void* p) {
  World::State* s = CurrentState();
  if (s == nullptr) return "<untracked>";
  auto it = s->clientValues.find(p);
  return it == s->clientValues.end() ? "<untracked>" : "V" + std::to_string(it->second.id);
}

long World::LiveCollections() const { return static_cast<long>(m_state->clientCollections.size()); }
long World::LivePathElements() const {
  long n = 0;
  for (const PathImpl* p : m_state->heapPaths) n += (!p->zombie && p->external > 0) ? 1 : 0;
  return n;
}

}  // namespace qorsim
