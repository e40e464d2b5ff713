// What the journal tells beyond the call and its arguments, and the per-item
// check. Each test runs a small client twice, once right and once with a
// fault planted, and sees the journal or the audit tell the two apart.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "TestSupport.h"

using qorsim::Call;
using qorsim::FaultKind;
using qorsim::Iface;
using qorsim::Object;
using qorsim::World;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

namespace {

// The value of `name` in a "name=value, ..." text, or "" when absent.
std::string Field(const std::string& text, const std::string& name) {
  const std::string key = name + "=";
  std::size_t at = 0;
  while ((at = text.find(key, at)) != std::string::npos) {
    if (at == 0 || text.compare(at - 2, 2, ", ") == 0) {
      const std::size_t from = at + key.size();
      const std::size_t to = text.find(", ", from);
      return text.substr(from, to == std::string::npos ? std::string::npos : to - from);
    }
    at += key.size();
  }
  return "";
}

// The journal entries of `op`, in order.
std::vector<Call> CallsOf(const World& w, const std::string& op) {
  std::vector<Call> out;
  for (const Call& c : w.Journal()) {
    if (c.op == op) out.push_back(c);
  }
  return out;
}

class JournalTest : public WorldTest {
 protected:
  QORFrmEditor* Editor() { return AsEditor(editor); }

  Object& editor = world.AddEditor("editor");
  Object& root = world.AddTreeNode("root", 4);
};

// ---- interfaces

TEST_F(JournalTest, EachCallNamesTheInterfaceItWentThroughAndFaultsCanAimAtOne) {
  // One object that is both an instance and a reference, as a client may see
  // an entity through either.
  Object& x = world.AddInstance("x", &world.AddReference("xr")).Offer(Iface::PLMNavReference);
  Object& occurrence = world.AddOccurrence("o");
  x.occurrences[nullptr] = {&occurrence};
  auto* asInstance = x.LendAs<QORIPLMNavInstance>(Iface::PLMNavInstance);
  auto* asReference = x.LendAs<QORIPLMNavReference>(Iface::PLMNavReference);
  world.Script("ListOccurrences", &x, FaultKind::Fail, kHostFailure, -1, Iface::PLMNavInstance);

  QORListPtrQORIPLMNavOccurrence viaInstance(0);
  QORListPtrQORIPLMNavOccurrence viaReference(0);
  EXPECT_HR(kHostFailure, asInstance->ListOccurrences(nullptr, viaInstance));
  EXPECT_HR(S_OK, asReference->ListOccurrences(nullptr, viaReference));
  EXPECT_EQ(viaInstance.Size(), 0);
  ASSERT_EQ(viaReference.Size(), 1);
  viaReference[1]->Release();

  // The text of both calls is the same; the interface tells them apart.
  EXPECT_THAT(world.JournalText(),
              ElementsAre("x.ListOccurrences(root=<null>)", "x.ListOccurrences(root=<null>)"));
  ASSERT_THAT(world.Journal(), SizeIs(2));
  EXPECT_EQ(world.Journal()[0].iface, "QORIPLMNavInstance");
  EXPECT_EQ(world.Journal()[1].iface, "QORIPLMNavReference");

  // Statics go through their class, frame objects through theirs.
  world.ClearJournal();
  Editor()->GetCSO()->Empty(1);
  QORPLMID id = x.MakePLMID();
  QORProxySpace space;
  QORProxySpace::GetProxySpaceByPLMID(nullptr, id, space, 0, false);
  std::vector<std::string> ifaces;
  for (const Call& c : world.Journal()) ifaces.push_back(c.iface);
  EXPECT_THAT(ifaces, ElementsAre("QORFrmEditor", "QORCSO", "QORProxySpace"));
}

// ---- references and lifetimes

// Lists a reference's occurrences and gives the list back as the collection
// model wants: entries released first, then RemoveAll(1), then the list
// destroyed. `removeFirst` plants the fault of emptying before releasing.
void ListAndGiveBack(Object& reference, bool removeFirst) {
  QORListPtrQORIPLMNavOccurrence occurrences(0);
  reference.LendAs<QORIPLMNavReference>(Iface::PLMNavReference)
      ->ListOccurrences(nullptr, occurrences);
  std::vector<QORIPLMNavOccurrence*> entries;
  for (int i = 1; i <= occurrences.Size(); ++i) entries.push_back(occurrences[i]);
  if (removeFirst) occurrences.RemoveAll(1);
  for (QORIPLMNavOccurrence* o : entries) o->Release();
  if (!removeFirst) occurrences.RemoveAll(1);
}

// True when the list that ListOccurrences filled was emptied with
// RemoveAll(1) after every Release, and then destroyed.
bool EmptiedAfterItsEntriesWereReleased(const World& w) {
  const std::vector<Call>& j = w.Journal();
  auto listed =
      std::find_if(j.begin(), j.end(), [](const Call& c) { return c.op == "ListOccurrences"; });
  if (listed == j.end()) return false;
  const std::string list = Field(listed->DetailText(), "list");
  auto removed = std::find_if(j.begin(), j.end(), [&](const Call& c) {
    return c.op == "RemoveAll" && Field(c.ArgsText(), "list") == list;
  });
  auto destroyed = std::find_if(j.begin(), j.end(), [&](const Call& c) {
    return c.op == "~QORRawCollPV" && Field(c.ArgsText(), "list") == list;
  });
  if (removed == j.end() || destroyed == j.end() || destroyed < removed) return false;
  if (Field(removed->ArgsText(), "memoryHandling") != "1") return false;
  return std::none_of(removed, j.end(), [](const Call& c) { return c.op == "Release"; });
}

TEST_F(JournalTest, ReferencesAndListLifetimesAreJournaledOnlyWhenAskedFor) {
  Object& reference = world.AddReference("r");
  reference.occurrences[nullptr] = {&world.AddOccurrence("o1"), &world.AddOccurrence("o2")};

  // By default the journal reads as it always did.
  ListAndGiveBack(reference, false);
  EXPECT_THAT(world.JournalText(), ElementsAre("r.ListOccurrences(root=<null>)"));

  world.ClearJournal();
  world.SetJournalReferences(true);
  world.SetJournalLifetimes(true);
  const long served = world.CallCount();
  ListAndGiveBack(reference, false);
  const std::string list = Field(world.Journal()[1].DetailText(), "list");
  EXPECT_THAT(
      world.JournalText(),
      ElementsAre("QORRawCollPV.QORRawCollPV(list=" + list + ", initialSize=0)",
                  "r.ListOccurrences(root=<null>)", "o1.Release()", "o2.Release()",
                  "QORRawCollPV.RemoveAll(list=" + list + ", memoryHandling=1, size=2, nonNull=2)",
                  "QORRawCollPV.~QORRawCollPV(list=" + list + ", size=0)"));
  EXPECT_EQ(CallsOf(world, "Release").front().iface, "QORIPLMNavOccurrence");
  EXPECT_EQ(world.CallCount(), served + 1);  // the new entries are no platform calls
  EXPECT_TRUE(EmptiedAfterItsEntriesWereReleased(world));

  world.ClearJournal();
  ListAndGiveBack(reference, true);
  EXPECT_FALSE(EmptiedAfterItsEntriesWereReleased(world));
}

// Every value object that client code makes is journaled when it is made
// and when it goes, numbered in the order of making; a list with its
// construction argument, and at RemoveAll how many entries were still set.
TEST_F(JournalTest, ValueObjectsAndListsAreJournaledFromMakingToEnd) {
  Object& a = world.AddComponent("a");
  Object& adp = world.AddAdpType("adp", "PRODUCT");
  world.SetJournalLifetimes(true);
  {
    QORProxySpace space;
    QORComponentId id;
    QORComponentId idCopy(id);
    QORUnicodeString name("PRODUCT");
    QORUnicodeString nameCopy(name);
    QORPLMTypeH handle(adp.LendAs<QORIAdpType>(Iface::AdpType));
    QORPLMID plmId;
    QORPathElement path(a.Identity());
    QORRawCollPV list(2);
    list.Append(a.Identity());
    list.Append(nullptr);
    list.Append(a.Identity());
    list.RemoveAll(1);
  }
  const std::vector<std::string> journal = world.JournalText();
  const std::string list = Field(world.Journal()[8].ArgsText(), "list");
  const std::string path = std::to_string(world.Journal()[7].element);
  EXPECT_THAT(
      journal,
      ElementsAre("QORProxySpace.QORProxySpace(value=V1)",
                  "QORComponentId.QORComponentId(value=V2)",
                  "QORComponentId.QORComponentId(value=V3, from=V2)",
                  "QORUnicodeString.QORUnicodeString(value=V4, text=PRODUCT)",
                  "QORUnicodeString.QORUnicodeString(value=V5, from=V4)",
                  "QORPLMTypeH.QORPLMTypeH(value=V6, type=adp)", "QORPLMID.QORPLMID(value=V7)",
                  "QORPathElement.QORPathElement(path=#" + path + ", chain=a)",
                  "QORRawCollPV.QORRawCollPV(list=" + list + ", initialSize=2)",
                  "QORRawCollPV.RemoveAll(list=" + list + ", memoryHandling=1, size=3, nonNull=2)",
                  "QORRawCollPV.~QORRawCollPV(list=" + list + ", size=0)",
                  "QORPathElement.~QORPathElement(path=#" + path + ", chain=a)",
                  "QORPLMID.~QORPLMID(value=V7, id=empty)", "QORPLMTypeH.~QORPLMTypeH(value=V6)",
                  "QORUnicodeString.~QORUnicodeString(value=V5, text=PRODUCT)",
                  "QORUnicodeString.~QORUnicodeString(value=V4, text=PRODUCT)",
                  "QORComponentId.~QORComponentId(value=V3, id=empty)",
                  "QORComponentId.~QORComponentId(value=V2, id=empty)",
                  "QORProxySpace.~QORProxySpace(value=V1, space=empty)"));
  EXPECT_EQ(world.CallCount(), 0);  // none of them is a platform call

  // Without lifetimes they are counted, and not journaled.
  world.ClearJournal();
  world.SetJournalLifetimes(false);
  {
    QORProxySpace space;
    QORUnicodeString name;
    EXPECT_EQ(world.LiveValues("QORProxySpace"), 1);
    EXPECT_EQ(world.LiveValues("QORUnicodeString"), 1);
  }
  EXPECT_EQ(world.LiveValues("QORProxySpace"), 0);
  EXPECT_THAT(world.JournalText(), IsEmpty());
}

TEST_F(JournalTest, AListDestroyedWithoutEmptyingShowsItsSizeAndNoRemoveAll) {
  world.SetJournalLifetimes(true);
  Object& a = world.Add("a");
  {
    // A list of borrowed pointers, destroyed as it stands.
    QORRawCollPV found(0);
    found.Append(a.Identity());
    found.Append(a.Identity());
  }
  EXPECT_THAT(world.JournalText(), ElementsAre(HasSubstr("QORRawCollPV.QORRawCollPV(list=L"),
                                               HasSubstr("QORRawCollPV.~QORRawCollPV(list=L")));
  EXPECT_EQ(Field(world.Journal()[1].ArgsText(), "size"), "2");
  EXPECT_EQ(world.CountCalls("RemoveAll"), 0);
}

// ---- path elements

// Publishes one occurrence under the editor's root path, as a branch does:
// the root path is cloned, the clone is the parent of the build, the built
// element is published. Plants: `parentIsRootPath` builds under the root path
// itself; `publishClone` publishes the clone instead of the built element;
// `staleOut` passes an out parameter that still holds an element.
struct PublishPlants {
  bool parentIsRootPath = false;
  bool publishClone = false;
  bool staleOut = false;
};

void PublishUnderRoot(QORFrmEditor* editor, Object& occurrence, PublishPlants plant) {
  QORPathElement rootPath(nullptr);
  int state = 0;
  QORKSRNavUtilities::GetCurrentRootPath(rootPath, editor, state);
  QORPathElement* clone = rootPath.Clone();
  QORPathElement* stale = plant.staleOut ? rootPath.Clone() : nullptr;
  QORPathElement* built = stale;
  QORPathElement* parent = plant.parentIsRootPath ? &rootPath : clone;
  occurrence.LendAs<QORIBuildPath>(Iface::BuildPath)->BuildPathElement(parent, built);
  editor->GetCSO()->AddElement(plant.publishClone ? clone : built, 1);
  built->Release();
  clone->Release();
  if (stale) stale->Release();
}

TEST_F(JournalTest, PathElementsHaveIdentitiesInTheJournalAndTheSetRecords) {
  editor.rootChain = {&root};
  Object& occurrence = world.AddOccurrence("o");
  struct Case {
    const char* name;
    PublishPlants plant;
    bool parentIsClone, receivedIsBuilt, outWasNull;
  };
  const Case cases[] = {
      {"right", {}, true, true, true},
      {"built under the root path itself", {true, false, false}, false, true, true},
      {"the clone published", {false, true, false}, true, false, true},
      {"a stale out parameter", {false, false, true}, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    world.ClearJournal();
    Editor()->GetCSO()->Empty(1);
    editor.selectionSet->record = qorsim::SetRecord{};
    PublishUnderRoot(Editor(), occurrence, c.plant);

    const Call rootCall = CallsOf(world, "GetCurrentRootPath").at(0);
    const Call clone = CallsOf(world, "Clone").at(0);
    const Call build = CallsOf(world, "BuildPathElement").at(0);
    EXPECT_EQ(clone.element, std::stol(Field(rootCall.DetailText(), "path").substr(1)));
    EXPECT_EQ(Field(build.DetailText(), "parent") == Field(clone.DetailText(), "yields"),
              c.parentIsClone);
    EXPECT_EQ(Field(build.DetailText(), "parent") == Field(rootCall.DetailText(), "path"),
              !c.parentIsClone);
    EXPECT_EQ(Field(build.DetailText(), "out"), c.outWasNull ? "null" : "set");
    ASSERT_THAT(editor.selectionSet->record.received, SizeIs(1));
    const std::string received =
        "#" + std::to_string(editor.selectionSet->record.received[0].element);
    EXPECT_EQ(received == Field(build.DetailText(), "yields"), c.receivedIsBuilt);
    EXPECT_EQ(Field(CallsOf(world, "AddElement").at(0).DetailText(), "element"), received);
  }
  Editor()->GetCSO()->Empty(1);
}

TEST(JournalArgTest, EachTypeOfArgumentReadsAsTheJournalWritesIt) {
  using Type = qorsim::Arg::Type;
  struct Case {
    Type type;
    bool null;
    long long number;
    const char* text;
    const char* shown;
  };
  const Case cases[] = {
      {Type::Name, false, 0, "Wheel", "Wheel"},
      {Type::Name, true, 0, "", "<null>"},
      {Type::Text, false, 0, "IID_QORIPLMNavInstance", "IID_QORIPLMNavInstance"},
      {Type::Text, true, 0, "", "<null>"},
      {Type::Integer, false, -3, "", "-3"},
      {Type::Boolean, false, 1, "", "true"},
      {Type::Boolean, false, 0, "", "false"},
      {Type::Identifier, false, 7, "Pump", "Pump"},
      {Type::Identifier, false, 7, "", "<unknown id 7>"},
      {Type::Identifier, true, 0, "", "<null id>"},
      {Type::ComponentId, false, 0, "Pump", "Pump"},
      {Type::ComponentId, true, 0, "", "<empty>"},
      {Type::Path, false, 0, "a/<null>/c", "[a/<null>/c]"},
      {Type::Path, true, 0, "", "<null>"},
      {Type::Chain, false, 0, "a/b", "a/b"},
      {Type::PathId, false, 12, "", "#12"},
      {Type::PathId, true, 0, "", "<null>"},
      {Type::ListId, false, 3, "", "L3"},
      {Type::ListId, false, 0, "", "<untracked>"},
      {Type::ValueId, false, 4, "", "V4"},
      {Type::ValueId, false, 0, "", "<untracked>"},
      {Type::Pointer, false, 0, "", "set"},
      {Type::Pointer, true, 0, "", "null"},
      {Type::Filled, false, 0, "", "set"},
      {Type::Filled, true, 0, "", "empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    qorsim::Arg a;
    a.name = "x";
    a.type = c.type;
    a.null = c.null;
    a.number = c.number;
    a.text = c.text;
    EXPECT_EQ(a.Text(), std::string("x=") + c.shown);
  }
}

TEST_F(JournalTest, ArgumentsAndDetailsAreDataNamingWhatTheCallWasGiven) {
  editor.rootChain = {&root};
  PublishUnderRoot(Editor(), world.AddOccurrence("o, id=p"), {});
  const Call add = CallsOf(world, "AddElement").at(0);
  const qorsim::Arg* element = add.Find("element");
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->type, qorsim::Arg::Type::Path);
  EXPECT_EQ(element->text, "root/o, id=p");
  ASSERT_EQ(add.detail.size(), 1u);
  EXPECT_EQ(add.detail[0].type, qorsim::Arg::Type::PathId);
  EXPECT_EQ(add.detail[0].number, editor.selectionSet->record.received.at(0).element);
  EXPECT_EQ(add.Text(), "editor.cso.AddElement(element=[root/o, id=p], notify=1)");
  EXPECT_EQ(add.Find("notify")->number, 1);
  EXPECT_EQ(add.Find("absent"), nullptr);
  Editor()->GetCSO()->Empty(1);
}

TEST_F(JournalTest, OutParametersSayWhetherTheyWereEmptyWhenPassed) {
  Object& instance = world.AddInstance("i", &world.AddReference("r"));
  Object& port = world.AddPort("port", &root);
  auto* nav = instance.LendAs<QORIPLMNavInstance>(Iface::PLMNavInstance);
  QORIPLMNavReference* reference = nullptr;
  nav->GetReference(reference);
  nav->GetReference(reference);  // planted: the first reference is still in it
  reference->Release();
  reference->Release();  // the first one, given back so that the audit stays quiet

  QORBaseUnknown_var owner;
  port.LendAs<QORIPLMPort>(Iface::PLMPort)->GetOwner(owner);
  port.LendAs<QORIPLMPort>(Iface::PLMPort)->GetOwner(owner);

  QORPLMID id;
  QORKSRNavPLMServices::GetPLMID(instance.LendAs<QORIPLMComponent>(Iface::PLMComponent), id, 0, 0);
  QORKSRNavPLMServices::GetPLMID(instance.LendAs<QORIPLMComponent>(Iface::PLMComponent), id, 0, 0);

  std::vector<std::string> outs;
  for (const Call& c : world.Journal()) outs.push_back(c.op + ":" + c.DetailText());
  EXPECT_THAT(outs,
              ElementsAre("GetReference:out=null", "GetReference:out=set", "GetOwner:out=empty",
                          "GetOwner:out=set", "GetPLMID:id=empty", "GetPLMID:id=set"));
}

// ---- the path element's allocation

// Way 3 of a port: a heap path element of the owner, with the port below it.
HRESULT PublishOwnerAndPort(QORFrmEditor* editor, Object& owner, Object& port) {
  auto* element = new (nullptr, nullptr, 0) QORPathElement(owner.Identity());
  if (element == nullptr) return E_OUTOFMEMORY;
  element->AddChildElement(port.Identity(), nullptr);
  editor->GetHSO()->AddToHighlight(element);
  element->Release();
  return S_OK;
}

TEST_F(JournalTest, TheAllocationOperatorCanBeMadeToYieldNothing) {
  Object& owner = world.Add("owner");
  Object& port = world.AddPort("port", &owner);
  world.SetJournalLifetimes(true);
  world.Script("operator new", FaultKind::Fail, E_OUTOFMEMORY, 1);
  const long served = world.CallCount();

  EXPECT_HR(E_OUTOFMEMORY, PublishOwnerAndPort(Editor(), owner, port));
  EXPECT_THAT(editor.highlightSet->record.Paths(), IsEmpty());
  EXPECT_HR(S_OK, PublishOwnerAndPort(Editor(), owner, port));
  EXPECT_THAT(editor.highlightSet->record.Paths(), ElementsAre("owner/port"));

  const std::string allocation =
      "QORPathElement.operator new(size=" + std::to_string(sizeof(QORPathElement)) +
      ", file=<null>, function=<null>, line=0)";
  EXPECT_EQ(world.JournalText().front(), allocation);
  EXPECT_EQ(world.CountCalls("operator new"), 2);
  EXPECT_EQ(world.CallCount(), served + 3);  // AddChildElement and AddToHighlight only

  // The plain form has no way to yield nothing: it raises.
  world.Script("operator new", FaultKind::Fail, E_OUTOFMEMORY, 1);
  EXPECT_THROW(new QORPathElement(owner.Identity()), std::bad_alloc);
  Editor()->GetHSO()->EmptyHighlight();
}

// ---- the per-item check

struct ItemCase {
  const char* name;
  // Builds the world's items; returns the client, run right or planted.
  std::function<std::function<void(bool plant)>(World&)> build;
  const char* report;  // what the check says about the planted run
};

// A client's step for path `i` of `paths`: the leaf's component as the
// session has it, found as the driver finds it, with a reference that the
// caller gives back.
QORBaseUnknown* LeafComponent(const QORRawCollPV& paths, int i, QORComponentId& id) {
  const auto& path = *static_cast<const QORRawCollPV*>(paths[i]);
  const auto& leaf = *static_cast<const QORPLMID*>(path[path.Size()]);
  QORTosQuery_Filter search = 2, query = 0;
  QORProxySpace space;
  QORProxySpace::GetProxySpaceByPLMID(nullptr, leaf, space, 0, false);
  space.Search_ByPhysicalIdentity(leaf, id, search, false);
  void* component = nullptr;
  id.QueryObjectInSession(IID_QORIPLMComponent, &component, query);
  return static_cast<QORBaseUnknown*>(component);
}

std::vector<ItemCase> ItemCases() {
  return {
      {"a path's component kept into the next path",
       [](World& w) -> std::function<void(bool)> {
         Object& a = w.AddComponent("a");
         const QORRawCollPV& paths = w.MakePathList({{&a}, {&w.AddComponent("b")}});
         return [&paths, &a](bool plant) {
           std::vector<QORBaseUnknown*> kept;
           // Taken before the first item, for the whole call: not the item's.
           QORBaseUnknown_var wholeCall(a.Lend(Iface::PLMComponent));
           QORComponentId id;
           for (int i = 1; i <= paths.Size(); ++i) {
             kept.push_back(LeafComponent(paths, i, id));
             if (!plant) kept.back()->Release();
           }
           if (plant) {
             for (QORBaseUnknown* p : kept) p->Release();
           }
         };
       },
       "item check: 'a' kept 1 reference(s) through QORIPLMComponent from the item started by "
       "GetProxySpaceByPLMID of 'a' into GetProxySpaceByPLMID of 'b'"},
      {"a delegation's component kept outside its list of smart pointers",
       [](World& w) -> std::function<void(bool)> {
         Object& editor = w.AddEditor("editor").Offer(Iface::ContentHighlight);
         const QORRawCollPV& paths =
             w.MakePathList({{&w.AddComponent("a")}, {&w.AddComponent("b")}});
         // Twice, as a caller makes two calls: what the second takes before
         // its first path is its own, not the last path's of the first.
         return [&editor, &paths](bool plant) {
           for (int call = 0; call < 2; ++call) {
             void* content = nullptr;
             editor.Identity()->QueryInterface(IID_QORIContentHighlight, &content);
             // The list holds its components for the whole call.
             QORListValQORBaseUnknown_var components(0);
             std::vector<QORBaseUnknown*> kept;
             QORComponentId id;
             for (int i = 1; i <= paths.Size(); ++i) {
               kept.push_back(LeafComponent(paths, i, id));
               components.Append(kept.back());
               if (!plant) kept.back()->Release();
             }
             static_cast<QORIContentHighlight*>(content)->HighlightContent(components, 1, true);
             static_cast<QORIContentHighlight*>(content)->Release();
             if (plant) {
               for (QORBaseUnknown* p : kept) p->Release();
             }
           }
         };
       },
       "item check: 'a' kept 1 reference(s) through QORIPLMComponent from the item started by "
       "GetProxySpaceByPLMID of 'a' into GetProxySpaceByPLMID of 'b'"},
      {"a window's X manager kept into the next window",
       [](World& w) -> std::function<void(bool)> {
         Object& edited1 = w.Add("edited1").Offer(Iface::KeloXManager);
         Object& edited2 = w.Add("edited2").Offer(Iface::KeloXManager);
         Object& layout =
             w.AddLayout("layout", {&w.AddWindow("w1", &w.AddObjectEditor("e1", &edited1)),
                                    &w.AddWindow("w2", &w.AddObjectEditor("e2", &edited2))});
         return [&layout](bool plant) {
           QORListPtrQORFrmWindow windows(
               static_cast<QORFrmLayout*>(layout.Identity())->GetWindowList(0, 0));
           std::vector<QORIKeloXManager*> kept;
           for (int i = 1; i <= windows.Size(); ++i) {
             auto* editor = static_cast<QORFrmObjectEditor*>(windows[i]->GetEditor());
             void* manager = nullptr;
             editor->GetEditedObject()->QueryInterface(IID_QORIKeloXManager, &manager);
             kept.push_back(static_cast<QORIKeloXManager*>(manager));
             if (!plant) kept.back()->Release();
           }
           if (plant) {
             for (QORIKeloXManager* m : kept) m->Release();
           }
         };
       },
       "item check: 'edited1' kept 1 reference(s) through QORIKeloXManager from the item "
       "started by GetEditor of 'w1' into GetEditor of 'w2'"},
      {"a picked instance's reference kept into the next picked object",
       [](World& w) -> std::function<void(bool)> {
         Object& a = w.AddInstance("a", &w.AddReference("ra"));
         Object& b = w.AddInstance("b", &w.AddReference("rb"));
         a.selectionItem = b.selectionItem = true;
         return [&a, &b](bool plant) {
           QORListPtrQORBaseUnknown picked(0);
           picked.Append(a.Identity());
           picked.Append(b.Identity());
           std::vector<QORIPLMNavReference*> kept;
           for (int i = 1; i <= picked.Size(); ++i) {
             void* instance = nullptr;
             picked[i]->QueryInterface(IID_QORIPLMNavInstance, &instance);
             QORIPLMNavReference* reference = nullptr;
             static_cast<QORIPLMNavInstance*>(instance)->GetReference(reference);
             static_cast<QORIPLMNavInstance*>(instance)->Release();
             kept.push_back(reference);
             if (!plant) reference->Release();
           }
           if (plant) {
             for (QORIPLMNavReference* r : kept) r->Release();
           }
         };
       },
       "item check: 'ra' kept 1 reference(s) through QORIPLMNavReference from the item started "
       "by the first query of 'a' into the first query of 'b'"},
      {"a path's path element kept into the next path",
       [](World& w) -> std::function<void(bool)> {
         Object& a = w.AddComponent("a");
         Object& b = w.AddComponent("b");
         const QORRawCollPV& paths = w.MakePathList({{&a}, {&b}});
         return [&paths, &a, &b](bool plant) {
           // A path element alive for the whole call, given back at its end.
           QORPathElement* whole = new QORPathElement(a.Identity());
           std::vector<QORPathElement*> kept;
           Object* entities[] = {&a, &b};
           for (int i = 1; i <= paths.Size(); ++i) {
             const auto& path = *static_cast<const QORRawCollPV*>(paths[i]);
             const auto& leaf = *static_cast<const QORPLMID*>(path[path.Size()]);
             QORProxySpace space;
             QORProxySpace::GetProxySpaceByPLMID(nullptr, leaf, space, 0, false);
             QORPathElement* built = nullptr;
             entities[i - 1]
                 ->LendAs<QORIBuildPath>(Iface::BuildPath)
                 ->BuildPathElement(nullptr, built);
             // Another reference on the whole call's element, given back in
             // the same item: nothing to report.
             whole->AddRef();
             whole->Release();
             kept.push_back(built);
             if (!plant) built->Release();
           }
           if (plant) {
             for (QORPathElement* p : kept) p->Release();
           }
           whole->Release();
         };
       },
       "item check: path element [a] #2 kept 1 reference(s) from the item started by "
       "GetProxySpaceByPLMID of 'a' into GetProxySpaceByPLMID of 'b'"},
  };
}

// Sets an environment variable for as long as it lives, then puts back what
// was there.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    const char* old = std::getenv(name);
    if (old != nullptr) m_old = old;
    m_had = old != nullptr;
    Set(value);
  }
  ~ScopedEnv() { m_had ? Set(m_old.c_str()) : Set(""); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void Set(const char* value) {
#if defined(_WIN32)
    _putenv_s(m_name.c_str(), value);
#else
    setenv(m_name.c_str(), value, 1);
#endif
  }
  std::string m_name, m_old;
  bool m_had = false;
};

// QORSIM_ITEM_CHECK=0 is what measures the check's cost: a world made under
// it does not check, even when asked to; =1 checks in every world.
TEST(ItemCheckTest, TheEnvironmentKeepsItOffOrOnInEveryWorld) {
  const ItemCase c = ItemCases().front();
  for (const char* value : {"0", "1"}) {
    SCOPED_TRACE(std::string("QORSIM_ITEM_CHECK=") + value);
    ScopedEnv env("QORSIM_ITEM_CHECK", value);
    World world;
    std::function<void(bool)> client = c.build(world);
    if (value[0] == '0') world.SetItemCheck(true);
    client(true);
    if (value[0] == '0') {
      EXPECT_THAT(world.TakeAuditReport(), IsEmpty());
    } else {
      EXPECT_THAT(world.TakeAuditReport(), ::testing::Each(c.report));
    }
  }
}

TEST(ItemCheckTest, ReportsAReferenceKeptFromOneItemIntoTheNextOnlyWhenAskedFor) {
  for (const ItemCase& c : ItemCases()) {
    SCOPED_TRACE(c.name);
    for (const bool check : {false, true}) {
      for (const bool plant : {false, true}) {
        SCOPED_TRACE(std::string(check ? "checked" : "unchecked") + (plant ? ", planted" : ""));
        World world;
        std::function<void(bool)> client = c.build(world);
        world.SetItemCheck(check);
        client(plant);
        if (check && plant) {
          // Exactly that, once for each call that kept it.
          EXPECT_THAT(world.TakeAuditReport(),
                      ::testing::AllOf(::testing::Not(IsEmpty()), ::testing::Each(c.report)));
        } else {
          // Everything is given back by the end: only the check sees the fault.
          EXPECT_THAT(world.TakeAuditReport(), IsEmpty());
        }
      }
    }
  }
}

}  // namespace
