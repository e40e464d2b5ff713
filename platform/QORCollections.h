// Object modeler collections. Every list is 1-based: element i for i from 1 to
// Size(). Pointer lists never release or free their entries; whoever puts a
// referenced pointer in gives it back.
#pragma once

#include "QORObjectModeler.h"

// A list of untyped pointers. The initial size is room reserved in advance:
// a new list is empty whatever it is.
class QOR_PLATFORM_API QORRawCollPV {
 public:
  explicit QORRawCollPV(int initialSize = 0);
  QORRawCollPV(const QORRawCollPV& other);
  QORRawCollPV& operator=(const QORRawCollPV& other);
  virtual ~QORRawCollPV();

  int Size() const;
  // Adds at the end; returns the new size.
  int Append(void* item);
  // 1-based; an index outside 1..Size() raises std::out_of_range.
  void* operator[](int index) const;
  void*& operator[](int index);
  // Forgets every entry; the entries themselves are not touched.
  void RemoveAll(int memoryHandling);

 private:
  friend struct QORPlatformAccess;
  void** m_items = nullptr;
  int m_size = 0;
  int m_capacity = 0;
};

template <bool Copyable>
struct QORListCopyPolicy {};
template <>
struct QORListCopyPolicy<false> {
  QORListCopyPolicy() = default;
  QORListCopyPolicy(const QORListCopyPolicy&) = delete;
  QORListCopyPolicy& operator=(const QORListCopyPolicy&) = delete;
};

// The common part of the typed lists of pointers, over a QORRawCollPV. Lists
// whose entries carry references are not copyable: a copy would invite a
// second release. Like every collection it is destroyed through a virtual
// destructor.
template <class T, bool Copyable = false>
class QORListPtr : private QORListCopyPolicy<Copyable> {
 public:
  // Writable access to one entry.
  class Slot {
   public:
    explicit Slot(void*& ref) noexcept : m_ref(ref) {}
    Slot& operator=(T* p) noexcept {
      m_ref = static_cast<void*>(p);
      return *this;
    }
    operator T*() const noexcept { return static_cast<T*>(m_ref); }
    T* operator->() const noexcept { return static_cast<T*>(m_ref); }

   private:
    void*& m_ref;
  };

  explicit QORListPtr(int initialSize = 0) : m_raw(initialSize) {}
  QORListPtr(const QORListPtr&) = default;
  QORListPtr& operator=(const QORListPtr&) = default;
  virtual ~QORListPtr() = default;

  int Size() const { return m_raw.Size(); }
  int Append(T* item) { return m_raw.Append(static_cast<void*>(item)); }
  T* operator[](int index) const { return static_cast<T*>(m_raw[index]); }
  Slot operator[](int index) { return Slot(m_raw[index]); }
  void RemoveAll(int memoryHandling) { m_raw.RemoveAll(memoryHandling); }

 private:
  friend struct QORPlatformAccess;
  QORRawCollPV m_raw;
};

class QORFrmWindow;
class QORIPLMComponent;
class QORIPLMNavInstance;
class QORIPLMNavOccurrence;
class QORIPLMNavRepInstance;

// The typed lists are classes of their own name: signatures that take them
// are spelt, and linked, with that name.
class QORListPtrQORBaseUnknown : public QORListPtr<QORBaseUnknown> {
 public:
  explicit QORListPtrQORBaseUnknown(int initialSize = 0) : QORListPtr(initialSize) {}
};

// The one copyable list: callers copy a layout's window list before walking
// it.
class QORListPtrQORFrmWindow : public QORListPtr<QORFrmWindow, true> {
 public:
  explicit QORListPtrQORFrmWindow(int initialSize = 0) : QORListPtr(initialSize) {}
};

class QORListPtrQORIPLMComponent : public QORListPtr<QORIPLMComponent> {
 public:
  explicit QORListPtrQORIPLMComponent(int initialSize = 0) : QORListPtr(initialSize) {}
};

class QORListPtrQORIPLMNavInstance : public QORListPtr<QORIPLMNavInstance> {
 public:
  explicit QORListPtrQORIPLMNavInstance(int initialSize = 0) : QORListPtr(initialSize) {}
};

class QORListPtrQORIPLMNavOccurrence : public QORListPtr<QORIPLMNavOccurrence> {
 public:
  explicit QORListPtrQORIPLMNavOccurrence(int initialSize = 0) : QORListPtr(initialSize) {}
};

class QORListPtrQORIPLMNavRepInstance : public QORListPtr<QORIPLMNavRepInstance> {
 public:
  explicit QORListPtrQORIPLMNavRepInstance(int initialSize = 0) : QORListPtr(initialSize) {}
};

// A list of smart pointers: it holds one reference to each entry and gives
// them all back when destroyed.
class QOR_PLATFORM_API QORListValQORBaseUnknown_var {
 public:
  explicit QORListValQORBaseUnknown_var(int initialSize = 0);
  QORListValQORBaseUnknown_var(const QORListValQORBaseUnknown_var&) = delete;
  QORListValQORBaseUnknown_var& operator=(const QORListValQORBaseUnknown_var&) = delete;
  ~QORListValQORBaseUnknown_var();

  int Size() const;
  // 1-based; an index outside 1..Size() raises std::out_of_range.
  QORBaseUnknown_var operator[](int index) const;
  int Append(const QORBaseUnknown_var& item);

 private:
  friend struct QORPlatformAccess;
  QORRawCollPV m_items;
};

// A string of the object modeler; the platform keeps it as UTF-8.
class QOR_PLATFORM_API QORUnicodeString {
 public:
  QORUnicodeString();
  explicit QORUnicodeString(const char* text);
  QORUnicodeString(const QORUnicodeString& other);
  QORUnicodeString& operator=(const QORUnicodeString& other);
  ~QORUnicodeString();

  int GetLengthInChar() const;
  const char* ConvertToChar() const;
  bool operator==(const char* text) const;
  bool operator!=(const char* text) const { return !(*this == text); }

 private:
  friend struct QORPlatformAccess;
  char* m_text = nullptr;
  int m_length = 0;
};
