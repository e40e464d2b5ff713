// Visualization paths: chains of objects from a top object to a last one, and
// the interfaces that build and hand out such paths.
#pragma once

#include <cstddef>

#include "QORApplicationFrame.h"
#include "QORObjectModeler.h"

// A reference-counted chain of objects from a top object down to a last
// object. Made on the heap it is freed by its last Release; made as a local
// it is destroyed with its scope. The order of the virtual operations is part
// of the binary contract with the host: do not reorder.
class QOR_PLATFORM_API QORPathElement : public QORBaseUnknown {
 public:
  // A path of that one object, or an empty path for null.
  explicit QORPathElement(QORBaseUnknown* object = nullptr);
  ~QORPathElement() override;

  static void* operator new(std::size_t size);
  // The host's form: it yields null, and the new-expression null, when no
  // storage can be had.
  static void* operator new(std::size_t size, const char* file, const char* function,
                            int line) noexcept;
  static void operator delete(void* storage);
  static void operator delete(void* storage, const char* file, const char* function, int line);

  static const QORMetaClass* MetaObject();

  unsigned long AddRef() override;
  unsigned long Release() override;
  const QORMetaClass* GetMetaObject() const override;
  int IsA(const char* className) const override;
  int IsAKindOf(const char* className) const override;

  // Own operations, in this order.
  // A new path with the same objects, released by the caller, or null.
  virtual QORPathElement* Clone() const;
  virtual HRESULT AddFatherElement(QORBaseUnknown* object);
  // Appends `object` below `father`, or below the last object when `father`
  // is null.
  virtual HRESULT AddChildElement(QORBaseUnknown* object, QORBaseUnknown* father);
  virtual HRESULT AddBrotherElement(QORBaseUnknown* object);
  virtual HRESULT RemoveElement(QORBaseUnknown* object);
  virtual QORPathElement* GetSubPath(int first, int last) const;
  // The first object from the top that offers `iid`, with a reference the
  // caller releases, or null.
  virtual QORBaseUnknown* FindElement(const IID& iid) const;
  virtual int Search(const QORBaseUnknown* object) const;
  virtual void SetOffsetForSearch(int offset);
  virtual void SetInteractiveContext(QORBaseUnknown* context);
  virtual QORBaseUnknown* GetInteractiveContext() const;
  virtual QORBaseUnknown* FindObject(const char* className) const;
  virtual HRESULT RemoveChildElement();

  // The number of objects in the chain.
  int GetSize() const;
  // Positions the walk before the top object.
  void InitToTopElement();
  // The next object of the walk, borrowed, or null past the last.
  QORBaseUnknown* NextChildElement();

 private:
  friend struct QORPlatformAccess;
  void* m_impl = nullptr;
};

// Builds a path element that leads to the object offering it.
class QOR_PLATFORM_INTERFACE QORIBuildPath : public QORBaseUnknown {
 public:
  // On success a new path element, below `parent` when one is given, owned
  // by the caller.
  virtual HRESULT BuildPathElement(QORPathElement* parent, QORPathElement*& oElement) = 0;
};
QOR_DECLARE_INTERFACE_IID(QORIBuildPath);

// Hands out path elements, and the next path of its own iteration.
class QOR_PLATFORM_INTERFACE QORIPathAccess : public QORBaseUnknown {
 public:
  // A new path element, released by the caller, or null.
  virtual QORPathElement* GetPathElement() = 0;
  // The next path-access object of the iteration, released by the caller; a
  // failure or a null object ends the iteration.
  virtual HRESULT GetNextPath(QORIPathAccess*& oNext) = 0;
};
QOR_DECLARE_INTERFACE_IID(QORIPathAccess);
QOR_DECLARE_INTERFACE_VAR(QORIPathAccess);

class QOR_PLATFORM_API QORKSRNavUtilities {
 public:
  // Fills `oPath` with the editor's current root path. `ioEditor` may be
  // written back with the editor that owns that path.
  static HRESULT GetCurrentRootPath(QORPathElement& oPath, QORFrmEditor*& ioEditor, int& oState);
};
