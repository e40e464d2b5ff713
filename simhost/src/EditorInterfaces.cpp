// QOREditorInterfaces.h: an editor's content highlighting and its X manager.
#include "Facet.h"
#include "Internals.h"
#include "Text.h"

// Records an editor's highlighting requests on the object that owns the facet. Each operation goes
// through Enter first and notes the list's identity, then returns early when a fault says to skip,
// so a skipped call leaves no record. Otherwise it turns the caller's pointers into names and
// appends them to the owner's contentCalls or xManagerCalls. MakeEditorFacet builds the facet for
// either interface.
QORSIM_DEFINE_IID(QORIContentHighlight, 19);
QORSIM_DEFINE_IID(QORIKeloXManager, 20);

namespace qorsim {
namespace {

class ContentHighlightFacet final : public Facet<QORIContentHighlight> {
 public:
  HRESULT HighlightContent(QORListValQORBaseUnknown_var& components, int scope,
                           bool select) override {
    Outcome o = Enter("HighlightContent", [&] {
      return ArgList{IntArg("count", components.Size()), IntArg("scope", scope),
                     BoolArg("select", select)};
    });
    Internals::Note(
        o, [&] { return ArgList{ListIdArg("list", &QORPlatformAccess::Raw(components))}; });
    if (o.Skip()) return o.hr;
    ContentCall call;
    call.scope = scope;
    call.select = select;
    {
      // Reading an item can make the list's smart pointers call back into the host; under this
      // guard such calls are neither counted, journaled nor faulted.
      InHostCall serving;
      for (int i = 1; i <= components.Size(); ++i) {
        call.components.push_back(NameOrNull(components[i]));
      }
    }
    Self().contentCalls.push_back(std::move(call));
    return o.Result(S_OK);
  }
};

class XManagerFacet final : public Facet<QORIKeloXManager> {
 public:
  HRESULT HighlightPLMIDPaths(const QORRawCollPV& paths) override {
    Outcome o =
        Enter("HighlightPLMIDPaths", [&] { return ArgList{IntArg("count", paths.Size())}; });
    Internals::Note(o, [&] { return ArgList{ListIdArg("list", &paths)}; });
    if (o.Skip()) return o.hr;
    XManagerCall call;
    World& w = Self().GetWorld();
    for (int i = 1; i <= paths.Size(); ++i) {
      const auto* path = static_cast<const QORRawCollPV*>(paths[i]);
      std::vector<std::string> names;
      // A null path still gets an entry of one name, so call.paths[i - 1] always matches paths[i];
      // an empty path gives an empty entry.
      if (path == nullptr) {
        names.push_back("<null path>");
      } else {
        for (int j = 1; j <= path->Size(); ++j) {
          const auto* id = static_cast<const QORPLMID*>((*path)[j]);
          // KeyOf reads through the reference, so a null identifier must skip the lookup; only the
          // identifier's first word serves as the key.
          Object* e = id ? w.FindByKey(KeyOf(*id)) : nullptr;
          names.push_back(id == nullptr ? "<null>" : e ? e->Name() : "<unknown>");
        }
      }
      call.paths.push_back(std::move(names));
    }
    Self().xManagerCalls.push_back(std::move(call));
    return o.Result(S_OK);
  }
};

}  // namespace

std::unique_ptr<FacetBase> MakeEditorFacet(Object& owner, Iface iface) {
  const auto n = static_cast<std::uint8_t>(iface);
  switch (iface) {
    case Iface::ContentHighlight:
      return MakeFacetOf<ContentHighlightFacet>(owner, n);
    case Iface::KeloXManager:
      return MakeFacetOf<XManagerFacet>(owner, n);
    default:
      return nullptr;
  }
}

}  // namespace qorsim
