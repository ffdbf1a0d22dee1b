/*
 * Converts between doubles and the fixed-width number texts of table columns. Reading takes a
 * quick integer path and hands the whole text to NumberWithFraction when a point or a 19th digit
 * turns up. Nothing here reports an error: a number too wide for its column becomes asterisks, and
 * one too large for 32 bits is clamped.
 */
#include "platform/rqsdb/numtext.h"

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>

namespace vx::rqsdb {

namespace {
double NumberWithFraction(std::string_view text);
}  // namespace

std::string NumberText(double value, int width, int decimals) {
  if (width <= 0) return std::string();
  if (decimals < 0) decimals = 0;
  if (decimals > 15) decimals = 15;
  if (!std::isfinite(value)) return std::string(size_t(width), '*');
  if (value == 0) value = 0;  // no "-0"
  // Sized from the text's own length: a wide column must not read past a fixed buffer.
  int n = std::snprintf(nullptr, 0, "%*.*f", width, decimals, value);
  // 1234.5 at width 6 with 2 decimals needs 7 characters, so it gives six asterisks, not a cut
  // number.
  if (n < 0 || n > width) return std::string(size_t(width), '*');
  std::string out(size_t(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), "%*.*f", width, decimals, value);
  out.resize(size_t(n));
  return out;
}

double NumberOfText(std::string_view text) {
  // Whole numbers (every number of the fax log) are read exactly without strtod.
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  int64_t whole = 0;
  size_t digits = 0;
  // Eighteen digits cannot overflow int64_t; a 19th ends the loop and sends the text to strtod.
  while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 18) {
    whole = whole * 10 + (text[i++] - '0');
    ++digits;
  }
  if (i == text.size() || text[i] == ' ' || (text[i] != '.' && (text[i] < '0' || text[i] > '9'))) {
    return negative ? -double(whole) : double(whole);
  }
  return NumberWithFraction(text);
}

namespace {
double NumberWithFraction(std::string_view text) {
  char buf[64];
  size_t n = 0;
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  // One byte stays free for the NUL. An exponent letter ends the copy, so "1.5E3" reads as 1.5.
  for (; i < text.size() && n + 1 < sizeof buf; ++i) {
    char c = text[i];
    if ((c >= '0' && c <= '9') || c == '.' || ((c == '-' || c == '+') && n == 0)) {
      buf[n++] = c;
    } else {
      break;
    }
  }
  buf[n] = 0;
  if (n == 0) return 0;
  return std::strtod(buf, nullptr);
}

}  // namespace

int32_t WholeNumber(double value) {
  if (!(value == value)) return 0;  // NaN
  // The limits are tested before the cast because converting an out-of-range double is undefined.
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return int32_t(value);
}

}  // namespace vx::rqsdb
