// Representations: each representation instance is shown at the end of every
// product path of the product instance that aggregates it.
#include <utility>

#include "QORCollections.h"
#include "QORPLMNavigation.h"
#include "QORProductStructure.h"
#include "common/QORKSRXModes.h"
#include "common/QORKSRXOwned.h"
#include "common/QORKSRXOwnedEntries.h"
#include "structure_editor/EditorDriver.h"

namespace qorksrx {
namespace {

// Walks the paths of `reference` and appends the representation instance
// below the end of each. In mode 3 the first element is held back: shown
// alone it is published after the walk, and it is never published when
// later paths follow it. Leaves the walk's last element in `last`.
void PublishAlongPaths(EditorCall& call, QORIPLMNavRepInstance& repInstance,
                       QORIPathAccess& reference, Owned<QORPathElement>& last) {
  // Mode 3 always works on the selection set, so only there is an element
  // held back.
  const bool holdsFirst = SelectsInstances(call.Mode());
  int pathCount = 0;
  Owned<QORIPathAccess> next;
  while (SUCCEEDED(reference.GetNextPath(next.Out()))) {
    if (!next) break;
    Owned<QORPathElement> element(next->GetPathElement());
    if (element) {
      {
        Owned<QORBaseUnknown> leaf;
        repInstance.QueryInterface(CLSID_QORBaseUnknown, leaf.OutVoid());
        if (leaf) element->AddChildElement(leaf.Get(), nullptr);
        if (!holdsFirst || pathCount > 0) call.Publish(element.Get());
        ++pathCount;
        call.SetResult(S_OK);
      }  // the leaf is given back here, before the previous element
      // At most one element of the walk is held between two steps.
      last = std::move(element);
    }
  }
  if (holdsFirst && pathCount <= 1 && last) call.Publish(last.Get());
}

void HighlightRepInstance(EditorCall& call, QORIPLMNavRepInstance& repInstance) {
  Owned<QORBaseUnknown> aggregating;
  if (FAILED(repInstance.GetAggregatingObject(aggregating.Out())) || !aggregating) return;

  Owned<QORIPrdInstance> productInstance;
  if (!QueryInto(aggregating.Get(), IID_QORIPrdInstance, productInstance)) {
    call.HighlightComponent();
    return;
  }
  // Going out of scope gives back the reference, then the walk's last
  // element, then the product instance and the aggregating object.
  Owned<QORPathElement> last;
  Owned<QORIPathAccess> reference;
  if (FAILED(productInstance->GetReferenceAs(reference.OutVoid(), IID_QORIPathAccess)) ||
      !reference) {
    return;
  }
  PublishAlongPaths(call, repInstance, *reference.Get(), last);
}

}  // namespace

void HighlightRepresentation(EditorCall& call, const ResolvedEntity& entity) {
  // The reference's own representation instances first, then the instance
  // itself; the list holds a reference to each.
  QORListPtrQORIPLMNavRepInstance repInstances(0);
  OwnedEntries held(repInstances);
  if (entity.repReference) entity.repReference->ListRepInstances(repInstances);
  if (entity.repInstance) {
    entity.repInstance->AddRef();
    // Held until the list has it, so that a list that cannot grow does not
    // keep the reference.
    Owned<QORIPLMNavRepInstance> taken(entity.repInstance);
    repInstances.Append(taken.Get());
    taken.Detach();
  }
  const int n = repInstances.Size();
  for (int i = 1; i <= n; ++i) {
    if (QORIPLMNavRepInstance* repInstance = std::as_const(repInstances)[i]) {
      HighlightRepInstance(call, *repInstance);
    }
  }
}

}  // namespace qorksrx
