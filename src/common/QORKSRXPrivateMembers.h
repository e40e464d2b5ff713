// The library's way to the two private members of the service class, for the
// branches of the editor driver that use them.
#pragma once

#include <utility>

#include "QORKSRXManagerServices.h"

namespace qorksrx {

struct PrivateMembers {
  static HRESULT FindRFLPUINode(QORFrmEditor* editor, QORBaseUnknown_var entity,
                                QORBaseUnknown_var& foundNode) {
    return QORKSRXManagerServices::FindRFLPUINode(editor, std::move(entity), foundNode);
  }
  static HRESULT HighlightRFLPEntity(QORFrmEditor* editor, QORBaseUnknown_var entity,
                                     QORBaseUnknown_var node, int mode) {
    return QORKSRXManagerServices::HighlightRFLPEntity(editor, std::move(entity), std::move(node),
                                                       mode);
  }
};

}  // namespace qorksrx
