// QORPLMIdentification.h: identifiers, component ids, proxy spaces and the
// identifier of a component.
#include "Facet.h"
#include "Internals.h"
#include "Text.h"

using qorsim::Internals;
using qorsim::Object;
using qorsim::Outcome;
using qorsim::World;

namespace qorsim {
namespace {
// Implements the identifier values and the calls that turn them into objects or fill them in.
// Constructors and destructors report each value's life. The calls follow one pattern: find the
// entity by key, enter the call with its arguments, note the output as passed in, return early if
// the outcome says skip, then answer from the entity's settings. GetPLMID fills an identifier,
// GetProxySpaceByPLMID opens a space with it, Search_ByPhysicalIdentity needs that space to give a
// component id, and QueryObjectInSession turns the id into an interface.
ArgList NoArgs() { return ArgList(); }
ArgList FromArg(const void* other) { return ArgList{ValueIdArg("from", other)}; }
// Records only whether the key is set, not its number.
ArgList KeyArg(const char* name, std::uint64_t key) { return ArgList{FilledArg(name, key != 0)}; }
// An identifier by its key and its entity's name.
Arg IdentifierArg(const char* name, const QORPLMID& id) {
  World* w = Internals::Current();
  const std::uint64_t key = qorsim::KeyOf(id);
  // Key 0 means a null identifier and is not looked up. A key with no entity is still recorded,
  // with an empty name.
  Object* o = key != 0 && w ? w->FindByKey(key) : nullptr;
  return MakeArg(name, Arg::Type::Identifier, key == 0, static_cast<long long>(key),
                 o ? o->Name() : std::string());
}
}  // namespace
}  // namespace qorsim

QORPLMID::QORPLMID() {
  qorsim::RegisterIn(qorsim::Audit::Register::Ids, this);
  Internals::ValueMade(this, "QORPLMID", qorsim::NoArgs);
}
QORPLMID::QORPLMID(const QORPLMID& other) {
  m_words[0] = other.m_words[0];
  m_words[1] = other.m_words[1];
  // The register goes by address, so a copy needs its own entry, which its destructor removes
  // again.
  qorsim::RegisterIn(qorsim::Audit::Register::Ids, this);
  Internals::ValueMade(this, "QORPLMID", [&] { return qorsim::FromArg(&other); });
}
// The target was registered when it was constructed and keeps its address, so assignment only
// copies the words.
QORPLMID& QORPLMID::operator=(const QORPLMID& other) {
  m_words[0] = other.m_words[0];
  m_words[1] = other.m_words[1];
  return *this;
}
QORPLMID::~QORPLMID() {
  qorsim::UnregisterFrom(qorsim::Audit::Register::Ids, this);
  Internals::ValueGone(this, "QORPLMID", "~QORPLMID",
                       [&] { return qorsim::KeyArg("id", m_words[0]); });
}
bool QORPLMID::IsNull() const { return m_words[0] == 0; }
// Equality compares both words although IsNull reads only the first, so two null identifiers
// differ if their second words do.
bool QORPLMID::operator==(const QORPLMID& other) const {
  return m_words[0] == other.m_words[0] && m_words[1] == other.m_words[1];
}

QORComponentId::QORComponentId() { Internals::ValueMade(this, "QORComponentId", qorsim::NoArgs); }
QORComponentId::QORComponentId(const QORComponentId& other) {
  m_words[0] = other.m_words[0];
  m_words[1] = other.m_words[1];
  // Component ids report their making and end but, unlike QORPLMID, are not entered in the Ids
  // register.
  Internals::ValueMade(this, "QORComponentId", [&] { return qorsim::FromArg(&other); });
}
QORComponentId& QORComponentId::operator=(const QORComponentId& other) = default;
QORComponentId::~QORComponentId() {
  Internals::ValueGone(this, "QORComponentId", "~QORComponentId",
                       [&] { return qorsim::KeyArg("id", m_words[0]); });
}
bool QORComponentId::IsNull() const { return m_words[0] == 0; }

HRESULT QORComponentId::QueryObjectInSession(const IID& iid, void** oObject,
                                             QORTosQuery_Filter& filter) const {
  World* w = Internals::Current();
  // Looked up before the call is entered, because both the journaled name and the owner passed to
  // EnterStatic come from it.
  Object* entity = w ? w->FindByKey(m_words[0]) : nullptr;
  Outcome o = qorsim::EnterStatic(
      "QORComponentId", "QueryObjectInSession",
      [&] {
        return qorsim::ArgList{
            qorsim::MakeArg("id", qorsim::Arg::Type::ComponentId, entity == nullptr, 0,
                            entity ? entity->Name() : std::string()),
            qorsim::TextArg("iid", qorsim::IidName(iid)), qorsim::IntArg("filter", filter)};
      },
      entity);
  // Must come before the note below, which reads through the pointer.
  if (oObject == nullptr) return E_POINTER;
  Internals::Note(o, [&] { return qorsim::ArgList{qorsim::PointerArg("out", *oObject)}; });
  if (o.Skip()) {
    // Only a skip of this kind clears the output; after the others the caller's pointer stays as
    // it was.
    if (o.kind == qorsim::FaultKind::SucceedEmpty) *oObject = nullptr;
    return o.hr;
  }
  // An entity that is not loaded is treated like one that does not exist: the output becomes null
  // and the answer is E_NOINTERFACE.
  void* p = (entity && entity->loaded) ? qorsim::HandOutIid(entity, iid) : nullptr;
  *oObject = p;
  return o.Result(p ? S_OK : E_NOINTERFACE);
}

QORProxySpace::QORProxySpace() { Internals::ValueMade(this, "QORProxySpace", qorsim::NoArgs); }
QORProxySpace::~QORProxySpace() {
  Internals::ValueGone(this, "QORProxySpace", "~QORProxySpace",
                       [&] { return qorsim::KeyArg("space", m_words[0]); });
}

HRESULT QORProxySpace::GetProxySpaceByPLMID(const QORBaseUnknown* session, const QORPLMID& id,
                                            QORProxySpace& oSpace, QORProxySpaceCategory category,
                                            bool create) {
  World* w = Internals::Current();
  Object* entity = w ? w->FindByKey(qorsim::KeyOf(id)) : nullptr;
  Outcome o = qorsim::EnterStatic(
      "QORProxySpace", "GetProxySpaceByPLMID",
      [&] {
        // The session is no object of the world: named only as there or not.
        return qorsim::ArgList{
            qorsim::MakeArg("session", qorsim::Arg::Type::Name, session == nullptr, 0, "<object>"),
            qorsim::IdentifierArg("id", id), qorsim::IntArg("category", category),
            qorsim::BoolArg("create", create)};
      },
      entity);
  Internals::Note(
      o, [&] { return qorsim::ArgList{qorsim::FilledArg("space", qorsim::KeyOf(oSpace) != 0)}; });
  if (o.Skip()) return o.hr;
  if (id.IsNull()) return E_FAIL;
  // A key that belongs to no entity still opens a space; only a known entity can make the call
  // fail.
  HRESULT answer = entity ? entity->proxySpaceResult : S_OK;
  // FAILED is true for negative codes only, so a success code such as S_FALSE goes on to fill the
  // space and is returned unchanged.
  if (FAILED(answer)) return o.Result(answer);
  // The space takes over the identifier's key: an identifier with key 42 gives a space with key
  // 42. A nonzero key is what the search below requires.
  qorsim::SetKey(oSpace, qorsim::KeyOf(id));
  return o.Result(answer);
}

HRESULT QORProxySpace::Search_ByPhysicalIdentity(const QORPLMID& id, QORComponentId& oId,
                                                 QORTosQuery_Filter& filter,
                                                 bool withUnloaded) const {
  World* w = Internals::Current();
  Object* entity = w ? w->FindByKey(qorsim::KeyOf(id)) : nullptr;
  Outcome o = qorsim::EnterStatic(
      "QORProxySpace", "Search_ByPhysicalIdentity",
      [&] {
        return qorsim::ArgList{qorsim::IdentifierArg("id", id), qorsim::IntArg("filter", filter),
                               qorsim::BoolArg("withUnloaded", withUnloaded)};
      },
      entity);
  Internals::Note(o, [&] { return qorsim::ArgList{qorsim::FilledArg("id", !oId.IsNull())}; });
  if (o.Skip()) return o.hr;
  // Not found leaves the component id as it was.
  if (m_words[0] == 0 || entity == nullptr || !entity->loaded) return o.Result(E_FAIL);
  // Writing the id and the result are set separately on the entity, so a search can succeed and
  // leave oId untouched, or fail after filling it.
  if (entity->searchWritesId) qorsim::SetKey(oId, entity->plmKey);
  return o.Result(entity->searchResult);
}

// Reads the key from the component's owner, so every interface of one object gives the same
// identifier. The version and revision flags are journaled but do not affect the answer.
HRESULT QORKSRNavPLMServices::GetPLMID(QORIPLMComponent* component, QORPLMID& oId,
                                       unsigned char withVersion, unsigned char withRevision) {
  Object* owner = qorsim::OwnerOf(component);
  qorsim::CheckArgument("GetPLMID", "component", component);
  Outcome o = qorsim::EnterStatic(
      "QORKSRNavPLMServices", "GetPLMID",
      [&] {
        return qorsim::ArgList{qorsim::NameArg("component", component),
                               qorsim::IntArg("withVersion", withVersion),
                               qorsim::IntArg("withRevision", withRevision)};
      },
      owner);
  Internals::Note(o, [&] { return qorsim::ArgList{qorsim::FilledArg("id", !oId.IsNull())}; });
  if (o.Skip()) return o.hr;
  // On failure oId keeps what the caller passed in.
  if (owner == nullptr || !owner->hasPlmId) return o.Result(E_FAIL);
  qorsim::SetKey(oId, owner->plmKey);
  return o.Result(S_OK);
}
