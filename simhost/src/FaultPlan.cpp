// Scripted faults and hooks: which calls fail, how, and what runs when a call
// is made; and the names of the operations that they can be aimed at.
#include "FaultPlan.h"

#include "Internals.h"

namespace qorsim {

// Settles what an entered call meets: the hooks aimed at it run, then the FailCall's position is
// tested, then the scripted rules in order, and the first fault found wins. World's methods fill
// the plan kept in the world's state; Internals::Decide consults it, marks the journal entry and
// turns a hit into an Outcome or a raised InjectedFault. Because hooks run before faults are
// looked up, a rule scripted by a hook can hit the very call that triggered it.
std::optional<FaultPlan::Hit> FaultPlan::Decide(const Object* target, const char* op,
                                                const char* iface, long callCount) {
  if (m_hooks.empty() && m_rules.empty() && m_failAt <= 0) return std::nullopt;
  // Indexing with the size read anew on each pass stays valid when an action appends to m_hooks
  // and the vector reallocates; a hook added this way is reached in the same loop. A match does
  // not end the loop, so several hooks can run for one call.
  for (std::size_t i = 0; i < m_hooks.size(); ++i) {
    if (!m_hooks[i].match.Take(op, target, iface)) continue;
    std::function<void()> action = m_hooks[i].action;  // the action may add hooks
    InHostCall serving;
    action();
  }
  if (callCount >= 0 && m_failAt > 0) {
    // The position is relative to the count when the FailCall was set: with m_callBase 10 and
    // m_failAt 3, the call counted as 13 gives n = 3 and is hit, while 14 is hit only with
    // m_failAfter.
    const long n = callCount - m_callBase;
    if (n == m_failAt || (m_failAfter && n > m_failAt)) {
      ++m_failActed;
      return Hit{-1, m_failKind, m_failHr};
    }
  }
  // Take spends one of a rule's times, so the search stops at the first match and later rules keep
  // theirs for following calls. A FailCall hit returns above and spends none.
  for (std::size_t i = 0; i < m_rules.size(); ++i) {
    FaultRule& r = m_rules[i];
    if (r.match.Take(op, target, iface)) {
      ++r.acted;
      return Hit{static_cast<int>(i), r.kind, r.hr};
    }
  }
  return std::nullopt;
}

// Replaces any earlier FailCall and restarts its tally; a k of 0 or less switches it off.
void FaultPlan::FailCall(long k, FaultKind kind, HRESULT hr, bool andAfter, long callCount) {
  m_failAt = k;
  m_failKind = kind;
  m_failAfter = andAfter;
  m_failHr = hr;
  m_failActed = 0;
  m_callBase = callCount;
}

// The guard keeps resize from growing the list with default-made rules. Hooks stay, and so does
// m_failActed, so the tally can still be read once the FailCall is gone.
void FaultPlan::Drop(std::size_t keep) {
  if (keep < m_rules.size()) m_rules.resize(keep);
  m_failAt = 0;
}

Outcome Internals::Decide(World& w, const Object* target, const char* op, const char* iface,
                          bool counted, long entry) {
  const std::optional<FaultPlan::Hit> hit =
      w.m_state->faults.Decide(target, op, iface, counted ? w.m_callCount : -1);
  if (!hit) return Outcome{};
  // The call's journal entry shows the fault, also one that raises.
  if (Call* c = Entry(w, entry)) c->fault = Call::Fault{hit->rule, hit->kind, hit->hr};
  if (hit->kind == FaultKind::Throw) throw InjectedFault();
  // The entry number is left at -1 here; Enter and EnterQuiet fill it in once this returns.
  return Outcome{true, hit->kind, hit->hr};
}

// The world's faults are its plan's.

void World::Script(const std::string& op, const Object* target, FaultKind kind, HRESULT hr,
                   int times, std::optional<Iface> through) {
  m_state->faults.Script(FaultRule{CallMatch{op, target, times, through}, kind, hr});
}

void World::FailCall(long k, FaultKind kind, HRESULT hr, bool andAfter) {
  // m_callCount already includes the call being served, so k = 1 means the next counted call even
  // when a hook sets this.
  m_state->faults.FailCall(k, kind, hr, andAfter, m_callCount);
}

void World::OnCall(const std::string& op, const Object* target, std::function<void()> action,
                   int times) {
  m_state->faults.OnCall(CallHook{CallMatch{op, target, times, std::nullopt}, std::move(action)});
}

void World::ClearFaults() { m_state->faults.Drop(0); }

std::size_t World::ScriptedFaults() const { return m_state->faults.Scripted(); }

long World::FaultActed(std::size_t rule) const { return m_state->faults.Acted(rule); }

long World::FailCallActed() const { return m_state->faults.FailCallActed(); }

// Kept rules keep their indexes, so FaultActed still answers for them; a removed index gives 0
// until a new rule takes it.
void World::DropFaults(std::size_t keep) { m_state->faults.Drop(keep); }

// The names are sorted by byte value, capitals before lowercase, which puts "operator new" last.
// CallMatch compares names exactly and Script does not check its op against this list, so a
// misspelt name is accepted and simply matches no call.
const std::vector<std::string>& OperationNames() {
  static const std::vector<std::string> names = {"AddBrotherElement",
                                                 "AddChildElement",
                                                 "AddElement",
                                                 "AddFatherElement",
                                                 "AddToHighlight",
                                                 "BuildPathElement",
                                                 "Clone",
                                                 "DispatchChange",
                                                 "Empty",
                                                 "EmptyHighlight",
                                                 "FindElement",
                                                 "GetAdpType",
                                                 "GetAggregatingObject",
                                                 "GetCSO",
                                                 "GetChildren",
                                                 "GetComponents",
                                                 "GetCurrentEditor",
                                                 "GetCurrentLayout",
                                                 "GetCurrentRootPath",
                                                 "GetEditedObject",
                                                 "GetEditor",
                                                 "GetHSO",
                                                 "GetIType",
                                                 "GetLinkableObject",
                                                 "GetNextPath",
                                                 "GetNodeType",
                                                 "GetOwner",
                                                 "GetPLMID",
                                                 "GetPathElement",
                                                 "GetProxySpaceByPLMID",
                                                 "GetReference",
                                                 "GetReferenceAs",
                                                 "GetSize",
                                                 "GetSubPath",
                                                 "GetType",
                                                 "GetWindowList",
                                                 "HighlightContent",
                                                 "HighlightPLMIDPaths",
                                                 "InitToTopElement",
                                                 "ListInstances",
                                                 "ListOccurrences",
                                                 "ListRepInstances",
                                                 "NextChildElement",
                                                 "QORSysDynamicCast",
                                                 "QueryInterface",
                                                 "QueryObjectInSession",
                                                 "RemoveElement",
                                                 "RetrieveModelerPackageNameFromType",
                                                 "Search_ByPhysicalIdentity",
                                                 "operator new"};
  return names;
}

}  // namespace qorsim
