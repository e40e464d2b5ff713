#include "selection/SelectionPaths.h"

#include "QORPLMNavigation.h"
#include "QORProductStructure.h"
#include "common/QORKSRXModes.h"
#include "common/QORKSRXOwned.h"

namespace qorksrx {
namespace {

class Conversion {
 public:
  Conversion(int mode, SelectionPaths& out)
      : m_selectsInstances(SelectsInstances(mode)), m_out(out) {}

  void Convert(QORBaseUnknown* object) {
    Owned<QORIPLMNavInstance> instance;
    Owned<QORIPLMNavRepInstance> repInstance;
    // Both questions are asked before anything is decided.
    const bool isInstance = QueryInto(object, IID_QORIPLMNavInstance, instance);
    const bool isRepInstance = QueryInto(object, IID_QORIPLMNavRepInstance, repInstance);
    if (isInstance) {
      FromInstance(instance);
    } else if (isRepInstance) {
      FromRepInstance(*repInstance.Get());
    } else {
      FromComponent(object);
    }
    // Scope exit gives back the representation instance, after everything
    // found through it; the instance went at the end of FromInstance.
  }

 private:
  // An instance stands for its reference, or for itself in mode 3.
  void FromInstance(Owned<QORIPLMNavInstance>& instance) {
    Owned<QORIPLMComponent> referenceComponent;
    ReferenceComponent<QORIPLMNavReference>(*instance.Get(), referenceComponent);
    if (referenceComponent) AddIdentifier(referenceComponent.Get(), m_out.referenceId);
    // Given back in the order they were taken: the instance (the caller's
    // holder) here, then at scope exit the component found through it.
    instance.Reset();
  }

  // A representation instance stands for itself and for its reference (for
  // itself twice in mode 3).
  void FromRepInstance(QORIPLMNavRepInstance& repInstance) {
    Owned<QORIPLMComponent> ownComponent;
    Owned<QORIPLMComponent> referenceComponent;
    QueryInto(&repInstance, IID_QORIPLMComponent, ownComponent);
    ReferenceComponent<QORIPLMNavRepReference>(repInstance, referenceComponent);
    if (ownComponent) AddIdentifier(ownComponent.Get(), m_out.ownId);
    if (referenceComponent) AddIdentifier(referenceComponent.Get(), m_out.referenceId);
    // Given back in the order they were taken: its own component here, then
    // its reference's at scope exit. Scope exit alone would reverse them.
    ownComponent.Reset();
  }

  void FromComponent(QORBaseUnknown* object) {
    Owned<QORIPLMComponent> component;
    if (QueryInto(object, IID_QORIPLMComponent, component, &m_out.result)) {
      AddIdentifier(component.Get(), m_out.componentId);
    }
  }

  // The component that stands for the reference of `self` (an instance or a
  // representation instance): the reference itself, or `self` in mode 3;
  // without a reference, the one its product object knows.
  template <class Reference, class Navigable>
  void ReferenceComponent(Navigable& self, Owned<QORIPLMComponent>& referenceComponent) {
    Owned<Reference> reference;
    self.GetReference(reference.Out());
    if (!reference) {
      ReferenceThroughProductObject(&self, referenceComponent);
      return;
    }
    QORBaseUnknown* standsFor =
        m_selectsInstances ? static_cast<QORBaseUnknown*>(&self) : reference.Get();
    QueryInto(standsFor, IID_QORIPLMComponent, referenceComponent, &m_out.result);
  }

  // The reference of `object` as its product object knows it, whatever the
  // mode.
  void ReferenceThroughProductObject(QORBaseUnknown* object,
                                     Owned<QORIPLMComponent>& referenceComponent) {
    Owned<QORIPrdObject> product;
    if (!QueryInto(object, IID_QORIPrdObject, product, &m_out.result)) return;
    Owned<QORBaseUnknown> referenceObject;
    m_out.result = product->GetReferenceAs(referenceObject.OutVoid(), IID_QORIPrdObject);
    if (SUCCEEDED(m_out.result) && referenceObject) {
      QueryInto(referenceObject.Get(), IID_QORIPLMComponent, referenceComponent, &m_out.result);
    }
    // Scope exit gives back the reference object (also one that came back
    // with a failure), then the product object it came from; the component
    // found through it stays with the caller.
  }

  // Fills `working` with the component's identifier and, when that worked,
  // appends a path holding a copy of it.
  void AddIdentifier(QORIPLMComponent* component, QORPLMID& working) {
    m_out.result = QORKSRNavPLMServices::GetPLMID(component, working, 0, 0);
    if (SUCCEEDED(m_out.result)) m_out.lastCopy = m_out.paths.Append(working);
  }

  const bool m_selectsInstances;
  SelectionPaths& m_out;
};

}  // namespace

void ConvertSelection(QORListPtrQORBaseUnknown& objects, int mode, SelectionPaths& out) {
  Conversion conversion(mode, out);
  const QORListPtrQORBaseUnknown& picked = objects;  // read only
  const int count = picked.Size();
  for (int i = 1; i <= count; ++i) {
    QORBaseUnknown* object = picked[i];
    if (object != nullptr) conversion.Convert(object);
  }
}

}  // namespace qorksrx
