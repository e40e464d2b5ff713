// Object modeler: the reference-counted base of every platform object and
// interface, its smart pointers, class descriptions and the dynamic cast.
#pragma once

#include <cstddef>
#include <exception>
#include <type_traits>
#include <utility>

#include "QORBase.h"

class QORMetaClass;

// The implementation of the platform gets at the storage of its value types
// through this one friend; its definition belongs to that implementation.
struct QORPlatformAccess;

// Asked of any object, this class identifier yields the object itself.
extern QOR_PLATFORM_API const CLSID CLSID_QORBaseUnknown;

// Base of every platform object and interface. The order of the virtual
// operations is part of the binary contract with the host: do not reorder.
class QOR_PLATFORM_API QORBaseUnknown {
 public:
  QORBaseUnknown() = default;
  QORBaseUnknown(const QORBaseUnknown&) = delete;
  QORBaseUnknown& operator=(const QORBaseUnknown&) = delete;

  virtual HRESULT QueryInterface(const IID& iid, void** oObject);
  virtual unsigned long AddRef();
  virtual unsigned long Release();
  virtual HRESULT GetTypeInfoCount(unsigned int* oCount);
  virtual HRESULT GetTypeInfo(unsigned int index, unsigned long locale, void** oInfo);
  virtual HRESULT GetIDsOfNames(const IID& iid, wchar_t** names, unsigned int count,
                                unsigned long locale, long* oIds);
  virtual HRESULT Invoke(long id, const IID& iid, unsigned long locale, unsigned short flags,
                         void* params, void* oResult, void* oException, unsigned int* oArgError);
  virtual HRESULT QueryInterface(const char* interfaceName, void** oObject);
  virtual ~QORBaseUnknown();
  virtual const QORMetaClass* GetMetaObject() const;
  virtual int IsA(const char* className) const;
  virtual int IsAKindOf(const char* className) const;
  virtual QORBaseUnknown* GetImpl(int level = 0) const;
  virtual void SetImpl(QORBaseUnknown* impl);
  virtual int IsNull() const;
  virtual int IsEqual(const QORBaseUnknown* other) const;
  virtual void ChangeComponentState(int fromState, int toState, int notify);
};

// Class description of a platform class, as returned by MetaObject().
class QORMetaClass {
 public:
  constexpr QORMetaClass(const char* name, const QORMetaClass* parent) noexcept
      : m_name(name), m_parent(parent) {}
  const char* GetName() const noexcept { return m_name; }
  const QORMetaClass* GetParent() const noexcept { return m_parent; }
  bool IsAKindOf(const QORMetaClass* other) const noexcept {
    for (const QORMetaClass* c = this; c != nullptr; c = c->m_parent) {
      if (c == other) return true;
    }
    return false;
  }

 private:
  const char* m_name;
  const QORMetaClass* m_parent;
};

// `object` seen as an instance of the class that `meta` describes, or null.
QOR_PLATFORM_API QORBaseUnknown* QORSysDynamicCast(const QORMetaClass* meta,
                                                   const QORBaseUnknown* object,
                                                   const char* className);

// The platform's null-pointer error, raised by calling through an empty smart
// pointer.
class QOR_PLATFORM_INTERFACE QORNullVarError : public std::exception {
 public:
  explicit QORNullVarError(const char* varType) noexcept : m_type(varType) {}
  const char* what() const noexcept override { return "call through an empty smart pointer"; }
  const char* VarType() const noexcept { return m_type; }

 private:
  const char* m_type;
};

[[noreturn]] QOR_PLATFORM_API void ThrowErrorNullVar(const char* varType);

// Maps an interface to its identifier, for the typed smart pointers.
template <class T>
struct QORInterfaceTraits;

#define QOR_DECLARE_INTERFACE_IID(Interface)                            \
  extern QOR_PLATFORM_API const IID IID_##Interface;                    \
  template <>                                                           \
  struct QORInterfaceTraits<Interface> {                                \
    static const IID& Id() noexcept { return IID_##Interface; }         \
    static const char* VarName() noexcept { return #Interface "_var"; } \
  }

// Every smart pointer derives from this tag, so that any of them is made
// from, and assigned, any other.
struct QORVarTag {};
template <class V>
constexpr bool QORIsVar = std::is_base_of_v<QORVarTag, V>;

// The emptiness test and the comparisons that every smart pointer offers:
// with any interface pointer, const or not, and with nullptr. One template
// keeps the comparison from competing with the conversion operator.
template <class Var>
class QORVarComparisons : public QORVarTag {
 public:
  bool operator!() const noexcept { return Held() == nullptr; }
  template <class U>
  bool operator==(U* p) const noexcept {
    return Held() == static_cast<const QORBaseUnknown*>(p);
  }
  template <class U>
  bool operator!=(U* p) const noexcept {
    return !(*this == p);
  }
  bool operator==(std::nullptr_t) const noexcept { return Held() == nullptr; }
  bool operator!=(std::nullptr_t) const noexcept { return Held() != nullptr; }

 private:
  const QORBaseUnknown* Held() const noexcept { return static_cast<const Var&>(*this).m_ptr; }
};

// Holds one reference of its own to an object, or nothing.
class QORBaseUnknown_var : public QORVarComparisons<QORBaseUnknown_var> {
  template <class V>
  using IfOtherVar = std::enable_if_t<QORIsVar<V> && !std::is_same_v<V, QORBaseUnknown_var>, int>;

 public:
  QORBaseUnknown_var() noexcept = default;
  // Takes a reference of its own; the caller keeps its reference.
  QORBaseUnknown_var(QORBaseUnknown* object) : m_ptr(object) {
    if (m_ptr) m_ptr->AddRef();
  }
  // From any typed smart pointer: a reference of its own to the interface
  // pointer that one holds.
  template <class V, IfOtherVar<V> = 0>
  QORBaseUnknown_var(const V& other) : QORBaseUnknown_var(static_cast<QORBaseUnknown*>(other)) {}
  QORBaseUnknown_var(const QORBaseUnknown_var& other) : QORBaseUnknown_var(other.m_ptr) {}
  QORBaseUnknown_var(QORBaseUnknown_var&& other) noexcept
      : m_ptr(std::exchange(other.m_ptr, nullptr)) {}
  ~QORBaseUnknown_var() {
    if (m_ptr) m_ptr->Release();
  }
  QORBaseUnknown_var& operator=(QORBaseUnknown* object) {
    if (object) object->AddRef();
    QORBaseUnknown* old = std::exchange(m_ptr, object);
    if (old) old->Release();
    return *this;
  }
  QORBaseUnknown_var& operator=(const QORBaseUnknown_var& other) { return *this = other.m_ptr; }
  QORBaseUnknown_var& operator=(QORBaseUnknown_var&& other) noexcept {
    if (this != &other) {
      QORBaseUnknown* old = std::exchange(m_ptr, std::exchange(other.m_ptr, nullptr));
      if (old) old->Release();
    }
    return *this;
  }
  template <class V, IfOtherVar<V> = 0>
  QORBaseUnknown_var& operator=(const V& other) {
    return *this = static_cast<QORBaseUnknown*>(other);
  }

  QORBaseUnknown* operator->() const {
    if (!m_ptr) ThrowErrorNullVar("QORBaseUnknown_var");
    return m_ptr;
  }
  operator QORBaseUnknown*() const noexcept { return m_ptr; }

 private:
  friend class QORVarComparisons<QORBaseUnknown_var>;
  QORBaseUnknown* m_ptr = nullptr;
};

// The common part of the typed smart pointers: made from any object or any
// smart pointer (null allowed), it asks the object for its interface and
// stays empty when the object lacks it. Each typed smart pointer is a class
// of its own name over it.
template <class T>
class QORInterface_var : public QORVarComparisons<QORInterface_var<T>> {
  // Another smart pointer, which is queried; one of the same interface is
  // copied instead.
  template <class V>
  using IfOtherVar =
      std::enable_if_t<QORIsVar<V> && !std::is_base_of_v<QORInterface_var<T>, V>, int>;

 public:
  QORInterface_var() noexcept = default;
  QORInterface_var(QORBaseUnknown* object) { Query(object); }
  template <class V, IfOtherVar<V> = 0>
  QORInterface_var(const V& object) {
    Query(static_cast<QORBaseUnknown*>(object));
  }
  QORInterface_var(const QORInterface_var& other) : m_ptr(other.m_ptr) {
    if (m_ptr) m_ptr->AddRef();
  }
  QORInterface_var(QORInterface_var&& other) noexcept
      : m_ptr(std::exchange(other.m_ptr, nullptr)) {}
  ~QORInterface_var() {
    if (m_ptr) m_ptr->Release();
  }
  QORInterface_var& operator=(QORBaseUnknown* object) {
    QORInterface_var fresh(object);
    Swap(fresh);
    return *this;
  }
  template <class V, IfOtherVar<V> = 0>
  QORInterface_var& operator=(const V& object) {
    return *this = static_cast<QORBaseUnknown*>(object);
  }
  QORInterface_var& operator=(const QORInterface_var& other) {
    QORInterface_var copy(other);
    Swap(copy);
    return *this;
  }
  QORInterface_var& operator=(QORInterface_var&& other) noexcept {
    QORInterface_var moved(std::move(other));
    Swap(moved);
    return *this;
  }

  T* operator->() const {
    if (!m_ptr) ThrowErrorNullVar(QORInterfaceTraits<T>::VarName());
    return m_ptr;
  }
  operator T*() const noexcept { return m_ptr; }

 private:
  void Query(QORBaseUnknown* object) {
    if (!object) return;
    void* found = nullptr;
    if (SUCCEEDED(object->QueryInterface(QORInterfaceTraits<T>::Id(), &found)) && found) {
      m_ptr = static_cast<T*>(found);
    } else if (found) {
      // A failed query that still handed out an interface keeps no reference.
      static_cast<T*>(found)->Release();
    }
  }
  void Swap(QORInterface_var& other) noexcept { std::swap(m_ptr, other.m_ptr); }

  friend class QORVarComparisons<QORInterface_var<T>>;
  T* m_ptr = nullptr;
};

// Declares the typed smart pointer Interface_var, a class of that name.
#define QOR_DECLARE_INTERFACE_VAR(Interface)                   \
  class Interface##_var : public QORInterface_var<Interface> { \
   public:                                                     \
    using QORInterface_var<Interface>::QORInterface_var;       \
    using QORInterface_var<Interface>::operator=;              \
  }
