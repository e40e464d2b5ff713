// What every interface facet shares: reference counting and queries through
// the audit, and the helpers that serve the common shapes of an operation.
// Each facet answers from its owner's fields; every call goes through Enter,
// which journals it, checks that the caller may still call through this
// pointer and applies scripted faults.
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Arena.h"
#include "Internals.h"
#include "Text.h"

namespace qorsim {

template <class T>
class Facet : public T, public FacetBase {
 public:
  QORBaseUnknown* Base() override { return static_cast<QORBaseUnknown*>(static_cast<T*>(this)); }
  void* Interface() override { return static_cast<void*>(static_cast<T*>(this)); }

  HRESULT QueryInterface(const IID& iid, void** out) override {
    Outcome o = EnterQuery(iid);
    if (out == nullptr) return E_POINTER;
    Internals::Note(o, [&] { return ArgList{PointerArg("out", *out)}; });
    InHostCall serving;
    if (o.Skip()) {
      *out = nullptr;
      return o.hr;
    }
    void* p = HandOutIid(this->owner, iid);
    *out = p;
    return o.Result(p ? S_OK : E_NOINTERFACE);
  }
  HRESULT QueryInterface(const char*, void** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  unsigned long AddRef() override { return Internals::AddRef(*this); }
  unsigned long Release() override { return Internals::Release(*this); }
  const QORMetaClass* GetMetaObject() const override { return MetaOf(this->owner->GetKind()); }

 protected:
  template <class A>
  Outcome Enter(const char* op, A&& args) {
    return Internals::Enter(this, nullptr, op, args);
  }
  Outcome Enter(const char* op) {
    return Internals::Enter(this, nullptr, op, [] { return ArgList(); });
  }
  HRESULT Reserved() { return E_NOTIMPL; }
  // The per-item check sees which interface a query asks for.
  Outcome EnterQuery(const IID& iid) {
    World::State* s = Internals::CurrentState();
    if (s) s->audit.Querying(&iid);
    Outcome o = Enter("QueryInterface", [&] { return ArgList{TextArg("iid", IidName(iid))}; });
    if (s) s->audit.Querying(nullptr);
    return o;
  }
  Object& Self() const { return *this->owner; }
};

// Journals a static operation of class `cls`, about `subject`.
template <class A>
Outcome EnterStatic(const char* cls, const char* op, A&& args, const Object* subject = nullptr) {
  return Internals::Enter(nullptr, cls, op, args, subject);
}
inline Outcome EnterStatic(const char* cls, const char* op) {
  return Internals::Enter(nullptr, cls, op, [] { return ArgList(); });
}

// Serves an operation that appends referenced pointers to a typed list.
template <class List>
HRESULT AppendAll(const Outcome& o, List& list, const std::vector<Object*>& objects, Iface iface) {
  if (o.Skip()) return o.hr;
  for (Object* obj : objects) {
    using T = std::remove_pointer_t<decltype(std::as_const(list)[1])>;
    T* handed = static_cast<T*>(HandOut(obj, iface));
    // A list that cannot grow does not get the reference: it is given back.
    try {
      list.Append(handed);
    } catch (...) {
      if (handed) handed->Release();
      throw;
    }
  }
  return o.Result(S_OK);
}

// Serves an operation that hands out one referenced pointer; `none` is the
// result when there is nothing to hand out.
template <class T>
HRESULT HandOutTo(const Outcome& o, T*& out, Object* obj, Iface iface, HRESULT none = E_FAIL) {
  if (o.Skip()) {
    if (o.kind == FaultKind::SucceedEmpty) out = nullptr;
    return o.hr;
  }
  void* p = HandOut(obj, iface);
  out = static_cast<T*>(p);
  return o.Result(p ? S_OK : none);
}

// A new facet of class F for `owner`: the interface `iface`, or its identity.
template <class F>
std::unique_ptr<FacetBase> MakeFacetOf(Object& owner, std::uint8_t iface = FacetBase::kIdentity) {
  static_assert(alignof(F) <= alignof(void*), "the world's arena aligns facets to a pointer");
  FacetArena in(ArenaOf(owner.GetWorld()));
  auto f = std::make_unique<F>();
  f->owner = &owner;
  f->iface = iface;
  return f;
}

// The identity of an object of a frame class (ApplicationFrame.cpp).
std::unique_ptr<FacetBase> MakeFrameIdentity(Object& owner);
// The facets of each platform header, made by the source that serves it;
// null when `iface` is not that header's.
std::unique_ptr<FacetBase> MakeNavigationFacet(Object& owner, Iface iface);
std::unique_ptr<FacetBase> MakeProductFacet(Object& owner, Iface iface);
std::unique_ptr<FacetBase> MakeTypeFacet(Object& owner, Iface iface);
std::unique_ptr<FacetBase> MakePathFacet(Object& owner, Iface iface);
std::unique_ptr<FacetBase> MakeTreeFacet(Object& owner, Iface iface);
std::unique_ptr<FacetBase> MakeEditorFacet(Object& owner, Iface iface);

}  // namespace qorsim
