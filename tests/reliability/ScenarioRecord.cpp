// What the library did in every world of the reliability catalog, written as
// text that another build of the same sources must reproduce line for line:
// the build for the host compiler's ABI compares its record with the mingw
// build's and the native one's (tests/windows/msvc_abi/compare-records.sh).
//
// For each scenario, a clean run: its result, whether it raised and reached
// what the world was built for, the platform calls, AddRefs, Releases and
// list lifetimes in order, and what each set, content highlighter and X
// manager received. Then, for every call k of the clean run, a run in which
// the k-th call fails once and one in which it raises: their result, calls
// and digests of their journal and of what was received. Every run must
// leave a clean audit and empty each list the host filled before destroying
// it; a problem is written into the record, printed, and fails the program.
//
// The record's first line names the sources it was made from (the first
// line of SOURCES-FILE, a hash of them that the build writes), so that a
// record of other sources is not compared as if it were of these.
//
//   qorksrx_scenario_record OUTPUT-FILE SOURCES-FILE
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Scenarios.h"

using qorksrx_reliability::Scenario;
using qorsim::FaultKind;
using qorsim::Kind;
using qorsim::Object;
using qorsim::World;

namespace {

// A failure that no world answers by itself (as in the fault sweep).
constexpr HRESULT kInjected = static_cast<HRESULT>(0x8004FA17u);

std::string Hex(std::uint64_t value, int digits) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%0*llX", digits, static_cast<unsigned long long>(value));
  return buf;
}

// 64-bit FNV-1a over the lines, each ended by a newline.
std::uint64_t Digest(const std::vector<std::string>& lines) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const std::string& line : lines) {
    for (unsigned char c : line + "\n") hash = (hash ^ c) * 1099511628211ull;
  }
  return hash;
}

std::string Joined(const std::vector<std::string>& items, const char* separator) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : separator) + item;
  return out;
}

struct Run {
  HRESULT hr = S_OK;
  bool raised = false;
  bool reached = false;
  long calls = 0;
  std::vector<std::string> journal;
  std::vector<std::string> received;  // what the called objects received
  std::vector<std::string> audit;
};

// What the objects that the library called received, by object name.
std::vector<std::string> Received(World& world) {
  std::vector<std::string> targets;
  for (const qorsim::Call& call : world.Journal()) targets.push_back(call.target);
  std::sort(targets.begin(), targets.end());
  targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
  std::vector<std::string> out;
  for (const std::string& name : targets) {
    const Object* o = world.Find(name);
    if (o == nullptr) continue;
    if (o->GetKind() == Kind::SelectionSet || o->GetKind() == Kind::HighlightSet) {
      for (const qorsim::Received& r : o->record.received) {
        out.push_back("set " + name + " received " + r.Path() + " flag " + std::to_string(r.flag));
      }
      out.push_back("set " + name + " emptied " + std::to_string(o->record.emptied) +
                    ", dispatched " + std::to_string(o->record.dispatched));
    }
    for (const qorsim::ContentCall& c : o->contentCalls) {
      out.push_back("content " + name + " scope " + std::to_string(c.scope) + ", select " +
                    (c.select ? "1" : "0") + ": " + Joined(c.components, ", "));
    }
    for (const qorsim::XManagerCall& c : o->xManagerCalls) {
      std::vector<std::string> paths;
      for (const std::vector<std::string>& path : c.paths) paths.push_back(Joined(path, "/"));
      out.push_back("x manager " + name + ": " + Joined(paths, ", "));
    }
  }
  return out;
}

// The value of `name` in a "name=value, ..." text, or "" when absent.
std::string Field(const std::string& text, const std::string& name) {
  const std::string key = name + "=";
  for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
    if (at == 0 || text.compare(at - 2, 2, ", ") == 0) {
      const std::size_t from = at + key.size();
      const std::size_t to = text.find(", ", from);
      return text.substr(from, to == std::string::npos ? std::string::npos : to - from);
    }
  }
  return "";
}

// A list that the library handed to the host to fill is emptied with
// RemoveAll(1) before it is destroyed (the destructor of a list of pointers
// frees no entry); the audit cannot see this, the journal of lifetimes can.
// A list the library fills itself for the host to read is its own affair.
std::vector<std::string> ListProblems(const World& world) {
  std::vector<std::string> filled;  // lists that host calls appended to
  std::vector<std::string> problems;
  for (const qorsim::Call& call : world.Journal()) {
    if (call.target != "QORRawCollPV") {
      // A call that appends to a list notes the list and its size; one that
      // only reads a list (content highlighting, an X manager) the list.
      const std::string list = Field(call.DetailText(), "list");
      if (!list.empty() && !Field(call.DetailText(), "size").empty()) filled.push_back(list);
      continue;
    }
    const std::string list = Field(call.ArgsText(), "list");
    if (std::find(filled.begin(), filled.end(), list) == filled.end()) continue;
    if (call.op == "RemoveAll" && Field(call.ArgsText(), "memoryHandling") == "1") {
      filled.erase(std::find(filled.begin(), filled.end(), list));
    } else if (call.op == "~QORRawCollPV" && Field(call.ArgsText(), "size") != "0") {
      problems.push_back("list " + list + " destroyed holding " + Field(call.ArgsText(), "size") +
                         " entries, not emptied with RemoveAll(1)");
    }
  }
  return problems;
}

Run RunOnce(const Scenario& s, long faultAt, FaultKind kind) {
  Run r;
  World world;
  world.SetJournaling(true);
  // Also every AddRef and Release, every RemoveAll and list destruction of
  // the library's: their order is part of what the builds must share.
  world.SetJournalReferences(true);
  world.SetJournalLifetimes(true);
  {
    qorksrx_reliability::Prepared prepared = s.prepare(world);
    world.ClearJournal();
    const long before = world.CallCount();
    world.SetItemCheck(true);
    if (faultAt > 0) world.FailCall(faultAt, kind, kInjected, false);
    try {
      r.hr = prepared.call();
    } catch (const qorsim::InjectedFault&) {
      r.raised = true;
    }
    r.calls = world.CallCount() - before;
    world.ClearFaults();
    r.reached = prepared.reached();
    r.journal = world.JournalText();
    r.received = Received(world);
    r.audit = ListProblems(world);
  }
  for (std::string& problem : world.TakeAuditReport()) r.audit.push_back(std::move(problem));
  return r;
}

std::string Summary(const Run& r) {
  return "result " +
         (r.raised ? std::string("raised") : "0x" + Hex(static_cast<std::uint32_t>(r.hr), 8)) +
         ", calls " + std::to_string(r.calls) + ", audit " +
         (r.audit.empty() ? std::string("clean") : Joined(r.audit, "; "));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: qorksrx_scenario_record OUTPUT-FILE SOURCES-FILE\n");
    return 2;
  }
  std::vector<std::string> lines;
  {
    FILE* sources = std::fopen(argv[2], "rb");
    char first[256] = {};
    const bool read = sources != nullptr && std::fgets(first, sizeof first, sources) != nullptr;
    if (sources != nullptr) std::fclose(sources);
    std::string line = read ? first : "";
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.rfind("sources ", 0) != 0) {
      std::fprintf(stderr, "qorksrx_scenario_record: no sources line in %s\n", argv[2]);
      return 2;
    }
    lines.push_back(line);
  }
  long problems = 0;
  long runs = 0;
  // The first problems are printed; the count says the rest.
  auto problem = [&problems](const Scenario& s, const std::string& run, const std::string& what) {
    if (++problems <= 20)
      std::printf("PROBLEM %s, %s: %s\n", s.name.c_str(), run.c_str(), what.c_str());
  };
  for (const Scenario& s : qorksrx_reliability::Scenarios()) {
    lines.push_back("== " + s.name + " (" + s.member + ")");
    const Run clean = RunOnce(s, 0, FaultKind::Fail);
    ++runs;
    lines.push_back("clean: " + Summary(clean) + ", reached " + (clean.reached ? "yes" : "no"));
    for (const std::string& call : clean.journal) lines.push_back("  call " + call);
    for (const std::string& got : clean.received) lines.push_back("  " + got);
    if (!clean.audit.empty() || clean.raised || !clean.reached) {
      problem(s, "clean run",
              Summary(clean) + (clean.reached ? "" : ", did not reach what it is built for"));
    }
    for (long k = 1; k <= clean.calls; ++k) {
      for (const auto& [kind, name] :
           {std::pair{FaultKind::Fail, "fails"}, std::pair{FaultKind::Throw, "raises"}}) {
        const Run faulted = RunOnce(s, k, kind);
        ++runs;
        lines.push_back("call " + std::to_string(k) + " " + name + ": " + Summary(faulted) +
                        ", journal " + Hex(Digest(faulted.journal), 16) + ", received " +
                        Hex(Digest(faulted.received), 16));
        if (!faulted.audit.empty() || faulted.raised != (kind == FaultKind::Throw)) {
          problem(s, "call " + std::to_string(k) + " " + name, Summary(faulted));
        }
      }
    }
  }
  // Binary: the same bytes on every system (no carriage returns on Windows).
  FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::fprintf(stderr, "qorksrx_scenario_record: cannot write %s\n", argv[1]);
    return 2;
  }
  for (const std::string& line : lines) std::fprintf(out, "%s\n", line.c_str());
  std::fclose(out);
  std::printf("scenario record: %zu scenarios, %ld runs, %ld problems, %s\n",
              qorksrx_reliability::Scenarios().size(), runs, problems, argv[1]);
  return problems == 0 ? 0 : 1;
}
