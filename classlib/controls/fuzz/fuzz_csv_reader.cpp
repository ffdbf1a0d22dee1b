// Reads arbitrary bytes as a CSV file, both through the record scanner on lines held in memory and
// through CWKCsvFile on a real file. Neither may read out of bounds or loop; every line ends with
// one of the reader's codes; an over-long line never widens the next. The same bytes, cut into
// fields, must also come back unchanged from what the writer's quoting makes of them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "classlib/controls/CsvScanner.h"
#include "classlib/controls/WKCsvFile.h"
#include "platform/kernel/kernel.h"

namespace {

using vx::classlib::CsvRecord;

// The input as CStdioFile::ReadString gives it: lines without "\n", a "\r" before it dropped.
std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find('\n', at);
    std::string line = bytes.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

void ScanInMemory(const std::string& bytes, char delimiter, char quote) {
  std::vector<std::string> lines = Lines(bytes);
  size_t next = 0;
  auto more = [&](std::string* line) {
    if (next >= lines.size()) return false;
    *line = lines[next++];
    return true;
  };
  while (next < lines.size()) {
    std::string first = lines[next++];
    CsvRecord r = vx::classlib::ScanCsvRecord(first, more, delimiter, quote);
    if (r.fields.empty()) std::abort();  // every record has at least one field
  }
}

// Fields cut at 0x1F bytes; CR is left out, because reading drops a CR at a line's end.
void RoundTrip(const std::string& bytes) {
  std::vector<std::string> fields(1);
  for (char c : bytes) {
    if (c == '\x1f') fields.emplace_back();
    else if (c != '\r') fields.back() += c;
  }
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) line += ',';
    line += vx::classlib::CsvNeedsQuoting(fields[i], ',', '"') ? vx::classlib::CsvQuote(fields[i], '"')
                                                                 : fields[i];
  }
  std::vector<std::string> lines = Lines(line);
  size_t next = 1;
  CsvRecord r = vx::classlib::ScanCsvRecord(
      lines.empty() ? std::string() : lines[0],
      [&](std::string* l) {
        if (next >= lines.size()) return false;
        *l = lines[next++];
        return true;
      },
      ',', '"');
  if (r.unclosed_quote || r.fields != fields) std::abort();
}

void ReadAsFile(const std::string& bytes, int columns) {
  static const std::string path = [] {
    char dir[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, dir);
    return std::string(dir) + "fuzz_csv_reader." + std::to_string(GetCurrentProcessId()) + ".csv";
  }();
  static const bool removed_at_exit = [] { return std::atexit([] { std::remove(path.c_str()); }) == 0; }();
  (void)removed_at_exit;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  CWKCsvFile csv;
  if (!csv.Open(path.c_str(), CFile::modeRead | CFile::typeText)) return;
  csv.SetColumnCount(columns);
  const int declared = columns;
  for (int line = 0; line < 100000; ++line) {
    BOOL ok = csv.ReadLine();
    int error = csv.GetError();
    if (!ok && error == CWKCsvFile::errNone) break;
    if (ok != (error == CWKCsvFile::errNone)) std::abort();
    if (error != CWKCsvFile::errNone && error != CWKCsvFile::errUnclosedQuote &&
        error != CWKCsvFile::errTooManyFields)
      std::abort();
    for (int i = 0; i < csv.GetColumnCount(); ++i) {
      CString text;
      if (!csv.ReadColumn(i, text)) std::abort();
    }
    // A fixed width comes back before anything is written.
    if (declared >= 0) {
      csv.WriteColumn(0, "x");
      if (csv.GetColumnCount() != declared) std::abort();
    }
  }
  csv.Close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte picks the column count and the delimiter; the rest is the file.
  const int columns = int(data[0] % 8) - 1;
  const char delimiter = (data[0] & 0x80) ? ';' : ',';
  std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  ScanInMemory(bytes, delimiter, '"');
  RoundTrip(bytes);
  ReadAsFile(bytes, columns);
  return 0;
}
