#include "Command.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "Text.h"

namespace qorksrx {
namespace sim {

bool Flushed(std::ostream& out, std::ostream& err) {
  // A write that failed before the flush left its reason in errno, and a
  // stream that fails at the flush leaves its own. A reader gone away (a
  // closed pipe) is no news to anybody: nothing is said.
  if (out) errno = 0;
  out.flush();
  if (out) return true;
  const int e = errno;
  if (e != EPIPE) {
    err << kProgram << ": cannot write the output"
        << (e != 0 ? std::string(": ") + std::strerror(e) : std::string()) << "\n";
  }
  return false;
}

bool PrintResultsJson(const Context& c, Json&& results, int status) {
  errno = 0;
  c.out << Json{{"results", std::move(results)}, {"status", status}}.dump(2, ' ', true) << "\n";
  return Flushed(c.out, c.err);
}

void WarnIdleFaults(const Loaded& l, const RunOutcome& run, std::ostream& err) {
  for (const Mismatch& m : IdleFaults(l.scenario, run)) {
    Line(err, Place(l, m.pointer) + ": warning: " + m.message);
  }
}

void Progress::Show(const std::string& text) {
  if (!m_on) return;
  m_err << "\r\x1b[K" << Shown(text) << std::flush;
  m_shown = true;
}

void Progress::Clear() {
  if (!m_shown) return;
  m_err << "\r\x1b[K" << std::flush;
  m_shown = false;
}

namespace {

// ---- help

// The name an option goes by in a usage line: its short one if it has one.
std::string UsageName(const CLI::Option& o) {
  return o.get_snames().empty() ? "--" + o.get_lnames().front() : "-" + o.get_snames().front();
}

std::string WithType(std::string name, const CLI::Option& o) {
  return o.get_type_name().empty() ? name : name + " " + o.get_type_name();
}

// The options a help lists and a usage line names: all but --help.
std::vector<const CLI::Option*> Listed(const CLI::App& app) {
  return app.get_options(
      [&app](const CLI::Option* o) { return o != app.get_help_ptr() && !o->get_positional(); });
}

// "[--trace] [--json] [--max-input-size SIZE] FILE -o REPORT.html": the
// leading options it must be given, the options a command may be given,
// then its files, then the other options it must be given. `gathered`: the
// shared options as one [OPTIONS].
std::string UsageWords(const CLI::App& app, bool gathered) {
  std::string words;
  for (const CLI::Option* o : Listed(app)) {
    if (o->get_required() && o->get_group() == kLeadingOptions) {
      words += " " + WithType(UsageName(*o), *o);
    }
  }
  bool shared = false;
  for (const CLI::Option* o : Listed(app)) {
    if (o->get_required()) continue;
    if (gathered && o->get_group() == kSharedOptions) {
      if (!shared) words += std::string(" [") + kSharedOptions + "]";
      shared = true;
      continue;
    }
    words += " [" + WithType(UsageName(*o), *o) + "]";
  }
  for (const CLI::Option* o :
       app.get_options([](const CLI::Option* o) { return o->get_positional(); })) {
    words += o->get_required() ? " " + o->get_name() : " [" + o->get_name() + "]";
  }
  for (const CLI::Option* o : Listed(app)) {
    if (o->get_required() && o->get_group() != kLeadingOptions) {
      words += " " + WithType(UsageName(*o), *o);
    }
  }
  return words;
}

// "  -o, --output REPORT.html  the page to write", each line of the
// description after the first starting at `column`.
std::string OptionLines(const CLI::Option& o, std::size_t column) {
  std::string names;
  for (const std::string& s : o.get_snames()) names += (names.empty() ? "-" : ", -") + s;
  for (const std::string& l : o.get_lnames()) names += (names.empty() ? "--" : ", --") + l;
  std::string text = "  " + WithType(names, o);
  text += text.size() + 2 <= column ? std::string(column - text.size(), ' ') : "  ";
  for (const char c : o.get_description()) {
    text += c;
    if (c == '\n') text += std::string(column, ' ');
  }
  return text + "\n";
}

class Formatter : public CLI::FormatterBase {
 public:
  explicit Formatter(std::size_t column) { column_width(column); }

  std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const override {
    std::string help;
    std::vector<const CLI::Option*> options;
    const CLI::App* parent = app->get_parent();
    if (parent != nullptr) {
      help =
          "usage: " + parent->get_name() + " " + app->get_name() + UsageWords(*app, false) + "\n";
      options = Listed(*app);
    } else {
      // The general usage: a line for each command, the program's own
      // options beside the last, and the options the commands share.
      const std::vector<const CLI::App*> commands =
          app->get_subcommands([](const CLI::App*) { return true; });
      for (const CLI::App* c : commands) {
        help += std::string(help.empty() ? "usage: " : "       ") + app->get_name() + " " +
                c->get_name() + UsageWords(*c, true);
        if (c == commands.back()) {
          for (const CLI::Option* o : app->get_options()) help += " | --" + o->get_lnames().front();
        }
        help += "\n";
        for (const CLI::Option* o : Listed(*c)) {
          bool known = o->get_group() != kSharedOptions;
          for (const CLI::Option* k : options) known = known || k->get_name() == o->get_name();
          if (!known) options.push_back(o);
        }
      }
    }
    help += app->get_description();
    for (const CLI::Option* o : options) help += OptionLines(*o, get_column_width());
    return help + app->get_footer();
  }
};

}  // namespace

std::shared_ptr<CLI::FormatterBase> HelpFormatter(std::size_t column) {
  return std::make_shared<Formatter>(column);
}

// ---- Command

Command::Command(CLI::App& parent, const std::string& name, const std::string& description,
                 std::size_t column)
    : m_app(parent.add_subcommand(name, description)) {
  m_app->formatter(HelpFormatter(column));
  m_app->footer(std::string());  // not the program's
  // What is not an option of the command is left for Dispatch to name.
  m_app->allow_extras();
}

std::string Command::Needs(const std::string& given) const {
  const CLI::Option* o = m_app->get_option_no_throw(given.substr(0, given.find('=')));
  const auto found = m_needs.find(o);
  return found == m_needs.end() ? std::string()
                                : given.substr(0, given.find('=')) + " needs " + found->second;
}

std::string Command::EmptyValue() const {
  for (const auto& [o, needs] : m_needs) {
    if (o->count() != 0 && o->results().back().empty()) return UsageName(*o) + " needs " + needs;
  }
  return std::string();
}

std::string Command::EmptyJoinedValue(const std::vector<std::string>& args) const {
  // The words before the command's name are the program's, which take no
  // value; after `--` every word is a file.
  std::size_t i = std::find(args.begin(), args.end(), m_app->get_name()) - args.begin();
  for (++i; i < args.size() && args[i] != "--"; ++i) {
    const std::string& w = args[i];
    const std::string needs = Needs(w);
    if (needs.empty()) continue;
    const std::size_t eq = w.find('=');
    const bool isShort = w.compare(0, 2, "--") != 0;
    if (isShort ? w.size() == 3 && eq == 2 : eq + 1 == w.size()) return needs;
    // An option given alone takes the next word as its value, whatever it is.
    if (isShort ? w.size() == 2 : eq == std::string::npos) ++i;
  }
  return std::string();
}

std::string Command::Missing() const {
  for (const CLI::Option* o : Listed(*m_app)) {
    if (o->get_required() && o->count() == 0) {
      return m_app->get_name() + " needs " + WithType(UsageName(*o), *o);
    }
  }
  return std::string();
}

CLI::Option* Command::AddFlag(const std::string& names, bool& value,
                              const std::string& description) {
  return m_app->add_flag(names, value, description)->disable_flag_override();
}

CLI::Option* Command::AddValue(const std::string& names, std::string& value,
                               const std::string& type, const std::string& needs,
                               const std::string& description) {
  return Needing(m_app->add_option(names, value, description)->type_name(type), needs);
}

CLI::Option* Command::Needing(CLI::Option* option, const std::string& needs) {
  m_needs[option] = needs;
  return option;
}

// ---- ScenarioCommand

ScenarioCommand::ScenarioCommand(CLI::App& parent, const std::string& name,
                                 const std::string& description, std::size_t column, bool manyFiles)
    : Command(parent, name, description, column), m_manyFiles(manyFiles) {
  // After `--` every word is a file. CLI11 gives `--` back to the parent
  // once a command has the least number of positionals it expects, which
  // here no command line reaches; the command counts its files itself.
  App()
      .add_option(manyFiles ? "FILE..." : "FILE", m_files)
      ->expected(-CLI::detail::expected_max_vector_size)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->required();
}

std::string ScenarioCommand::Problem() const {
  const std::string& name = App().get_name();
  if (m_files.empty() || (!m_manyFiles && m_files.size() != 1)) {
    return m_manyFiles ? name + " takes files" : name + " takes one file";
  }
  std::size_t fromStdin = 0;
  for (const std::string& f : m_files) fromStdin += f == "-" ? 1 : 0;
  if (fromStdin > 1) return "standard input (-) can be read once";
  return std::string();
}

void ScenarioCommand::AddTrace(const std::string& description) {
  AddFlag("--trace", m_trace, description);
}

void ScenarioCommand::AddItemCheck(const std::string& description) {
  AddFlag("--item-check", m_itemCheck, description);
}

void ScenarioCommand::AddJson(const std::string& description) {
  AddFlag("--json", m_json, description);
}

void ScenarioCommand::AddMaxInputSize(const std::string& description) {
  Needing(App()
              .add_option_function<std::string>(
                  "--max-input-size",
                  [this](const std::string& size) {
                    if (!ParseSize(size, m_maxInput)) {
                      throw CLI::ValidationError(
                          "--max-input-size",
                          "\"" + size +
                              "\" is not a size (a positive number of bytes, with K, M or G)");
                    }
                  },
                  description)
              ->type_name("SIZE")
              ->group(kSharedOptions),
          "a size");
}

RunOptions ScenarioCommand::Options(const Context& c) const {
  RunOptions options = c.hooks;
  options.trace = options.trace || m_trace;
  options.itemCheck = options.itemCheck || m_itemCheck;
  return options;
}

bool ScenarioCommand::ReadAll(const Context& c, Progress& progress, std::vector<Loaded>& loaded,
                              std::vector<std::string>& reasons, bool keepText) const {
  loaded.clear();
  loaded.resize(m_files.size());
  reasons.assign(m_files.size(), std::string());
  bool bad = false;
  for (std::size_t i = 0; i < m_files.size(); ++i) {
    const std::string name = m_files[i] == "-" ? std::string(kStdin) : m_files[i];
    c.doing = "reading " + Shown(name);
    progress.Show("reading " + name);
    bad = !Load(m_files[i], m_maxInput, c.console, loaded[i], c.err, reasons[i], keepText) || bad;
  }
  progress.Clear();
  return !bad;
}

void ScenarioCommand::ShowSteps(const Context& c, Progress& progress, const Loaded& l,
                                RunOptions& options) {
  if (!c.console.progress) return;
  options.progress = [&progress, &l](std::size_t step, std::size_t steps) {
    progress.Show(step == 0
                      ? l.file + ": building the world (" +
                            std::to_string(l.scenario.objects.size()) + " objects)"
                      : l.file + ": step " + std::to_string(step) + " of " + std::to_string(steps));
  };
}

int ScenarioCommand::RunEach(const Context& c, const RunOptions& options,
                             const std::function<void(Loaded&, RunOptions&)>& before,
                             const std::function<bool(Loaded&, const RunOutcome&)>& after,
                             const Refused& refused) const {
  Progress progress(c.err, c.console.progress);
  // Every file is read before anything runs.
  std::vector<Loaded> loaded;
  std::vector<std::string> reasons;
  if (!ReadAll(c, progress, loaded, reasons)) {
    if (refused) refused(loaded, reasons);
    return kExitBadInput;
  }

  bool audit = true;
  for (Loaded& l : loaded) {
    c.doing = "running " + Shown(l.file);
    RunOptions o = options;
    ShowSteps(c, progress, l, o);
    if (before) before(l, o);
    // Nothing reads the objects' fields once the world is made of them.
    o.dropObjects = &l.scenario.objects;
    const RunOutcome run = RunScenario(l.scenario, o);
    progress.Clear();
    audit = audit && run.AuditClean();
    if (!after(l, run)) return kExitBadInput;
  }
  return audit ? kExitOk : kExitAudit;
}

}  // namespace sim
}  // namespace qorksrx
