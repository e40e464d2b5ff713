// Instances and references: highlighted under their RFLP tree node when the
// editor has one for them, else through their occurrences under the editor's
// root. Nothing here writes the call's result.
#include <utility>

#include "QORCollections.h"
#include "QORPLMNavigation.h"
#include "common/QORKSRXOwned.h"
#include "common/QORKSRXOwnedEntries.h"
#include "rflp/RFLPServices.h"
#include "structure_editor/EditorDriver.h"

namespace qorksrx {
namespace {

// True when the editor has an RFLP node for `entity`; the entity is then
// highlighted under it, whatever that highlight returns.
inline bool HighlightUnderRFLPNode(EditorCall& call, QORBaseUnknown* entity,
                                   QORBaseUnknown_var& foundNode) {
  QORBaseUnknown_var held(entity);
  if (FAILED(FindRFLPUINode(call.Editor(), held, foundNode)) || !foundNode) return false;
  // The highlight's own copies are taken here, one after the other: the
  // node's reference first, then the entity's. Made as arguments, their
  // order would be the compiler's.
  QORBaseUnknown_var nodeCopy(foundNode);
  QORBaseUnknown_var entityCopy(held);
  HighlightRFLPEntity(call.Editor(), std::move(entityCopy), std::move(nodeCopy), call.Mode());
  return true;
}

// Publishes, below a clone of the editor's root path, a path element to each
// occurrence of the entity (the instance when set, else the reference) under
// the root path's top object.
void HighlightRootOccurrences(EditorCall& call, const ResolvedEntity& entity) {
  QORListPtrQORIPLMNavOccurrence occurrences(0);
  QORPathElement rootPath(nullptr);
  // Released before the root path and the list go.
  OwnedEntries held(occurrences, EntryPolicy::Clear);
  if (FAILED(call.GetRootPath(rootPath))) return;

  if (rootPath.GetSize() >= 1) {
    Owned<QORBaseUnknown> rootObject(rootPath.FindElement(CLSID_QORBaseUnknown));
    if (rootObject) {
      const HRESULT listed = entity.instance
                                 ? entity.instance->ListOccurrences(rootObject.Get(), occurrences)
                                 : entity.reference->ListOccurrences(rootObject.Get(), occurrences);
      // Scope exit gives the root object back right after the search: at the
      // return below, before the occurrences; else where the size check ends.
      if (FAILED(listed)) return;
    }
  }

  const int size = occurrences.Size();
  for (int k = 1; k <= size; ++k) {
    QORIPLMNavOccurrence* occurrence = std::as_const(occurrences)[k];
    if (occurrence == nullptr) continue;
    Owned<QORIBuildPath> builder;
    if (!QueryInto(occurrence, IID_QORIBuildPath, builder)) continue;
    // Going out of scope releases the element (also one from a failed
    // build), the clone and the builder, in this order.
    Owned<QORPathElement> clone(rootPath.Clone());
    Owned<QORPathElement> element;
    if (clone && SUCCEEDED(builder->BuildPathElement(clone.Get(), element.Out())) && element) {
      call.Publish(element.Get());
    }
  }
}

}  // namespace

void HighlightInstanceOrReference(EditorCall& call, const ResolvedEntity& entity) {
  QORBaseUnknown_var foundNode;
  if (entity.instance && HighlightUnderRFLPNode(call, entity.instance, foundNode)) return;
  // A lookup that fails leaves the node empty for the reference's own.
  if (entity.reference && HighlightUnderRFLPNode(call, entity.reference, foundNode)) return;
  HighlightRootOccurrences(call, entity);
}

}  // namespace qorksrx
