// The report page's fixed style and script (report/), built into the
// program, with the SHA-256 digest of each.
#pragma once

namespace qorksrx {
namespace sim {

extern const char kReportStyle[];
extern const char kReportScript[];
extern const unsigned char kReportStyleSha256[32];
extern const unsigned char kReportScriptSha256[32];

}  // namespace sim
}  // namespace qorksrx
