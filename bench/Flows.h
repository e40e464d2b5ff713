// The flows that the benchmarks measure: each is a world of the simulated
// host, one call of the library in it, and its floor, a direct loop that makes
// the same platform calls and allocations in the same order without the
// library. The floor is what the host alone costs; the library's own cost is
// the difference.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QORPlatform.h"
#include "qorsim/World.h"

namespace qorbench {

// How a flow's world is set up.
enum class Use {
  // Journal on, sets recording: the floor test compares what both sides did.
  Observe,
  // Journal off, sets not recording, released path elements freed at once,
  // no per-item check: the world does not grow from call to call, and no
  // call costs in proportion to the world's size.
  Measure,
};

class Flow {
 public:
  explicit Flow(Use use);
  virtual ~Flow() = default;
  Flow(const Flow&) = delete;
  Flow& operator=(const Flow&) = delete;

  // One call of the library, and the same work done by the floor.
  virtual HRESULT Library() = 0;
  virtual HRESULT Floor() = 0;
  // Items handled by one call (paths, picked objects, occurrences...).
  long Items() const { return m_items; }

  // What the world's sets received and counted, per set, for the floor test.
  std::vector<std::string> Observation() const;
  // Empty when the world is sound after a call: no reference kept, no
  // identifier, list or path element of the caller still alive.
  std::string Check();

  qorsim::World& World() { return *m_world; }

 protected:
  // The selection flows keep their picked-object list here, made before the
  // world so that the audit does not count it as the caller's.
  std::unique_ptr<QORListPtrQORBaseUnknown> m_picked;
  std::unique_ptr<qorsim::World> m_world;
  std::vector<qorsim::Object*> m_editors;
  long m_items = 0;
};

struct FlowSpec {
  std::string name;
  // Sizes benchmarked and counted; the floor test uses `testSize`.
  std::vector<long> sizes;
  long testSize;
  std::function<std::unique_ptr<Flow>(long size, Use use)> make;
};

// Every flow, in the order the benchmarks run.
const std::vector<FlowSpec>& Flows();

}  // namespace qorbench
