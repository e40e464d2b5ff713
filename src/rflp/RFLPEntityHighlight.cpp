// Highlighting a PLM reference or instance under an RFLP tree node: each
// instance's occurrences under each component of the node's set (or the
// instance itself where it has none there), then the reference itself.
#include <utility>

#include "QORCollections.h"
#include "QORPLMNavigation.h"
#include "QORVisualizationPaths.h"
#include "common/QORKSRXModes.h"
#include "common/QORKSRXOwned.h"
#include "common/QORKSRXOwnedEntries.h"
#include "common/QORKSRXPlatformValues.h"
#include "rflp/RFLPServices.h"

namespace qorksrx {
namespace {

// The target set taken by mode. Additions always notify at once: the
// caller neither empties the set nor dispatches a change for them.
class RFLPTarget {
 public:
  RFLPTarget(QORFrmEditor& editor, int mode)
      : m_selection(TargetsHighlightSet(mode) ? nullptr : editor.GetCSO()),
        m_highlight(TargetsHighlightSet(mode) ? editor.GetHSO() : nullptr) {}

  // The set keeps its own reference; the caller keeps and releases its own.
  void Publish(QORPathElement* element) const {
    if (m_selection) {
      m_selection->AddElement(element, kNotifyNow);
    } else if (m_highlight) {
      m_highlight->AddToHighlight(element);
    }
  }

 private:
  QORCSO* m_selection;
  QORHSO* m_highlight;
};

// Builds a path element to `object`, with no parent path, and publishes it.
// The build's result becomes `result`; an object that cannot build a path
// leaves it alone.
void BuildAndPublish(QORBaseUnknown* object, const RFLPTarget& target, HRESULT& result) {
  Owned<QORIBuildPath> builder;
  if (!QueryInto(object, IID_QORIBuildPath, builder)) return;
  Owned<QORPathElement> element;
  result = builder->BuildPathElement(nullptr, element.Out());
  if (SUCCEEDED(result) && element) target.Publish(element.Get());
  // The element (also one from a failed build) goes before the builder.
}

// Every instance of `instances` under every component of `components` (their
// first `instanceCount` and `componentCount` entries): the instance's
// occurrences under the component, or the instance itself where it has none
// there or their listing failed. `result` is the last value written, read by
// the next component's check.
void PublishOccurrences(const QORListPtrQORIPLMNavInstance& instances, int instanceCount,
                        const QORListPtrQORIPLMComponent& components, int componentCount,
                        const RFLPTarget& target, HRESULT& result) {
  for (int i = 1; i <= instanceCount; ++i) {
    QORIPLMNavInstance* instance = instances[i];
    if (instance == nullptr) continue;
    for (int j = 1; j <= componentCount; ++j) {
      QORListPtrQORIPLMNavOccurrence occurrences(0);
      OwnedEntries heldOccurrences(occurrences, EntryPolicy::Clear);
      // A null component is not searched: the instance stands for itself.
      if (QORIPLMComponent* component = components[j]) {
        result = instance->ListOccurrences(component, occurrences);
      }
      const int occurrenceCount = occurrences.Size();
      if (FAILED(result) || occurrenceCount == 0) {
        BuildAndPublish(instance, target, result);
        continue;
      }
      for (int k = 1; k <= occurrenceCount; ++k) {
        if (QORIPLMNavOccurrence* occurrence = std::as_const(occurrences)[k]) {
          BuildAndPublish(occurrence, target, result);
        }
      }
    }
  }
}

}  // namespace

HRESULT HighlightRFLPEntity(QORFrmEditor* editor, QORBaseUnknown_var entity,
                            QORBaseUnknown_var node, int mode) {
  // Held in locals, not in the parameters: which parameter is destroyed first
  // is the compiler's choice, the order of locals is not. The entity goes
  // back first, then the node, on every return.
  const QORBaseUnknown_var heldNode(std::move(node));
  const QORBaseUnknown_var heldEntity(std::move(entity));
  if (editor == nullptr || !heldEntity || !heldNode) return E_INVALIDARG;

  HRESULT result = E_FAIL;
  const RFLPTarget target(*editor, mode);

  // Each list holds one reference per entry. The holders are declared after
  // both lists, so that scope exit gives back the reference, then the
  // instances' entries and RemoveAll, then the components' entries and
  // RemoveAll, and only then destroys the instance list and the component
  // list.
  QORListPtrQORIPLMComponent components(0);
  QORListPtrQORIPLMNavInstance instances(0);
  OwnedEntries heldComponents(components, EntryPolicy::Clear);
  OwnedEntries heldInstances(instances, EntryPolicy::Clear);
  {
    Owned<QORIPLMComponentsSet> componentsSet;
    if (QueryInto(heldNode, IID_QORIPLMComponentsSet, componentsSet)) {
      result = componentsSet->GetComponents(components);
    }
  }

  // An entity that is both a reference and an instance counts as a reference.
  Owned<QORIPLMNavReference> reference;
  if (QueryInto(heldEntity, IID_QORIPLMNavReference, reference)) {
    result = reference->ListInstances(instances);
  } else {
    Owned<QORIPLMNavInstance> instance;
    if (QueryInto(heldEntity, IID_QORIPLMNavInstance, instance)) {
      // The list has the reference only once it could take it.
      instances.Append(instance.Get());
      instance.Detach();
    }
  }

  // An empty list of either kind gives the search's loops nothing to do.
  const int componentCount = components.Size();
  const int instanceCount = instances.Size();
  if (SUCCEEDED(result)) {
    PublishOccurrences(instances, instanceCount, components, componentCount, target, result);
  }

  // The reference's own element comes last, whatever the search did.
  if (reference) BuildAndPublish(reference.Get(), target, result);
  return result;
}

}  // namespace qorksrx
