// `test FILE...`: each step compared with its expectations, a verdict for
// each file, as text or JSON, and as JUnit XML besides; with --update, each
// step's expectation rewritten to what the step gave.
#include <cerrno>
#include <memory>
#include <utility>
#include <vector>

#include "Command.h"
#include "Update.h"

namespace qorksrx {
namespace sim {
namespace {

// Works in two ways. Without --update, RunEach runs the files and a callback judges each outcome,
// gathering text, JSON and JUnit results; with it, Update reads the files itself and leaves the
// running and rewriting to UpdateFiles. Problem has ruled out the combinations that Execute does
// not handle before Execute is called.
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
    AddValue("--junit", m_junit, "XML", "a file",
             "also write the results as JUnit XML to the file XML: a\n"
             "suite per file, a case per step (a failure for each one\n"
             "with a mismatch, skipped when unchecked, its time)");
    AddMaxInputSize(kMaxInputSizeHelp);
    AddFlag("--update", m_update,
            "write what each step gave into its \"expect\" (a step with\n"
            "\"update\": false is left alone; nothing else in the file\n"
            "changes) and print, per step, the expectations added,\n"
            "changed and removed; the file is replaced whole, or not at\n"
            "all, and no file is written if any is bad");
    AddFlag("--dry-run", m_dryRun, "with --update: print the same, write nothing");
    App().footer(
        "Exit status: 0 every expectation met, 1 a mismatch, a fault that never\n"
        "acted or no expectations, 2 bad input (nothing ran), out of memory or (with\n"
        "--update) a file that could not be written, 3 the host's audit found a\n"
        "problem. With --update, the status test would give on the updated files.\n");
  }

  // Returns the first problem found, or an empty string. It is also asked when CLI11 found a
  // required argument missing, so it must cope with an empty Files().
  std::string Problem() const override {
    // Standard output carries the results as text or JSON already.
    if (m_junit == "-") return "--junit needs a file: standard output has the results";
    std::string problem = ScenarioCommand::Problem();
    if (!problem.empty()) return problem;
    if (m_dryRun && !m_update) return "--dry-run goes with --update";
    // Names one option even if several clash: with --json and --trace both given, the message is
    // about --json.
    if (m_update && (AsJson() || Traced() || !m_junit.empty())) {
      return std::string("--update takes no ") + (AsJson()   ? "--json"
                                                  : Traced() ? "--trace"
                                                             : "--junit");
    }
    for (const std::string& f : Files()) {
      // Standard input has no file behind it that could be replaced with the updated text.
      if (m_update && f == "-") return "--update cannot write standard input";
    }
    return std::string();
  }

  // The exit status comes from two sources: what RunEach returns, and `failed`, which the callback
  // sets from the verdicts.
  int Execute(const Context& c) override {
    const bool junit = !m_junit.empty();
    // Every scenario is compared with the XML's path before the first one runs, so a clash with
    // the last file also stops the command before any work is done.
    for (const std::string& f : Files()) {
      if (junit && OverwritesInput(f, m_junit, c.console)) {
        Line(c.err, std::string(kProgram) + ":" + m_junit +
                        ": the JUnit XML would overwrite the scenario " +
                        (f == "-" ? std::string(kStdin) : f));
        return kExitBadInput;
      }
    }
    const RunOptions options = Options(c);
    // Leaves before the result code below is set up; Problem has already refused --json, --trace
    // and --junit together with --update.
    if (m_update) return Update(c, options);
    bool failed = false;
    Json results = Json::array();
    // Filled by `refused` when a file is bad input, or by `after` with one suite for each file
    // run.
    std::vector<JunitSuite> suites;
    // When a file is bad input nothing runs: its suite holds the reason, the
    // others' steps are skipped.
    const Refused refused = [&](const std::vector<Loaded>& loaded,
                                const std::vector<std::string>& reasons) {
      if (!junit) return;
      // `loaded` and `reasons` run in parallel, and an empty reason means that the file itself was
      // good. With a bad first file and a good second one, the first suite holds the reason and
      // the second says that it was not run.
      for (std::size_t i = 0; i < loaded.size(); ++i) {
        suites.push_back(reasons[i].empty() ? JunitNotRunSuite(loaded[i].file, loaded[i].scenario,
                                                               "not run: another file is bad input")
                                            : JunitBadInputSuite(loaded[i].file, reasons[i]));
      }
      WriteJunitFile(m_junit, suites, c.err);
    };
    const auto after = [&](const Loaded& l, const RunOutcome& run) {
      const Verdict v = Judge(l.scenario, run);
      // Once set it stays set: a file that passes later does not undo an earlier failure. Any
      // verdict but Pass counts, a scenario with nothing checked included.
      failed = failed || v.kind != Verdict::Pass;
      if (junit) {
        suites.push_back(JunitSuiteOf(l.file, l.scenario, run, v,
                                      [&l](const std::string& p) { return Place(l, p); }));
      }
      if (AsJson()) {
        // Held back until all files have run, since the results form one JSON document; text is
        // printed file by file instead.
        results.push_back(VerdictJson(l, run, v));
        return true;
      }
      errno = 0;
      PrintVerdict(c.out, l, run, v, options.trace);
      return Flushed(c.out, c.err);
    };
    const int ran = RunEach(c, options, nullptr, after, refused);
    // No results are written after bad input: the XML for refused files has already been written
    // by `refused`.
    if (ran == kExitBadInput) return ran;
    // An audit problem outranks a mismatch: a run with both gives the audit status, and one with
    // mismatches alone gives kExitMismatch.
    const int status = ran == kExitAudit ? kExitAudit : failed ? kExitMismatch : kExitOk;
    // The XML is written before the JSON is printed, so if the XML fails, standard output gets no
    // JSON document that claims another status.
    if (junit && !WriteJunitFile(m_junit, suites, c.err)) return kExitBadInput;
    if (AsJson() && !PrintResultsJson(c, std::move(results), status)) return kExitBadInput;
    return status;
  }

 private:
  // Every file read with its text, then run, and its expectations written.
  int Update(const Context& c, const RunOptions& options) const {
    std::vector<Loaded> loaded;
    std::vector<std::string> reasons;
    {
      // The inner block ends the progress display's life before UpdateFiles starts to print.
      Progress progress(c.err, c.console.progress);
      // One refused file ends the command here, before any input is handed on, so no file is
      // changed.
      if (!ReadAll(c, progress, loaded, reasons, true)) return kExitBadInput;
    }
    std::vector<UpdateInput> inputs;
    for (std::size_t i = 0; i < loaded.size(); ++i) {
      Loaded& l = loaded[i];
      // The inputs point into `loaded`, which must neither grow nor go away until UpdateFiles has
      // returned. Files()[i] belongs to loaded[i] because both are in command line order.
      inputs.push_back(UpdateInput{l.file, Files()[i], &l.text, &l.scenario, &l.places});
    }
    return UpdateFiles(inputs, options, m_dryRun, c.out, c.err, c.doing);
  }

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
      // A step's calls are shown if it has an audit problem or if at least one mismatch names it;
      // steps that did as expected stay out of the trace.
      for (const Mismatch& m : v.mismatches) shown = shown || m.step == i;
      if (trace && shown) {
        for (const TraceCall& call : run.steps[i].trace) {
          Line(out, "  step " + std::to_string(i + 1) + ": " + TraceText(call));
        }
      }
    }
    std::string summary = std::string(VerdictName(v.kind)) + " " + l.file + ": " +
                          std::to_string(v.steps) + " step(s), ";
    // With 4 steps of which 3 are checked this gives "4 step(s), 3 checked, 1 unchecked". With
    // none checked it says "none checked" and leaves the unchecked count out, which would only
    // repeat the number of steps.
    summary += v.checked == 0 ? "none checked" : std::to_string(v.checked) + " checked";
    if (v.unchecked != 0 && v.checked != 0) {
      summary += ", " + std::to_string(v.unchecked) + " unchecked";
    }
    // Idle faults are among the mismatches and are counted apart here: 3 mismatches with 1 idle
    // fault give "2 mismatch(es), 1 fault(s) that never acted". The subtraction is unsigned, so
    // idleFaults must never exceed the number of mismatches.
    const std::size_t unmet = v.mismatches.size() - v.idleFaults;
    if (unmet != 0) summary += ", " + std::to_string(unmet) + " mismatch(es)";
    if (v.idleFaults != 0) {
      summary += ", " + std::to_string(v.idleFaults) + " fault(s) that never acted";
    }
    if (!v.auditClean) summary += ", audit problems";
    Line(out, summary);
  }

  std::string m_junit;  // the JUnit XML to write as well; empty: none
  bool m_update = false;
  bool m_dryRun = false;
};

}  // namespace

std::unique_ptr<Command> MakeTestCommand(CLI::App& parent) {
  return std::make_unique<TestCommand>(parent);
}

}  // namespace sim
}  // namespace qorksrx
