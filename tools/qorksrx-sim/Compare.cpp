/*
 * Runs one scenario against two builds of the library, the linked one and a baseline, and
 * describes step by step where they part. CompareBuilds first runs the linked build and keeps a
 * digest of each trace entry, then runs the baseline and checks its entries against those digests
 * as they arrive. If an entry of the linked build has to be shown, a third run fetches it.
 * CompareStep compares the rest of the two outcomes, and the steps that differ go into a
 * BuildComparison, which is rendered as text or JSON. Entries are matched by position, so all this
 * relies on a scenario making the same calls in the same order each time it runs on the same
 * build.
 */
#include "Compare.h"

#include <array>
#include <map>
#include <utility>

#include "Command.h"
#include "ScenarioReader.h"
#include "Text.h"
#include "qorsim/World.h"

namespace qorksrx {
namespace sim {
namespace {

// Finds the first position at which two lists part; later differences are not looked for. For {1,
// 2, 3} against {1, 2} the loop stops at 2, giving index 2, linked 3 and no baseline value.
template <class T, class Same>
std::optional<Divergence<T>> Differ(const std::vector<T>& a, const std::vector<T>& b, Same same) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && same(a[i], b[i])) ++i;
  // Both ends are reached together only when the lists have equal length and every pair matched.
  if (i == a.size() && i == b.size()) return std::nullopt;
  Divergence<T> d;
  d.index = i;
  // A side whose list ended at the index stays empty, which the printers show as "none" or null.
  if (i < a.size()) d.linked = a[i];
  if (i < b.size()) d.baseline = b[i];
  return d;
}

template <class T>
std::optional<Divergence<T>> Differ(const std::vector<T>& a, const std::vector<T>& b) {
  return Differ(a, b, [](const T& x, const T& y) { return x == y; });
}

// References are compared as a sequence of their own, so one extra AddRef does not shift the
// position of every platform call after it.
bool IsReference(const TraceCall& c) { return c.op == "AddRef" || c.op == "Release"; }

// A trace entry as a number (FNV-1a over what makes two entries the same:
// the call with its arguments, its result and the fault that changed it). A run keeps these,
// not its entries: the traces of a large scenario are never held at once.
std::uint64_t Digest(const TraceCall& c) {
  std::uint64_t h = 14695981039346656037ull;
  const auto mix = [&h](const void* data, std::size_t n) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    // The multiplication is meant to wrap: unsigned arithmetic keeps the low 64 bits.
    for (std::size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  };
  // The length goes in before the characters, so that "ab" followed by "c" does not feed in the
  // same bytes as "a" followed by "bc".
  const auto text = [&mix](const std::string& t) {
    const std::uint64_t n = t.size();
    mix(&n, sizeof n);
    mix(t.data(), t.size());
  };
  text(c.target);
  text(c.op);
  const std::uint64_t args = c.args.size();
  mix(&args, sizeof args);
  for (const qorsim::Arg& a : c.args) {
    text(a.name);
    // Widened into an array of one type, which has no padding, so every byte mixed in has a
    // defined value.
    const long long value[3] = {static_cast<long long>(a.type), a.null ? 1 : 0, a.number};
    mix(value, sizeof value);
    text(a.text);
  }
  // The first number tells a call without a result, {0, 0}, from one whose result is 0, {1, 0}.
  const std::int32_t result[2] = {c.result ? 1 : 0, c.result.value_or(0)};
  mix(result, sizeof result);
  if (c.fault) {
    text(c.fault->pointer);
    const std::int32_t fault[2] = {static_cast<std::int32_t>(c.fault->kind), c.fault->result};
    mix(fault, sizeof fault);
  }
  return h;
}

// Where the baseline's platform calls (or references) of a step first left
// the linked build's: the entries it made, and the first that differs.
struct Leaving {
  std::size_t count = 0;
  // Set once, at the first difference, and its index then stays; `count` goes on counting.
  std::optional<Divergence<TraceCall>> at;
};

// Pairs the two lists by id and returns, in sorted order, the ids whose `items` differ. An id
// found in one list alone counts as differing, even if its items are empty.
template <class Items>
std::vector<std::string> DifferingCalls(const std::vector<CallsOutcome>& a,
                                        const std::vector<CallsOutcome>& b, Items items) {
  std::map<std::string, std::pair<const CallsOutcome*, const CallsOutcome*>> byId;
  for (const CallsOutcome& c : a) byId[c.id].first = &c;
  for (const CallsOutcome& c : b) byId[c.id].second = &c;
  std::vector<std::string> out;
  for (const auto& [id, pair] : byId) {
    const bool same = pair.first != nullptr && pair.second != nullptr &&
                      items(*pair.first) == items(*pair.second);
    if (!same) out.push_back(id);
  }
  return out;
}

// Joins the exception flag, its text and the result, so that a step that threw and one that
// returned can be compared with a single ==.
StepResult ResultOf(const StepOutcome& s) {
  return StepResult{s.exception, s.exceptionText, s.result};
}

// Here `a` is the linked build and `b` the baseline, and each pair keeps that order. `call` and
// `reference` stay empty: CompareBuilds fills them from the traces.
StepDifference CompareStep(std::size_t index, const StepOutcome& a, const StepOutcome& b) {
  StepDifference d;
  d.step = index;
  if (!(ResultOf(a) == ResultOf(b))) d.result = std::make_pair(ResultOf(a), ResultOf(b));
  // The two worlds are built from one scenario: their sets come in one order.
  for (std::size_t i = 0; i < a.sets.size() && i < b.sets.size(); ++i) {
    const SetOutcome& x = a.sets[i];
    const SetOutcome& y = b.sets[i];
    SetDifference s;
    s.id = x.id;
    s.editor = x.editor;
    s.highlight = x.highlight;
    // The three comparisons are independent, and a set is listed if at least one of them found
    // something.
    s.reception = Differ(x.received, y.received);
    if (x.emptied != y.emptied) s.emptied = std::make_pair(x.emptied, y.emptied);
    if (x.dispatched != y.dispatched) s.dispatched = std::make_pair(x.dispatched, y.dispatched);
    if (s.reception || s.emptied || s.dispatched) d.sets.push_back(std::move(s));
  }
  d.contentCalls = DifferingCalls(a.contentCalls, b.contentCalls,
                                  [](const CallsOutcome& c) { return c.content; });
  d.xManagerCalls = DifferingCalls(a.xManagerCalls, b.xManagerCalls,
                                   [](const CallsOutcome& c) { return c.xPaths; });
  d.audit = Differ(a.audit, b.audit);
  return d;
}

// Decides whether a step is reported at all. A new field in StepDifference has to be tested here
// too, or a step that differs in that field alone is dropped.
bool Differs(const StepDifference& d) {
  return d.result || !d.sets.empty() || !d.contentCalls.empty() || !d.xManagerCalls.empty() ||
         d.call || d.reference || d.audit;
}

// ---- text

void Print(std::ostream& out, const std::string& text) { out << Shown(text) << '\n'; }

std::string ResultOfText(const StepResult& r) {
  return r.exception ? "exception: " + r.exceptionText : ResultText(r.result);
}

std::string Nth(std::size_t index) { return std::to_string(index + 1); }

// Prints the position counted from one. If a side is missing, its list ended at the index, so the
// index is also its length: index 2 prints as entry 3, with "none (2 in all)" for the shorter
// side.
template <class T, class Render>
void PrintPair(std::ostream& out, const std::string& what, const Divergence<T>& d, Render render) {
  Print(out, "  " + what + " " + Nth(d.index) + ":");
  const std::string none = "none (" + std::to_string(d.index) + " in all)";
  Print(out, "    linked:   " + (d.linked ? render(*d.linked) : none));
  Print(out, "    baseline: " + (d.baseline ? render(*d.baseline) : none));
}

std::string SetName(const SetDifference& s) {
  return std::string(s.highlight ? "highlight set " : "selection set ") + s.id +
         (s.editor.empty() ? "" : " of editor " + s.editor);
}

// ---- JSON

Json ResultJson(const StepResult& r) {
  if (r.exception) return Json{{"result", "exception"}, {"exception", r.exceptionText}};
  return Json{{"result", ResultName(r.result)}};
}

// The result and fault keys are left out, not set to null, when the call has none.
Json TraceEntryJson(const TraceCall& c) {
  Json j = {{"call", CallText(c)}};
  if (c.result) j["result"] = ResultName(*c.result);
  if (c.fault) j["fault"] = c.fault->pointer;
  return j;
}

// The position counts from one, as in the text. A side whose list ended is null, so both keys are
// there in every case.
template <class T, class Render>
Json PairJson(const Divergence<T>& d, Render render) {
  return Json{{"position", d.index + 1},
              {"linked", d.linked ? render(*d.linked) : Json()},
              {"baseline", d.baseline ? render(*d.baseline) : Json()}};
}

Json CountJson(const std::pair<int, int>& p) {
  return Json{{"linked", p.first}, {"baseline", p.second}};
}

}  // namespace

// Works on a copy of the caller's options, changing `members` and `onCall` between the runs while
// the other settings stay the same for all of them.
BuildComparison CompareBuilds(const Scenario& scenario, const LibraryMembers& baseline,
                              const RunOptions& hooks) {
  RunOptions options = hooks;
  options.trace = true;
  options.dropObjects = nullptr;
  // Wraps the caller's hook instead of replacing it: references are switched on in the journal of
  // every world built, then the caller's own hook runs.
  options.afterBuild = [&hooks](qorsim::World& world) {
    world.SetJournalReferences(true);
    if (hooks.afterBuild) hooks.afterBuild(world);
  };
  const std::size_t steps = scenario.steps.size();
  // The linked build's trace, as digests: [step][0] its platform calls,
  // [step][1] its references.
  std::vector<std::array<std::vector<std::uint64_t>, 2>> digests(steps);
  options.onCall = [&digests](std::size_t step, TraceCall&& call) {
    digests[step][IsReference(call) ? 1 : 0].push_back(Digest(call));
  };
  // Has to finish before the baseline starts, whose callback reads the complete digests.
  const RunOutcome linked = RunScenario(scenario, options);

  // The baseline's, held against them as it runs.
  std::vector<std::array<Leaving, 2>> leaving(steps);
  options.members = &baseline;
  options.onCall = [&digests, &leaving](std::size_t step, TraceCall&& call) {
    const int kind = IsReference(call) ? 1 : 0;
    Leaving& l = leaving[step][kind];
    const std::vector<std::uint64_t>& mine = digests[step][kind];
    // The length is tested first, which keeps the index within `mine`. With linked entries A, B
    // and baseline entries A, C, D, the difference is recorded at index 1 with C, and D is merely
    // counted. With baseline entries A, B, C it is recorded at index 2, where the linked build has
    // nothing.
    if (!l.at && (l.count >= mine.size() || mine[l.count] != Digest(call))) {
      l.at.emplace();
      l.at->index = l.count;
      l.at->baseline = std::move(call);
    }
    ++l.count;
  };
  const RunOutcome other = RunScenario(scenario, options);
  bool fetch = false;
  for (std::size_t i = 0; i < steps; ++i) {
    for (int kind : {0, 1}) {
      Leaving& l = leaving[i][kind];
      // The baseline matched as far as it went but stopped early, which its callback could not
      // notice. With 3 linked entries and 2 from the baseline, the difference is at index 2 and
      // has no baseline entry.
      if (!l.at && l.count < digests[i][kind].size()) {
        l.at.emplace();
        l.at->index = l.count;
      }
      // A third run is needed only if the linked build has an entry at the index; if its list
      // ended there, there is nothing to fetch.
      fetch = fetch || (l.at && l.at->index < digests[i][kind].size());
    }
  }
  // The next run does not read the digests, so their memory is given back first.
  digests.clear();

  // The linked build's entries where the baseline's left them, from a run
  // of their own: the same steps in a world built the same way make the
  // same calls.
  if (fetch) {
    std::vector<std::array<std::size_t, 2>> seen(steps, {0, 0});
    // Back to the members of the first run, or the entries fetched would be the baseline's.
    options.members = hooks.members;
    options.onCall = [&seen, &leaving](std::size_t step, TraceCall&& call) {
      const int kind = IsReference(call) ? 1 : 0;
      Leaving& l = leaving[step][kind];
      // `seen` counts the entries of each step and kind as the first run stored them, so this
      // picks the entry whose digest failed to match.
      if (l.at && l.at->index == seen[step][kind]) l.at->linked = std::move(call);
      ++seen[step][kind];
    };
    RunScenario(scenario, options);
  }

  BuildComparison c;
  c.steps = linked.steps.size();
  // Kept apart from the differences: two builds with the same audit problem compare as the same
  // but are not clean.
  c.auditClean = linked.AuditClean() && other.AuditClean();
  for (std::size_t i = 0; i < linked.steps.size() && i < other.steps.size(); ++i) {
    StepDifference d = CompareStep(i, linked.steps[i], other.steps[i]);
    d.call = std::move(leaving[i][0].at);
    d.reference = std::move(leaving[i][1].at);
    // Asked after the trace differences have been moved in; a step that differs in its calls alone
    // would otherwise be lost.
    if (Differs(d)) c.differing.push_back(std::move(d));
  }
  return c;
}

// Prints the differing steps and then one summary line. `scenario` must be the one that was
// compared, as d.step indexes its steps.
void PrintComparisonText(std::ostream& out, const std::string& file, const Scenario& scenario,
                         const BuildComparison& c) {
  for (const StepDifference& d : c.differing) {
    const StepSpec& spec = scenario.steps[d.step];
    Print(out, file + ": step " + Nth(d.step) +
                   (spec.title.empty() ? "" : " (" + spec.title + ")") + " differs:");
    if (d.result) {
      Print(out, "  result:");
      Print(out, "    linked:   " + ResultOfText(d.result->first));
      Print(out, "    baseline: " + ResultOfText(d.result->second));
    }
    for (const SetDifference& s : d.sets) {
      if (s.reception) PrintPair(out, SetName(s) + ", reception", *s.reception, ReceivedText);
      if (s.emptied) {
        Print(out, "  " + SetName(s) + ", emptied: linked " + std::to_string(s.emptied->first) +
                       ", baseline " + std::to_string(s.emptied->second));
      }
      if (s.dispatched) {
        Print(out, "  " + SetName(s) + ", dispatched: linked " +
                       std::to_string(s.dispatched->first) + ", baseline " +
                       std::to_string(s.dispatched->second));
      }
    }
    for (const std::string& id : d.contentCalls) Print(out, "  content highlighting of " + id);
    for (const std::string& id : d.xManagerCalls) Print(out, "  X manager calls of " + id);
    if (d.call) PrintPair(out, "platform call", *d.call, TraceText);
    if (d.reference) PrintPair(out, "reference taken or given back", *d.reference, TraceText);
    if (d.audit) {
      PrintPair(out, "audit problem", *d.audit, [](const std::string& s) { return s; });
    }
  }
  // Two differing steps out of five give "DIFFERENT FILE: 2 of 5 step(s) differ". Audit problems
  // are added to either form, so a SAME line can carry them too.
  std::string summary = c.Same() ? "SAME " + file + ": " + std::to_string(c.steps) + " step(s)"
                                 : "DIFFERENT " + file + ": " + std::to_string(c.differing.size()) +
                                       " of " + std::to_string(c.steps) + " step(s) differ";
  if (!c.auditClean) summary += ", audit problems";
  Print(out, summary);
}

// Gives the same content as the text. A key inside a step is present only if that part differs,
// apart from the step's number and its title, if it has one.
Json ComparisonJson(const std::string& file, const Scenario& scenario, const BuildComparison& c) {
  Json steps = Json::array();
  for (const StepDifference& d : c.differing) {
    const StepSpec& spec = scenario.steps[d.step];
    Json j = {{"step", d.step + 1}};
    if (!spec.title.empty()) j["title"] = spec.title;
    if (d.result) {
      j["result"] = {{"linked", ResultJson(d.result->first)},
                     {"baseline", ResultJson(d.result->second)}};
    }
    if (!d.sets.empty()) {
      Json sets = Json::array();
      for (const SetDifference& s : d.sets) {
        Json set = {{"id", s.id}, {"highlight", s.highlight}};
        if (!s.editor.empty()) set["editor"] = s.editor;
        if (s.reception) set["reception"] = PairJson(*s.reception, ReceivedEntryJson);
        if (s.emptied) set["emptied"] = CountJson(*s.emptied);
        if (s.dispatched) set["dispatched"] = CountJson(*s.dispatched);
        sets.push_back(std::move(set));
      }
      j["sets"] = std::move(sets);
    }
    if (!d.contentCalls.empty()) j["contentCalls"] = d.contentCalls;
    if (!d.xManagerCalls.empty()) j["xManagerCalls"] = d.xManagerCalls;
    if (d.call) j["call"] = PairJson(*d.call, TraceEntryJson);
    if (d.reference) j["reference"] = PairJson(*d.reference, TraceEntryJson);
    if (d.audit) j["audit"] = PairJson(*d.audit, [](const std::string& s) { return Json(s); });
    steps.push_back(std::move(j));
  }
  // `steps` is the number of steps compared, while `differing` holds the details and is an empty
  // array when the builds agree.
  return Json{{"file", file},
              {"steps", c.steps},
              {"same", c.Same()},
              {"auditClean", c.auditClean},
              {"differing", std::move(steps)}};
}

}  // namespace sim
}  // namespace qorksrx
