// `compare --baseline LIBRARY FILE...`: each scenario run against the linked
// library and another build of it, and the steps where they differ.
#include <cerrno>
#include <memory>

#include "Baseline.h"
#include "Command.h"
#include "Compare.h"
#include "Text.h"

namespace qorksrx {
namespace sim {
namespace {

// Runs each scenario against two builds of the library and turns the differences into text or JSON
// and an exit status. It keeps its own loop rather than using RunEach, which sets `dropObjects`
// for its single run, while here the second world still needs the scenario's objects. Reading,
// options and progress come from ScenarioCommand.
class CompareCommand final : public ScenarioCommand {
 public:
  explicit CompareCommand(CLI::App& parent)
      : ScenarioCommand(
            parent, "compare",
            "Runs every step of each scenario twice, each time in a fresh world: against\n"
            "the library qorksrx-sim was built with (linked) and against the build of\n"
            "the library in LIBRARY (baseline), loaded into this process. For each step\n"
            "that differs it prints the results, the first differing reception of each\n"
            "set, the first differing platform call and the first differing reference\n"
            "taken or given back, each build's side by side, then one line per file:\n"
            "  SAME FILE: 4 step(s)      DIFFERENT FILE: 1 of 4 step(s) differ\n",
            22, true) {
    // The group puts this option ahead of the others in the usage line, and the "a library" text
    // is what an empty `--baseline=` is answered with.
    AddValue("--baseline", m_baseline, "LIBRARY", "a library",
             "the other build (a .so, or a DLL for qorksrx-sim.exe)")
        ->required()
        ->group(kLeadingOptions);
    AddItemCheck("the host's per-item check, in both runs");
    AddJson("the same as one JSON document");
    AddMaxInputSize("as for run");
    App().footer(
        "Exit status: 0 the builds agree on every step, 1 a step differs, 2 bad\n"
        "input (LIBRARY that does not load, is no build of this library or one for\n"
        "another ABI: nothing ran) or out of memory, 3 the host's audit found a\n"
        "problem in either run.\n");
  }

  int Execute(const Context& c) override {
    Progress progress(c.err, c.console.progress);
    // Every file is read, and the other build loaded, before anything runs.
    std::vector<Loaded> loaded;
    std::vector<std::string> reasons;
    if (!ReadAll(c, progress, loaded, reasons)) return kExitBadInput;
    std::string reason;
    // Loaded once and held until the loop ends, since every comparison uses its members.
    const std::unique_ptr<BaselineLibrary> baseline = BaselineLibrary::Load(m_baseline, reason);
    if (!baseline) {
      Line(c.err, std::string(kProgram) + ":" + m_baseline + ": " + reason);
      return kExitBadInput;
    }

    const RunOptions options = Options(c);
    bool audit = true;
    bool differ = false;
    Json results = Json::array();
    for (Loaded& l : loaded) {
      c.doing = "running " + Shown(l.file);
      // A fresh copy for each file, because ShowSteps stores a callback that refers to this `l`.
      RunOptions o = options;
      ShowSteps(c, progress, l, o);
      // Each build runs in a world of its own, built from the objects: they
      // are kept to the end.
      const BuildComparison compared = CompareBuilds(l.scenario, baseline->Members(), o);
      // The progress line must be gone before the results are printed, as both may share a
      // terminal.
      progress.Clear();
      audit = audit && compared.auditClean;
      differ = differ || !compared.Same();
      if (AsJson()) {
        results.push_back(ComparisonJson(l.file, l.scenario, compared));
        continue;
      }
      // Text goes out file by file, so a failed write stops the remaining files, whereas JSON is
      // gathered and written once after the loop.
      errno = 0;
      PrintComparisonText(c.out, l.file, l.scenario, compared);
      if (!Flushed(c.out, c.err)) return kExitBadInput;
    }
    // An audit problem outranks a difference: with one step differing and one reference left over,
    // the status is 3, not 1.
    const int status = !audit ? kExitAudit : differ ? kExitMismatch : kExitOk;
    if (AsJson() && !PrintResultsJson(c, std::move(results), status)) return kExitBadInput;
    return status;
  }

 private:
  std::string m_baseline;
};

}  // namespace

std::unique_ptr<Command> MakeCompareCommand(CLI::App& parent) {
  return std::make_unique<CompareCommand>(parent);
}

}  // namespace sim
}  // namespace qorksrx
