/*
 * Resolves a '%' text by its second character, from the send record or the clock. Helpers return
 * no value when the data is not there, which lets the caller draw the text itself, while an empty
 * value means that nothing is drawn. Any value found is cut to the limit last.
 */
#include "client/sending/CoverPageFields.h"

#include <cstring>

#include "shared/ByteOrder.h"
#include "shared/FaxSendRecord.h"

namespace {

namespace fsr = vx::shared::fsr;

// The limit counts a closing null. With limit 5, "abc" followed by a two-byte character and "x" is
// 6 bytes: the cut starts at 4, finds the character's second byte there, steps back to 3 and
// returns "abc". Limit 0 is handled first because limit - 1 would wrap around.
std::string Cut(std::string text, size_t limit) {
  if (limit == 0) return {};
  if (text.size() <= limit - 1) return text;
  size_t end = limit - 1;
  while (end > 0 && (uint8_t(text[end]) & 0xC0) == 0x80) --end;  // not inside a character
  return text.substr(0, end);
}

// The text a pointer field names: null (0) or outside the block is no text.
std::optional<std::string> PointedText(std::span<const uint8_t> record, size_t pointer_offset) {
  if (pointer_offset + 4 > record.size()) return std::nullopt;
  const uint32_t at = vx::shared::LoadU32(record.data() + pointer_offset);
  if (at == 0 || at >= record.size()) return std::nullopt;
  const uint8_t* p = record.data() + at;
  const void* nul = std::memchr(p, 0, record.size() - at);
  // A text without a closing null ends with the block, so the read never leaves the record.
  const size_t length = nul ? size_t(static_cast<const uint8_t*>(nul) - p) : record.size() - at;
  return std::string(reinterpret_cast<const char*>(p), length);
}

std::optional<std::string> Number(std::span<const uint8_t> record, size_t offset) {
  if (offset + 2 > record.size()) return std::nullopt;
  return std::to_string(vx::shared::LoadI16(record.data() + offset));
}

std::string LocaleText(bool date, const SYSTEMTIME& now) {
  char out[128] = {};
  const int n = date ? GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &now, nullptr, out, sizeof out)
                     : GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &now, nullptr, out, sizeof out);
  // A failed format gives an empty value, so the field is drawn blank and not as its '%' text.
  return n > 0 ? std::string(out) : std::string();
}

}  // namespace

std::optional<std::string> CoverFieldValue(const std::string& text, std::span<const uint8_t> record,
                                           const SYSTEMTIME& now, size_t limit) {
  if (record.empty() || text.size() < 2 || text[0] != '%') return std::nullopt;
  std::optional<std::string> value;
  switch (text[1]) {
    case 'a':
    case 'u': value = PointedText(record, 16); break;
    case 'c': value = Number(record, fsr::kCurrentPage.offset); break;
    case 'd': value = LocaleText(true, now); break;
    case 'e': value = PointedText(record, 52); break;
    case 'f': value = PointedText(record, 12); break;
    case 'h': value = PointedText(record, 48); break;
    case 'i':
      if (record.size() >= size_t(fsr::kLocalID.offset) + fsr::kLocalID.width) {
        const char* id = reinterpret_cast<const char*>(record.data() + fsr::kLocalID.offset);
        // The field has a fixed width and may be full without a closing null, hence the bounded
        // length.
        value = std::string(id, strnlen(id, fsr::kLocalID.width));
      }
      break;
    case 'm': value = PointedText(record, 36); break;
    case 'o': value = PointedText(record, 32); break;
    case 'p': value = Number(record, fsr::kTotalPages.offset); break;
    case 'r': value = PointedText(record, 8); break;
    case 's': value = PointedText(record, 20); break;
    case 't': value = LocaleText(false, now); break;
    case 'x': value = PointedText(record, 44); break;
    case 'y': value = PointedText(record, 40); break;
    default: break;
  }
  if (!value) return std::nullopt;
  return Cut(*value, limit);
}
