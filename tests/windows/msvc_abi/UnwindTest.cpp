// An exception raised by the host in the middle of a library call travels
// through the library's frames (unwound by vcruntime's __CxxFrameHandler3) to
// the caller, and on the way the library gives back everything it held: the
// references to the components it was working on, the identifier copies and
// lists of the paths it had built, its working identifiers.
#include <cstdio>
#include <string_view>

#include "QORKSRXManagerServices.h"
#include "qorsim/World.h"

namespace {

int failures = 0;

void Check(bool ok, const char* what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
  if (!ok) ++failures;
}

// The two overloads that take picked objects; the list one is given a
// component that converts before the raising one.
struct Case {
  const char* name;
  bool throughList;
};

void Run(const Case& c) {
  std::printf("case: %s\n", c.name);
  qorsim::World world;
  qorsim::Object& editor = world.AddEditor("editor");
  editor.rootChain = {&world.AddTreeNode("root", 1)};
  world.SetCurrentEditor(&editor);
  qorsim::Object& converts = world.AddComponent("converts");
  qorsim::Object& raises = world.AddComponent("raises");
  world.Script("GetPLMID", &raises, qorsim::FaultKind::Throw, E_FAIL, 1);
  bool caught = false;
  bool caughtOther = false;
  std::string_view what;
  {
    QORListPtrQORBaseUnknown picked(0);
    picked.Append(converts.Identity());
    picked.Append(raises.Identity());
    try {
      if (c.throughList) {
        QORKSRXManagerServices::XHighlightSelection(picked, XHighlightSelect);
      } else {
        QORKSRXManagerServices::XHighlightSelection(raises.Identity(), XHighlightSelect);
      }
    } catch (const qorsim::InjectedFault& fault) {
      caught = true;
      what = fault.what();
    } catch (...) {
      caughtOther = true;
    }
    picked.RemoveAll(0);
  }
  Check(caught && !caughtOther, "the host's exception reaches the caller by its type");
  Check(what == "injected platform fault", "the exception arrives with the host's contents");
  Check(world.CountCalls("GetPLMID") == (c.throughList ? 2 : 1),
        "the library asked the host for identifiers up to the raise");
  Check(editor.selectionSet->record.received.empty(), "nothing was published");
  Check(world.ExternalRefs(converts) == 0 && world.ExternalRefs(raises) == 0,
        "every reference the library took is given back");
  Check(world.LiveIds() == 0 && world.LiveCollections() == 0 && world.LivePathElements() == 0,
        "the identifier copies, lists and path elements are gone");
  const std::vector<std::string> audit = world.TakeAuditReport();
  for (const std::string& problem : audit) std::printf("  audit: %s\n", problem.c_str());
  Check(audit.empty(), "the simulated host's audit is clean");
}

}  // namespace

int main() {
  const Case cases[] = {
      {"XHighlightSelection(list, 1): a component converted, the next one raises", true},
      {"XHighlightSelection(object, 1): the object raises", false},
  };
  for (const Case& c : cases) Run(c);
  std::printf("%s\n", failures == 0 ? "unwind test passed" : "unwind test FAILED");
  return failures == 0 ? 0 : 1;
}
