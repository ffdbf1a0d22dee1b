/*
 * Turns one KEY=VALUE word into a change to a fax job record. The key is looked up among the text
 * keys, then the number keys, and the table that holds it decides how the value is checked and
 * stored. A refused word leaves its reason in *error.
 */
#include "tools/tolvexctl/JobFields.h"

#include <cerrno>
#include <cstdlib>

namespace tolvexctl {
namespace {

namespace fsr = vx::shared::fsr;
using vx::shared::FaxText;

struct TextKey {
  const char* key;
  FaxText text;
};
constexpr TextKey kTextKeys[] = {
    {"subject", FaxText::kSubject},         {"from", FaxText::kFromLine},
    {"banner", FaxText::kBannerText},       {"cover", FaxText::kCoverFile},
    {"cover-text", FaxText::kCoverText},    {"from-company", FaxText::kFromComp},
    {"to-company", FaxText::kToCompany},    {"from-fax", FaxText::kFromFax},
    {"from-phone", FaxText::kFromPhon},     {"options", FaxText::kOptionText},
};

struct NumberKey {
  const char* key;
  vx::shared::RecordField<int16_t> field;
};
constexpr NumberKey kNumberKeys[] = {
    {"retries", fsr::kRetries}, {"retry-delay", fsr::kRetryDelay}, {"port", fsr::kReqPort},
    {"queue", fsr::kQueue},     {"fine", fsr::kSendRes},
};

}  // namespace

bool ApplyJobField(const std::string& key_value, vx::shared::FaxSendRecord* record, std::string* error) {
  const size_t eq = key_value.find('=');
  if (eq == std::string::npos) {
    *error = "a job field is KEY=VALUE: " + key_value;
    return false;
  }
  // Only the first '=' splits, so "options=a=b" gives the key "options" and the value "a=b".
  const std::string key = key_value.substr(0, eq), value = key_value.substr(eq + 1);
  for (const auto& t : kTextKeys) {
    if (key != t.key) continue;
    if (record->SetText(t.text, value) != vx::shared::RecordError::kOk) {
      *error = "the record cannot hold " + key;
      return false;
    }
    return true;
  }
  for (const auto& n : kNumberKeys) {
    if (key != n.key) continue;
    char* end = nullptr;
    // strtol leaves errno alone on success, so an old error would refuse a good number.
    errno = 0;
    long v = std::strtol(value.c_str(), &end, 10);
    // An empty value also ends at its terminator, hence its own test; "12x" stops at 'x'. The
    // upper bound keeps the int16_t cast below from changing the number.
    if (value.empty() || *end || errno || v < 0 || v > 32767) {
      *error = key + " needs a number from 0 to 32767: " + value;
      return false;
    }
    record->Set(n.field, int16_t(v));
    return true;
  }
  *error = "unknown job field: " + key;
  return false;
}

}  // namespace tolvexctl
