// The host's side of the guide's examples (docs/using-the-library.md): each
// example builds a world of the simulated host, runs the caller's code in it
// and checks what the guide says that code does. An example exits 1 when a
// check fails or when the host's audit finds a reference the library kept or
// something it left allocated.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "QORKSRXManagerServices.h"
#include "qorsim/ResultNames.h"
#include "qorsim/World.h"

namespace example {

inline std::string ResultText(HRESULT hr) { return qorsim::ResultName(hr); }

class Checks {
 public:
  explicit Checks(qorsim::World& world) : m_world(world) {}

  void That(bool ok, const std::string& what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
    if (!ok) ++m_failures;
  }
  void Result(HRESULT got, HRESULT expected, const std::string& call) {
    That(got == expected, call + " returns " + ResultText(expected) +
                              (got == expected ? "" : " (got " + ResultText(got) + ")"));
  }
  // What `set` received since the last look, as "chain (flag n)" texts; the
  // record is cleared so that the next call is looked at on its own.
  static std::vector<std::string> Take(qorsim::Object& set, int* emptied = nullptr) {
    std::vector<std::string> got;
    for (const qorsim::Received& r : set.record.received) {
      got.push_back(r.flag < 0 ? r.Path() : r.Path() + " (flag " + std::to_string(r.flag) + ")");
    }
    if (emptied) *emptied = set.record.emptied;
    set.record = qorsim::SetRecord();
    return got;
  }
  void Received(qorsim::Object& set, const std::vector<std::string>& expected) {
    const std::vector<std::string> got = Take(set);
    std::string text;
    for (const std::string& s : got) text += (text.empty() ? "" : ", ") + s;
    That(got == expected, set.Name() + " received [" + text + "]");
  }

  // The audit, then the exit status of the example.
  int Finish() {
    const std::vector<std::string> audit = m_world.TakeAuditReport();
    That(audit.empty(), "the host's audit is clean: nothing kept, nothing left allocated");
    for (const std::string& line : audit) std::printf("  %s\n", line.c_str());
    return m_failures == 0 ? 0 : 1;
  }

 private:
  qorsim::World& m_world;
  int m_failures = 0;
};

}  // namespace example
