// Navigation on PLM components: references, instances, representations,
// occurrences and ports. Where an interface reserves slots before its first
// operation, the slots keep the positions the host's binaries expect.
#pragma once

#include "QORCollections.h"
#include "QORObjectModeler.h"

class QORIAdpType;
class QORILinkableObject;
class QORIPLMNavReference;
class QORIPLMNavRepReference;

class QOR_PLATFORM_INTERFACE QORIPLMComponent : public QORBaseUnknown {
 public:
  virtual HRESULT ReservedComponentSlot1() = 0;
  // The component's adapter type, released by the caller.
  virtual HRESULT GetAdpType(QORIAdpType*& oType) = 0;
};
QOR_DECLARE_INTERFACE_IID(QORIPLMComponent);

class QOR_PLATFORM_INTERFACE QORIPLMComponentsSet : public QORBaseUnknown {
 public:
  // Appends the set's components, one reference each.
  virtual HRESULT GetComponents(QORListPtrQORIPLMComponent& ioComponents) = 0;
};
QOR_DECLARE_INTERFACE_IID(QORIPLMComponentsSet);

class QOR_PLATFORM_INTERFACE QORIPLMNavOccurrence : public QORBaseUnknown {};
QOR_DECLARE_INTERFACE_IID(QORIPLMNavOccurrence);

class QOR_PLATFORM_INTERFACE QORIPLMNavReference : public QORBaseUnknown {
 public:
  virtual HRESULT ReservedReferenceSlot1() = 0;
  // Appends the reference's instances, one reference each.
  virtual HRESULT ListInstances(QORListPtrQORIPLMNavInstance& ioInstances) = 0;
  // Appends the reference's occurrences under `root`, one reference each.
  virtual HRESULT ListOccurrences(QORBaseUnknown* root,
                                  QORListPtrQORIPLMNavOccurrence& ioOccurrences) = 0;
};
QOR_DECLARE_INTERFACE_IID(QORIPLMNavReference);

class QOR_PLATFORM_INTERFACE QORIPLMNavInstance : public QORBaseUnknown {
 public:
  virtual HRESULT ReservedInstanceSlot1() = 0;
  // The instance's reference, released by the caller, or null.
  virtual HRESULT GetReference(QORIPLMNavReference*& oReference) = 0;
  // Appends the instance's occurrences under `root`, one reference each.
  virtual HRESULT ListOccurrences(QORBaseUnknown* root,
                                  QORListPtrQORIPLMNavOccurrence& ioOccurrences) = 0;
};
QOR_DECLARE_INTERFACE_IID(QORIPLMNavInstance);

class QOR_PLATFORM_INTERFACE QORIPLMNavRepReference : public QORBaseUnknown {
 public:
  // Appends the representation instances, one reference each.
  virtual HRESULT ListRepInstances(QORListPtrQORIPLMNavRepInstance& ioInstances) = 0;
};
QOR_DECLARE_INTERFACE_IID(QORIPLMNavRepReference);

class QOR_PLATFORM_INTERFACE QORIPLMNavRepInstance : public QORBaseUnknown {
 public:
  // The object that aggregates the representation instance, released by the
  // caller.
  virtual HRESULT GetAggregatingObject(QORBaseUnknown*& oObject) = 0;
  // The representation reference, released by the caller, or null.
  virtual HRESULT GetReference(QORIPLMNavRepReference*& oReference) = 0;
};
QOR_DECLARE_INTERFACE_IID(QORIPLMNavRepInstance);

class QOR_PLATFORM_INTERFACE QORILinkableObject : public QORBaseUnknown {};
QOR_DECLARE_INTERFACE_IID(QORILinkableObject);
QOR_DECLARE_INTERFACE_VAR(QORILinkableObject);

class QOR_PLATFORM_INTERFACE QORIPLMPort : public QORBaseUnknown {
 public:
  virtual HRESULT ReservedPortSlot1() = 0;
  virtual HRESULT ReservedPortSlot2() = 0;
  virtual HRESULT GetLinkableObject(QORILinkableObject_var& oObject) = 0;
  // The object that carries the port.
  virtual HRESULT GetOwner(QORBaseUnknown_var& oOwner) = 0;
};
QOR_DECLARE_INTERFACE_IID(QORIPLMPort);
