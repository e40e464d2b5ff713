// Ports: at most one path element per port, from the first of three ways
// that yields one: the linkable object's own path under the editor's root
// path, the same under the owner's path, or the owner with the port below it.
#include "QORPLMNavigation.h"
#include "common/QORKSRXOwned.h"
#include "structure_editor/EditorDriver.h"

namespace qorksrx {
namespace {

// Way 2: the builder's element under the owner's own path. Answers what
// way 1 answered (`built`) when the owner or its path is missing.
HRESULT BuildUnderOwner(EditorCall& call, QORIPLMPort& port, QORIBuildPath& builder,
                        Owned<QORPathElement>& element, HRESULT built) {
  QORBaseUnknown_var owner;
  if (FAILED(port.GetOwner(owner))) return built;
  QORIPathAccess_var ownerPaths(owner);
  if (!ownerPaths) return built;
  Owned<QORPathElement> ownerPath(ownerPaths->GetPathElement());
  if (!ownerPath) return built;
  built = builder.BuildPathElement(ownerPath.Get(), element.Out());
  call.SetResult(built);
  return built;
}

// Ways 1 and 2 with the linkable object's builder, once a clone of the root
// path came back. True when an element was published.
bool PublishBuilt(EditorCall& call, QORIPLMPort& port, QORIBuildPath& builder,
                  QORPathElement& clone) {
  Owned<QORPathElement> element;
  HRESULT built = builder.BuildPathElement(&clone, element.Out());
  call.SetResult(built);
  if (FAILED(built) || !element) {
    element.Reset();
    built = BuildUnderOwner(call, port, builder, element, built);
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

// Ways 1 and 2, when the linkable object builds paths; its builder is
// given back before way 3.
bool PublishWithBuilder(EditorCall& call, QORIPLMPort& port, QORBaseUnknown* linkable) {
  Owned<QORIBuildPath> builder;
  // The query's result is not kept: before anything reads the result, way
  // 1's build writes it when the root path clones, and way 3's GetOwner
  // otherwise.
  return QueryInto(linkable, IID_QORIBuildPath, builder) &&
         PublishUnderRootOrOwner(call, port, builder);
}

}  // namespace

void HighlightPort(EditorCall& call, const ResolvedEntity& entity) {
  // The branch's own reference; every call on the port goes through it.
  const QORBaseUnknown_var portHolder(entity.port);
  QORIPLMPort& port = *static_cast<QORIPLMPort*>(static_cast<QORBaseUnknown*>(portHolder));
  // Held until the port is done, way 3 included.
  QORILinkableObject_var linkable;
  if (SUCCEEDED(port.GetLinkableObject(linkable)) && linkable &&
      PublishWithBuilder(call, port, linkable)) {
    return;
  }
  PublishOwnerAndPort(call, port);
}

}  // namespace qorksrx
