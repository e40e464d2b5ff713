// An exception raised by the host in the middle of a library call travels
// through the library's frames (unwound by vcruntime's __CxxFrameHandler3) to
// the caller, and on the way the library gives back everything it held: the
// reference to the component it was working on, the identifier copies and
// lists of the paths it had built, its working identifiers.
#include <cstdio>
#include <string_view>

#include "QORKSRXManagerServices.h"
#include "StandInHost.h"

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
  QORBaseUnknown* converts = QORStandInNewComponent(0);
  QORBaseUnknown* raises = QORStandInNewComponent(1);
  const int identifiersBefore = QORStandInLiveIdentifiers();
  const int copiesBefore = QORStandInIdentifierCopies();
  const int requestsBefore = QORStandInIdentifierRequests();
  {
    QORListPtrQORBaseUnknown picked(0);
    picked.Append(converts);
    picked.Append(raises);
    const int listsBefore = QORStandInLiveLists();

    bool caught = false;
    bool caughtOther = false;
    const char* varType = "";
    try {
      if (c.throughList) {
        QORKSRXManagerServices::XHighlightSelection(picked, XHighlightSelect);
      } else {
        QORKSRXManagerServices::XHighlightSelection(raises, XHighlightSelect);
      }
    } catch (const QORNullVarError& error) {
      caught = true;
      varType = error.VarType();
    } catch (...) {
      caughtOther = true;
    }
    Check(caught && !caughtOther, "the host's QORNullVarError reaches the caller by its type");
    Check(std::string_view(varType) == "QORIPLMComponent_var",
          "the error arrives with the host's contents");
    const int requests = QORStandInIdentifierRequests() - requestsBefore;
    Check(requests == (c.throughList ? 2 : 1), "the library asked the host for identifiers");
    if (c.throughList) {
      Check(QORStandInIdentifierCopies() - copiesBefore == 1,
            "the first component's identifier was copied into a path before the raise");
    }
    Check(QORStandInReferences(converts) == 1 && QORStandInReferences(raises) == 1,
          "every reference the library took is given back");
    Check(QORStandInLiveIdentifiers() == identifiersBefore,
          "the identifier copies and working identifiers are destroyed");
    Check(QORStandInLiveLists() == listsBefore, "the path lists and paths are destroyed");
  }
  converts->Release();
  raises->Release();
  Check(QORStandInLiveObjects() == 0, "the components are gone with the caller's release");
}

}  // namespace

int main() {
  const Case cases[] = {
      {"XHighlightSelection(list, 1): a component converted, the next one raises", true},
      {"XHighlightSelection(object, 1): the object raises", false},
  };
  for (const Case& c : cases) Run(c);
  // Nothing of the library is left in the host after the calls.
  Check(QORStandInLiveIdentifiers() == 0 && QORStandInLiveLists() == 0,
        "no identifier and no list is left alive in the host");
  std::printf("%s\n", failures == 0 ? "unwind test passed" : "unwind test FAILED");
  return failures == 0 ? 0 : 1;
}
