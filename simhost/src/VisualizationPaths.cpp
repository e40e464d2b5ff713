// QORVisualizationPaths.h: the builders of paths (QORIBuildPath,
// QORIPathAccess) and the current root path of an editor. The path element
// itself is in PathElements.cpp.
#include <cstddef>
#include <vector>

#include "Facet.h"
#include "Internals.h"
#include "PathImpl.h"
#include "Text.h"

// Keeps each path element's chain, walk cursor and counts in a PathImpl, which shares the block of
// a heap element and is a separate allocation for a local one. The class's operator new leaves the
// block's address in a thread-local variable, by which the constructor tells the two apart.
// External references belong to callers and internal ones to the sets that hold the element; once
// both are gone, a heap element is freed, or kept as a zombie so that late calls can be reported.
// The facets build new elements from chains of simulated objects. Walking a path lends its objects
// until the path ends.
QORSIM_DEFINE_IID(QORIBuildPath, 15);
QORSIM_DEFINE_IID(QORIPathAccess, 16);

namespace qorsim {
namespace {

class BuildPathFacet final : public Facet<QORIBuildPath> {
 public:
  HRESULT BuildPathElement(QORPathElement* parent, QORPathElement*& out) override {
    qorsim::CheckPathArgument("BuildPathElement", "parent", parent);
    Outcome o = Enter("BuildPathElement", [&] { return ArgList{PathArg("parent", parent)}; });
    Internals::Note(o, [&] {
      return ArgList{PathIdArg("parent", parent), PointerArg("out", out)};
    });
    if (o.Skip()) {
      if (o.kind == FaultKind::SucceedEmpty) out = nullptr;
      return o.hr;
    }
    std::vector<QORBaseUnknown*> chain;
    if (parent) {
      const PathChain& above = ChainOf(*parent);
      chain.assign(above.begin(), above.end());
    }
    if (Self().buildChain.empty()) {
      chain.push_back(Internals::Identity(Self())->Base());
    } else {
      for (QORBaseUnknown* p : ChainOf(Self().buildChain)) chain.push_back(p);
    }
    out = NewPath(chain);
    Internals::Note(o, [&] { return ArgList{PathIdArg("yields", out)}; });
    return o.Result(S_OK);
  }
};

class PathAccessFacet final : public Facet<QORIPathAccess> {
 public:
  // Lives in the facet, so it carries over between calls until RestartPaths sets it back to 0.
  std::size_t cursor = 0;  // the next of nextPaths that GetNextPath yields

  QORPathElement* GetPathElement() override {
    Outcome o = Enter("GetPathElement");
    if (o.Skip() || Self().pathChain.empty()) return nullptr;
    QORPathElement* p = NewPath(ChainOf(Self().pathChain));
    Internals::Note(o, [&] { return ArgList{PathIdArg("yields", p)}; });
    return p;
  }
  HRESULT GetNextPath(QORIPathAccess*& out) override {
    Outcome o = Enter("GetNextPath");
    Internals::Note(o, [&] { return ArgList{PointerArg("out", out)}; });
    if (o.Skip()) {
      if (o.kind == FaultKind::SucceedEmpty) out = nullptr;
      return o.hr;
    }
    if (cursor >= Self().nextPaths.size()) return o.Result(E_FAIL);
    Object* next = Self().nextPaths[cursor++];
    out = static_cast<QORIPathAccess*>(HandOut(next, Iface::PathAccess));
    return o.Result(S_OK);
  }
};

}  // namespace

std::unique_ptr<FacetBase> MakePathFacet(Object& owner, Iface iface) {
  const auto n = static_cast<std::uint8_t>(iface);
  switch (iface) {
    case Iface::BuildPath:
      return MakeFacetOf<BuildPathFacet>(owner, n);
    case Iface::PathAccess:
      return MakeFacetOf<PathAccessFacet>(owner, n);
    default:
      return nullptr;
  }
}

void RestartPaths(Object& o) {
  if (FacetBase* f = Internals::FindFacet(o, Iface::PathAccess))
    static_cast<PathAccessFacet*>(f)->cursor = 0;
}

}  // namespace qorsim

using qorsim::Internals;
using qorsim::Kind;
using qorsim::Object;
using qorsim::Outcome;
using qorsim::PathImpl;

HRESULT QORKSRNavUtilities::GetCurrentRootPath(QORPathElement& oPath, QORFrmEditor*& ioEditor,
                                               int& oState) {
  Object* editor = qorsim::OwnerOf(ioEditor);
  Outcome o = qorsim::EnterStatic(
      "QORKSRNavUtilities", "GetCurrentRootPath",
      [&] {
        return qorsim::ArgList{qorsim::NameArg("editor", ioEditor),
                               qorsim::IntArg("state", oState)};
      },
      editor);
  Internals::Note(o, [&] {
    return qorsim::ArgList{
        qorsim::PathIdArg("path", &oPath),
        qorsim::IntArg("size", static_cast<long long>(qorsim::Impl(&oPath)->chain.size()))};
  });
  qorsim::CheckPathArgument("GetCurrentRootPath", "path", &oPath);
  if (o.Skip()) return o.hr;
  if (editor == nullptr) return E_FAIL;
  PathImpl* path = qorsim::Impl(&oPath);
  path->chain = qorsim::ChainOf(editor->rootChain);
  // The editor hands its root path over as it last walked it, with the walk
  // at its end: only InitToTopElement starts a walk at the top object.
  path->cursor = static_cast<std::uint32_t>(path->chain.size());
  const Object::FrameLinks& frame = editor->frame.Read();
  oState = frame.rootState;
  if (frame.rootEditor) {
    ioEditor = static_cast<QORFrmEditor*>(
        qorsim::LendIdentityOf(frame.rootEditor, Kind::Editor, Kind::ObjectEditor));
  }
  return o.Result(S_OK);
}
