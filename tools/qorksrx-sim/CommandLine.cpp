// The command line of qorksrx-sim: the commands defined, the words given
// parsed by CLI11, each problem with them named in words of our own, then
// the command that was asked for run.
#include <CLI/CLI.hpp>
#include <cerrno>
#include <memory>
#include <new>
#include <utility>

#include "Command.h"
#include "Text.h"

#ifndef QORKSRX_VERSION
#define QORKSRX_VERSION "unknown"
#endif

namespace qorksrx {
namespace sim {
namespace {

// `help [COMMAND]`: what a command does, or the general usage.
class HelpCommand final : public Command {
 public:
  HelpCommand(CLI::App& parent, const std::vector<std::unique_ptr<Command>>& commands)
      : Command(parent, "help", Describe(commands), 0), m_commands(commands) {
    App().add_option("COMMAND", m_about);
  }

  std::string Problem() const override {
    if (m_about.size() > 1) return "help takes one command";
    if (m_about.size() == 1 && Find(m_about[0]) == nullptr) {
      return "no command \"" + m_about[0] + "\"";
    }
    return std::string();
  }

  int Execute(const Context& c) override {
    errno = 0;
    if (m_about.empty()) {
      const CLI::App& program = *App().get_parent();
      c.out << program.get_formatter()->make_help(&program, "", CLI::AppFormatMode::Normal);
    } else {
      c.out << Find(m_about[0])->help();
    }
    return Flushed(c.out, c.err) ? kExitOk : kExitBadInput;
  }

 private:
  static std::string Describe(const std::vector<std::unique_ptr<Command>>& commands) {
    std::string names;
    for (const auto& c : commands) names += c->App().get_name() + ", ";
    return "Prints what COMMAND (" + names + "help) does, or the general usage.\n";
  }

  const CLI::App* Find(const std::string& name) const {
    if (name == App().get_name()) return &App();
    for (const auto& c : m_commands) {
      if (c->App().get_name() == name) return &c->App();
    }
    return nullptr;
  }

  const std::vector<std::unique_ptr<Command>>& m_commands;
  std::vector<std::string> m_about;
};

// What CLI11 found wrong while it parsed: nothing, a required option or
// file missing, or another problem in its words.
struct Parsed {
  enum Kind { Fine, Help, Required, Mismatch, Other } kind = Fine;
  std::string what;
  std::vector<std::string> left;  // the words not parsed when it stopped
  std::string stopped;            // Mismatch: the word it stopped at
};

Parsed Parse(CLI::App& program, const std::vector<std::string>& args) {
  Parsed p;
  // CLI11 takes the words last first, and pops them as it goes.
  p.left.assign(args.rbegin(), args.rend());
  try {
    program.parse(p.left);
  } catch (const CLI::CallForHelp&) {
    p.kind = Parsed::Help;
  } catch (const CLI::RequiredError& e) {
    p.kind = Parsed::Required;
    p.what = e.what();
  } catch (const CLI::ArgumentMismatch& e) {
    // A value missing at the end of the words, or one given to a flag.
    p.kind = Parsed::Mismatch;
    p.what = e.what();
    if (p.left.size() < args.size()) p.stopped = args[args.size() - 1 - p.left.size()];
  } catch (const CLI::ParseError& e) {
    p.kind = Parsed::Other;
    p.what = e.what();
  }
  return p;
}

// The words of `app` that are none of its options; `--` ends its options
// and is none of them.
std::vector<std::string> Unknown(const CLI::App& app) {
  std::vector<std::string> words;
  for (std::string& w : app.remaining()) {
    if (w != "--") words.push_back(std::move(w));
  }
  return words;
}

std::vector<std::string> LongNames(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::Option* o : app.get_options()) {
    for (const std::string& l : o->get_lnames()) names.push_back("--" + l);
  }
  return names;
}

// What is wrong with a command's command line, in the order a reader looks
// for it: a word that is no option, a value that will not do, then what is
// missing.
std::string Problem(const Command& command, const Parsed& parsed,
                    const std::vector<std::string>& args) {
  const CLI::App& app = command.App();
  const std::vector<std::string> unknown = Unknown(app);
  if (!unknown.empty()) {
    return "unknown option \"" + unknown.front() + "\"" +
           DidYouMean(unknown.front(), LongNames(app));
  }
  // An empty value joined to its option made CLI11 take another for it.
  const std::string joined = command.EmptyJoinedValue(args);
  if (!joined.empty()) return joined;
  if (parsed.kind == Parsed::Mismatch) {
    // The words ran out before the value of the last one, or a flag was
    // given a value ("--json=1"), which makes it no option of ours.
    const std::string needs = command.Needs(parsed.stopped);
    if (parsed.left.empty() && !needs.empty()) return needs;
    return "unknown option \"" + parsed.stopped + "\"" + DidYouMean(parsed.stopped, LongNames(app));
  }
  if (parsed.kind == Parsed::Other) return parsed.what;
  std::string problem = command.EmptyValue();
  if (problem.empty()) problem = command.Problem();
  if (problem.empty() && parsed.kind == Parsed::Required) problem = command.Missing();
  return problem.empty() && parsed.kind == Parsed::Required ? parsed.what : problem;
}

int Dispatch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
             const RunOptions& hooks, const Console& console, std::string& doing) {
  CLI::App program(
      "run prints what each step of the scenario did; test compares it with the\n"
      "steps' expectations (with --update, writes what each step gave into its\n"
      "expectation); report draws it as a web page; compare runs it against\n"
      "another build of the library too. FILE - reads the scenario from\n"
      "standard input; -- ends the options. OPTIONS:\n",
      kProgram);
  program.footer(
      "Exit status: 0 done, 1 an expectation not met, a fault that never acted,\n"
      "nothing checked or builds that differ, 2 bad input (nothing ran), output\n"
      "that could not be written or out of memory, 3 the host's audit found a\n"
      "problem. See docs/scenario-format.md.\n");
  program.formatter(HelpFormatter(25));
  // Set before the commands are added, which inherit them: a file name
  // that starts with "/" is no option, an option given twice takes the last
  // value, and what is no command is left for us to name.
  program.allow_windows_style_options(false);
  program.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  program.allow_extras();
  program.require_subcommand(0, 1);
  bool version = false;
  program.add_flag("--version", version)->disable_flag_override();
  std::vector<std::unique_ptr<Command>> commands;
  commands.push_back(MakeRunCommand(program));
  commands.push_back(MakeTestCommand(program));
  commands.push_back(MakeReportCommand(program));
  commands.push_back(MakeCompareCommand(program));
  HelpCommand help(program, commands);

  const auto usage = [&](const std::string& problem) {
    if (!problem.empty()) Line(err, std::string(kProgram) + ": " + problem);
    err << program.get_formatter()->make_help(&program, "", CLI::AppFormatMode::Normal);
    return kExitBadInput;
  };
  const Parsed parsed = Parse(program, args);
  Command* command = nullptr;
  for (const auto& c : commands) {
    if (c->App().parsed()) command = c.get();
  }
  if (help.App().parsed()) command = &help;
  // The program's own words: a word that is no command (`--` among them:
  // options of the program end nowhere), or --version.
  std::vector<std::string> extra = program.remaining();
  if (command == nullptr && parsed.kind == Parsed::Mismatch) extra.push_back(parsed.stopped);
  if (!extra.empty() && !version) {
    std::vector<std::string> names;
    for (const CLI::App* c : program.get_subcommands([](const CLI::App*) { return true; })) {
      names.push_back(c->get_name());
    }
    return usage("unknown command \"" + extra.front() + "\"" + DidYouMean(extra.front(), names));
  }
  // --help anywhere in a command's words, whatever else is wrong with them.
  if (parsed.kind == Parsed::Help) {
    errno = 0;
    out << program.help();  // the help of the command given, if one was
    return Flushed(out, err) ? kExitOk : kExitBadInput;
  }
  if (version && (command != nullptr || !extra.empty())) {
    return usage("--version takes no arguments");
  }
  if (command == nullptr) {
    if (parsed.kind != Parsed::Fine) return usage(parsed.what);
    if (!version) return usage(std::string());
    errno = 0;
    out << kProgram << " " << QORKSRX_VERSION << "\n";
    return Flushed(out, err) ? kExitOk : kExitBadInput;
  }
  const std::string problem = Problem(*command, parsed, args);
  if (!problem.empty()) return usage(problem);
  return command->Execute(Context{out, err, hooks, console, doing});
}

}  // namespace

int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
         const RunOptions& hooks, const Console& console) {
  std::string doing;
  try {
    return Dispatch(args, out, err, hooks, console, doing);
  } catch (const std::bad_alloc&) {
    // What was built is given back on the way here: enough to say so.
    err << kProgram << ": out of memory" << (doing.empty() ? "" : " while ") << doing << "\n";
    err.flush();
    return kExitBadInput;
  }
}

}  // namespace sim
}  // namespace qorksrx
