/*
 * Turns a one-letter code into the text of one record field; page numbers come out as plain
 * decimal text.
 */
#include "server/RecordFields.h"

namespace vx::server {

std::optional<std::string> CommonRecordField(char code, const shared::FaxSendRecord& record) {
  using shared::FaxText;
  namespace fsr = shared::fsr;
  switch (code) {
    case 'c': return std::to_string(record.Get(fsr::kCurrentPage));
    case 'e': return std::string(record.Text(FaxText::kOptionText));
    case 'f': return std::string(record.Text(FaxText::kDestFax));
    case 'h': return std::string(record.Text(FaxText::kFromPhon));
    case 'i': return record.GetChars(fsr::kLocalID);
    case 'm': return std::string(record.Text(FaxText::kFromComp));
    case 'o': return std::string(record.Text(FaxText::kCoverText));
    case 'p': return std::to_string(record.Get(fsr::kTotalPages));
    case 'u': return std::string(record.Text(FaxText::kSubject));
    case 'x': return std::string(record.Text(FaxText::kFromFax));
    case 'y': return std::string(record.Text(FaxText::kToCompany));
    // No value means the code is not shared, which differs from a known code with an empty field.
    // Codes are case sensitive, so 'C' ends here as well.
    default: return std::nullopt;
  }
}

}  // namespace vx::server
