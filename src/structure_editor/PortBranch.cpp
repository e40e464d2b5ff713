// Ports: at most one path element per port, from the first of three ways
// that yields one: the linkable object's own path under the editor's root
// path, the same under the owner's path, or the owner with the port below it.
#include "EditorDriver.h"
#include "QORKSRXOwned.h"
#include "QORPLMNavigation.h"

namespace qorksrx {
namespace {

// Ways 1 and 2 with the linkable object's builder, once a clone of the root
// path came back. True when an element was published.
bool PublishBuilt(EditorCall& call, QORIPLMPort& port, QORIBuildPath& builder,
                  QORPathElement& clone) {
  Owned<QORPathElement> element;
  HRESULT built = builder.BuildPathElement(&clone, element.Out());
  call.SetResult(built);
  if (FAILED(built) || !element) {
    element.Reset();
    QORBaseUnknown_var owner;
    if (SUCCEEDED(port.GetOwner(owner))) {
      QORIPathAccess_var ownerPaths(owner);
      if (ownerPaths) {
        Owned<QORPathElement> ownerPath(ownerPaths->GetPathElement());
        if (ownerPath) {
          built = builder.BuildPathElement(ownerPath.Get(), element.Out());
          call.SetResult(built);
        }
      }
    }
    // The last build decides, also when way 2 made none.
    if (FAILED(built) || !element) return false;
  }
  call.Publish(element.Get());
  return true;
}

bool PublishUnderRootOrOwner(EditorCall& call, QORIPLMPort& port, Owned<QORIBuildPath>& builder) {
  QORPathElement rootPath(nullptr);
  // Cloned whatever the root path gave, an empty or failed one included.
  call.GetRootPath(rootPath);
  bool published = false;
  {
    Owned<QORPathElement> clone(rootPath.Clone());
    if (clone) published = PublishBuilt(call, port, *builder.Get(), *clone.Get());
  }
  builder.Reset();
  return published;
}

// Way 3: a new element made of the owner, with the port appended below it.
void PublishOwnerAndPort(EditorCall& call, QORIPLMPort& port) {
  QORBaseUnknown_var owner;
  const HRESULT found = port.GetOwner(owner);
  call.SetResult(found);
  if (FAILED(found) || !owner) return;
  // Made through the element's own allocation operator; it starts with our
  // reference and is freed by its last release. Without storage there is
  // nothing to publish.
  Owned<QORPathElement> element(new (nullptr, nullptr, 0) QORPathElement(owner));
  if (!element) return;
  element->AddChildElement(&port, nullptr);
  call.Publish(element.Get());
}

}  // namespace

void HighlightPort(EditorCall& call, const ResolvedEntity& entity) {
  // The branch's own reference; every call on the port goes through it.
  const QORBaseUnknown_var portHolder(entity.port);
  QORIPLMPort& port = *static_cast<QORIPLMPort*>(static_cast<QORBaseUnknown*>(portHolder));
  QORILinkableObject_var linkable;
  bool done = false;
  if (SUCCEEDED(port.GetLinkableObject(linkable)) && linkable) {
    Owned<QORIBuildPath> builder;
    HRESULT answered{};
    const bool builds = QueryInto(linkable, IID_QORIBuildPath, builder, &answered);
    call.SetResult(answered);
    if (builds) done = PublishUnderRootOrOwner(call, port, builder);
  }
  if (!done) PublishOwnerAndPort(call, port);
}

}  // namespace qorksrx
