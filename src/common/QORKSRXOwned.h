// Holders that make "released exactly once" visible in the code.
#pragma once

#include <utility>

#include "QORObjectModeler.h"

namespace qorksrx {

// Owns one reference to an interface pointer and gives it back exactly once,
// when reset or destroyed. Movable, not copyable: a copy would be a second
// owner of the same reference.
template <class T>
class Owned {
 public:
  Owned() noexcept = default;
  // Adopts a reference that the caller already holds; adds none.
  explicit Owned(T* adopted) noexcept : m_ptr(adopted) {}
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  Owned(Owned&& other) noexcept : m_ptr(std::exchange(other.m_ptr, nullptr)) {}
  Owned& operator=(Owned&& other) noexcept {
    if (this != &other) {
      Reset();
      m_ptr = std::exchange(other.m_ptr, nullptr);
    }
    return *this;
  }
  ~Owned() { Reset(); }

  T* Get() const noexcept { return m_ptr; }
  T* operator->() const noexcept { return m_ptr; }
  explicit operator bool() const noexcept { return m_ptr != nullptr; }

  // Releases the reference held, if any, and becomes empty.
  void Reset() noexcept {
    if (T* p = std::exchange(m_ptr, nullptr)) p->Release();
  }
  // Hands the reference held over to the caller and becomes empty.
  T* Detach() noexcept { return std::exchange(m_ptr, nullptr); }
  // Releases what it held and hands out its own address for an out
  // parameter that will write a referenced pointer.
  T*& Out() noexcept {
    Reset();
    return m_ptr;
  }
  // Same as Out(), for the void** out parameters of QueryInterface and
  // friends.
  void** OutVoid() noexcept { return reinterpret_cast<void**>(&Out()); }

 private:
  T* m_ptr = nullptr;
};

// Asks `object` for `iid` into `out`. True when the interface was obtained:
// a non-negative result together with a non-null pointer. `result`, when
// given, receives the query's result.
template <class T>
bool QueryInto(QORBaseUnknown* object, const IID& iid, Owned<T>& out, HRESULT* result = nullptr) {
  HRESULT hr = object->QueryInterface(iid, out.OutVoid());
  if (result) *result = hr;
  if (SUCCEEDED(hr) && out) return true;
  // A failed query that still handed out a pointer keeps no reference.
  out.Reset();
  return false;
}

}  // namespace qorksrx
