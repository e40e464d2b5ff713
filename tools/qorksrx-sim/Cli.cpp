#include "Cli.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "JsonText.h"
#include "Report.h"
#include "ScenarioReader.h"

namespace qorksrx {
namespace sim {
namespace {

const char kProgram[] = "qorksrx-sim";

const char kUsage[] =
    "usage: qorksrx-sim run [--trace] [--item-check] [--json] FILE\n"
    "       qorksrx-sim test [--trace] [--item-check] FILE...\n"
    "       qorksrx-sim report [--item-check] FILE -o REPORT.html\n"
    "run prints what each step of the scenario did; test compares it with the\n"
    "steps' expectations; report draws each step's editors and the calls made\n"
    "for each input item in one self-contained web page. Exit status: 0 done,\n"
    "1 an expectation not met, 2 bad input (nothing ran), 3 the host's audit\n"
    "found a problem.\n";

struct Loaded {
  std::string file;
  std::string text;
  Scenario scenario;
};

bool Load(const std::string& file, Loaded& out, std::ostream& err) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    err << kProgram << ":" << file << ": cannot read the file\n";
    return false;
  }
  out.file = file;
  out.text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  ReadError error;
  if (!ReadScenario(out.text, out.scenario, error)) {
    err << FormatError(kProgram, file, error) << "\n";
    return false;
  }
  return true;
}

std::string Place(const Loaded& l, const std::string& pointer) {
  ReadError e;
  e.position = Locate(l.text, pointer);
  e.pointer = pointer;
  std::string text = FormatError(kProgram, l.file, e);
  return text.substr(0, text.size() - 2);  // without the ": " left for a message
}

// ---- text

void PrintTree(std::ostream& out, const PictureNode& n, const std::string& lead, bool top,
               bool last) {
  out << lead;
  if (!top) out << (last ? "`-- " : "|-- ");
  out << n.name;
  if (n.nodeType >= 0) out << " (node type " << n.nodeType << ")";
  for (std::size_t i = 0; i < n.marks.size(); ++i) out << (i ? ", " : "  <- ") << n.marks[i];
  out << "\n";
  const std::string next = top ? lead : lead + (last ? "    " : "|   ");
  for (std::size_t i = 0; i < n.children.size(); ++i) {
    PrintTree(out, n.children[i], next, false, i + 1 == n.children.size());
  }
}

void PrintSet(std::ostream& out, const SetOutcome& s, const char* indent) {
  out << indent << (s.highlight ? "highlight set " : "selection set ") << s.id;
  if (!s.Touched()) {
    out << ": untouched\n";
    return;
  }
  out << ": emptied " << s.emptied << ", dispatched " << s.dispatched << ", received "
      << s.received.size() << "\n";
  for (const ReceivedExpect& r : s.received) out << indent << "  " << ReceivedText(r) << "\n";
}

void PrintText(std::ostream& out, const Loaded& l, const RunOutcome& run) {
  out << "scenario " << l.file;
  if (!l.scenario.description.empty()) out << ": " << l.scenario.description;
  out << "\n";
  for (std::size_t i = 0; i < run.steps.size(); ++i) {
    const StepOutcome& s = run.steps[i];
    const StepSpec& spec = l.scenario.steps[i];
    out << "\nstep " << i + 1;
    if (!spec.title.empty()) out << " (" << spec.title << ")";
    out << ": " << s.call << "\n";
    out << "  result: " << (s.exception ? "exception: " + s.exceptionText : ResultText(s.result))
        << "\n";
    std::string editor = "\x01";
    for (const SetOutcome& set : s.sets) {
      if (set.editor != editor) {
        editor = set.editor;
        out << (editor.empty() ? "  sets of no editor\n" : "  editor " + editor + "\n");
      }
      PrintSet(out, set, "    ");
    }
    for (const CallsOutcome& c : s.contentCalls) {
      out << "  content highlighting of " << c.id << ":\n";
      for (const ContentExpect& call : c.content) {
        out << "    HighlightContent([";
        for (std::size_t k = 0; k < call.components.size(); ++k) {
          out << (k ? ", " : "") << call.components[k];
        }
        out << "], scope " << call.scope << ", select " << (call.select ? "true" : "false")
            << ")\n";
      }
    }
    for (const CallsOutcome& c : s.xManagerCalls) {
      out << "  X manager of " << c.id << ":\n";
      for (const auto& call : c.xPaths) {
        out << "    HighlightPLMIDPaths([";
        for (std::size_t k = 0; k < call.size(); ++k) {
          out << (k ? ", " : "") << "[";
          for (std::size_t j = 0; j < call[k].size(); ++j) out << (j ? ", " : "") << call[k][j];
          out << "]";
        }
        out << "])\n";
      }
    }
    for (const TreePicture& t : s.trees) {
      out << "  tree of " << t.editor << ":\n";
      for (const PictureNode& r : t.roots) PrintTree(out, r, "    ", true, true);
    }
    if (!s.trace.empty()) {
      out << "  trace:\n";
      for (const std::string& line : s.trace) out << "    " << line << "\n";
    }
    for (const std::string& line : s.audit) out << "  audit: " << line << "\n";
  }
  out << "\naudit: " << (run.AuditClean() ? "clean" : "PROBLEMS (see the steps above)") << "\n";
}

// ---- JSON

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

void PrintJson(std::ostream& out, const Loaded& l, const RunOutcome& run) {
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
      char buf[16];
      std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(s.result));
      j["resultValue"] = buf;
    }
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
    if (!s.trace.empty()) j["trace"] = s.trace;
    if (!s.audit.empty()) j["audit"] = s.audit;
    steps.push_back(std::move(j));
  }
  doc["steps"] = std::move(steps);
  doc["audit"] = run.AuditClean() ? "clean" : "problems";
  out << doc.dump(2) << "\n";
}

}  // namespace

int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
         const RunOptions& hooks) {
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    (args.empty() ? err : out) << kUsage;
    return args.empty() ? kExitBadInput : kExitOk;
  }
  const std::string command = args[0];
  if (command != "run" && command != "test" && command != "report") {
    err << kProgram << ": unknown command \"" << command << "\"\n" << kUsage;
    return kExitBadInput;
  }
  RunOptions options = hooks;
  bool json = false;
  std::string output;
  std::vector<std::string> files;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (command == "report" && (args[i] == "-o" || args[i] == "--output")) {
      if (i + 1 == args.size()) {
        err << kProgram << ": " << args[i] << " needs a file\n" << kUsage;
        return kExitBadInput;
      }
      output = args[++i];
    } else if (args[i] == "--trace" && command != "report") {
      options.trace = true;
    } else if (args[i] == "--item-check") {
      options.itemCheck = true;
    } else if (args[i] == "--json" && command == "run") {
      json = true;
    } else if (args[i].rfind("--", 0) == 0) {
      err << kProgram << ": unknown option \"" << args[i] << "\"\n" << kUsage;
      return kExitBadInput;
    } else {
      files.push_back(args[i]);
    }
  }
  if (files.empty() || (command != "test" && files.size() != 1)) {
    err << kProgram << ": "
        << (command != "test" ? command + " takes one file" : "test takes files") << "\n"
        << kUsage;
    return kExitBadInput;
  }
  if (command == "report" && output.empty()) {
    err << kProgram << ": report needs -o REPORT.html\n" << kUsage;
    return kExitBadInput;
  }
  options.calls = command == "report";
  // Every file is read before anything runs.
  std::vector<Loaded> loaded(files.size());
  bool bad = false;
  for (std::size_t i = 0; i < files.size(); ++i) bad = !Load(files[i], loaded[i], err) || bad;
  if (bad) return kExitBadInput;

  bool audit = true;
  bool mismatch = false;
  for (const Loaded& l : loaded) {
    const RunOutcome run = RunScenario(l.scenario, options);
    audit = audit && run.AuditClean();
    if (command == "report") {
      std::ofstream page(output, std::ios::binary | std::ios::trunc);
      if (page) WriteReport(page, ReportData(l.file, l.scenario, run, Compare(l.scenario, run)));
      if (page) page.close();
      if (!page) {
        err << kProgram << ":" << output << ": cannot write the report: " << std::strerror(errno)
            << "\n";
        return kExitBadInput;
      }
      out << "report of " << l.file << " (" << run.steps.size() << " step(s)) written to " << output
          << "\n";
      continue;
    }
    if (command == "run") {
      if (json) {
        PrintJson(out, l, run);
      } else {
        PrintText(out, l, run);
      }
      continue;
    }
    const std::vector<Mismatch> mismatches = Compare(l.scenario, run);
    std::size_t expected = 0;
    for (const StepSpec& s : l.scenario.steps) expected += s.expect ? 1 : 0;
    for (const Mismatch& m : mismatches) out << Place(l, m.pointer) << ": " << m.message << "\n";
    for (std::size_t i = 0; i < run.steps.size(); ++i) {
      for (const std::string& line : run.steps[i].audit) {
        out << Place(l, l.scenario.steps[i].pointer) << ": audit: " << line << "\n";
      }
      if (options.trace && (!mismatches.empty() || !run.steps[i].audit.empty())) {
        for (const std::string& line : run.steps[i].trace) {
          out << "  step " << i + 1 << ": " << line << "\n";
        }
      }
    }
    const bool ok = mismatches.empty() && run.AuditClean();
    out << (ok ? "PASS " : "FAIL ") << l.file << ": " << l.scenario.steps.size() << " step(s), "
        << expected << " with expectations";
    if (!mismatches.empty()) out << ", " << mismatches.size() << " mismatch(es)";
    if (!run.AuditClean()) out << ", audit problems";
    out << "\n";
    mismatch = mismatch || !mismatches.empty();
  }
  if (!audit) return kExitAudit;
  return mismatch ? kExitMismatch : kExitOk;
}

}  // namespace sim
}  // namespace qorksrx
