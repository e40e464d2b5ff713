// Building worlds: objects, their interfaces, the builders of each kind of
// object, the path lists a world owns, and the records of what sets received.
#include <algorithm>
#include <stdexcept>

#include "Arena.h"
#include "Internals.h"
#include "Text.h"

namespace qorsim {

// The slash goes in only once something has been written, so {"A", "B"} gives "A/B" and an empty
// chain gives an empty string.
std::string Received::Path() const {
  std::string out;
  for (std::string_view name : chain) {
    if (!out.empty()) out += '/';
    out += name;
  }
  return out;
}

std::vector<std::string> SetRecord::Paths() const {
  std::vector<std::string> out;
  for (const Received& r : received) out.push_back(r.Path());
  return out;
}

Object::Object(World* world, std::string name, Kind kind)
    : m_world(world), m_name(std::move(name)), m_kind(kind) {}

Object::~Object() = default;

Object& Object::Offer(Iface iface) {
  m_offered |= IfaceBit(iface);
  return *this;
}

Object& Object::Withdraw(Iface iface) {
  m_offered &= ~IfaceBit(iface);
  return *this;
}

bool Object::Offers(Iface iface) const { return (m_offered & IfaceBit(iface)) != 0; }

QORBaseUnknown* Object::Identity() { return LendIdentity(this); }
// Returns null, and marks nothing, when the object has no facet for the interface. The `lent` mark
// matters to the per-item check: a query through a lent facet of a selection item can start a new
// item there.
QORBaseUnknown* Object::Lend(Iface iface) {
  FacetBase* f = Internals::FacetOf(*this, iface);
  if (f == nullptr) return nullptr;
  f->lent = true;
  return f->Base();
}
QORBaseUnknown* Object::LendRaw(Iface iface) { return Lend(iface); }

QORPLMID Object::MakePLMID() const {
  QORPLMID id;
  SetKey(id, plmKey);
  return id;
}

// Linear probing over a table whose size is a power of two, which is what lets the mask replace a
// modulo. A slot holds the object's index plus one, and 0 means empty. The result is either the
// slot of `name` or the empty slot where it belongs. The table must not be empty, and it needs a
// free slot, or a search for an absent name would not end.
std::size_t World::NameSlot(std::string_view name) const {
  const std::size_t mask = m_byName.size() - 1;
  for (std::size_t i = std::hash<std::string_view>()(name) & mask;; i = (i + 1) & mask) {
    const std::uint32_t at = m_byName[i];
    if (at == 0 || m_objects[at - 1]->m_name == name) return i;
  }
}

Object& World::Add(const std::string& name, Kind kind) {
  // Tested before anything is built, so a duplicate name leaves the world unchanged.
  if (Find(name) != nullptr)
    throw std::invalid_argument("qorsim: two objects named '" + name + "'");
  if (m_objects.size() >= UINT32_MAX - 1) throw std::length_error("qorsim: too many objects");
  Object& o = *new (m_objects.Room()) Object(this, name, kind);
  // Counted at once: an object made is destroyed with the others.
  m_objects.Made();
  o.m_identity = MakeIdentity(o);
  // The object is already counted, so the size is its index plus one, the form that the name table
  // stores.
  const auto at = static_cast<std::uint32_t>(m_objects.size());
  // The first object makes 16 slots. The eighth still fits (2 * 8 is not above 16), and the ninth
  // doubles the table to 32.
  if (2 * m_objects.size() > m_byName.size()) {
    // At most half full: probes stay short.
    std::vector<std::uint32_t> slots(std::max<std::size_t>(16, 2 * m_byName.size()));
    m_byName.swap(slots);
    // A slot depends on the table's size, so every name is placed again. The loop covers the new
    // object too, which is why only the other branch adds it by itself.
    for (std::size_t i = 0; i < m_objects.size(); ++i)
      m_byName[NameSlot(m_objects[i]->m_name)] = static_cast<std::uint32_t>(i + 1);
  } else {
    m_byName[NameSlot(o.m_name)] = at;
  }
  return o;
}

// Gives raw storage for the next object without counting it; Made does that once the constructor
// has succeeded. Chunks are added and never moved, so references to objects stay valid as the
// world grows.
void* World::ObjectChunks::Room() {
  if (m_size == m_chunks.size() * kPerChunk) {
    // Reserving first means that push_back cannot fail after the chunk is allocated, which would
    // leak it.
    m_chunks.reserve(m_chunks.size() + 1);
    m_chunks.push_back(::operator new(kPerChunk * sizeof(Object)));
  }
  return static_cast<char*>(m_chunks.back()) + m_size % kPerChunk * sizeof(Object);
}

// The chunks are raw memory, so the destructors must be run by hand before the memory is given
// back.
void World::ObjectChunks::clear() {
  for (std::size_t i = 0; i < m_size; ++i) (*this)[i]->~Object();
  m_size = 0;
  for (void* chunk : m_chunks) ::operator delete(chunk);
  m_chunks.clear();
}

Object& World::AddComponent(const std::string& name) {
  Object& o = Add(name);
  o.hasPlmId = true;
  // Both steps count from one. If the fifth object of the world is its second component,
  // m_byKey[1] becomes 5 and the object's key is 2; FindByKey(2) then reads m_objects[4]. Key 0
  // stays free to mean no identifier.
  m_byKey.push_back(static_cast<std::uint32_t>(m_objects.size()));
  o.plmKey = m_byKey.size();
  o.Offer(Iface::PLMComponent).Offer(Iface::BuildPath);
  return o;
}

Object& World::AddReference(const std::string& name) {
  return AddComponent(name).Offer(Iface::PLMNavReference);
}

Object& World::AddInstance(const std::string& name, Object* reference) {
  Object& o = AddComponent(name).Offer(Iface::PLMNavInstance);
  o.links->reference = reference;
  // The link is kept in both directions. A null reference is allowed and leaves the instance
  // without one.
  if (reference) reference->links->instances.push_back(&o);
  return o;
}

Object& World::AddRepReference(const std::string& name) {
  return AddComponent(name).Offer(Iface::PLMNavRepReference);
}

Object& World::AddRepInstance(const std::string& name, Object* repReference) {
  Object& o = AddComponent(name).Offer(Iface::PLMNavRepInstance);
  o.links->reference = repReference;
  if (repReference) repReference->links->repInstances.push_back(&o);
  return o;
}

Object& World::AddProductInstance(const std::string& name, Object* pathAccess) {
  Object& o = Add(name).Offer(Iface::PrdInstance);
  o.links->productReference = pathAccess;
  return o;
}

Object& World::AddPathAccess(const std::string& name, std::vector<Object*> chain) {
  Object& o = Add(name).Offer(Iface::PathAccess);
  o.pathChain = std::move(chain);
  return o;
}

Object& World::AddOccurrence(const std::string& name, std::vector<Object*> chain) {
  Object& o = Add(name).Offer(Iface::PLMNavOccurrence).Offer(Iface::BuildPath);
  // The chain goes into buildChain, not the pathChain that AddPathAccess fills. An occurrence is
  // made with Add rather than AddComponent, so it gets no key.
  o.buildChain = std::move(chain);
  return o;
}

Object& World::AddPort(const std::string& name, Object* owner, Object* linkable) {
  Object& o = AddComponent(name).Offer(Iface::PLMPort);
  o.links->owner = owner;
  o.links->linkable = linkable;
  return o;
}

Object& World::AddAdpType(const std::string& name, const std::string& package) {
  // Two objects are made, so `name` with ".type" added must be free as well. The reference to the
  // first stays valid through the second Add because objects never move.
  Object& type = Add(name + ".type").Offer(Iface::Type);
  type.links->packageName = package;
  Object& adp = Add(name).Offer(Iface::AdpType);
  adp.links->type = &type;
  adp.links->packageName = package;
  return adp;
}

Object& World::AddTreeNode(const std::string& name, int nodeType) {
  Object& o = Add(name).Offer(Iface::TreeNode).Offer(Iface::TreeNodeProperties);
  o.nodeType = nodeType;
  return o;
}

Object& World::AddEditor(const std::string& name) {
  Object& e = Add(name, Kind::Editor);
  // The two sets are ordinary named objects of the world: an editor "E" also takes the names
  // "E.cso" and "E.hso".
  e.selectionSet = &Add(name + ".cso", Kind::SelectionSet);
  e.highlightSet = &Add(name + ".hso", Kind::HighlightSet);
  return e;
}

Object& World::AddObjectEditor(const std::string& name, Object* editedObject) {
  Object& e = Add(name, Kind::ObjectEditor);
  e.selectionSet = &Add(name + ".cso", Kind::SelectionSet);
  e.highlightSet = &Add(name + ".hso", Kind::HighlightSet);
  e.frame->editedObject = editedObject;
  return e;
}

Object& World::AddWindow(const std::string& name, Object* editor) {
  Object& w = Add(name, Kind::Window);
  w.frame->windowEditor = editor;
  return w;
}

Object& World::AddLayout(const std::string& name, std::vector<Object*> windows) {
  Object& l = Add(name, Kind::Layout);
  l.windows = std::move(windows);
  return l;
}

Object* World::Find(const std::string& name) const {
  // NameSlot needs at least one slot, and the table has none before the first Add.
  if (m_byName.empty()) return nullptr;
  const std::uint32_t at = m_byName[NameSlot(name)];
  return at == 0 ? nullptr : m_objects[at - 1];
}

Object* World::FindByKey(std::uint64_t plmKey) const {
  return plmKey >= 1 && plmKey <= m_byKey.size() ? m_objects[m_byKey[plmKey - 1] - 1] : nullptr;
}

const QORRawCollPV& World::MakePathList(const std::vector<std::vector<const Object*>>& paths) {
  std::vector<std::vector<std::uint64_t>> keys;
  for (const auto& path : paths) {
    keys.emplace_back();
    // A null object becomes key 0, which MakeRawPathList turns into a null entry of the path.
    for (const Object* o : path) keys.back().push_back(o ? o->plmKey : 0);
  }
  return MakeRawPathList(keys);
}

// Works in two passes: the first counts paths and identifiers so that each block is allocated
// once, the second builds them in place. Key 0 gives a null entry, and a path flagged in
// `nullPaths` becomes a null item of the list. For {{1, 0}, {2}} there are 2 paths and 2
// identifiers, and the first path holds an identifier and a null. `nullPaths` may be shorter than
// `paths`; the rest count as not null.
const QORRawCollPV& World::MakeRawPathList(const std::vector<std::vector<std::uint64_t>>& paths,
                                           const std::vector<bool>& nullPaths) {
  // Held for the whole build, so that the lists and identifiers are registered as the host's and
  // not reported as left alive by client code.
  HostOwned host;
  // Each list sized once: a step of 10^5 paths holds no spare capacity.
  auto list = std::make_unique<QORRawCollPV>(static_cast<int>(paths.size()));
  // The paths, and their identifiers, sit in two blocks (State::PathBlocks).
  std::size_t pathCount = 0, idCount = 0;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (i < nullPaths.size() && nullPaths[i]) continue;
    ++pathCount;
    for (std::uint64_t key : paths[i]) idCount += key != 0 ? 1 : 0;
  }
  struct Made {
    State::PathBlocks blocks;
    ~Made() { blocks.Free(); }  // what was made, should the list not be finished
  } made;
  State::PathBlocks& b = made.blocks;
  if (pathCount > 0) {
    b.paths = static_cast<QORRawCollPV*>(::operator new(pathCount * sizeof(QORRawCollPV)));
  }
  if (idCount > 0) b.ids = static_cast<QORPLMID*>(::operator new(idCount * sizeof(QORPLMID)));
  for (std::size_t i = 0; i < paths.size(); ++i) {
    // Must skip exactly what the counting pass skipped, or the blocks would be too small for what
    // is built in them.
    if (i < nullPaths.size() && nullPaths[i]) {
      list->Append(nullptr);
      continue;
    }
    auto* path = new (b.paths + b.pathCount) QORRawCollPV(static_cast<int>(paths[i].size()));
    // Raised only after the constructor has returned, so the count covers finished paths only. The
    // identifiers are counted the same way.
    ++b.pathCount;
    for (std::uint64_t key : paths[i]) {
      QORPLMID* id = nullptr;
      if (key != 0) {
        id = new (b.ids + b.idCount) QORPLMID;
        ++b.idCount;
        SetKey(*id, key);
      }
      path->Append(id);
    }
    list->Append(path);
  }
  // Makes room first, so that the push_back below does not have to allocate once `list` has been
  // moved from.
  m_state->pathLists.reserve(m_state->pathLists.size() + 1);
  m_state->pathLists.push_back(State::PathList{std::move(list), b});
  // Ownership of the blocks has passed to the world. Without this reset, the destructor of `made`
  // would free them while the stored list still points to them.
  b = State::PathBlocks{};
  return *m_state->pathLists.back().list;
}

// The list is recognised by its address, so a copy of it, or a list of another world, is ignored.
// The caller's reference is dead afterwards.
void World::FreePathList(const QORRawCollPV& list) {
  auto& lists = m_state->pathLists;
  auto it = std::find_if(lists.begin(), lists.end(),
                         [&](const State::PathList& l) { return l.list.get() == &list; });
  if (it == lists.end()) return;
  DeletePaths(*it);
  lists.erase(it);
  // The tables that tracked its paths and identifiers keep their buckets
  // once emptied: a list of 10^6 paths would leave megabytes of them.
  World::State& s = *m_state;
  s.audit.ReleaseEmptyHostRegisters();
  ReleaseIfEmpty(s.listIds);
}

void World::ChangeWindows(Object& layout, std::vector<Object*> windows) {
  // Stored before the refill, so that RefillWindowList finds the new windows in the layout.
  layout.windows = std::move(windows);
  RefillWindowList(layout);
}

}  // namespace qorsim
