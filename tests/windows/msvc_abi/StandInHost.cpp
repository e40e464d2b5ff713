// The hand-written part of the stand-in host for the build with the host
// compiler's ABI: what the unwinding test drives through the library. Every
// other platform symbol that the library imports is a generated stub
// (cmake/generate-host-stubs.sh) that reports its name and ends the process.
//
// The simulated host cannot be built for this ABI (it needs the compiled part
// of a C++ standard library), so this one keeps to the C runtime.
#include "StandInHost.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "QORCollections.h"
#include "QORPLMIdentification.h"
#include "QORPLMNavigation.h"

namespace {

int liveObjects = 0;
int liveIdentifiers = 0;
int liveLists = 0;
int identifierCopies = 0;
int identifierRequests = 0;

// A host that meets a broken invariant has nothing sound to return.
[[noreturn]] void Broken(const char* what) {
  std::fprintf(stderr, "stand-in host: %s\n", what);
  std::fflush(stderr);
  std::_Exit(70);
}

class StandInComponent final : public QORIPLMComponent {
 public:
  StandInComponent(bool raises, std::uint64_t key) : m_raises(raises), m_key(key) { ++liveObjects; }
  ~StandInComponent() override { --liveObjects; }

  HRESULT QueryInterface(const IID& iid, void** oObject) override {
    if (oObject == nullptr) return E_POINTER;
    *oObject = nullptr;
    if (iid != IID_QORIPLMComponent && iid != CLSID_QORBaseUnknown) return E_NOINTERFACE;
    AddRef();
    *oObject = static_cast<QORIPLMComponent*>(this);
    return S_OK;
  }
  unsigned long AddRef() override { return ++m_references; }
  unsigned long Release() override {
    if (m_references == 0) Broken("Release without a reference");
    const unsigned long left = --m_references;
    if (left == 0) delete this;
    return left;
  }
  HRESULT ReservedComponentSlot1() override { return E_NOTIMPL; }
  HRESULT GetAdpType(QORIAdpType*& oType) override {
    oType = nullptr;
    return E_NOTIMPL;
  }

  unsigned long References() const { return m_references; }
  bool Raises() const { return m_raises; }
  std::uint64_t Key() const { return m_key; }

 private:
  unsigned long m_references = 1;
  const bool m_raises;
  const std::uint64_t m_key;
};

}  // namespace

struct QORPlatformAccess {
  static void** Items(QORRawCollPV& list) { return list.m_items; }
  static void Grow(QORRawCollPV& list, int capacity) {
    if (capacity <= list.m_capacity) return;
    void* grown = std::realloc(list.m_items, sizeof(void*) * static_cast<std::size_t>(capacity));
    if (grown == nullptr) Broken("out of memory");
    list.m_items = static_cast<void**>(grown);
    list.m_capacity = capacity;
  }
  static void Copy(QORRawCollPV& to, const QORRawCollPV& from) {
    Grow(to, from.m_size);
    if (from.m_size > 0) std::memcpy(to.m_items, from.m_items, sizeof(void*) * from.m_size);
    to.m_size = from.m_size;
  }
  static std::uint64_t* Words(QORPLMID& id) { return id.m_words; }
  static const std::uint64_t* Words(const QORPLMID& id) { return id.m_words; }
};

// --- Identifiers ---------------------------------------------------------
const CLSID CLSID_QORBaseUnknown = {0x51530000, 0x0000, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 1}};
const IID IID_QORIPLMComponent = {0x51530001, 0x0000, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 2}};

// --- The object modeler's base --------------------------------------------
// Objects of this host override what they answer; the base answers "no".
HRESULT QORBaseUnknown::QueryInterface(const IID&, void** oObject) {
  if (oObject != nullptr) *oObject = nullptr;
  return E_NOINTERFACE;
}
unsigned long QORBaseUnknown::AddRef() { return 1; }
unsigned long QORBaseUnknown::Release() { return 1; }
HRESULT QORBaseUnknown::GetTypeInfoCount(unsigned int*) { return E_NOTIMPL; }
HRESULT QORBaseUnknown::GetTypeInfo(unsigned int, unsigned long, void**) { return E_NOTIMPL; }
HRESULT QORBaseUnknown::GetIDsOfNames(const IID&, wchar_t**, unsigned int, unsigned long, long*) {
  return E_NOTIMPL;
}
HRESULT QORBaseUnknown::Invoke(long, const IID&, unsigned long, unsigned short, void*, void*, void*,
                               unsigned int*) {
  return E_NOTIMPL;
}
HRESULT QORBaseUnknown::QueryInterface(const char*, void** oObject) {
  if (oObject != nullptr) *oObject = nullptr;
  return E_NOINTERFACE;
}
QORBaseUnknown::~QORBaseUnknown() = default;
const QORMetaClass* QORBaseUnknown::GetMetaObject() const { return nullptr; }
int QORBaseUnknown::IsA(const char*) const { return 0; }
int QORBaseUnknown::IsAKindOf(const char*) const { return 0; }
QORBaseUnknown* QORBaseUnknown::GetImpl(int) const { return const_cast<QORBaseUnknown*>(this); }
void QORBaseUnknown::SetImpl(QORBaseUnknown*) {}
int QORBaseUnknown::IsNull() const { return 0; }
int QORBaseUnknown::IsEqual(const QORBaseUnknown* other) const { return other == this; }
void QORBaseUnknown::ChangeComponentState(int, int, int) {}

// --- Raw lists -------------------------------------------------------------
QORRawCollPV::QORRawCollPV(int initialSize) {
  ++liveLists;
  if (initialSize > 0) QORPlatformAccess::Grow(*this, initialSize);
}
QORRawCollPV::QORRawCollPV(const QORRawCollPV& other) {
  ++liveLists;
  QORPlatformAccess::Copy(*this, other);
}
QORRawCollPV& QORRawCollPV::operator=(const QORRawCollPV& other) {
  if (this != &other) QORPlatformAccess::Copy(*this, other);
  return *this;
}
QORRawCollPV::~QORRawCollPV() {
  std::free(m_items);
  --liveLists;
}
int QORRawCollPV::Size() const { return m_size; }
int QORRawCollPV::Append(void* item) {
  if (m_size == m_capacity) QORPlatformAccess::Grow(*this, m_capacity == 0 ? 4 : 2 * m_capacity);
  m_items[m_size] = item;
  return ++m_size;
}
// The platform raises std::out_of_range here; this host has no compiled
// standard library to raise it with, and the tests never ask.
void* QORRawCollPV::operator[](int index) const {
  if (index < 1 || index > m_size) Broken("list index out of range");
  return m_items[index - 1];
}
void*& QORRawCollPV::operator[](int index) {
  if (index < 1 || index > m_size) Broken("list index out of range");
  return m_items[index - 1];
}
void QORRawCollPV::RemoveAll(int) { m_size = 0; }

// The only member of the platform's string that the library's headers
// reach: the inline inequality, exported with the class.
bool QORUnicodeString::operator==(const char* text) const {
  return text != nullptr && m_text != nullptr && std::strcmp(m_text, text) == 0;
}

// --- PLM identifiers ---------------------------------------------------------
QORPLMID::QORPLMID() { ++liveIdentifiers; }
QORPLMID::QORPLMID(const QORPLMID& other) {
  ++liveIdentifiers;
  ++identifierCopies;
  m_words[0] = other.m_words[0];
  m_words[1] = other.m_words[1];
}
QORPLMID& QORPLMID::operator=(const QORPLMID& other) {
  m_words[0] = other.m_words[0];
  m_words[1] = other.m_words[1];
  return *this;
}
QORPLMID::~QORPLMID() { --liveIdentifiers; }
bool QORPLMID::IsNull() const { return m_words[0] == 0 && m_words[1] == 0; }
bool QORPLMID::operator==(const QORPLMID& other) const {
  return m_words[0] == other.m_words[0] && m_words[1] == other.m_words[1];
}

// A raising component raises the platform's null-pointer error, as a host
// service may raise through its caller.
HRESULT QORKSRNavPLMServices::GetPLMID(QORIPLMComponent* component, QORPLMID& oId, unsigned char,
                                       unsigned char) {
  ++identifierRequests;
  if (component == nullptr) return E_INVALIDARG;
  auto* standIn = static_cast<StandInComponent*>(component);
  if (standIn->Raises()) throw QORNullVarError("QORIPLMComponent_var");
  QORPlatformAccess::Words(oId)[0] = standIn->Key();
  QORPlatformAccess::Words(oId)[1] = 1;
  return S_OK;
}

// --- Probes ------------------------------------------------------------------
QORBaseUnknown* QORStandInNewComponent(int raises) {
  static std::uint64_t nextKey = 1;
  return new StandInComponent(raises != 0, nextKey++);
}
unsigned long QORStandInReferences(const QORBaseUnknown* object) {
  return static_cast<const StandInComponent*>(object)->References();
}
int QORStandInLiveObjects() { return liveObjects; }
int QORStandInLiveIdentifiers() { return liveIdentifiers; }
int QORStandInLiveLists() { return liveLists; }
int QORStandInIdentifierCopies() { return identifierCopies; }
int QORStandInIdentifierRequests() { return identifierRequests; }
