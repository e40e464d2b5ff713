// The highlight report: one self-contained HTML page that draws what every
// step of a scenario did. For each step, each editor's tree with the nodes
// that its selection set and its highlight set received, and for each input
// item (a picked object or an identifier path) the platform calls made for
// it. The page carries its data as JSON and a fixed script that draws it;
// nothing from the scenario is ever written as markup.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "JsonText.h"
#include "Runner.h"
#include "Scenario.h"

namespace qorksrx {
namespace sim {

struct ReportOptions {
  // Platform calls kept on the page per step; the items with a failed or
  // faulted call are kept first, then the others in input order. The
  // remaining items show the number of their calls only.
  std::size_t callsPerStep = 20000;
};

class CallGrouper;

// Texts kept side by side in blocks, each found again by the place Add gave
// it: no heap block and no string for each, and no block moved or left half
// empty as they grow. A text longer than a block has a block of its own.
class TextStore {
 public:
  using Place = std::uint64_t;
  Place Add(std::string_view text);
  std::string_view Get(Place place) const;
  std::size_t Blocks() const { return m_blocks.size(); }

  static constexpr std::size_t kBlock = 64 * 1024;

 private:
  // Each text as its length in 4 bytes and its bytes.
  std::vector<std::string> m_blocks;
};

// What the page keeps of each step's calls, taken one call at a time as the
// steps run (RunOptions::onCall), so that no step's whole trace is ever
// held: each call's group and its item's counts, and the calls themselves
// of twice the page's budget at most while the step runs (the clean items
// last in input order let go first, then the troubled ones), of the items
// the page keeps once it is over.
class ReportCalls {
 public:
  ReportCalls(const Scenario& scenario, const ReportOptions& options = ReportOptions());
  ~ReportCalls();
  ReportCalls(const ReportCalls&) = delete;
  ReportCalls& operator=(const ReportCalls&) = delete;

  // The next call of step `step` (0-based); the steps come in order.
  void Add(std::size_t step, TraceCall&& call);
  // No more calls of that step: only the calls of the items the page keeps
  // stay.
  void Finish(std::size_t step);
  void FinishAll();

  const ReportOptions& Options() const { return m_options; }
  std::size_t Items(std::size_t step) const;
  std::size_t Calls(std::size_t step) const;  // the step's calls, kept or not
  // The calls held now, over all steps.
  std::size_t Held() const;

  // What a step's X managers and content highlighters received, credited
  // to each item whose identifier a path ends with: how many, the first
  // three as the item's outcome shows them.
  struct HandedOver {
    std::size_t count = 0;
    std::vector<std::string> first;
  };
  // One for each item, or none when the step handed nothing over.
  std::vector<HandedOver> HandedOverTo(std::size_t step, const StepOutcome& outcome) const;
  Json ItemJson(std::size_t step, std::size_t item, const HandedOver* handed = nullptr) const;
  Json StepCallsJson(std::size_t step) const;  // the calls for the step as a whole
  // Whether the step's E_FAIL is the result's initial value, never written
  // because only the way of instances and references ran.
  bool ResultUnwritten(std::size_t step, const StepOutcome& outcome) const;

 private:
  struct Group;
  struct Item;
  struct Step;
  Json GroupJson(std::size_t step, std::size_t group) const;

  const Scenario& m_scenario;
  ReportOptions m_options;
  std::unordered_map<std::string, std::string> m_windows;  // a window's editor
  // For each step, whether every input item leads to an object that takes
  // the way of instances and references: known from the objects' fields,
  // which may be gone once the world is built.
  std::vector<bool> m_instanceWay;
  std::vector<Step> m_steps;
};

// What the page draws, as JSON (the tests read it): from the calls taken as
// the steps ran, or from the steps' traces. A step lists its unmet
// expectations from `mismatches`; the faults that never acted come from the
// run's own records, a step's under it and the scenario's at the top.
Json ReportData(const std::string& file, const Scenario& scenario, const RunOutcome& run,
                const std::vector<Mismatch>& mismatches, ReportCalls& calls);
Json ReportData(const std::string& file, const Scenario& scenario, const RunOutcome& run,
                const std::vector<Mismatch>& mismatches,
                const ReportOptions& options = ReportOptions());

// The page: the fixed style and script, with `data` embedded so that no
// text of it can end the data block or start markup.
void WriteReport(std::ostream& out, const Json& data);
// The same page, its data written step by step and item by item as it is
// made, never whole: the bytes of WriteReport(out, ReportData(...)).
void WriteReport(std::ostream& out, const std::string& file, const Scenario& scenario,
                 const RunOutcome& run, const std::vector<Mismatch>& mismatches,
                 ReportCalls& calls);

// The data as it is embedded in the page.
std::string EmbeddedJson(const Json& data);

}  // namespace sim
}  // namespace qorksrx
