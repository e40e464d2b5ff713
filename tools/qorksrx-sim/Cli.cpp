// Reading scenarios, and what the commands of qorksrx-sim print and write.
#include "Cli.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <system_error>

#include "Command.h"
#include "JsonText.h"
#include "JunitReport.h"
#include "Report.h"
#include "ScenarioReader.h"
#include "Text.h"

namespace qorksrx {
namespace sim {

// One line of text output: scenario text in it never reaches the terminal
// raw.
void Line(std::ostream& out, const std::string& text) { out << Shown(text) << '\n'; }

namespace {

// Picks the largest unit that divides the size exactly, trying G, then M, then K, so the short
// form is never rounded. 1048576 gives "1048576 bytes (1M)", 1572864 gives "1572864 bytes
// (1536K)", and 1536 stays "1536 bytes" because 512 bytes would be left over.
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

}  // namespace

// "1048576", "1024K", "1M": a positive number of bytes; false for anything
// else.
bool ParseSize(const std::string& text, std::uint64_t& bytes) {
  std::size_t i = 0;
  std::uint64_t n = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Checked before the multiplication: up to this bound, n * 10 plus a digit of 9 still fits in
    // 64 bits. Testing afterwards would be too late, as unsigned arithmetic wraps silently.
    if (n > (UINT64_MAX - 9) / 10) return false;
    n = n * 10 + static_cast<std::uint64_t>(text[i] - '0');
  }
  // No leading digit was found, which covers an empty text, a bare "K" and a signed "-1".
  if (i == 0) return false;
  int shift = 0;
  // Exactly one character may follow the digits, and it has to be a unit. "1KB" leaves two
  // characters and is refused by the branch below; "1024" leaves none and keeps a shift of 0.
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
  // Shifting must not push bits out at the top: with G the largest number accepted is 17179869183,
  // that is 2^34 - 1. `bytes` is written only after this test, so a refused text leaves the
  // caller's value as it was.
  if (n == 0 || n > (UINT64_MAX >> shift)) return false;
  bytes = n << shift;
  return true;
}

namespace {

// The file's bytes, at most `limit` of them, or the system's reason why not.
bool ReadFile(const std::string& file, std::uint64_t limit, std::string& text,
              std::string& reason) {
  struct stat st {};
  if (stat(file.c_str(), &st) != 0) {
    reason = std::strerror(errno);
    return false;
  }
  // On Linux fopen can open a directory for reading and only the read fails, so it is refused here
  // with the system's own wording.
  if (S_ISDIR(st.st_mode)) {
    reason = std::strerror(EISDIR);
    return false;
  }
  // A regular file says its size; a device or a pipe is read up to the limit.
  const bool regular = S_ISREG(st.st_mode);
  // Refuses an oversized file before opening it or reserving memory. The loop below checks again,
  // since the file can grow after stat and other kinds of file have no useful size.
  if (regular && static_cast<std::uint64_t>(st.st_size) > limit) {
    reason = TooLarge(limit);
    return false;
  }
  // The pointer closes the file on every return below, including the ones for an exceeded limit or
  // a failed read.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(file.c_str(), "rb"), std::fclose);
  if (!f) {
    reason = std::strerror(errno);
    return false;
  }
  if (regular) text.reserve(static_cast<std::size_t>(st.st_size));
  char buf[1 << 16];
  for (;;) {
    const std::size_t n = std::fread(buf, 1, sizeof buf, f.get());
    // text.size() never exceeds the limit, so the subtraction cannot wrap, whereas a sum of both
    // sizes could for a very large limit. With a limit of 100000, the first 65536 bytes leave room
    // for 34464, and a second read of 34465 is refused.
    if (n > limit - text.size()) {
      reason = TooLarge(limit);
      return false;
    }
    text.append(buf, n);
    // A short count means either the end of the file or an error; ferror tells them apart after
    // the loop.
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
  // Cleared so that a value found after the loop comes from this reading and not from some earlier
  // call.
  errno = 0;
  // The last, partial block sets the end and fail states, but its bytes are counted by gcount and
  // appended before this condition is tested again.
  while (in) {
    in.read(buf, sizeof buf);
    const auto n = static_cast<std::size_t>(in.gcount());
    if (n > limit - text.size()) {
      reason = TooLarge(limit);
      return false;
    }
    text.append(buf, n);
  }
  // Only the bad state is a failure here: the fail state is also set by an ordinary end of input.
  if (in.bad()) {
    const int e = errno;
    reason = "cannot read standard input" + (e != 0 ? std::string(": ") + std::strerror(e) : "");
    return false;
  }
  return true;
}

}  // namespace

// Reads the whole input first and parses it second; either failure is both printed to `err` and
// left in `message`. After a failure `out` may be partly filled, since its file name is set before
// reading.
bool Load(const std::string& file, std::uint64_t limit, const Console& console, Loaded& out,
          std::ostream& err, std::string& message, bool keepText) {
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
    message = std::string(kProgram) + ":" + out.file + ": " + reason;
    Line(err, message);
    return false;
  }
  ReadError error;
  ReadExtras extras;
  // Has the positions recorded in `out`, where Place and PositionOf look up JSON pointers after
  // the parse.
  extras.places = &out.places;
  if (!ReadScenario(text, out.scenario, error, extras)) {
    message = FormatError(kProgram, out.file, error);
    Line(err, message);
    return false;
  }
  // Moved only once the reader is done with it; without keepText the input's text is dropped on
  // return.
  if (keepText) out.text = std::move(text);
  return true;
}

std::string Place(const Loaded& l, const std::string& pointer) {
  return FormatPlace(kProgram, l.file, l.places.Of(pointer), pointer);
}

namespace {

Position PositionOf(const Loaded& l, const std::string& pointer) { return l.places.Of(pointer); }

// ---- text

void PrintTree(std::ostream& out, const PictureNode& n, const std::string& lead, bool top,
               bool last) {
  // `lead` is the prefix the ancestors have already drawn, and the branch sign is added for this
  // line only. A root has no branch, so `last` has no effect on it.
  std::string line = lead;
  if (!top) line += last ? "`-- " : "|-- ";
  line += n.name;
  // A negative node type stands for none and is not shown.
  if (n.nodeType >= 0) line += " (node type " + std::to_string(n.nodeType) + ")";
  for (std::size_t i = 0; i < n.marks.size(); ++i) {
    line += (i ? ", " : "  <- ") + MarkText(n.marks[i]);
  }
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

// The count of published elements is added after an exception too, because a call may have
// published before it raised.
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
    // Outcomes and specifications are paired by index, so the scenario passed in has to be the one
    // that produced this run.
    const StepOutcome& s = run.steps[i];
    const StepSpec& spec = scenario.steps[i];
    out << "\n";
    Line(out, "step " + std::to_string(i + 1) +
                  (spec.title.empty() ? "" : " (" + spec.title + ")") + ": " + s.call);
    Line(out, "  result: " + StepResultText(s));
    // A start value meant to match no editor, so that the first set gets a heading even when its
    // editor is empty.
    std::string editor = "\x01";
    for (const SetOutcome& set : s.sets) {
      // A heading is printed whenever the editor changes, so the sets of one editor have to stand
      // next to each other to share one.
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
      // One call holds a list of paths and each path a list of identifiers: the paths {a, b} and
      // {c} print as HighlightPLMIDPaths([[a, b], [c]]).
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
  // The cast makes a negative result print as its 32-bit pattern: E_FAIL becomes 0x80004005. That
  // is ten characters and the terminator, which the buffer holds.
  std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(hr));
  return buf;
}

Json PictureJson(const PictureNode& n) {
  // Only the name is present in every node. The node type, marks and children are left out when
  // there are none, so a reader of the JSON has to allow for missing keys.
  Json j = {{"name", n.name}};
  if (n.nodeType >= 0) j["nodeType"] = n.nodeType;
  if (!n.marks.empty()) {
    Json marks = Json::array();
    for (const PictureMark& m : n.marks) marks.push_back(MarkText(m));
    j["marks"] = std::move(marks);
  }
  if (!n.children.empty()) {
    Json kids = Json::array();
    for (const PictureNode& c : n.children) kids.push_back(PictureJson(c));
    j["children"] = std::move(kids);
  }
  return j;
}

Json TraceJson(const TraceCall& c) {
  Json j = {{"call", CallText(c)}};
  if (c.result) j["result"] = ResultName(*c.result);
  if (c.fault) {
    Json f = {{"fault", c.fault->pointer}, {"kind", FaultKindName(c.fault->kind)}};
    // A fault that throws ends the call without a result, so only the other kinds name one.
    if (c.fault->kind != qorsim::FaultKind::Throw) f["result"] = ResultName(c.fault->result);
    j["faulted"] = std::move(f);
  }
  return j;
}

}  // namespace

Json ReceivedEntryJson(const ReceivedExpect& r) {
  Json e = {{"path", r.path}};
  // A negative flag means that none is given, and the key is left out.
  if (r.flag >= 0) e["flag"] = r.flag;
  return e;
}

Json ReceivedJson(const std::vector<ReceivedExpect>& received) {
  Json out = Json::array();
  for (const ReceivedExpect& r : received) out.push_back(ReceivedEntryJson(r));
  return out;
}

Json ContentCallsJson(const std::vector<ContentExpect>& calls) {
  Json out = Json::array();
  for (const ContentExpect& call : calls) {
    out.push_back(
        {{"components", call.components}, {"scope", call.scope}, {"select", call.select}});
  }
  return out;
}

Json XManagerCallsJson(const std::vector<std::vector<std::vector<std::string>>>& calls) {
  Json out = Json::array();
  for (const auto& call : calls) out.push_back({{"paths", call}});
  return out;
}

// Builds the same content as PrintRunText for programs to read. Steps are matched to the scenario
// by index here as well.
Json RunJson(const Loaded& l, const RunOutcome& run) {
  Json doc = {{"file", l.file}, {"description", l.scenario.description}};
  Json steps = Json::array();
  for (std::size_t i = 0; i < run.steps.size(); ++i) {
    const StepOutcome& s = run.steps[i];
    Json j;
    if (!l.scenario.steps[i].title.empty()) j["title"] = l.scenario.steps[i].title;
    j["call"] = s.call;
    if (s.mode) j["mode"] = *s.mode;
    // After an exception "result" is the word "exception" and there is no "resultValue", so a
    // reader has to test for that before using the number.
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
      // Untouched sets are omitted here, though the text output lists them: a set missing from
      // "sets" received, emptied and dispatched nothing.
      if (!set.Touched()) continue;
      sets[set.id] = {{"received", ReceivedJson(set.received)},
                      {"emptied", set.emptied},
                      {"dispatched", set.dispatched}};
    }
    j["sets"] = std::move(sets);
    if (!s.contentCalls.empty()) {
      Json calls = Json::object();
      for (const CallsOutcome& c : s.contentCalls) calls[c.id] = ContentCallsJson(c.content);
      j["contentCalls"] = std::move(calls);
    }
    if (!s.xManagerCalls.empty()) {
      Json calls = Json::object();
      for (const CallsOutcome& c : s.xManagerCalls) calls[c.id] = XManagerCallsJson(c.xPaths);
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
    // Steps are counted from 0 inside and from 1 in the output, so step 0 is written as 1; a fault
    // tied to no step gets null.
    faults.push_back({{"fault", f.pointer},
                      {"step", f.step ? Json(*f.step + 1) : Json(nullptr)},
                      {"acted", f.acted}});
  }
  doc["faults"] = std::move(faults);
  doc["audit"] = run.AuditClean() ? "clean" : "problems";
  return doc;
}

namespace {

Json StepNumber(std::size_t step) {
  // kNoStep has to be caught before the addition, which would turn the marker into a number that
  // looks like a step.
  return step == Mismatch::kNoStep ? Json(nullptr) : Json(step + 1);
}

}  // namespace

Json VerdictJson(const Loaded& l, const RunOutcome& run, const Verdict& v) {
  Json mismatches = Json::array();
  for (const Mismatch& m : v.mismatches) {
    // The pointer is resolved to a line and column of the scenario, so a mismatch can be located
    // in the input without parsing it again.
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
  // Collects the audit lines of all steps into one list, each with its step number counted from 1,
  // whereas RunJson keeps them inside their steps.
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
  // "-" sends the page to the output stream, so there is no file to overwrite.
  if (page == "-") return false;
  if (input != "-") {
    std::error_code e;
    // A page that does not exist yet gives false or an error, and both count as a different file;
    // the error code overload keeps that from raising.
    return std::filesystem::equivalent(input, page, e) && !e;
  }
#if !defined(_WIN32)
  // Standard input has no name to compare, so a redirected file is recognised by the device and
  // inode of its descriptor. A negative descriptor means there is none to ask.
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
  // Opening empties an existing file at once, so OverwritesInput has to be asked before this
  // function is called.
  std::ofstream page(file, std::ios::binary | std::ios::trunc);
  if (page) {
    WriteReport(page, l.file, l.scenario, run, mismatches, calls);
    // Closing writes out what is still buffered, and a failure there, on a full disk for example,
    // marks the stream. The test below therefore covers opening, writing and closing together.
    page.close();
  }
  if (page) return true;
  // Saved before the message is built and printed, as those calls may change errno.
  const int e = errno;
  Line(err, std::string(kProgram) + ":" + file + ": cannot write the report" +
                (e != 0 ? std::string(": ") + std::strerror(e) : std::string()));
  return false;
}

// ---- JUnit XML

bool WriteJunitFile(const std::string& file, const std::vector<JunitSuite>& suites,
                    std::ostream& err) {
  errno = 0;
  std::ofstream xml(file, std::ios::binary | std::ios::trunc);
  if (xml) {
    WriteJunit(xml, suites);
    // Closed explicitly because the destructor would flush as well but could not report a failure
    // to the test below.
    xml.close();
  }
  if (xml) return true;
  const int e = errno;
  Line(err, std::string(kProgram) + ":" + file + ": cannot write the JUnit XML" +
                (e != 0 ? std::string(": ") + std::strerror(e) : std::string()));
  return false;
}

}  // namespace sim
}  // namespace qorksrx
