// `report FILE -o REPORT.html`: the run drawn as one self-contained web page.
#include <cerrno>
#include <memory>

#include "Command.h"
#include "Text.h"

namespace qorksrx {
namespace sim {
namespace {

// Registers the subcommand's options and help with CLI11 through its base class, then in Execute
// runs the scenario and hands the outcome, with the platform calls gathered on the way, to
// WritePage.
class ReportCommand final : public ScenarioCommand {
 public:
  explicit ReportCommand(CLI::App& parent)
      : ScenarioCommand(parent, "report",
                        "Runs the scenario as run does and writes one self-contained web page (no\n"
                        "network, no file beside it): for each step its call, mode, result and\n"
                        "the elements it published; each editor's tree with the nodes that its\n"
                        "selection set and its highlight set received marked, and the paths\n"
                        "outside the tree; the mismatches with the step's expectations; and for\n"
                        "each picked object or identifier path the platform calls made for it,\n"
                        "failed calls and the calls a scripted fault changed marked.\n",
                        28, false) {
    // Being required, a missing -o makes CLI11 throw RequiredError; Parse keeps that as Required,
    // and it is reported after the checks of the values that were given.
    AddValue("-o,--output", m_page, "REPORT.html", "a file",
             "the page to write (-: standard output); never\n"
             "the scenario itself")
        ->required();
    AddItemCheck("the host's per-item check");
    AddMaxInputSize("as for run");
    App().footer(
        "Exit status: 0 written, 2 bad input, out of memory or the page not\n"
        "written, 3 the host's audit found a problem (the page shows it).\n");
  }

  int Execute(const Context& c) override {
    const std::string& file = Files().front();
    // Checked before the run, so a refusal leaves the scenario file as it was.
    if (OverwritesInput(file, m_page, c.console)) {
      Line(c.err, std::string(kProgram) + ":" + m_page +
                      ": the report would overwrite its own scenario " +
                      (file == "-" ? std::string(kStdin) : file));
      return kExitBadInput;
    }
    RunOptions options = Options(c);
    // The report groups every platform call under the item it was made for,
    // and takes what it shows of each call as the steps run.
    options.trace = true;
    // Declared outside both callbacks because `before` fills it and the callback after the run
    // reads it. Each loaded scenario gets a new collector, made before its first step can report a
    // call.
    std::unique_ptr<ReportCalls> calls;
    const auto before = [&calls](const Loaded& l, RunOptions& o) {
      calls = std::make_unique<ReportCalls>(l.scenario);
      o.onCall = [&calls](std::size_t step, TraceCall&& call) {
        calls->Add(step, std::move(call));
      };
    };
    // Idle faults are named before the page is written, so the warning appears even if WritePage
    // fails. Returning false tells RunEach that the output failed.
    return RunEach(c, options, before, [&](const Loaded& l, const RunOutcome& run) {
      c.doing = "writing the report of " + Shown(l.file);
      WarnIdleFaults(l, run, c.err);
      if (!WritePage(m_page, c.out, l, run, *calls, c.err)) return false;
      // With "-" the page itself went to standard output, and this line would end up inside it.
      if (m_page != "-") {
        errno = 0;
        Line(c.out, "report of " + l.file + " (" + std::to_string(run.steps.size()) +
                        " step(s)) written to " + m_page);
      }
      return Flushed(c.out, c.err);
    });
  }

 private:
  std::string m_page;  // "-": standard output
};

}  // namespace

std::unique_ptr<Command> MakeReportCommand(CLI::App& parent) {
  return std::make_unique<ReportCommand>(parent);
}

}  // namespace sim
}  // namespace qorksrx
