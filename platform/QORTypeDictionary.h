// Type dictionary: adapter types, types and their modeler packages.
#pragma once

#include "QORCollections.h"
#include "QORObjectModeler.h"

class QOR_PLATFORM_INTERFACE QORIAdpType : public QORBaseUnknown {};
QOR_DECLARE_INTERFACE_IID(QORIAdpType);

class QOR_PLATFORM_INTERFACE QORIType : public QORBaseUnknown {};
QOR_DECLARE_INTERFACE_IID(QORIType);
QOR_DECLARE_INTERFACE_VAR(QORIType);

// A type handle built on an adapter type.
class QOR_PLATFORM_API QORPLMTypeH {
 public:
  explicit QORPLMTypeH(QORIAdpType* type);
  QORPLMTypeH(const QORPLMTypeH&) = delete;
  QORPLMTypeH& operator=(const QORPLMTypeH&) = delete;
  ~QORPLMTypeH();

  // On success, the type, released by the caller.
  HRESULT GetIType(QORIType*& oType) const;

 private:
  friend struct QORPlatformAccess;
  QORIAdpType* m_type = nullptr;
};

class QOR_PLATFORM_API QORDixPLMNavServices {
 public:
  // The name of the modeler package that defines `type`.
  static HRESULT RetrieveModelerPackageNameFromType(const QORIType_var& type,
                                                    QORUnicodeString& oName);
};
