/*
 * Converts text between UTF-8 and UTF-16 one code point at a time, finds cut points that keep
 * characters whole, and folds case and reads numbers in plain ASCII. Bad input does not stop a
 * conversion: U+FFFD goes into the result and decoding resumes right after it, whether or not the
 * caller passed `ok`. The two prefix functions look just at the units around the cut and do not
 * validate the rest of the text.
 */
#include "platform/kernel/text.h"

namespace vx::kernel {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at text[*i]; advances *i. Returns kReplacement (and sets *bad) on an
// invalid, overlong or truncated sequence, consuming one byte.
char32_t DecodeOne(std::string_view text, size_t* i, bool* bad) {
  unsigned char c = static_cast<unsigned char>(text[*i]);
  if (c < 0x80) {
    ++*i;
    return c;
  }
  int extra;
  char32_t cp;
  char32_t min;
  // The count of leading one bits gives the sequence length; `min` is the smallest code point that
  // needs that length. A stray continuation byte such as 0x80 matches no branch and falls through
  // to the error.
  if ((c & 0xE0) == 0xC0) {
    extra = 1, cp = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2, cp = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3, cp = c & 0x07, min = 0x10000;
  } else {
    ++*i;
    *bad = true;
    return kReplacement;
  }
  // The remaining size includes the lead byte, so it must exceed `extra`: E2 82 at the end has 2
  // bytes left and needs 3.
  if (text.size() - *i <= static_cast<size_t>(extra)) {
    ++*i;
    *bad = true;
    return kReplacement;
  }
  for (int k = 1; k <= extra; ++k) {
    unsigned char cc = static_cast<unsigned char>(text[*i + k]);
    if ((cc & 0xC0) != 0x80) {
      ++*i;
      *bad = true;
      return kReplacement;
    }
    cp = (cp << 6) | (cc & 0x3F);
  }
  // C0 80 decodes to 0, below its `min` of 0x80, and so is refused as overlong. Surrogate values
  // have no valid UTF-8 form.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++*i;
    *bad = true;
    return kReplacement;
  }
  *i += extra + 1;
  return cp;
}

void AppendUtf8(std::string* out, char32_t cp) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text, bool* ok) {
  std::u16string out;
  out.reserve(text.size());
  bool bad = false;
  size_t i = 0;
  while (i < text.size()) {
    char32_t cp = DecodeOne(text, &i, &bad);
    // U+1F600 becomes 0xF600 after the subtraction; its top ten bits give D83D and its low ten
    // DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  if (ok) *ok = !bad;
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text, bool* ok) {
  std::string out;
  out.reserve(text.size());
  bool bad = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // Just this one unit is replaced; the next one is looked at afresh and may start a valid
      // pair.
      c = kReplacement;
      bad = true;
    }
    AppendUtf8(&out, c);
  }
  if (ok) *ok = !bad;
  return out;
}

size_t Utf8PrefixLength(std::string_view text, size_t max_bytes) {
  if (text.size() <= max_bytes) return text.size();
  // text[n] is the first byte left out, and exists because the text is longer than the limit. For
  // 61 E2 82 AC and a limit of 3, n steps from 3 over AC and 82 to 1.
  size_t n = max_bytes;
  // Step back over continuation bytes to the start of the sequence that would be cut.
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return n;
}

size_t Utf16PrefixLength(std::u16string_view text, size_t max_units) {
  if (text.size() <= max_units) return text.size();
  size_t n = max_units;
  if (n > 0 && text[n] >= 0xDC00 && text[n] <= 0xDFFF && text[n - 1] >= 0xD800 &&
      text[n - 1] <= 0xDBFF)
    --n;
  return n;
}

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool ParseDecimalU32(std::string_view text, uint32_t* out) {
  // Ten digits at most keep `v` far from overflowing 64 bits. Leading zeros count towards the ten.
  if (text.empty() || text.size() > 10) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + uint64_t(c - '0');
  }
  // 4294967295 passes and 4294967296 fails; `*out` is left alone on failure.
  if (v > 0xFFFFFFFFu) return false;
  *out = uint32_t(v);
  return true;
}

}  // namespace vx::kernel
