// The job values that banner lines and cover pages print by a letter code.
#pragma once

#include <optional>
#include <string>

#include "shared/FaxSendRecord.h"

namespace vx::server {

// Codes with the same value on banners and cover pages: c current page, e option text, f DestFax,
// h FromPhon, i LocalID (within its 20 bytes), m FromComp, o second cover text, p TotalPages,
// u Subject, x FromFax, y ToCompany. Other codes (dates, names, ...) are the caller's.
std::optional<std::string> CommonRecordField(char code, const shared::FaxSendRecord& record);

}  // namespace vx::server
