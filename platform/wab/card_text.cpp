/*
 * Turns the raw bytes of a card file into UTF-8 text. DecodeCardText picks the encoding in a fixed
 * order: byte order marks first, then a zero in one of the first two bytes, then whether the bytes
 * are valid UTF-8, with the 8-bit code page as the last resort. Both converters build UTF-16 and
 * leave through Utf16ToUtf8.
 */
#include "platform/wab/card_text.h"

#include "platform/kernel/text.h"

namespace vx::wab {
namespace {

// Windows-1252 at 0x80 to 0x9F; 0 where it has no character (the Latin-1 control stays).
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

std::string FromLatin1(std::string_view bytes) {
  std::u16string text;
  text.reserve(bytes.size());
  for (char c : bytes) {
    const unsigned char b = static_cast<unsigned char>(c);
    // Byte 0x80 finds 0x20AC at index 0; 0x81 finds 0 and stays U+0081, as bytes outside 0x80 to
    // 0x9F keep their own value.
    const char16_t mapped = b >= 0x80 && b < 0xA0 ? kWindows1252High[b - 0x80] : 0;
    text.push_back(mapped ? mapped : char16_t(b));
  }
  return vx::kernel::Utf16ToUtf8(text);
}

std::string FromUtf16(std::string_view bytes, bool little_endian) {
  std::u16string text;
  text.reserve(bytes.size() / 2);
  // Stopping at i + 1 leaves out an odd last byte. The little-endian pair 42 00 gives 0x0042.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const unsigned char a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
    text.push_back(little_endian ? char16_t(a | (b << 8)) : char16_t((a << 8) | b));
  }
  return vx::kernel::Utf16ToUtf8(text);  // a lone surrogate becomes U+FFFD
}

bool StartsWith(std::string_view bytes, std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; }

}  // namespace

std::string DecodeCardText(std::string_view bytes, CardEncoding* found) {
  CardEncoding encoding = CardEncoding::Utf8;
  std::string text;
  using namespace std::string_view_literals;
  if (StartsWith(bytes, "\xEF\xBB\xBF"sv)) {
    text = std::string(bytes.substr(3));
  } else if (StartsWith(bytes, "\xFF\xFE"sv)) {
    encoding = CardEncoding::Utf16LE;
    text = FromUtf16(bytes.substr(2), true);
  } else if (StartsWith(bytes, "\xFE\xFF"sv)) {
    encoding = CardEncoding::Utf16BE;
    text = FromUtf16(bytes.substr(2), false);
  } else if (bytes.size() >= 2 && bytes[0] != 0 && bytes[1] == 0) {
    // The B of BEGIN is 42 00 in this order and 00 42 in the other.
    encoding = CardEncoding::Utf16LE;
    text = FromUtf16(bytes, true);
  } else if (bytes.size() >= 2 && bytes[0] == 0 && bytes[1] != 0) {
    encoding = CardEncoding::Utf16BE;
    text = FromUtf16(bytes, false);
  } else {
    // Plain ASCII passes as UTF-8 unchanged; one bad sequence anywhere sends the whole file to
    // Latin-1.
    bool valid = true;
    vx::kernel::Utf8ToUtf16(bytes, &valid);
    if (valid) {
      text = std::string(bytes);
    } else {
      encoding = CardEncoding::Latin1;
      text = FromLatin1(bytes);
    }
  }
  if (found) *found = encoding;
  return text;
}

}  // namespace vx::wab
