#include "Flows.h"

#include <string>
#include <utility>

#include "Floors.h"
#include "PrivateMembers.h"
#include "QORKSRXManagerServices.h"

namespace qorbench {

using qorsim::Object;

Flow::Flow(Use use) {
  // Made while no world is bound, so that the audit leaves it out.
  m_picked = std::make_unique<QORListPtrQORBaseUnknown>(0);
  m_world = std::make_unique<qorsim::World>();
  if (use == Use::Measure) {
    m_world->SetJournaling(false);
    m_world->SetRecordingSets(false);
    m_world->SetKeepReleasedPaths(false);
    // The per-item check walks the whole world at every item.
    m_world->SetItemCheck(false);
  }
}

std::vector<std::string> Flow::Observation() const {
  std::vector<std::string> out;
  for (const Object* editor : m_editors) {
    for (const Object* set : {editor->selectionSet, editor->highlightSet}) {
      const qorsim::SetRecord& r = set->record;
      std::string line = set->Name() + ": emptied " + std::to_string(r.emptied) + ", dispatched " +
                         std::to_string(r.dispatched) + ";";
      for (const qorsim::Received& e : r.received) {
        line += " " + e.Path() + "(" + std::to_string(e.flag) + ")";
      }
      out.push_back(std::move(line));
    }
  }
  return out;
}

std::string Flow::Check() {
  // The sets keep their own references; the caller must keep none.
  if (m_world->LivePathElements() != 0) return "path elements still referenced by the caller";
  if (m_world->LiveIds() != 0) return "identifiers still allocated";
  if (m_world->LiveCollections() != 0) return "collections still allocated";
  std::vector<std::string> report = m_world->TakeAuditReport();
  return report.empty() ? std::string() : "audit: " + report.front();
}

namespace {

constexpr long kThousand = 1000;
const std::vector<long> kUpToMillion = {kThousand, 10 * kThousand, 100 * kThousand,
                                        1000 * kThousand};
const std::vector<long> kUpToHundredThousand = {kThousand, 10 * kThousand, 100 * kThousand};

// One editor below a tree node, N plain components of which every tenth is
// not loaded in the session, and a list naming each once.
class DriverFlow final : public Flow {
 public:
  DriverFlow(long size, Use use, int mode) : Flow(use), m_mode(mode) {
    qorsim::World& w = World();
    m_editor = &w.AddEditor("editor");
    m_editor->rootChain = {&w.AddTreeNode("root", 4)};
    m_editors = {m_editor};
    std::vector<std::vector<const Object*>> paths;
    paths.reserve(static_cast<std::size_t>(size));
    for (long i = 0; i < size; ++i) {
      Object& c = w.AddComponent("c" + std::to_string(i));
      c.loaded = i % 10 != 9;
      paths.push_back({&c});
    }
    m_paths = &w.MakePathList(paths);
    m_items = size;
  }
  HRESULT Library() override {
    return QORKSRXManagerServices::XHighlightInKSREditor(m_editor->Identity(), *m_paths, m_mode);
  }
  HRESULT Floor() override {
    return floors::HighlightInEditor(m_editor->Identity(), *m_paths, m_mode);
  }

 private:
  int m_mode;
  Object* m_editor = nullptr;
  const QORRawCollPV* m_paths = nullptr;
};

// A current layout of W windows, each on an editor of its own below a tree
// node, and N picked objects: plain components, or instances, each with a
// reference of its own and one occurrence under every editor's root. The
// roots are product nodes (type 8), not RFLP roots: an instance goes through
// both RFLP lookups, which stop at the root, to its occurrences under the
// root.
class SelectionFlow final : public Flow {
 public:
  SelectionFlow(long size, Use use, int windows, bool instances, int mode)
      : Flow(use), m_mode(mode) {
    qorsim::World& w = World();
    std::vector<Object*> windowObjects;
    for (int i = 0; i < windows; ++i) {
      const std::string n = std::to_string(i);
      Object& editor = w.AddEditor("editor" + n);
      editor.rootChain = {&w.AddTreeNode("root" + n, instances ? 8 : 4)};
      m_editors.push_back(&editor);
      windowObjects.push_back(&w.AddWindow("window" + n, &editor));
    }
    w.SetCurrentLayout(&w.AddLayout("layout", windowObjects));
    for (long i = 0; i < size; ++i) {
      const std::string n = std::to_string(i);
      Object& picked =
          instances ? w.AddInstance("i" + n, &w.AddReference("r" + n)) : w.AddComponent("c" + n);
      if (instances) {
        Object& occurrence = w.AddOccurrence("o" + n);
        for (Object* editor : m_editors) {
          picked.occurrences[editor->rootChain.front()] = {&occurrence};
        }
      }
      m_picked->Append(picked.Identity());
    }
    m_items = size;
  }
  HRESULT Library() override {
    return QORKSRXManagerServices::XHighlightSelection(*m_picked, m_mode);
  }
  HRESULT Floor() override { return floors::HighlightSelection(*m_picked, m_mode); }

 private:
  int m_mode;
};

// An RFLP editor below a tree node and N paths of which every second names a
// component that is not loaded in the session.
class RFLPEditorFlow final : public Flow {
 public:
  RFLPEditorFlow(long size, Use use) : Flow(use) {
    qorsim::World& w = World();
    m_editor = &w.AddEditor("editor");
    m_editor->rootChain = {&w.AddTreeNode("root", 4)};
    m_editors = {m_editor};
    std::vector<std::vector<const Object*>> paths;
    paths.reserve(static_cast<std::size_t>(size));
    for (long i = 0; i < size; ++i) {
      Object& c = w.AddComponent("c" + std::to_string(i));
      c.loaded = i % 2 == 0;
      paths.push_back({&c});
    }
    m_paths = &w.MakePathList(paths);
    m_items = size;
  }
  HRESULT Library() override {
    return QORKSRXManagerServices::XHighlightInRFLPEditor(m_editor->Identity(), *m_paths);
  }
  HRESULT Floor() override { return floors::HighlightInRFLPEditor(m_editor->Identity(), *m_paths); }

 private:
  Object* m_editor = nullptr;
  const QORRawCollPV* m_paths = nullptr;
};

// A reference with I instances under a node whose component set has C
// components, each instance with k occurrences of its own under each
// component: C x I x k path elements per call. The member never empties its
// set (its caller does), so both sides empty the selection set first.
class RFLPEntityFlow final : public Flow {
 public:
  RFLPEntityFlow(long instances, Use use, int components, int occurrences) : Flow(use) {
    qorsim::World& w = World();
    m_editor = &w.AddEditor("editor");
    m_editors = {m_editor};
    m_node = &w.AddTreeNode("node", 5).Offer(qorsim::Iface::PLMComponentsSet);
    for (int j = 0; j < components; ++j) {
      m_node->links->components.push_back(&w.AddComponent("comp" + std::to_string(j)));
    }
    m_reference = &w.AddReference("ref");
    for (long i = 0; i < instances; ++i) {
      Object& instance = w.AddInstance("inst" + std::to_string(i), m_reference);
      for (Object* component : m_node->links->components) {
        std::vector<Object*>& under = instance.occurrences[component];
        for (int k = 0; k < occurrences; ++k) {
          under.push_back(&w.AddOccurrence(instance.Name() + "/" + component->Name() + "/o" +
                                           std::to_string(k)));
        }
      }
    }
    m_items = instances * components * occurrences;
  }
  HRESULT Library() override {
    auto* editor = static_cast<QORFrmEditor*>(m_editor->Identity());
    editor->GetCSO()->Empty(1);
    return qorksrx_support::PrivateMembers::HighlightRFLPEntity(editor, m_reference->Identity(),
                                                                m_node->Identity(), 1);
  }
  HRESULT Floor() override {
    auto* editor = static_cast<QORFrmEditor*>(m_editor->Identity());
    editor->GetCSO()->Empty(1);
    return floors::HighlightRFLPEntity(editor, m_reference->Identity(), m_node->Identity(), 1);
  }

 private:
  Object* m_editor = nullptr;
  Object* m_node = nullptr;
  Object* m_reference = nullptr;
};

// One path whose leaf is a representation instance, aggregated by a product
// instance whose reference yields N product paths: the walk publishes the
// representation instance at the end of each (mode 1).
class RepresentationFlow final : public Flow {
 public:
  RepresentationFlow(long size, Use use) : Flow(use) {
    qorsim::World& w = World();
    m_editor = &w.AddEditor("editor");
    Object& root = w.AddTreeNode("root", 4);
    m_editor->rootChain = {&root};
    m_editors = {m_editor};
    Object& productReference = w.AddPathAccess("product.ref");
    for (long i = 0; i < size; ++i) {
      Object& path = w.AddPathAccess("path" + std::to_string(i));
      path.pathChain = {&root, &path};
      productReference.nextPaths.push_back(&path);
    }
    Object& repInstance = w.AddRepInstance("rep", &w.AddRepReference("rep.ref"));
    repInstance.links->aggregating = &w.AddProductInstance("product", &productReference);
    m_paths = &w.MakePathList({{&repInstance}});
    m_items = size;
  }
  HRESULT Library() override {
    return QORKSRXManagerServices::XHighlightInKSREditor(m_editor->Identity(), *m_paths, 1);
  }
  HRESULT Floor() override { return floors::HighlightInEditor(m_editor->Identity(), *m_paths, 1); }

 private:
  Object* m_editor = nullptr;
  const QORRawCollPV* m_paths = nullptr;
};

// N paths to ports, each port with a linkable object of its own and an
// owner (one for every ten ports) that has a path of its own.
enum class PortWay {
  // The linkable object builds its path under the root path's clone.
  UnderRoot,
  // No linkable object: the owner with the port below it.
  OwnerAndPort,
  // Every build fails (a scripted host failure): ways 1 and 2 are tried,
  // the owner with the port below it is published.
  AllThree,
};

class PortFlow final : public Flow {
 public:
  PortFlow(long size, Use use, PortWay way) : Flow(use) {
    qorsim::World& w = World();
    m_editor = &w.AddEditor("editor");
    Object& root = w.AddTreeNode("root", 4);
    m_editor->rootChain = {&root};
    m_editors = {m_editor};
    std::vector<std::vector<const Object*>> paths;
    paths.reserve(static_cast<std::size_t>(size));
    Object* owner = nullptr;
    for (long i = 0; i < size; ++i) {
      const std::string n = std::to_string(i);
      if (i % 10 == 0) {
        owner = &w.AddPathAccess("owner" + n);
        owner->pathChain = {&root, owner};
      }
      Object* linkable = nullptr;
      if (way != PortWay::OwnerAndPort) {
        linkable = &w.Add("link" + n).Offer(qorsim::Iface::LinkableObject);
        linkable->Offer(qorsim::Iface::BuildPath);
      }
      paths.push_back({&w.AddPort("port" + n, owner, linkable)});
    }
    if (way == PortWay::AllThree) {
      w.Script("BuildPathElement", qorsim::FaultKind::Fail, E_FAIL);
    }
    m_paths = &w.MakePathList(paths);
    m_items = size;
  }
  HRESULT Library() override {
    return QORKSRXManagerServices::XHighlightInKSREditor(m_editor->Identity(), *m_paths, 1);
  }
  HRESULT Floor() override { return floors::HighlightInEditor(m_editor->Identity(), *m_paths, 1); }

 private:
  Object* m_editor = nullptr;
  const QORRawCollPV* m_paths = nullptr;
};

std::vector<FlowSpec> MakeFlows() {
  std::vector<FlowSpec> flows;
  for (int mode : {1, 2, 3}) {
    flows.push_back({"Driver_Mode" + std::to_string(mode), kUpToMillion, 40,
                     [mode](long size, Use use) -> std::unique_ptr<Flow> {
                       return std::make_unique<DriverFlow>(size, use, mode);
                     }});
  }
  for (bool instances : {false, true}) {
    for (int windows : {1, 4, 16}) {
      const int mode = instances ? 3 : 1;
      flows.push_back(
          {std::string(instances ? "Selection_InstancesMode3_" : "Selection_Components_") +
               std::to_string(windows) + "Win",
           windows == 1 ? kUpToMillion : kUpToHundredThousand, 30,
           [=](long size, Use use) -> std::unique_ptr<Flow> {
             return std::make_unique<SelectionFlow>(size, use, windows, instances, mode);
           }});
    }
  }
  flows.push_back(
      {"RFLPEditor_HalfLoaded", kUpToMillion, 40, [](long size, Use use) -> std::unique_ptr<Flow> {
         return std::make_unique<RFLPEditorFlow>(size, use);
       }});
  // 10 components x I instances x 10 occurrences; the size is I.
  flows.push_back({"RFLPEntity_10Comp_10Occ",
                   {10, 100, 1000, 10000},
                   2,
                   [](long size, Use use) -> std::unique_ptr<Flow> {
                     return std::make_unique<RFLPEntityFlow>(size, use, 10, 10);
                   }});
  flows.push_back(
      {"Representation_Walk", kUpToMillion, 40, [](long size, Use use) -> std::unique_ptr<Flow> {
         return std::make_unique<RepresentationFlow>(size, use);
       }});
  const std::pair<const char*, PortWay> ways[] = {{"Ports_UnderRoot", PortWay::UnderRoot},
                                                  {"Ports_OwnerAndPort", PortWay::OwnerAndPort},
                                                  {"Ports_AllThreeWays", PortWay::AllThree}};
  for (const auto& entry : ways) {
    const PortWay way = entry.second;
    flows.push_back(
        {entry.first, kUpToMillion, 40, [way](long size, Use use) -> std::unique_ptr<Flow> {
           return std::make_unique<PortFlow>(size, use, way);
         }});
  }
  return flows;
}

}  // namespace

const std::vector<FlowSpec>& Flows() {
  // Built on first use; the benchmark program and the floor test read it.
  static const std::vector<FlowSpec> flows = MakeFlows();
  return flows;
}

}  // namespace qorbench
