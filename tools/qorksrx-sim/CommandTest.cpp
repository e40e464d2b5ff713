// `test FILE...`: each step compared with its expectations, a verdict for
// each file, as text or JSON.
#include <cerrno>
#include <memory>

#include "Command.h"

namespace qorksrx {
namespace sim {
namespace {

class TestCommand final : public ScenarioCommand {
 public:
  explicit TestCommand(CLI::App& parent)
      : ScenarioCommand(
            parent, "test",
            "Reads every file, then runs each and compares every step with its\n"
            "\"expect\": each mismatch is printed with its place in the file as expected\n"
            "against got, then one line per file:\n"
            "  PASS FILE: 4 step(s), 3 checked, 1 unchecked\n"
            "A step is checked when its expectation compares something (no calls where\n"
            "nothing could receive them, or untouched sets where there are none, do\n"
            "not); a scenario with nothing checked fails as NO EXPECTATIONS. A fault of\n"
            "the scenario that changed no call fails it as a mismatch does.\n",
            16, true) {
    AddTrace("with a mismatch or an audit problem, the platform calls");
    AddItemCheck("the host's per-item check");
    AddJson("the results as one JSON document");
    AddMaxInputSize(kMaxInputSizeHelp);
    App().footer(
        "Exit status: 0 every expectation met, 1 a mismatch, a fault that never\n"
        "acted or no expectations, 2 bad input (nothing ran) or out of memory, 3 the\n"
        "host's audit found a problem.\n");
  }

  int Execute(const Context& c) override {
    const RunOptions options = Options(c);
    bool failed = false;
    Json results = Json::array();
    const int ran = RunEach(c, options, nullptr, [&](const Loaded& l, const RunOutcome& run) {
      const Verdict v = Judge(l.scenario, run);
      failed = failed || v.kind != Verdict::Pass;
      if (AsJson()) {
        results.push_back(VerdictJson(l, run, v));
        return true;
      }
      errno = 0;
      PrintVerdict(c.out, l, run, v, options.trace);
      return Flushed(c.out, c.err);
    });
    if (ran == kExitBadInput) return ran;
    const int status = ran == kExitAudit ? kExitAudit : failed ? kExitMismatch : kExitOk;
    if (AsJson()) {
      errno = 0;
      c.out << Json{{"results", std::move(results)}, {"status", status}}.dump(2, ' ', true) << "\n";
      if (!Flushed(c.out, c.err)) return kExitBadInput;
    }
    return status;
  }

 private:
  // Each mismatch and audit problem at its place in the file, with `trace`
  // the calls of each step that showed one, then the file's verdict.
  static void PrintVerdict(std::ostream& out, const Loaded& l, const RunOutcome& run,
                           const Verdict& v, bool trace) {
    for (const Mismatch& m : v.mismatches) Line(out, Place(l, m.pointer) + ": " + m.message);
    for (std::size_t i = 0; i < run.steps.size(); ++i) {
      for (const std::string& line : run.steps[i].audit) {
        Line(out, Place(l, l.scenario.steps[i].pointer) + ": audit: " + line);
      }
      bool shown = !run.steps[i].audit.empty();
      for (const Mismatch& m : v.mismatches) shown = shown || m.step == i;
      if (trace && shown) {
        for (const TraceCall& call : run.steps[i].trace) {
          Line(out, "  step " + std::to_string(i + 1) + ": " + TraceText(call));
        }
      }
    }
    std::string summary = std::string(VerdictName(v.kind)) + " " + l.file + ": " +
                          std::to_string(v.steps) + " step(s), ";
    summary += v.checked == 0 ? "none checked" : std::to_string(v.checked) + " checked";
    if (v.unchecked != 0 && v.checked != 0) {
      summary += ", " + std::to_string(v.unchecked) + " unchecked";
    }
    const std::size_t unmet = v.mismatches.size() - v.idleFaults;
    if (unmet != 0) summary += ", " + std::to_string(unmet) + " mismatch(es)";
    if (v.idleFaults != 0) {
      summary += ", " + std::to_string(v.idleFaults) + " fault(s) that never acted";
    }
    if (!v.auditClean) summary += ", audit problems";
    Line(out, summary);
  }
};

}  // namespace

std::unique_ptr<Command> MakeTestCommand(CLI::App& parent) {
  return std::make_unique<TestCommand>(parent);
}

}  // namespace sim
}  // namespace qorksrx
