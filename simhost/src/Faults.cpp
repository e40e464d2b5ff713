// Scripted faults and hooks: which calls fail, how, and what runs when a call
// is made.
#include "Internals.h"

namespace qorsim {

// Hooks run first, then the counted fault, then the rules; a counted fault returns or throws
// before any rule spends one of its times.
Outcome Internals::Decide(World& w, const Object* target, const char* op, const char* iface,
                          bool counted) {
  World::State& s = *w.m_state;
  if (s.hooks.empty() && s.rules.empty() && s.failAt <= 0) return Outcome{};
  // The size is read again on each pass, so a hook added by an action is also tried on this call.
  for (std::size_t i = 0; i < s.hooks.size(); ++i) {
    if (!s.hooks[i].match.Take(op, target, iface)) continue;
    std::function<void()> action = s.hooks[i].action;  // the action may add hooks
    // While this is held, Enter returns early, so the action's own calls are not counted, faulted
    // or hooked again.
    InHostCall serving;
    action();
  }
  if (counted && s.failAt > 0) {
    // Enter counts the call before deciding: with callBase 10, the second call after FailCall(2)
    // gives 12 - 10 = 2 and fails.
    const long n = w.m_callCount - s.callBase;
    if (n == s.failAt || (s.failAfter && n > s.failAt)) {
      if (s.failKind == FaultKind::Throw) throw InjectedFault();
      return Outcome{true, s.failKind, s.failHr};
    }
  }
  for (FaultRule& r : s.rules) {
    if (!r.match.Take(op, target, iface)) continue;
    if (r.kind == FaultKind::Throw) throw InjectedFault();
    return Outcome{true, r.kind, r.hr};
  }
  return Outcome{};
}

void World::Script(const std::string& op, const Object* target, FaultKind kind, HRESULT hr,
                   int times, std::optional<Iface> through) {
  m_state->rules.push_back(FaultRule{CallMatch{op, target, times, through}, kind, hr});
}

void World::FailCall(long k, FaultKind kind, HRESULT hr, bool andAfter) {
  m_state->failAt = k;
  m_state->failKind = kind;
  m_state->failAfter = andAfter;
  m_state->failHr = hr;
  m_state->callBase = m_callCount;
}

void World::OnCall(const std::string& op, const Object* target, std::function<void()> action,
                   int times) {
  m_state->hooks.push_back(CallHook{CallMatch{op, target, times, std::nullopt}, std::move(action)});
}

// Hooks stay in place.
void World::ClearFaults() {
  m_state->rules.clear();
  m_state->failAt = 0;
}

}  // namespace qorsim
