// The service class's two private members, FindRFLPUINode and
// HighlightRFLPEntity, called as the host calls them: through the exported
// symbols, with by-value smart pointers. For the library's tests, fuzz target
// and benchmarks; the library itself calls its own entries behind them.
#pragma once

#include "QORKSRXManagerServices.h"

namespace qorksrx_support {

struct PrivateMembers {
  // Each copy moves on to the member: no reference is taken or given back
  // here.
  static HRESULT FindRFLPUINode(QORFrmEditor* editor, QORBaseUnknown_var entity,
                                QORBaseUnknown_var& foundNode);
  static HRESULT HighlightRFLPEntity(QORFrmEditor* editor, QORBaseUnknown_var entity,
                                     QORBaseUnknown_var node, int mode);
};

}  // namespace qorksrx_support
