#include "classlib/controls/CsvScanner.h"

#include "platform/kernel/kernel.h"
#include "platform/kernel/locale.h"

namespace vx::classlib {

// Delimiter, quote and blanks are single bytes; the bytes of a multi-byte UTF-8 character are all
// above 0x7F, so a byte-wise scan never mistakes part of a character for one of them.
bool IsCsvBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

CsvRecord ScanCsvRecord(std::string_view line, const CsvNextLine& next_line, char delimiter,
                        char quote) {
  CsvRecord record;
  std::string text(line);
  text += '\n';
  std::string field, pending_blanks;
  size_t pos = 0;
  for (;;) {
    const char c = text[pos];
    if (c == quote) {
      field += pending_blanks;
      pending_blanks.clear();
      ++pos;
      for (;;) {
        const char q = text[pos];
        if (q == quote) {
          if (pos + 1 < text.size() && text[pos + 1] == quote) {
            field += quote;
            pos += 2;
            continue;
          }
          ++pos;
          break;
        }
        if (q == '\n') {
          field += '\n';
          std::string more;
          if (!next_line || !next_line(&more)) {
            record.fields.push_back(std::move(field));
            record.unclosed_quote = true;
            return record;
          }
          text = std::move(more);
          text += '\n';
          pos = 0;
          continue;
        }
        field += q;
        ++pos;
      }
      continue;
    }
    if (c == delimiter || c == '\n') {
      record.fields.push_back(std::move(field));
      field.clear();
      pending_blanks.clear();
      // The line end is the last byte of the text: it ends the record.
      if (c == '\n' && pos + 1 == text.size()) return record;
      ++pos;
      continue;
    }
    if (IsCsvBlank(c)) {
      if (!field.empty()) pending_blanks += c;
    } else {
      field += pending_blanks;
      pending_blanks.clear();
      field += c;
    }
    ++pos;
  }
}

bool CsvNeedsQuoting(std::string_view text, char delimiter, char quote) {
  if (text.empty()) return false;
  for (char c : text)
    if (c == delimiter || c == quote || c == '\r' || c == '\n') return true;
  // The first and the last character: a lead byte takes its trail byte with it.
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  auto character_at = [&](size_t i) {
    return IsDBCSLeadByte(byte(i)) && i + 1 < text.size() ? (unsigned(byte(i)) << 8) | byte(i + 1) : unsigned(byte(i));
  };
  size_t last = 0;
  for (size_t i = 0; i < text.size(); i += IsDBCSLeadByte(byte(i)) && i + 1 < text.size() ? 2 : 1) last = i;
  return _ismbcspace(character_at(0)) || _ismbcspace(character_at(last));
}

std::string CsvQuote(std::string_view text, char quote) {
  std::string out;
  out.reserve(text.size() + 2);
  out += quote;
  for (char c : text) {
    if (c == quote) out += quote;
    out += c;
  }
  out += quote;
  return out;
}

}  // namespace vx::classlib
