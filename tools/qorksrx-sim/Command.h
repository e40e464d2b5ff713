// What the commands of qorksrx-sim share: each is defined once, as a CLI11
// command whose options, usage and help come from the same definitions, and
// runs once its command line is parsed. Cli.cpp reads the scenarios and
// writes the outputs; Command.cpp holds what the commands have in common;
// CommandRun.cpp, CommandTest.cpp, CommandReport.cpp and CommandCompare.cpp
// are the commands, and CommandLine.cpp parses the words given and runs the
// command asked for.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "Cli.h"
#include "JsonText.h"
#include "JunitReport.h"
#include "Report.h"

namespace qorksrx {
namespace sim {

constexpr char kProgram[] = "qorksrx-sim";
constexpr char kStdin[] = "<stdin>";

// The options of the scenario commands that the general usage gathers under
// [OPTIONS], and what --max-input-size does.
constexpr char kSharedOptions[] = "OPTIONS";
// The group of an option a command must be given that its usage names
// before anything else ("compare --baseline LIBRARY [--json] FILE...").
constexpr char kLeadingOptions[] = "LEADING";
constexpr char kMaxInputSizeHelp[] =
    "refuse a file larger than SIZE bytes (K, M, G:\n"
    "times 1024, 1024^2, 1024^3; default 1G)";

// ---- reading and writing (Cli.cpp)

struct Loaded {
  std::string file;  // as given; "<stdin>" for "-"
  std::string text;  // the file as read, kept for test --update only
  // Where the values that messages after the run name start in the file:
  // recorded as it is read, so that its text need not be kept.
  Places places;
  Scenario scenario;
};

// One line of text output: scenario text in it never reaches the terminal
// raw.
void Line(std::ostream& out, const std::string& text);
// "1048576", "1024K", "1M": a positive number of bytes; false for anything
// else.
bool ParseSize(const std::string& text, std::uint64_t& bytes);
// `file` ("-": the console's input) read and checked into `out`, or the
// reason why not on `err`, which `message` keeps; with `keepText` its text
// kept in `out.text`.
bool Load(const std::string& file, std::uint64_t limit, const Console& console, Loaded& out,
          std::ostream& err, std::string& message, bool keepText = false);
// "qorksrx-sim:FILE:LINE:COLUMN: POINTER", the place of `pointer` in the file.
std::string Place(const Loaded& l, const std::string& pointer);
// What a step gave, as the format writes it: a set's received paths, an
// object's content highlight calls and X manager calls.
Json ReceivedEntryJson(const ReceivedExpect& received);
Json ReceivedJson(const std::vector<ReceivedExpect>& received);
Json ContentCallsJson(const std::vector<ContentExpect>& calls);
Json XManagerCallsJson(const std::vector<std::vector<std::vector<std::string>>>& calls);
Json RunJson(const Loaded& l, const RunOutcome& run);
Json VerdictJson(const Loaded& l, const RunOutcome& run, const Verdict& v);
// Whether the page would be written over the scenario it shows.
bool OverwritesInput(const std::string& input, const std::string& page, const Console& console);
// The page, to `file` or with "-" to `out`; false, the reason on `err`,
// when it could not be written.
bool WritePage(const std::string& file, std::ostream& out, const Loaded& l, const RunOutcome& run,
               ReportCalls& calls, std::ostream& err);
// The JUnit XML of `suites` to `file`; false, the reason on `err`, when it
// could not be written.
bool WriteJunitFile(const std::string& file, const std::vector<JunitSuite>& suites,
                    std::ostream& err);

// ---- what every command has (Command.cpp)

// Whatever was written has reached its file; else the reason on `err`.
// Callers clear errno before they write.
bool Flushed(std::ostream& out, std::ostream& err);

// Each fault of the scenario that changed no call, as a warning on `err`.
void WarnIdleFaults(const Loaded& l, const RunOutcome& run, std::ostream& err);

// Progress on a terminal: one line rewritten in place, cleared at the end.
class Progress {
 public:
  Progress(std::ostream& err, bool on) : m_err(err), m_on(on) {}
  ~Progress() { Clear(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  void Show(const std::string& text);
  void Clear();

 private:
  std::ostream& m_err;
  bool m_on;
  bool m_shown = false;
};

// What a command is given besides its own options.
struct Context {
  std::ostream& out;
  std::ostream& err;
  const RunOptions& hooks;
  const Console& console;
  std::string& doing;  // what the program is at, for the message should memory run out
};

// `{"results": [...], "status": N}` on `c.out`, as the JSON output of test
// and compare ends; false, the reason on `c.err`, when it could not be written.
bool PrintResultsJson(const Context& c, Json&& results, int status);

// A command: its definition in CLI11, from which its usage line, its help
// and the names an unknown option is compared with all come, and what it
// does once its command line is parsed.
class Command {
 public:
  // A command of `parent` whose help lays its options out in `column`.
  Command(CLI::App& parent, const std::string& name, const std::string& description,
          std::size_t column);
  virtual ~Command() = default;
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  CLI::App& App() const { return *m_app; }
  // What is wrong with the command line once CLI11 parsed it, its own
  // options' values aside: empty when nothing is.
  virtual std::string Problem() const { return std::string(); }
  // Runs the command: its exit status.
  virtual int Execute(const Context& c) = 0;
  // "-o needs a file": what the option named `given` lacks; empty when it
  // is not one of this command's options that takes a value.
  std::string Needs(const std::string& given) const;
  // The first option given an empty value, as Needs says it; empty when none.
  std::string EmptyValue() const;
  // The first of this command's options that takes a value given with
  // nothing joined to it ("--output=", "-o=") among the words `args`, as
  // Needs says it; empty when none. CLI11 would take the next word, or "=",
  // as its value.
  std::string EmptyJoinedValue(const std::vector<std::string>& args) const;
  // "report needs -o REPORT.html": the first option the command must be
  // given that it was not; empty when none.
  std::string Missing() const;

 protected:
  CLI::Option* AddFlag(const std::string& names, bool& value, const std::string& description);
  // An option with a value named `type` in the help, which lacks `needs`
  // ("a file") when none is given.
  CLI::Option* AddValue(const std::string& names, std::string& value, const std::string& type,
                        const std::string& needs, const std::string& description);
  // `option`, which lacks `needs` when given no value.
  CLI::Option* Needing(CLI::Option* option, const std::string& needs);

 private:
  CLI::App* m_app;
  std::map<const CLI::Option*, std::string> m_needs;
};

// A command that reads scenarios and runs them: `run`, `test`, `report`,
// `compare`.
class ScenarioCommand : public Command {
 public:
  // `manyFiles`: FILE... (test) rather than one FILE.
  ScenarioCommand(CLI::App& parent, const std::string& name, const std::string& description,
                  std::size_t column, bool manyFiles);
  std::string Problem() const override;

 protected:
  void AddTrace(const std::string& description);
  void AddItemCheck(const std::string& description);
  void AddJson(const std::string& description);
  void AddMaxInputSize(const std::string& description);
  const std::vector<std::string>& Files() const { return m_files; }
  bool AsJson() const { return m_json; }
  bool Traced() const { return m_trace; }
  // The hooks with the options given: --trace, --item-check.
  RunOptions Options(const Context& c) const;
  // Reads every file, then runs each with `options` (given to `before`
  // first, with the file) and hands it with its outcome to `after`, which
  // returns false when its output could not be written. When a file could
  // not be read nothing runs: `refused` is given every file with, for each
  // that is bad input, the reason (empty for the others). The exit status: 2
  // when a file could not be read or an output written, else 3 when the
  // host's audit found a problem, else 0.
  using Refused =
      std::function<void(const std::vector<Loaded>&, const std::vector<std::string>& reasons)>;
  int RunEach(const Context& c, const RunOptions& options,
              const std::function<void(Loaded&, RunOptions&)>& before,
              const std::function<bool(Loaded&, const RunOutcome&)>& after,
              const Refused& refused = nullptr) const;
  // Reads every file into `loaded`, each with its text when `keepText`,
  // shown on `progress`; false, the reasons on the console and in `reasons`
  // (empty for a file read), when one could not be read.
  bool ReadAll(const Context& c, Progress& progress, std::vector<Loaded>& loaded,
               std::vector<std::string>& reasons, bool keepText = false) const;
  // `options` showing on `progress` the steps of `l` as they run.
  static void ShowSteps(const Context& c, Progress& progress, const Loaded& l, RunOptions& options);

 private:
  bool m_manyFiles;
  std::vector<std::string> m_files;
  bool m_trace = false;
  bool m_itemCheck = false;
  bool m_json = false;
  std::uint64_t m_maxInput = kDefaultMaxInputSize;
};

// Makes the help of `app` and of its commands from their definitions;
// `column` is where its options' descriptions start.
std::shared_ptr<CLI::FormatterBase> HelpFormatter(std::size_t column);

std::unique_ptr<Command> MakeRunCommand(CLI::App& parent);
std::unique_ptr<Command> MakeTestCommand(CLI::App& parent);
std::unique_ptr<Command> MakeReportCommand(CLI::App& parent);
std::unique_ptr<Command> MakeCompareCommand(CLI::App& parent);

}  // namespace sim
}  // namespace qorksrx
