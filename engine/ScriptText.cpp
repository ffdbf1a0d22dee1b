/*
 * Takes modem lines apart and puts texts together under the control of a format string. The
 * scanner moves one index through the format and one through the text, and any mismatch leaves the
 * loop with the values gathered so far, so the caller learns from their number how far the line
 * matched. The formatter walks its format once and takes arguments in order. Neither keeps state
 * between calls.
 */
#include "engine/ScriptText.h"

#include <cctype>
#include <cstdlib>

namespace vx::engine {

// The format "%d,%*d,%s" on "3,14,OK" yields the number 3 and the text "OK"; the 14 is read but
// not stored.
std::vector<ScanValue> ScanText(const std::string& text, const std::string& format,
                                size_t max_values) {
  std::vector<ScanValue> out;
  size_t t = 0, f = 0;
  auto space = [](char c) { return isspace(static_cast<unsigned char>(c)) != 0; };
  while (f < format.size()) {
    char fc = format[f];
    if (space(fc)) {
      while (f < format.size() && space(format[f])) ++f;
      while (t < text.size() && space(text[t])) ++t;
      continue;
    }
    if (fc != '%') {
      if (t >= text.size() || text[t] != fc) break;
      ++t;
      ++f;
      continue;
    }
    ++f;
    if (f < format.size() && format[f] == '%') {
      if (t >= text.size() || text[t] != '%') break;
      ++t;
      ++f;
      continue;
    }
    bool skip = false;
    if (f < format.size() && format[f] == '*') {
      skip = true;
      ++f;
    }
    // Zero means no width was given: unlimited for numbers, %s and sets, one character for %c. The
    // loop stops taking digits once the width reaches 100000, which keeps it from overflowing.
    size_t width = 0;
    while (f < format.size() && isdigit(static_cast<unsigned char>(format[f])) && width < 100000)
      width = width * 10 + size_t(format[f++] - '0');
    while (f < format.size() && (format[f] == 'h' || format[f] == 'l')) ++f;
    if (f >= format.size()) break;
    char conv = format[f++];
    ScanValue v;
    if (conv == 'd' || conv == 'i' || conv == 'u' || conv == 'x' || conv == 'X') {
      while (t < text.size() && space(text[t])) ++t;
      size_t limit = width ? width : ~size_t(0);
      size_t used = 0;
      bool neg = false;
      // The sign uses up width, so %2d on "-123" reads -1 and leaves "23" in the text.
      if (t < text.size() && (text[t] == '-' || text[t] == '+') && used < limit) {
        neg = text[t] == '-';
        ++t;
        ++used;
      }
      int base = (conv == 'x' || conv == 'X') ? 16 : 10;
      int64_t value = 0;
      size_t digits = 0;
      while (t < text.size() && used < limit) {
        int d;
        char c = text[t];
        if (isdigit(static_cast<unsigned char>(c))) d = c - '0';
        else if (base == 16 && isxdigit(static_cast<unsigned char>(c))) d = 10 + (tolower(c) - 'a');
        else break;
        value = value * base + d;
        if (value > 0xFFFFFFFFLL) value = 0xFFFFFFFFLL;  // saturate: no overflow on long digits
        ++t;
        ++used;
        ++digits;
      }
      // A sign without digits is a mismatch, not a zero.
      if (!digits) break;
      // The low 32 bits are kept, so an unsigned 4294967295 is stored as -1.
      v.number = int32_t(uint32_t(neg ? -value : value));
    } else if (conv == 's') {
      while (t < text.size() && space(text[t])) ++t;
      size_t limit = width ? width : ~size_t(0);
      size_t start = t;
      while (t < text.size() && !space(text[t]) && t - start < limit) ++t;
      if (t == start) break;
      v.is_text = true;
      v.text = text.substr(start, t - start);
    } else if (conv == 'c') {
      // Unlike %s, this does not skip leading white space, and it fails when fewer than n
      // characters remain.
      size_t n = width ? width : 1;
      if (t + n > text.size()) break;
      v.is_text = true;
      v.text = text.substr(t, n);
      t += n;
    } else if (conv == '[') {
      bool negate = false;
      if (f < format.size() && format[f] == '^') {
        negate = true;
        ++f;
      }
      std::string set;
      // A ']' directly after the '[' or '^' belongs to the set instead of closing it. Characters
      // are taken literally, '-' included.
      if (f < format.size() && format[f] == ']') set += format[f++];
      while (f < format.size() && format[f] != ']') set += format[f++];
      if (f >= format.size()) break;  // an unclosed set ends the scan
      ++f;
      size_t limit = width ? width : ~size_t(0);
      size_t start = t;
      while (t < text.size() && t - start < limit &&
             ((set.find(text[t]) != std::string::npos) != negate))
        ++t;
      if (t == start) break;
      v.is_text = true;
      v.text = text.substr(start, t - start);
    } else {
      break;
    }
    if (!skip) {
      // Skipped values do not count towards the maximum.
      if (out.size() >= max_values) break;
      out.push_back(std::move(v));
    }
  }
  return out;
}

// Other backslash or percent sequences fall through to the plain copy: "%5d" comes out as written
// and uses up no argument.
std::string FormatText(const std::string& format, const std::vector<FormatArg>& args) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (c == '\\' && i + 1 < format.size()) {
      char e = format[i + 1];
      if (e == '\\' || e == 'n' || e == 'r' || e == 't') {
        out += e == '\\' ? '\\' : e == 'n' ? '\n' : e == 'r' ? '\r' : '\t';
        // Stepping over the second character keeps it from starting another sequence, so two
        // backslashes and an n give one backslash and an n.
        ++i;
        continue;
      }
    }
    if (c == '%' && i + 1 < format.size()) {
      size_t j = i + 1;
      if (format[j] == '%') {
        out += '%';
        i = j;
        continue;
      }
      if (format[j] == 'h') ++j;
      if (j < format.size() && (format[j] == 'd' || format[j] == 's')) {
        // With the arguments used up, %d prints 0 and %s prints nothing.
        const FormatArg* a = next < args.size() ? &args[next] : nullptr;
        ++next;
        if (format[j] == 'd') {
          // The cast wraps larger numbers: 40000 prints as -25536. A text argument is converted by
          // atoi first.
          int16_t v = a ? int16_t(a->is_text ? atoi(a->text.c_str()) : a->number) : 0;
          out += std::to_string(v);
        } else if (a) {
          out += a->is_text ? a->text : std::to_string(a->number);
        }
        i = j;
        continue;
      }
    }
    out += c;
  }
  return out;
}

}  // namespace vx::engine
