// Scripted faults and hooks: which calls fail, how, and what runs when a call
// is made.
#include "Internals.h"

namespace qorsim {

// Applies a world's scripted faults to the calls that Enter and EnterQuiet pass in. Hooks, rules
// and the single FailCall sit directly in World::State: World's methods write them, and
// Internals::Decide reads them in the order hooks, FailCall, rules. The first fault that matches
// is counted, marked in the journal entry, and then raised or returned as an Outcome that tells
// the operation whether to skip its work. When nothing matches, a default Outcome lets the call
// proceed normally.
Outcome Internals::Decide(World& w, const Object* target, const char* op, const char* iface,
                          bool counted, long entry) {
  World::State& s = *w.m_state;
  if (s.hooks.empty() && s.rules.empty() && s.failAt <= 0) return Outcome{};
  // The bound is read anew on each pass and the action is copied before it runs, because an action
  // that calls OnCall can reallocate s.hooks and would leave a reference into it dangling.
  for (std::size_t i = 0; i < s.hooks.size(); ++i) {
    if (!s.hooks[i].match.Take(op, target, iface)) continue;
    std::function<void()> action = s.hooks[i].action;  // the action may add hooks
    InHostCall serving;
    action();
  }
  // The call's journal entry shows the fault, also one that raises.
  auto hit = [&](int rule, FaultKind kind, HRESULT hr) {
    // A negative rule stands for the FailCall, which has no slot in s.rules; testing the sign
    // first keeps -1 from being cast to a huge index.
    ++(rule < 0 ? s.failActed : s.rules[static_cast<std::size_t>(rule)].acted);
    if (Call* c = Entry(w, entry)) c->fault = Call::Fault{rule, kind, hr};
    // Raising comes after the tally and the journal mark, since a caller that gets an exception
    // receives no Outcome from which to record them.
    if (kind == FaultKind::Throw) throw InjectedFault();
    return Outcome{true, kind, hr};
  };
  if (counted && s.failAt > 0) {
    // With callBase 20 and failAt 2, the call counted as 22 gives n = 2 and is hit. Uncounted
    // calls do not get here, as they leave m_callCount unchanged and could match the same position
    // again.
    const long n = w.m_callCount - s.callBase;
    if (n == s.failAt || (s.failAfter && n > s.failAt)) return hit(-1, s.failKind, s.failHr);
  }
  for (std::size_t i = 0; i < s.rules.size(); ++i) {
    FaultRule& r = s.rules[i];
    if (r.match.Take(op, target, iface)) return hit(static_cast<int>(i), r.kind, r.hr);
  }
  return Outcome{};
}

// Rules are tried in the order appended, so an earlier broad rule hides a later, narrower one
// until its times are spent; with times at -1 it does so until it is dropped.
void World::Script(const std::string& op, const Object* target, FaultKind kind, HRESULT hr,
                   int times, std::optional<Iface> through) {
  m_state->rules.push_back(FaultRule{CallMatch{op, target, times, through}, kind, hr});
}

// There is one FailCall per world, and setting it overwrites the last one along with its tally.
// Taking the current count as the base makes k = 1 the next counted call.
void World::FailCall(long k, FaultKind kind, HRESULT hr, bool andAfter) {
  m_state->failAt = k;
  m_state->failKind = kind;
  m_state->failAfter = andAfter;
  m_state->failHr = hr;
  m_state->failActed = 0;
  m_state->callBase = m_callCount;
}

// The hook carries no interface, so it runs for matching calls through any of them.
void World::OnCall(const std::string& op, const Object* target, std::function<void()> action,
                   int times) {
  m_state->hooks.push_back(CallHook{CallMatch{op, target, times, std::nullopt}, std::move(action)});
}

// Hooks are left in place and keep running, and failActed keeps its value until the next FailCall.
void World::ClearFaults() {
  m_state->rules.clear();
  m_state->failAt = 0;
}

std::size_t World::ScriptedFaults() const { return m_state->rules.size(); }

// The bounds test matters because ClearFaults and DropFaults can remove a rule whose index a
// caller still holds; such an index reads as 0.
long World::FaultActed(std::size_t rule) const {
  return rule < m_state->rules.size() ? m_state->rules[rule].acted : 0;
}

long World::FailCallActed() const { return m_state->failActed; }

// Meant for going back to an earlier state: with ScriptedFaults() at 2 before three more rules are
// scripted, DropFaults(2) removes just those three. A keep at or above the size removes no rule,
// but the FailCall is switched off either way.
void World::DropFaults(std::size_t keep) {
  if (keep < m_state->rules.size()) m_state->rules.resize(keep);
  m_state->failAt = 0;
}

// The list is built on the first call and lives until the program ends, so callers may hold the
// reference.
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
