// The fixed argument values that the library passes to the host platform,
// named by what they ask of the host. The library relies on nothing more
// than that the host accepts them.
#pragma once

#include "QORPLMIdentification.h"

namespace qorksrx {

// Query filter of Search_ByPhysicalIdentity: the session's identity search.
constexpr QORTosQuery_Filter kIdentitySearchFilter = 2;
// Query filter of QueryObjectInSession: the object as the session has it loaded.
constexpr QORTosQuery_Filter kSessionQueryFilter = 0;
// Memory handling of RemoveAll: the list forgets its entries and frees
// nothing they point to (their references are already given back).
constexpr int kForgetEntries = 1;
// Notify flag of a selection set's Empty and AddElement: its listeners are
// told at once. kNotifyLater defers the notice to DispatchChange().
constexpr int kNotifyNow = 1;
// A build made only to test qorksrx-sim's comparison of two builds
// (tests/sim) defines another value, for a difference in mode 3 alone.
#ifndef QORKSRX_TEST_NOTIFY_LATER
constexpr int kNotifyLater = 0;
#else
constexpr int kNotifyLater = QORKSRX_TEST_NOTIFY_LATER;
#endif
// Kind and flags of GetWindowList: every window of the layout.
constexpr int kEveryWindowKind = 0;
constexpr int kEveryWindowFlags = 0;

}  // namespace qorksrx
