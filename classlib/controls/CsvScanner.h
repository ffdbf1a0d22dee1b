// The quoting rules of delimited text files, apart from any file: splitting one record into its
// fields and quoting a field for writing. CWKCsvFile reads and writes through them.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vx::classlib {

struct CsvRecord {
  std::vector<std::string> fields;
  bool unclosed_quote = false;  // the file ended inside a quoted field (kept as the last field)
};

// Gives the next line of the file without its line end; false at the end of the file.
using CsvNextLine = std::function<bool(std::string* line)>;

// Splits the record that starts with `line` (without its line end). A quoted field may hold the
// delimiter, doubled quotes and line breaks; its further lines come from `next_line`. Blanks
// around a field are dropped and blanks inside it kept.
CsvRecord ScanCsvRecord(std::string_view line, const CsvNextLine& next_line, char delimiter,
                        char quote);

// True when a field must be quoted to read back as written: it holds the delimiter, the quote, a
// CR or an LF, or begins or ends with a blank.
bool CsvNeedsQuoting(std::string_view text, char delimiter, char quote);

// The field in quotes, inner quotes doubled.
std::string CsvQuote(std::string_view text, char quote);

// The white space that reading drops around fields (the single-byte space characters).
bool IsCsvBlank(char c);

}  // namespace vx::classlib
