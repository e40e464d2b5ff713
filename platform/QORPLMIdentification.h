// PLM identification: identifiers, proxy spaces, component identifiers and
// the identity search of the PLM session.
#pragma once

#include <cstdint>

#include "QORObjectModeler.h"

class QORIPLMComponent;

// Query filter of the session, passed by reference.
typedef int QORTosQuery_Filter;
typedef int QORProxySpaceCategory;

// A PLM identifier. Its contents belong to the platform.
class QOR_PLATFORM_API QORPLMID {
 public:
  QORPLMID();
  QORPLMID(const QORPLMID& other);
  QORPLMID& operator=(const QORPLMID& other);
  ~QORPLMID();

  bool IsNull() const;
  bool operator==(const QORPLMID& other) const;
  bool operator!=(const QORPLMID& other) const { return !(*this == other); }

 private:
  friend struct QORPlatformAccess;
  std::uint64_t m_words[2] = {0, 0};
};

// Names a component of the session; empty until a search fills it.
class QOR_PLATFORM_API QORComponentId {
 public:
  QORComponentId();
  QORComponentId(const QORComponentId& other);
  QORComponentId& operator=(const QORComponentId& other);
  ~QORComponentId();

  bool IsNull() const;
  // The loaded object through `iid`, with a reference the caller releases;
  // null when the object lacks the interface.
  HRESULT QueryObjectInSession(const IID& iid, void** oObject, QORTosQuery_Filter& filter) const;

 private:
  friend struct QORPlatformAccess;
  std::uint64_t m_words[2] = {0, 0};
};

// The part of the session in which an identifier is searched.
class QOR_PLATFORM_API QORProxySpace {
 public:
  QORProxySpace();
  QORProxySpace(const QORProxySpace&) = delete;
  QORProxySpace& operator=(const QORProxySpace&) = delete;
  ~QORProxySpace();

  static HRESULT GetProxySpaceByPLMID(const QORBaseUnknown* session, const QORPLMID& id,
                                      QORProxySpace& oSpace, QORProxySpaceCategory category,
                                      bool create);

  // Exactly 0 with a non-empty id when the entity is loaded in the session.
  HRESULT Search_ByPhysicalIdentity(const QORPLMID& id, QORComponentId& oId,
                                    QORTosQuery_Filter& filter, bool withUnloaded) const;

 private:
  friend struct QORPlatformAccess;
  std::uint64_t m_words[2] = {0, 0};
};

class QOR_PLATFORM_API QORKSRNavPLMServices {
 public:
  // On a non-negative result, the component's identifier in `oId`.
  static HRESULT GetPLMID(QORIPLMComponent* component, QORPLMID& oId, unsigned char withVersion,
                          unsigned char withRevision);
};
