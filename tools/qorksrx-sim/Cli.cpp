#include "Cli.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>
#include <system_error>

#include "JsonText.h"
#include "Report.h"
#include "ScenarioReader.h"
#include "Text.h"
#include "Update.h"

#ifndef QORKSRX_VERSION
#define QORKSRX_VERSION "unknown"
#endif

namespace qorksrx {
namespace sim {
namespace {

const char kProgram[] = "qorksrx-sim";
const char kStdin[] = "<stdin>";

const char kUsage[] =
    "usage: qorksrx-sim run [--trace] [--item-check] [--json] [OPTIONS] FILE\n"
    "       qorksrx-sim test [--trace] [--item-check] [--json] [OPTIONS] FILE...\n"
    "       qorksrx-sim test --update [--dry-run] [--item-check] [OPTIONS] FILE...\n"
    "       qorksrx-sim report [--item-check] [OPTIONS] FILE -o REPORT.html\n"
    "       qorksrx-sim help [COMMAND] | --help | --version\n"
    "run prints what each step of the scenario did; test compares it with the\n"
    "steps' expectations (with --update, writes what each step gave into its\n"
    "expectation); report draws it as a web page. FILE - reads the\n"
    "scenario from standard input; -- ends the options. OPTIONS:\n"
    "  --max-input-size SIZE  refuse a file larger than SIZE bytes (a suffix\n"
    "                         K, M or G: times 1024, 1024^2, 1024^3; default 1G)\n"
    "Exit status: 0 done, 1 an expectation not met, a fault that never acted or\n"
    "nothing checked, 2 bad input (nothing ran), output that could not be\n"
    "written or out of memory, 3 the host's audit found a problem. See\n"
    "docs/scenario-format.md.\n";

const char kRunHelp[] =
    "usage: qorksrx-sim run [--trace] [--item-check] [--json] [--max-input-size SIZE] FILE\n"
    "Builds the scenario's world, runs its steps in order and prints, for each\n"
    "step, the call, its result with the number of path elements it published,\n"
    "what each editor's sets received and a picture of each tree editor's tree.\n"
    "  --trace       also every platform call of the step with its result; a\n"
    "                call that a scripted fault changed is marked with the fault\n"
    "  --item-check  the host's per-item check (a reference kept from one path,\n"
    "                window or picked object to the next is an audit problem)\n"
    "  --json        the same as one JSON document\n"
    "  --max-input-size SIZE  refuse a file larger than SIZE bytes (K, M, G:\n"
    "                times 1024, 1024^2, 1024^3; default 1G)\n"
    "A fault of the scenario that changed no call is named on standard error.\n"
    "FILE - reads standard input; -- ends the options. Exit status: 0 done,\n"
    "2 bad input (or out of memory), 3 audit.\n";

const char kTestHelp[] =
    "usage: qorksrx-sim test [--trace] [--item-check] [--json] [--max-input-size SIZE] FILE...\n"
    "       qorksrx-sim test --update [--dry-run] [--item-check] [--max-input-size SIZE] FILE...\n"
    "Reads every file, then runs each and compares every step with its\n"
    "\"expect\": each mismatch is printed with its place in the file as expected\n"
    "against got, then one line per file:\n"
    "  PASS FILE: 4 step(s), 3 checked, 1 unchecked\n"
    "A step is checked when its expectation compares something (no calls where\n"
    "nothing could receive them, or untouched sets where there are none, do\n"
    "not); a scenario with nothing checked fails as NO EXPECTATIONS. A fault of\n"
    "the scenario that changed no call fails it as a mismatch does.\n"
    "  --trace       with a mismatch or an audit problem, the platform calls\n"
    "  --item-check  the host's per-item check\n"
    "  --json        the results as one JSON document\n"
    "  --max-input-size SIZE  refuse a file larger than SIZE bytes (K, M, G:\n"
    "                times 1024, 1024^2, 1024^3; default 1G)\n"
    "  --update      write what each step gave into its \"expect\" (a step with\n"
    "                \"update\": false is left alone; nothing else in the file\n"
    "                changes) and print, per step, the expectations added,\n"
    "                changed and removed; the file is replaced whole, or not at\n"
    "                all, and no file is written if any is bad\n"
    "  --dry-run     with --update: print the same, write nothing\n"
    "Exit status: 0 every expectation met, 1 a mismatch, a fault that never\n"
    "acted or no expectations, 2 bad input (nothing ran), out of memory or (with\n"
    "--update) a file that could not be written, 3 the host's audit found a\n"
    "problem. With --update, the status test would give on the updated files.\n";

const char kReportHelp[] =
    "usage: qorksrx-sim report [--item-check] [--max-input-size SIZE] FILE -o REPORT.html\n"
    "Runs the scenario as run does and writes one self-contained web page (no\n"
    "network, no file beside it): for each step its call, mode, result and\n"
    "the elements it published; each editor's tree with the nodes that its\n"
    "selection set and its highlight set received marked, and the paths\n"
    "outside the tree; the mismatches with the step's expectations; and for\n"
    "each picked object or identifier path the platform calls made for it,\n"
    "failed calls and the calls a scripted fault changed marked.\n"
    "  -o, --output REPORT.html  the page to write (-: standard output); never\n"
    "                            the scenario itself\n"
    "  --item-check              the host's per-item check\n"
    "  --max-input-size SIZE     as for run\n"
    "Exit status: 0 written, 2 bad input, out of memory or the page not\n"
    "written, 3 the host's audit found a problem (the page shows it).\n";

const char kHelpHelp[] =
    "usage: qorksrx-sim help [COMMAND]\n"
    "Prints what COMMAND (run, test, report, help) does, or the general usage.\n";

struct Loaded {
  std::string file;  // as given; "<stdin>" for "-"
  std::string text;  // kept for --update only
  // Where the values that messages after the run name start in the file:
  // recorded as it is read, so that its text need not be kept.
  Places places;
  Scenario scenario;
};

// One line of text output: scenario text in it never reaches the terminal
// raw.
void Line(std::ostream& out, const std::string& text) { out << Shown(text) << '\n'; }

std::string SizeText(std::uint64_t bytes) {
  std::string text = std::to_string(bytes) + " bytes";
  for (const auto& [unit, shift] : {std::pair<char, int>{'G', 30}, {'M', 20}, {'K', 10}}) {
    if (bytes >= (std::uint64_t{1} << shift) && bytes % (std::uint64_t{1} << shift) == 0) {
      return text + " (" + std::to_string(bytes >> shift) + unit + ")";
    }
  }
  return text;
}

std::string TooLarge(std::uint64_t limit) {
  return "larger than the input limit of " + SizeText(limit) + " (--max-input-size raises it)";
}

// "1048576", "1024K", "1M": a positive number of bytes; false for anything
// else.
bool ParseSize(const std::string& text, std::uint64_t& bytes) {
  std::size_t i = 0;
  std::uint64_t n = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (n > (UINT64_MAX - 9) / 10) return false;
    n = n * 10 + static_cast<std::uint64_t>(text[i] - '0');
  }
  if (i == 0) return false;
  int shift = 0;
  if (i + 1 == text.size()) {
    switch (text[i]) {
      case 'k':
      case 'K':
        shift = 10;
        break;
      case 'm':
      case 'M':
        shift = 20;
        break;
      case 'g':
      case 'G':
        shift = 30;
        break;
      default:
        return false;
    }
  } else if (i != text.size()) {
    return false;
  }
  if (n == 0 || n > (UINT64_MAX >> shift)) return false;
  bytes = n << shift;
  return true;
}

// The file's bytes, at most `limit` of them, or the system's reason why not.
bool ReadFile(const std::string& file, std::uint64_t limit, std::string& text,
              std::string& reason) {
  struct stat st {};
  if (stat(file.c_str(), &st) != 0) {
    reason = std::strerror(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    reason = std::strerror(EISDIR);
    return false;
  }
  // A regular file says its size; a device or a pipe is read up to the limit.
  const bool regular = S_ISREG(st.st_mode);
  if (regular && static_cast<std::uint64_t>(st.st_size) > limit) {
    reason = TooLarge(limit);
    return false;
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(file.c_str(), "rb"), std::fclose);
  if (!f) {
    reason = std::strerror(errno);
    return false;
  }
  if (regular) text.reserve(static_cast<std::size_t>(st.st_size));
  char buf[1 << 16];
  for (;;) {
    const std::size_t n = std::fread(buf, 1, sizeof buf, f.get());
    if (n > limit - text.size()) {
      reason = TooLarge(limit);
      return false;
    }
    text.append(buf, n);
    if (n < sizeof buf) break;
  }
  if (std::ferror(f.get())) {
    reason = std::strerror(errno);
    return false;
  }
  return true;
}

// The stream's bytes, at most `limit` of them. A stream whose reading fails
// (standard input closed, say) is left bad by its unformatted reads, where an
// iterator over its buffer would raise.
bool ReadStream(std::istream& in, std::uint64_t limit, std::string& text, std::string& reason) {
  char buf[1 << 16];
  errno = 0;
  while (in) {
    in.read(buf, sizeof buf);
    const auto n = static_cast<std::size_t>(in.gcount());
    if (n > limit - text.size()) {
      reason = TooLarge(limit);
      return false;
    }
    text.append(buf, n);
  }
  if (in.bad()) {
    const int e = errno;
    reason = "cannot read standard input" + (e != 0 ? std::string(": ") + std::strerror(e) : "");
    return false;
  }
  return true;
}

bool Load(const std::string& file, std::uint64_t limit, const Console& console, Loaded& out,
          std::ostream& err, bool keepText = false) {
  std::string reason;
  std::string text;
  bool read = false;
  if (file == "-") {
    out.file = kStdin;
    if (console.in != nullptr) {
      read = ReadStream(*console.in, limit, text, reason);
    } else {
      reason = "cannot read standard input";
    }
  } else {
    out.file = file;
    read = ReadFile(file, limit, text, reason);
  }
  if (!read) {
    Line(err, std::string(kProgram) + ":" + out.file + ": " + reason);
    return false;
  }
  ReadError error;
  ReadExtras extras;
  extras.places = &out.places;
  if (!ReadScenario(text, out.scenario, error, extras)) {
    Line(err, FormatError(kProgram, out.file, error));
    return false;
  }
  if (keepText) out.text = std::move(text);
  return true;
}

std::string Place(const Loaded& l, const std::string& pointer) {
  ReadError e;
  e.position = l.places.Of(pointer);
  e.pointer = pointer;
  std::string text = FormatError(kProgram, l.file, e);
  return text.substr(0, text.size() - 2);  // without the ": " left for a message
}

Position PositionOf(const Loaded& l, const std::string& pointer) { return l.places.Of(pointer); }

// ---- text

void PrintTree(std::ostream& out, const PictureNode& n, const std::string& lead, bool top,
               bool last) {
  std::string line = lead;
  if (!top) line += last ? "`-- " : "|-- ";
  line += n.name;
  if (n.nodeType >= 0) line += " (node type " + std::to_string(n.nodeType) + ")";
  for (std::size_t i = 0; i < n.marks.size(); ++i) line += (i ? ", " : "  <- ") + n.marks[i];
  Line(out, line);
  // Pictures are bounded in depth (kPictureDepth), so this recursion is too.
  const std::string next = top ? lead : lead + (last ? "    " : "|   ");
  for (std::size_t i = 0; i < n.children.size(); ++i) {
    PrintTree(out, n.children[i], next, false, i + 1 == n.children.size());
  }
}

void PrintSet(std::ostream& out, const SetOutcome& s, const char* indent) {
  std::string line =
      std::string(indent) + (s.highlight ? "highlight set " : "selection set ") + s.id;
  if (!s.Touched()) {
    Line(out, line + ": untouched");
    return;
  }
  Line(out, line + ": emptied " + std::to_string(s.emptied) + ", dispatched " +
                std::to_string(s.dispatched) + ", received " + std::to_string(s.received.size()));
  for (const ReceivedExpect& r : s.received)
    Line(out, std::string(indent) + "  " + ReceivedText(r));
}

std::string StepResultText(const StepOutcome& s) {
  std::string text = s.exception ? "exception: " + s.exceptionText : ResultText(s.result);
  const std::size_t n = s.Published();
  return text + ", " + std::to_string(n) + (n == 1 ? " element" : " elements") + " published";
}

}  // namespace

void PrintRunText(std::ostream& out, const std::string& file, const Scenario& scenario,
                  const RunOutcome& run) {
  Line(out, "scenario " + file + (scenario.description.empty() ? "" : ": " + scenario.description));
  for (std::size_t i = 0; i < run.steps.size(); ++i) {
    const StepOutcome& s = run.steps[i];
    const StepSpec& spec = scenario.steps[i];
    out << "\n";
    Line(out, "step " + std::to_string(i + 1) +
                  (spec.title.empty() ? "" : " (" + spec.title + ")") + ": " + s.call);
    Line(out, "  result: " + StepResultText(s));
    std::string editor = "\x01";
    for (const SetOutcome& set : s.sets) {
      if (set.editor != editor) {
        editor = set.editor;
        Line(out, editor.empty() ? "  sets of no editor" : "  editor " + editor);
      }
      PrintSet(out, set, "    ");
    }
    for (const CallsOutcome& c : s.contentCalls) {
      Line(out, "  content highlighting of " + c.id + ":");
      for (const ContentExpect& call : c.content) {
        std::string line = "    HighlightContent([";
        for (std::size_t k = 0; k < call.components.size(); ++k) {
          line += (k ? ", " : "") + call.components[k];
        }
        Line(out, line + "], scope " + std::to_string(call.scope) + ", select " +
                      (call.select ? "true" : "false") + ")");
      }
    }
    for (const CallsOutcome& c : s.xManagerCalls) {
      Line(out, "  X manager of " + c.id + ":");
      for (const auto& call : c.xPaths) {
        std::string line = "    HighlightPLMIDPaths([";
        for (std::size_t k = 0; k < call.size(); ++k) {
          line += (k ? ", " : "") + std::string("[");
          for (std::size_t j = 0; j < call[k].size(); ++j) line += (j ? ", " : "") + call[k][j];
          line += "]";
        }
        Line(out, line + "])");
      }
    }
    for (const TreePicture& t : s.trees) {
      Line(out, "  tree of " + t.editor + ":");
      for (const PictureNode& r : t.roots) PrintTree(out, r, "    ", true, true);
    }
    if (!s.trace.empty()) {
      Line(out, "  trace:");
      for (const TraceCall& call : s.trace) Line(out, "    " + TraceText(call));
    }
    for (const std::string& line : s.audit) Line(out, "  audit: " + line);
  }
  out << "\n";
  Line(out,
       std::string("audit: ") + (run.AuditClean() ? "clean" : "PROBLEMS (see the steps above)"));
}

namespace {

// ---- JSON

std::string Hex(std::int32_t hr) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(hr));
  return buf;
}

Json PictureJson(const PictureNode& n) {
  Json j = {{"name", n.name}};
  if (n.nodeType >= 0) j["nodeType"] = n.nodeType;
  if (!n.marks.empty()) j["marks"] = n.marks;
  if (!n.children.empty()) {
    Json kids = Json::array();
    for (const PictureNode& c : n.children) kids.push_back(PictureJson(c));
    j["children"] = std::move(kids);
  }
  return j;
}

Json TraceJson(const TraceCall& c) {
  Json j = {{"call", c.text}};
  if (c.result) j["result"] = ResultName(*c.result);
  if (c.fault) {
    Json f = {{"fault", c.fault->pointer}, {"kind", FaultKindName(c.fault->kind)}};
    if (c.fault->kind != qorsim::FaultKind::Throw) f["result"] = ResultName(c.fault->result);
    j["faulted"] = std::move(f);
  }
  return j;
}

Json RunJson(const Loaded& l, const RunOutcome& run) {
  Json doc = {{"file", l.file}, {"description", l.scenario.description}};
  Json steps = Json::array();
  for (std::size_t i = 0; i < run.steps.size(); ++i) {
    const StepOutcome& s = run.steps[i];
    Json j;
    if (!l.scenario.steps[i].title.empty()) j["title"] = l.scenario.steps[i].title;
    j["call"] = s.call;
    if (s.mode) j["mode"] = *s.mode;
    if (s.exception) {
      j["result"] = "exception";
      j["exception"] = s.exceptionText;
    } else {
      j["result"] = ResultName(s.result);
      j["resultValue"] = Hex(s.result);
    }
    j["published"] = s.Published();
    Json sets = Json::object();
    for (const SetOutcome& set : s.sets) {
      if (!set.Touched()) continue;
      Json received = Json::array();
      for (const ReceivedExpect& r : set.received) {
        Json e = {{"path", r.path}};
        if (r.flag >= 0) e["flag"] = r.flag;
        received.push_back(std::move(e));
      }
      sets[set.id] = {{"received", std::move(received)},
                      {"emptied", set.emptied},
                      {"dispatched", set.dispatched}};
    }
    j["sets"] = std::move(sets);
    if (!s.contentCalls.empty()) {
      Json calls = Json::object();
      for (const CallsOutcome& c : s.contentCalls) {
        Json list = Json::array();
        for (const ContentExpect& call : c.content) {
          list.push_back(
              {{"components", call.components}, {"scope", call.scope}, {"select", call.select}});
        }
        calls[c.id] = std::move(list);
      }
      j["contentCalls"] = std::move(calls);
    }
    if (!s.xManagerCalls.empty()) {
      Json calls = Json::object();
      for (const CallsOutcome& c : s.xManagerCalls) {
        Json list = Json::array();
        for (const auto& call : c.xPaths) list.push_back({{"paths", call}});
        calls[c.id] = std::move(list);
      }
      j["xManagerCalls"] = std::move(calls);
    }
    Json trees = Json::array();
    for (const TreePicture& t : s.trees) {
      Json roots = Json::array();
      for (const PictureNode& r : t.roots) roots.push_back(PictureJson(r));
      trees.push_back({{"editor", t.editor}, {"roots", std::move(roots)}});
    }
    j["trees"] = std::move(trees);
    if (!s.trace.empty()) {
      Json trace = Json::array();
      for (const TraceCall& c : s.trace) trace.push_back(TraceJson(c));
      j["trace"] = std::move(trace);
    }
    if (!s.audit.empty()) j["audit"] = s.audit;
    steps.push_back(std::move(j));
  }
  doc["steps"] = std::move(steps);
  // How many calls each fault of the scenario changed: 0 is one that never
  // acted.
  Json faults = Json::array();
  for (const FaultUse& f : run.faults) {
    faults.push_back({{"fault", f.pointer},
                      {"step", f.step ? Json(*f.step + 1) : Json(nullptr)},
                      {"acted", f.acted}});
  }
  doc["faults"] = std::move(faults);
  doc["audit"] = run.AuditClean() ? "clean" : "problems";
  return doc;
}

Json StepNumber(std::size_t step) {
  return step == Mismatch::kNoStep ? Json(nullptr) : Json(step + 1);
}

Json VerdictJson(const Loaded& l, const RunOutcome& run, const Verdict& v) {
  Json mismatches = Json::array();
  for (const Mismatch& m : v.mismatches) {
    const Position at = PositionOf(l, m.pointer);
    mismatches.push_back(
        {{"step", StepNumber(m.step)},
         {"kind", m.kind == Mismatch::IdleFault ? "fault never acted" : "expectation"},
         {"pointer", m.pointer},
         {"line", at.line},
         {"column", at.column},
         {"message", m.message}});
  }
  Json audit = Json::array();
  for (std::size_t i = 0; i < run.steps.size(); ++i) {
    for (const std::string& line : run.steps[i].audit) {
      audit.push_back({{"step", i + 1}, {"message", line}});
    }
  }
  return {{"file", l.file},           {"verdict", VerdictName(v.kind)},
          {"steps", v.steps},         {"checked", v.checked},
          {"unchecked", v.unchecked}, {"mismatches", std::move(mismatches)},
          {"audit", std::move(audit)}};
}

// ---- the report

// Whether the page would be written over the scenario it shows: the same
// file, whatever the names (a link, another way there).
bool OverwritesInput(const std::string& input, const std::string& page, const Console& console) {
  if (page == "-") return false;
  if (input != "-") {
    std::error_code e;
    return std::filesystem::equivalent(input, page, e) && !e;
  }
#if !defined(_WIN32)
  struct stat in {
  }, out{};
  return console.inFd >= 0 && fstat(console.inFd, &in) == 0 && stat(page.c_str(), &out) == 0 &&
         in.st_dev == out.st_dev && in.st_ino == out.st_ino;
#else
  (void)console;
  return false;
#endif
}

// The page, to `file` or with "-" to `out`, written as it is made.
bool WritePage(const std::string& file, std::ostream& out, const Loaded& l, const RunOutcome& run,
               ReportCalls& calls, std::ostream& err) {
  const std::vector<Mismatch> mismatches = Judge(l.scenario, run).mismatches;
  if (file == "-") {
    errno = 0;
    WriteReport(out, l.file, l.scenario, run, mismatches, calls);
    return true;  // checked when flushed
  }
  errno = 0;
  std::ofstream page(file, std::ios::binary | std::ios::trunc);
  if (page) {
    WriteReport(page, l.file, l.scenario, run, mismatches, calls);
    page.close();
  }
  if (page) return true;
  const int e = errno;
  Line(err, std::string(kProgram) + ":" + file + ": cannot write the report" +
                (e != 0 ? std::string(": ") + std::strerror(e) : std::string()));
  return false;
}

// ---- the command line

struct Command {
  const char* name;
  const char* help;
};
const Command kCommands[] = {
    {"run", kRunHelp}, {"test", kTestHelp}, {"report", kReportHelp}, {"help", kHelpHelp}};

const Command* FindCommand(const std::string& name) {
  for (const Command& c : kCommands) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

int Usage(std::ostream& err, const std::string& problem) {
  Line(err, std::string(kProgram) + ": " + problem);
  err << kUsage;
  return kExitBadInput;
}

// Whatever was written has reached its file; else the reason on `err`. A
// reader gone away (a closed pipe) is no news to anybody: nothing is said.
// Callers clear errno before they write: a write that failed before the
// flush left its reason there, and a stream that fails at the flush leaves
// its own.
bool Flushed(std::ostream& out, std::ostream& err) {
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

// Progress on a terminal: one line rewritten in place, cleared at the end.
class Progress {
 public:
  Progress(std::ostream& err, bool on) : m_err(err), m_on(on) {}
  ~Progress() { Clear(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  void Show(const std::string& text) {
    if (!m_on) return;
    m_err << "\r\x1b[K" << Shown(text) << std::flush;
    m_shown = true;
  }
  void Clear() {
    if (!m_shown) return;
    m_err << "\r\x1b[K" << std::flush;
    m_shown = false;
  }

 private:
  std::ostream& m_err;
  bool m_on;
  bool m_shown = false;
};

// Each fault of the scenario that changed no call, as a warning on `err`.
void WarnIdleFaults(const Loaded& l, const RunOutcome& run, std::ostream& err) {
  for (const Mismatch& m : IdleFaults(l.scenario, run)) {
    Line(err, Place(l, m.pointer) + ": warning: " + m.message);
  }
}

// `args` as Main takes them; `doing` says what the program is at, for the
// message should memory run out.
int Dispatch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
             const RunOptions& hooks, const Console& console, std::string& doing) {
  if (args.empty()) {
    err << kUsage;
    return kExitBadInput;
  }
  const std::string& first = args[0];
  if (first == "--help" || first == "-h") {
    errno = 0;
    out << kUsage;
    return Flushed(out, err) ? kExitOk : kExitBadInput;
  }
  if (first == "--version") {
    if (args.size() > 1) return Usage(err, "--version takes no arguments");
    errno = 0;
    out << kProgram << " " << QORKSRX_VERSION << "\n";
    return Flushed(out, err) ? kExitOk : kExitBadInput;
  }
  const Command* command = FindCommand(first);
  if (command == nullptr) {
    std::vector<std::string> names;
    for (const Command& c : kCommands) names.emplace_back(c.name);
    return Usage(err, "unknown command \"" + first + "\"" + DidYouMean(first, names));
  }
  if (first == "help") {
    if (args.size() > 2) return Usage(err, "help takes one command");
    const Command* about = args.size() == 2 ? FindCommand(args[1]) : nullptr;
    if (args.size() == 2 && about == nullptr) {
      return Usage(err, "no command \"" + args[1] + "\"");
    }
    errno = 0;
    out << (about ? about->help : kUsage);
    return Flushed(out, err) ? kExitOk : kExitBadInput;
  }
  const bool isRun = first == "run";
  const bool isReport = first == "report";
  RunOptions options = hooks;
  bool json = false;
  bool update = false, dryRun = false;  // test --update [--dry-run]
  std::uint64_t maxInput = kDefaultMaxInputSize;
  std::string page;  // report: the file to write; "-": standard output
  std::vector<std::string> files;
  bool optionsEnded = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (optionsEnded) {
      files.push_back(a);
    } else if (a == "--") {
      optionsEnded = true;
    } else if (a == "--help" || a == "-h") {
      errno = 0;
      out << command->help;
      return Flushed(out, err) ? kExitOk : kExitBadInput;
    } else if (isReport && (a == "-o" || a == "--output")) {
      if (i + 1 == args.size()) return Usage(err, a + " needs a file");
      page = args[++i];
      if (page.empty()) return Usage(err, a + " needs a file");
    } else if (a == "--max-input-size") {
      if (i + 1 == args.size()) return Usage(err, a + " needs a size");
      if (!ParseSize(args[++i], maxInput)) {
        return Usage(err, "--max-input-size: \"" + args[i] +
                              "\" is not a size (a positive number of bytes, with K, M or G)");
      }
    } else if (a == "--trace" && !isReport) {
      options.trace = true;
    } else if (a == "--item-check") {
      options.itemCheck = true;
    } else if (a == "--json" && !isReport) {
      json = true;
    } else if (first == "test" && (a == "--update" || a == "--dry-run")) {
      (a == "--update" ? update : dryRun) = true;
    } else if (a.size() > 1 && a[0] == '-') {
      std::vector<std::string> known =
          isReport
              ? std::vector<std::string>{"--help", "--item-check", "--output", "--max-input-size"}
              : std::vector<std::string>{"--help", "--trace", "--item-check", "--json",
                                         "--max-input-size"};
      if (first == "test") known.insert(known.end(), {"--update", "--dry-run"});
      return Usage(err, "unknown option \"" + a + "\"" + DidYouMean(a, known));
    } else {
      files.push_back(a);
    }
  }
  if (files.empty() || (first != "test" && files.size() != 1)) {
    return Usage(err, first == "test" ? "test takes files" : first + " takes one file");
  }
  if (isReport && page.empty()) return Usage(err, "report needs -o REPORT.html");
  if (dryRun && !update) return Usage(err, "--dry-run goes with --update");
  if (update && (json || options.trace)) {
    return Usage(err, std::string("--update takes no ") + (json ? "--json" : "--trace"));
  }
  for (const std::string& f : files) {
    if (update && f == "-") return Usage(err, "--update cannot write standard input");
  }
  if (isReport && OverwritesInput(files[0], page, console)) {
    Line(err, std::string(kProgram) + ":" + page +
                  ": the report would overwrite its own scenario " +
                  (files[0] == "-" ? std::string(kStdin) : files[0]));
    return kExitBadInput;
  }
  // The report groups every platform call under the item it was made for.
  options.trace = options.trace || isReport;
  std::size_t fromStdin = 0;
  for (const std::string& f : files) fromStdin += f == "-" ? 1 : 0;
  if (fromStdin > 1) return Usage(err, "standard input (-) can be read once");

  Progress progress(err, console.progress);
  // Every file is read before anything runs.
  std::vector<Loaded> loaded(files.size());
  bool bad = false;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string name = files[i] == "-" ? std::string(kStdin) : files[i];
    doing = "reading " + Shown(name);
    progress.Show("reading " + name);
    bad = !Load(files[i], maxInput, console, loaded[i], err, update) || bad;
  }
  progress.Clear();
  if (bad) return kExitBadInput;
  if (update) {
    std::vector<UpdateInput> inputs;
    for (std::size_t i = 0; i < files.size(); ++i) {
      Loaded& l = loaded[i];
      inputs.push_back(UpdateInput{l.file, files[i], &l.text, &l.scenario, &l.places});
    }
    return UpdateFiles(inputs, options, dryRun, out, err, doing);
  }

  bool audit = true;
  bool failed = false;
  Json results = Json::array();
  for (Loaded& l : loaded) {
    doing = "running " + Shown(l.file);
    RunOptions o = options;
    if (console.progress) {
      o.progress = [&](std::size_t step, std::size_t steps) {
        progress.Show(step == 0 ? l.file + ": building the world (" +
                                      std::to_string(l.scenario.objects.size()) + " objects)"
                                : l.file + ": step " + std::to_string(step) + " of " +
                                      std::to_string(steps));
      };
    }
    // The report takes what it shows of each call as the steps run.
    std::unique_ptr<ReportCalls> calls;
    if (isReport) {
      calls = std::make_unique<ReportCalls>(l.scenario);
      o.onCall = [&calls](std::size_t step, TraceCall&& call) {
        calls->Add(step, std::move(call));
      };
    }
    // Nothing reads the objects' fields once the world is made of them.
    o.dropObjects = &l.scenario.objects;
    const RunOutcome run = RunScenario(l.scenario, o);
    progress.Clear();
    audit = audit && run.AuditClean();
    if (isReport) {
      doing = "writing the report of " + Shown(l.file);
      WarnIdleFaults(l, run, err);
      if (!WritePage(page, out, l, run, *calls, err)) return kExitBadInput;
      if (page != "-") {
        errno = 0;
        Line(out, "report of " + l.file + " (" + std::to_string(run.steps.size()) +
                      " step(s)) written to " + page);
      }
      if (!Flushed(out, err)) return kExitBadInput;
      continue;
    }
    if (isRun) {
      doing = "writing the output of " + Shown(l.file);
      errno = 0;
      if (json) {
        out << RunJson(l, run).dump(2, ' ', true) << "\n";
      } else {
        PrintRunText(out, l.file, l.scenario, run);
      }
      if (!Flushed(out, err)) return kExitBadInput;
      WarnIdleFaults(l, run, err);
      continue;
    }
    const Verdict v = Judge(l.scenario, run);
    failed = failed || v.kind != Verdict::Pass;
    if (json) {
      results.push_back(VerdictJson(l, run, v));
      continue;
    }
    errno = 0;
    for (const Mismatch& m : v.mismatches) Line(out, Place(l, m.pointer) + ": " + m.message);
    for (std::size_t i = 0; i < run.steps.size(); ++i) {
      for (const std::string& line : run.steps[i].audit) {
        Line(out, Place(l, l.scenario.steps[i].pointer) + ": audit: " + line);
      }
      bool shown = !run.steps[i].audit.empty();
      for (const Mismatch& m : v.mismatches) shown = shown || m.step == i;
      if (options.trace && shown) {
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
    if (!Flushed(out, err)) return kExitBadInput;
  }
  const int status = !audit ? kExitAudit : failed ? kExitMismatch : kExitOk;
  if (!isRun && !isReport && json) {
    errno = 0;
    out << Json{{"results", std::move(results)}, {"status", status}}.dump(2, ' ', true) << "\n";
    if (!Flushed(out, err)) return kExitBadInput;
  }
  return status;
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
