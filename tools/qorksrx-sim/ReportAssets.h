// The report page's fixed style and script (report/), built into the
// program, with the hexadecimal SHA-256 digest of each.
#pragma once

namespace qorksrx {
namespace sim {

extern const char kReportStyle[];
extern const char kReportScript[];
extern const char kReportStyleSha256[];
extern const char kReportScriptSha256[];

}  // namespace sim
}  // namespace qorksrx
