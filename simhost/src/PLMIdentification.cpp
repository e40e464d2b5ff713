// QORPLMIdentification.h: identifiers, component ids, proxy spaces and the
// identifier of a component.
#include "Facet.h"
#include "Internals.h"
#include "Text.h"

namespace qorsim {
namespace {

std::string IdName(const QORPLMID& id) {
  World* w = Internals::Current();
  const std::uint64_t key = KeyOf(id);
  if (key == 0) return "<null id>";
  Object* o = w ? w->FindByKey(key) : nullptr;
  return o ? o->Name() : "<unknown id " + std::to_string(key) + ">";
}

}  // namespace
}  // namespace qorsim

using qorsim::Internals;
using qorsim::Kv;
using qorsim::Object;
using qorsim::Outcome;
using qorsim::World;

namespace qorsim {
namespace {
std::string NoArgs() { return std::string(); }
std::string FromArg(const void* other) { return ", " + Kv("from", Internals::ValueIdText(other)); }
std::string KeyArg(const char* name, std::uint64_t key) {
  return ", " + Kv(name, key == 0 ? "empty" : "set");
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
  qorsim::RegisterIn(qorsim::Audit::Register::Ids, this);
  Internals::ValueMade(this, "QORPLMID", [&] { return qorsim::FromArg(&other); });
}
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
bool QORPLMID::operator==(const QORPLMID& other) const {
  return m_words[0] == other.m_words[0] && m_words[1] == other.m_words[1];
}

QORComponentId::QORComponentId() { Internals::ValueMade(this, "QORComponentId", qorsim::NoArgs); }
QORComponentId::QORComponentId(const QORComponentId& other) {
  m_words[0] = other.m_words[0];
  m_words[1] = other.m_words[1];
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
  Object* entity = w ? w->FindByKey(m_words[0]) : nullptr;
  Outcome o = qorsim::EnterStatic(
      "QORComponentId", "QueryObjectInSession",
      [&] {
        return Kv("id", entity ? entity->Name() : "<empty>") + ", " +
               Kv("iid", qorsim::IidName(iid)) + ", " + Kv("filter", filter);
      },
      entity);
  if (oObject == nullptr) return E_POINTER;
  Internals::Note(o, [&] { return Kv("out", qorsim::OutText(*oObject)); });
  if (o.Skip()) {
    if (o.kind == qorsim::FaultKind::SucceedEmpty) *oObject = nullptr;
    return o.hr;
  }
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
        return Kv("session", session ? "<object>" : "<null>") + ", " +
               Kv("id", qorsim::IdName(id)) + ", " + Kv("category", category) + ", " +
               Kv("create", create ? "true" : "false");
      },
      entity);
  Internals::Note(o, [&] { return Kv("space", qorsim::KeyOf(oSpace) == 0 ? "empty" : "set"); });
  if (o.Skip()) return o.hr;
  if (id.IsNull()) return E_FAIL;
  HRESULT answer = entity ? entity->proxySpaceResult : S_OK;
  if (FAILED(answer)) return o.Result(answer);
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
        return Kv("id", qorsim::IdName(id)) + ", " + Kv("filter", filter) + ", " +
               Kv("withUnloaded", withUnloaded ? "true" : "false");
      },
      entity);
  Internals::Note(o, [&] { return Kv("id", oId.IsNull() ? "empty" : "set"); });
  if (o.Skip()) return o.hr;
  // Not found leaves the component id as it was.
  if (m_words[0] == 0 || entity == nullptr || !entity->loaded) return o.Result(E_FAIL);
  if (entity->searchWritesId) qorsim::SetKey(oId, entity->plmKey);
  return o.Result(entity->searchResult);
}

HRESULT QORKSRNavPLMServices::GetPLMID(QORIPLMComponent* component, QORPLMID& oId,
                                       unsigned char withVersion, unsigned char withRevision) {
  Object* owner = qorsim::OwnerOf(component);
  qorsim::CheckArgument("GetPLMID", "component", component);
  Outcome o = qorsim::EnterStatic(
      "QORKSRNavPLMServices", "GetPLMID",
      [&] {
        return Kv("component", component ? Internals::NameOf(component) : "<null>") + ", " +
               Kv("withVersion", withVersion) + ", " + Kv("withRevision", withRevision);
      },
      owner);
  Internals::Note(o, [&] { return Kv("id", oId.IsNull() ? "empty" : "set"); });
  if (o.Skip()) return o.hr;
  if (owner == nullptr || !owner->hasPlmId) return o.Result(E_FAIL);
  qorsim::SetKey(oId, owner->plmKey);
  return o.Result(S_OK);
}
