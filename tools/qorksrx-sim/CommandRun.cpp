// `run FILE`: what each step of the scenario did, as text or JSON.
#include <cerrno>
#include <memory>

#include "Command.h"
#include "Text.h"

namespace qorksrx {
namespace sim {
namespace {

// Prints one run and judges nothing: expectations play no part in what Execute does. The base
// class supplies the shared options and RunEach, and the callback below turns each outcome into
// text or JSON.
class RunCommand final : public ScenarioCommand {
 public:
  explicit RunCommand(CLI::App& parent)
      : ScenarioCommand(
            parent, "run",
            "Builds the scenario's world, runs its steps in order and prints, for each\n"
            "step, the call, its result with the number of path elements it published,\n"
            "what each editor's sets received and a picture of each tree editor's tree.\n",
            16, false) {
    AddTrace(
        "also every platform call of the step with its result; a\n"
        "call that a scripted fault changed is marked with the fault");
    AddItemCheck(
        "the host's per-item check (a reference kept from one path,\n"
        "window or picked object to the next is an audit problem)");
    AddJson("the same as one JSON document");
    AddMaxInputSize(kMaxInputSizeHelp);
    App().footer(
        "A fault of the scenario that changed no call is named on standard error.\n"
        "FILE - reads standard input; -- ends the options. Exit status: 0 done,\n"
        "2 bad input (or out of memory), 3 audit.\n");
  }

  int Execute(const Context& c) override {
    // The null argument is the hook called before a run, which `report` uses to collect calls;
    // nothing has to be prepared here.
    return RunEach(c, Options(c), nullptr, [&](const Loaded& l, const RunOutcome& run) {
      c.doing = "writing the output of " + Shown(l.file);
      errno = 0;
      if (AsJson()) {
        c.out << RunJson(l, run).dump(2, ' ', true) << "\n";
      } else {
        PrintRunText(c.out, l.file, l.scenario, run);
      }
      // The output is flushed before any warning goes to standard error, and a failed write ends
      // here without the warning.
      if (!Flushed(c.out, c.err)) return false;
      WarnIdleFaults(l, run, c.err);
      return true;
    });
  }
};

}  // namespace

std::unique_ptr<Command> MakeRunCommand(CLI::App& parent) {
  return std::make_unique<RunCommand>(parent);
}

}  // namespace sim
}  // namespace qorksrx
