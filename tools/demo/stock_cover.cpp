/*
 * Builds cover pages as ordered lists of records and hands them to WriteCoverPageFile. One page is
 * laid out in code; others come from a text description, which is split into words, checked line
 * by line and turned into one record per line. The description is parsed completely before the
 * output is written, so a syntax error leaves the output path untouched.
 */
#include "tools/demo/stock_cover.h"

#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

#include "shared/CoverFile.h"

namespace vx::demo {

using namespace shared;

bool WriteStockCover(const std::string& path, std::string* error) {
  // Twips on a 12240 x 15840 letter page, one-inch margins.
  constexpr int16_t kLeft = 1440, kRight = 10800, kLabelRight = 3600;
  constexpr int16_t kWordBreak = 0x10;
  CoverPage page;
  auto& r = page.records;
  r.push_back(CoverFont{"Arial", 760, 1, 0, 0});
  r.push_back(CoverText{kLeft, 1300, kRight, 2400, 0, 0, "FAX"});
  r.push_back(CoverLine{kLeft, 2500, kRight, 2500, 60, 0, 0});
  struct Row {
    const char* label;
    const char* field;
  };
  const Row rows[] = {{"To:", "%r"},      {"Fax:", "%f"},     {"Company:", "%y"}, {"From:", "%s"},
                      {"Subject:", "%a"}, {"Date:", "%d"}, {"Pages:", "%p"}};
  // Seven rows of 480 twips take y from 3000 to 6360, and the gap below makes it 6660. The box
  // then ends at 11460, clear of the footer at 14400; further rows push the box down.
  int16_t y = 3000;
  for (const Row& row : rows) {
    r.push_back(CoverFont{"Arial", 280, 1, 0, 0});
    // y + 400 is computed as int, and brace initialisation refuses to narrow it without the cast.
    r.push_back(CoverText{kLeft, y, kLabelRight, int16_t(y + 400), 0, 0, row.label});
    r.push_back(CoverFont{"Arial", 280, 0, 0, 0});
    r.push_back(CoverText{kLabelRight, y, kRight, int16_t(y + 400), 0, 0, row.field});
    y += 480;
  }
  y += 300;
  r.push_back(CoverRect{kLeft, y, kRight, int16_t(y + 4800), 0, 0, 0xFFFFFF, 30, 0});
  r.push_back(CoverFont{"Arial", 260, 0, 0, 0});
  r.push_back(CoverText{int16_t(kLeft + 240), int16_t(y + 240), int16_t(kRight - 240), int16_t(y + 4600), 0,
                        kWordBreak, "%o"});
  r.push_back(CoverFont{"Arial", 200, 0, 1, 0});
  r.push_back(CoverText{kLeft, 14400, kRight, 14800, 0, 0, "Sent with the Vendrix fax server"});
  return WriteCoverPageFile(path, page, error);
}

namespace {

// The words of a line: numbers and one quoted text (no escapes; a text holds no quote).
bool SplitLine(const std::string& line, std::vector<std::string>* words, std::string* quoted, bool* has_quoted) {
  words->clear();
  *has_quoted = false;
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
    } else if (line[i] == '"') {
      size_t end = line.find('"', i + 1);
      // A second quoted text on the line is refused here as well as a missing closing quote.
      if (end == std::string::npos || *has_quoted) return false;
      *quoted = line.substr(i + 1, end - i - 1);
      *has_quoted = true;
      // A lone quote mark holds the text's place, so callers can check its position and the word
      // count. An unquoted word cannot start with a quote, so the two are never confused.
      words->push_back("\"");
      i = end + 1;
    } else {
      size_t end = line.find_first_of(" \t", i);
      words->push_back(line.substr(i, end == std::string::npos ? std::string::npos : end - i));
      i = end == std::string::npos ? line.size() : end;
    }
  }
  return true;
}

bool Number(const std::string& word, int64_t min, int64_t max, int64_t* out) {
  try {
    size_t used = 0;
    // Base 0 accepts the 0x prefix. Text that is no number, or too big for the type, throws and
    // ends as false.
    int64_t v = std::stoll(word, &used, 0);
    // Trailing characters are refused: "12pt" uses two of its four characters.
    if (used != word.size() || v < min || v > max) return false;
    *out = v;
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

// On failure the page keeps the records read before the bad line, so use it only after true. Text
// without records gives an empty page and true.
bool ParseCoverDescription(const std::string& text, CoverPage* page, std::string* error) {
  page->records.clear();
  std::istringstream in(text);
  std::string line;
  // Blank and comment lines count too, so the number in a message matches the line in the text.
  for (int number = 1; std::getline(in, line); ++number) {
    auto fail = [&](const std::string& what) {
      if (error) *error = "line " + std::to_string(number) + ": " + what;
      return false;
    };
    std::vector<std::string> w;
    std::string quoted;
    bool has_quoted = false;
    if (!SplitLine(line, &w, &quoted, &has_quoted)) return fail("unbalanced quotes");
    if (w.empty() || w[0][0] == '#') continue;
    // The numbers of the record, each within its field's range.
    std::vector<int64_t> v;
    // Words from index `wide` on take the range 0 to 0xFFFFFF, those before it the signed 16-bit
    // range. Line passes 7, which leaves only its last number as a colour; 99 lies past the last
    // word, so there is none.
    auto numbers = [&](size_t first, size_t count, size_t wide) {
      for (size_t k = first; k < first + count; ++k) {
        int64_t n = 0;
        const bool colour = k >= wide;
        if (k >= w.size() || !Number(w[k], colour ? 0 : INT16_MIN, colour ? 0xFFFFFF : INT16_MAX, &n)) return false;
        v.push_back(n);
      }
      return true;
    };
    const std::string& kind = w[0];
    // v starts at the first number, not at the record's name: for font, i16(0) is HEIGHT, which is
    // w[2].
    auto i16 = [&](size_t k) { return int16_t(v[k]); };
    if (kind == "logo") {
      if (w.size() != 5 || !numbers(1, 4, 99)) return fail("logo takes L T R B");
      page->records.push_back(CoverLogo{i16(0), i16(1), i16(2), i16(3), ""});
    } else if (kind == "font") {
      if (w.size() != 6 || w[1] != "\"" || !numbers(2, 4, 99)) return fail("font takes \"FACE\" HEIGHT BOLD ITALIC UNDERLINE");
      page->records.push_back(CoverFont{quoted, i16(0), i16(1), uint8_t(v[2] != 0), uint8_t(v[3] != 0)});
    } else if (kind == "text") {
      if (w.size() != 8 || w[7] != "\"" || !numbers(1, 6, 5)) return fail("text takes L T R B COLOUR FORMAT \"TEXT\"");
      page->records.push_back(CoverText{i16(0), i16(1), i16(2), i16(3), uint32_t(v[4]), i16(5), quoted});
    } else if (kind == "line") {
      if (w.size() != 8 || !numbers(1, 7, 7)) return fail("line takes X1 Y1 X2 Y2 WIDTH STYLE COLOUR");
      page->records.push_back(CoverLine{i16(0), i16(1), i16(2), i16(3), i16(4), i16(5), uint32_t(v[6])});
    } else if (kind == "rect") {
      // The pen and fill colours are the fifth and seventh numbers.
      if (w.size() != 10) return fail("rect takes L T R B PENCOLOUR FILL FILLCOLOUR WIDTH STYLE");
      // numbers() can treat only the tail as colours, but here FILL stands between two of them, so
      // the range is chosen word by word. Word 5 becomes v[4] and word 7 becomes v[6].
      for (size_t k = 1; k < 10; ++k) {
        int64_t n = 0;
        const bool colour = k == 5 || k == 7;
        if (!Number(w[k], colour ? 0 : INT16_MIN, colour ? 0xFFFFFF : INT16_MAX, &n)) return fail("bad number " + w[k]);
        v.push_back(n);
      }
      page->records.push_back(CoverRect{i16(0), i16(1), i16(2), i16(3), uint32_t(v[4]), i16(5), uint32_t(v[6]), i16(7), i16(8)});
    } else {
      return fail("unknown record \"" + kind + "\"");
    }
  }
  return true;
}

bool WriteCoverFromDescription(const std::string& description, const std::string& path, std::string* error) {
  std::ifstream in(description);
  if (!in) {
    if (error) *error = "cannot read " + description;
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  CoverPage page;
  // Parsed into a local message, so that the description's path can be put in front of the line
  // number.
  std::string why;
  if (!ParseCoverDescription(text.str(), &page, &why)) {
    if (error) *error = description + ": " + why;
    return false;
  }
  return WriteCoverPageFile(path, page, error);
}

}  // namespace vx::demo
