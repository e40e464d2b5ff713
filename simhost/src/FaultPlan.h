// The faults and hooks scripted in one world: which calls they are aimed
// at, how many more they take, and what they have changed.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "qorsim/World.h"

namespace qorsim {

// Which calls a fault or a hook is aimed at, and how many more it takes.
struct CallMatch {
  std::string op;
  const Object* target = nullptr;  // null: any object
  int times = -1;                  // -1: always
  std::optional<Iface> through;    // none: any interface
  // True when the call `op` on `on` through `iface` is taken, which spends
  // one time.
  bool Take(const char* callOp, const Object* on, const char* iface) {
    if (times == 0 || op != callOp || (target != nullptr && target != on)) return false;
    if (through && std::string(IfaceName(*through)) != iface) return false;
    if (times > 0) --times;
    return true;
  }
};

struct FaultRule {
  CallMatch match;
  FaultKind kind = FaultKind::Fail;
  HRESULT hr = E_FAIL;
  long acted = 0;  // calls it changed
};

struct CallHook {
  CallMatch match;
  std::function<void()> action;
};

class FaultPlan {
 public:
  // A fault that hit a call: the rule's index in the order scripted (-1:
  // the FailCall), and what it makes of the call.
  struct Hit {
    int rule;
    FaultKind kind;
    HRESULT hr;
  };

  void Script(FaultRule rule) { m_rules.push_back(std::move(rule)); }
  // The k-th counted call after `callCount` (the calls counted so far).
  void FailCall(long k, FaultKind kind, HRESULT hr, bool andAfter, long callCount);
  void OnCall(CallHook hook) { m_hooks.push_back(std::move(hook)); }
  // Removes the rules after the first `keep`, and the FailCall.
  void Drop(std::size_t keep);
  std::size_t Scripted() const { return m_rules.size(); }
  long Acted(std::size_t rule) const { return rule < m_rules.size() ? m_rules[rule].acted : 0; }
  long FailCallActed() const { return m_failActed; }

  // Runs the hooks aimed at the call, then finds the fault that hits it,
  // if any, and counts it as acted. `callCount` is the calls counted so
  // far, this one included, or -1 for a call that is not counted (which the
  // FailCall never hits).
  std::optional<Hit> Decide(const Object* target, const char* op, const char* iface,
                            long callCount);

 private:
  std::vector<FaultRule> m_rules;
  std::vector<CallHook> m_hooks;
  long m_failAt = 0;
  bool m_failAfter = false;
  FaultKind m_failKind = FaultKind::Fail;
  HRESULT m_failHr = E_FAIL;
  long m_failActed = 0;  // calls the FailCall changed
  long m_callBase = 0;
};

}  // namespace qorsim
