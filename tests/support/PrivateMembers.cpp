// The public header declares no friend, so nothing outside the class can
// name its private members, save in one place: the template arguments of an
// explicit instantiation are not access-checked. Each member's address is
// handed out through a friend of the instantiated template. Compiled once
// into each program (the qorksrx_private_members archive).
#include "PrivateMembers.h"

#include <utility>

namespace {

using FindFunction = HRESULT (*)(QORFrmEditor*, QORBaseUnknown_var, QORBaseUnknown_var&);
using HighlightFunction = HRESULT (*)(QORFrmEditor*, QORBaseUnknown_var, QORBaseUnknown_var, int);

struct FindTag {
  friend FindFunction Member(FindTag);
};
struct HighlightTag {
  friend HighlightFunction Member(HighlightTag);
};

template <class Tag, class Function, Function member>
struct Expose {
  friend Function Member(Tag) { return member; }
};

template struct Expose<FindTag, FindFunction, &QORKSRXManagerServices::FindRFLPUINode>;
template struct Expose<HighlightTag, HighlightFunction,
                       &QORKSRXManagerServices::HighlightRFLPEntity>;

}  // namespace

namespace qorksrx_support {

HRESULT PrivateMembers::FindRFLPUINode(QORFrmEditor* editor, QORBaseUnknown_var entity,
                                       QORBaseUnknown_var& foundNode) {
  return Member(FindTag{})(editor, std::move(entity), foundNode);
}

HRESULT PrivateMembers::HighlightRFLPEntity(QORFrmEditor* editor, QORBaseUnknown_var entity,
                                            QORBaseUnknown_var node, int mode) {
  return Member(HighlightTag{})(editor, std::move(entity), std::move(node), mode);
}

}  // namespace qorksrx_support
