// Product structure: product objects and instances, and typed instances.
#pragma once

#include "QORObjectModeler.h"

class QORIType;

class QOR_PLATFORM_INTERFACE QORIPrdObject : public QORBaseUnknown {
 public:
  virtual HRESULT ReservedPrdObjectSlot1() = 0;
  virtual HRESULT ReservedPrdObjectSlot2() = 0;
  // On success, the object's reference through `iid`, released by the caller.
  virtual HRESULT GetReferenceAs(void** oReference, const IID& iid) = 0;
};
QOR_DECLARE_INTERFACE_IID(QORIPrdObject);

class QOR_PLATFORM_INTERFACE QORIPrdInstance : public QORBaseUnknown {
 public:
  virtual HRESULT ReservedPrdInstanceSlot1() = 0;
  virtual HRESULT ReservedPrdInstanceSlot2() = 0;
  // On success, the instance's reference through `iid`, released by the
  // caller.
  virtual HRESULT GetReferenceAs(void** oReference, const IID& iid) = 0;
};
QOR_DECLARE_INTERFACE_IID(QORIPrdInstance);

class QOR_PLATFORM_INTERFACE QORIInstance : public QORBaseUnknown {
 public:
  virtual HRESULT ReservedTypedInstanceSlot1() = 0;
  virtual HRESULT ReservedTypedInstanceSlot2() = 0;
  virtual HRESULT ReservedTypedInstanceSlot3() = 0;
  // The instance's type, with a reference the caller releases, or null.
  virtual QORIType* GetType() = 0;
};
QOR_DECLARE_INTERFACE_IID(QORIInstance);
