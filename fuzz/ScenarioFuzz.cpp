// Fuzz target of the scenario reader: any bytes give either a message (with
// its place in the file, lower case, no final period) or a valid scenario.
// A small valid scenario is also run, and the host's audit must stay clean;
// its verdict must account for every fault that never acted, and every
// place it names (a mismatch's, a step's) must have been recorded as the
// text has it;
// the smallest are also printed by the command, whose text must hold no
// character that could steer a terminal, and drawn as a report page, whose
// scenario texts must all stay inside its data block, escaped as on the
// terminal.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "Cli.h"
#include "JsonText.h"
#include "Report.h"
#include "Runner.h"
#include "ScenarioReader.h"

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& detail) {
  std::fprintf(stderr, "scenario fuzz: %s\n  %s\n", what.c_str(), detail.c_str());
  std::abort();
}

// The first raw control character (C0 but the line feed, DEL, C1) or
// bidirectional control in `text`, as its offset; npos when none.
std::size_t RawControl(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const unsigned char next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    const unsigned char third = i + 2 < text.size() ? static_cast<unsigned char>(text[i + 2]) : 0;
    if ((c < 0x20 && c != '\n') || c == 0x7f) return i;
    if (c == 0xC2 && next >= 0x80 && next <= 0x9F) return i;
    if (c == 0xD8 && next == 0x9C) return i;  // U+061C
    if (c == 0xE2 && next == 0x80 &&
        (third == 0x8E || third == 0x8F || (third >= 0xAA && third <= 0xAE))) {
      return i;
    }
    if (c == 0xE2 && next == 0x81 && third >= 0xA6 && third <= 0xA9) return i;
  }
  return std::string::npos;
}

// The page around its data block, as written for no data at all: what comes
// before the block's text and what comes after it.
struct PageFrame {
  std::string before, after;
};

const PageFrame& EmptyPage() {
  static const PageFrame frame = [] {
    const qorksrx::sim::Json none = qorksrx::sim::Json::object();
    std::ostringstream page;
    qorksrx::sim::WriteReport(page, none);
    const std::string html = page.str();
    const std::string open = "id=\"report-data\">";
    const std::size_t at = html.find(open);
    if (at == std::string::npos) Fail("the page has no data block", html.substr(0, 200));
    const std::size_t from = at + open.size();
    return PageFrame{html.substr(0, from),
                     html.substr(from + qorksrx::sim::EmbeddedJson(none).size())};
  }();
  return frame;
}

// The report page of a run: the same page as for no data but for the data
// block, which holds the data and nothing that could end it, open a comment
// or a tag, or steer the text around it.
void CheckReport(const qorksrx::sim::Scenario& scenario, const qorksrx::sim::RunOutcome& run,
                 const std::vector<qorksrx::sim::Mismatch>& mismatches) {
  const qorksrx::sim::Json data = qorksrx::sim::ReportData("f", scenario, run, mismatches);
  std::ostringstream page;
  qorksrx::sim::WriteReport(page, data);
  const std::string html = page.str();
  const PageFrame& frame = EmptyPage();
  const std::string block = qorksrx::sim::EmbeddedJson(data);
  if (html.size() != frame.before.size() + block.size() + frame.after.size() ||
      html.compare(0, frame.before.size(), frame.before) != 0 ||
      html.compare(frame.before.size(), block.size(), block) != 0 ||
      html.compare(html.size() - frame.after.size(), frame.after.size(), frame.after) != 0) {
    Fail("the page differs from the empty page outside its data block", block.substr(0, 200));
  }
  const std::size_t markup = block.find_first_of("<>&");
  if (markup != std::string::npos) {
    Fail("markup characters in the data block", block.substr(markup < 40 ? 0 : markup - 40, 80));
  }
  const std::size_t raw = RawControl(block);
  if (raw != std::string::npos) {
    Fail("a raw control character in the data block", block.substr(raw < 40 ? 0 : raw - 40, 80));
  }
  if (qorksrx::sim::Json::parse(block) != data) Fail("the data block reads back otherwise", "");
}

// The verdict's faults that never acted: each is a fault of the scenario,
// named by its place and given to the step it belongs to (none for the
// scenario's own), one for each fault the run saw change no call, and any of
// them fails the verdict.
void CheckIdleFaults(const qorksrx::sim::Scenario& scenario, const qorksrx::sim::RunOutcome& run,
                     const qorksrx::sim::Verdict& verdict) {
  using qorksrx::sim::Mismatch;
  std::size_t idle = 0;
  for (const Mismatch& m : verdict.mismatches) {
    if (m.kind != Mismatch::IdleFault) continue;
    ++idle;
    bool named = false;
    if (m.step == Mismatch::kNoStep) {
      for (const qorksrx::sim::FaultSpec& f : scenario.faults)
        named = named || f.pointer == m.pointer;
    } else if (m.step < scenario.steps.size()) {
      const qorksrx::sim::StepSpec& s = scenario.steps[m.step];
      for (const qorksrx::sim::FaultSpec& f : s.faults) named = named || f.pointer == m.pointer;
      named = named || (s.failCall && s.failCall->pointer == m.pointer);
    }
    if (!named) Fail("an idle fault that is no fault of its step or scenario", m.pointer);
  }
  std::size_t unused = 0;
  for (const qorksrx::sim::FaultUse& use : run.faults) unused += use.acted == 0 ? 1 : 0;
  if (idle != verdict.idleFaults || idle != unused) {
    Fail("the idle faults do not add up", std::to_string(idle) + " listed, " +
                                              std::to_string(verdict.idleFaults) + " counted, " +
                                              std::to_string(unused) + " in the run");
  }
  if (idle != 0 && verdict.kind != qorksrx::sim::Verdict::Fail) {
    Fail("a fault never acted and the verdict is not FAIL",
         qorksrx::sim::VerdictName(verdict.kind));
  }
}

// The places recorded while the text was read are where the text has them,
// for every place that the command may name after the run.
void CheckPlaces(std::string_view text, const qorksrx::sim::Places& places,
                 const qorksrx::sim::Scenario& scenario,
                 const std::vector<qorksrx::sim::Mismatch>& mismatches) {
  std::vector<std::string> named;
  for (const qorksrx::sim::Mismatch& m : mismatches) named.push_back(m.pointer);
  for (const qorksrx::sim::StepSpec& s : scenario.steps) named.push_back(s.pointer);
  for (const std::string& pointer : named) {
    const qorksrx::sim::Position want = qorksrx::sim::Locate(text, pointer);
    const qorksrx::sim::Position got = places.Of(pointer);
    if (want.line != got.line || want.column != got.column) {
      Fail("a place recorded otherwise than the text has it",
           pointer + ": " + std::to_string(got.line) + ":" + std::to_string(got.column) +
               ", the text " + std::to_string(want.line) + ":" + std::to_string(want.column));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  qorksrx::sim::Scenario scenario;
  qorksrx::sim::ReadError error;
  qorksrx::sim::Places places;
  qorksrx::sim::ReadExtras extras;
  extras.places = &places;
  if (!qorksrx::sim::ReadScenario(text, scenario, error, extras)) {
    const std::string line = qorksrx::sim::FormatError("p", "f", error);
    if (error.message.empty()) Fail("an error without a message", line);
    if (std::isupper(static_cast<unsigned char>(error.message[0])) || error.message.back() == '.') {
      Fail("a message not in lower case or with a final period", line);
    }
    // Every problem of a file has a place in it.
    if (error.position.line < 1 || error.position.column < 1) Fail("an error without place", line);
    return 0;
  }
  // Run what is small enough to run quickly.
  std::size_t work = scenario.objects.size();
  for (const qorksrx::sim::StepSpec& s : scenario.steps)
    work += 8 + s.paths.size() + s.objects.size();
  if (work > 400) return 0;
  qorksrx::sim::RunOptions options;
  options.trace = work <= 100;
  const qorksrx::sim::RunOutcome run = qorksrx::sim::RunScenario(scenario, options);
  if (!run.AuditClean()) {
    for (const auto& step : run.steps) {
      for (const std::string& line : step.audit) Fail("the host's audit is not clean", line);
    }
  }
  const qorksrx::sim::Verdict verdict = qorksrx::sim::Judge(scenario, run);
  CheckIdleFaults(scenario, run, verdict);
  const std::vector<qorksrx::sim::Mismatch>& mismatches = verdict.mismatches;
  CheckPlaces(text, places, scenario, mismatches);
  if (work > 100) return 0;
  CheckReport(scenario, run, mismatches);
  // The text that reaches a terminal, with every part of the output.
  std::ostringstream out;
  qorksrx::sim::PrintRunText(out, "f", scenario, run);
  for (const qorksrx::sim::Mismatch& m : mismatches) out << m.message;
  const std::string shown = out.str();
  const std::size_t at = RawControl(shown);
  if (at != std::string::npos) {
    Fail("a raw control character in the text output", shown.substr(at < 40 ? 0 : at - 40, 80));
  }
  return 0;
}
