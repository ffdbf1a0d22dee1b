#include "engine/FaxOptions.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>

namespace vx::engine {
namespace {

// A number as the client's own reading takes it (atoi): blanks, an optional sign, then the
// leading digits; none gives 0. `whole` tells whether the field was nothing but that number.
int32_t ReadLeadingInt(const std::string& f, bool* whole) {
  size_t i = 0;
  while (i < f.size() && isspace(static_cast<unsigned char>(f[i]))) ++i;
  bool neg = false;
  if (i < f.size() && (f[i] == '-' || f[i] == '+')) neg = f[i++] == '-';
  const size_t digits = i;
  int64_t r = 0;
  for (; i < f.size() && isdigit(static_cast<unsigned char>(f[i])); ++i)
    r = std::min<int64_t>(r * 10 + (f[i] - '0'), INT32_MAX);
  *whole = i == f.size() && i > digits;
  return int32_t(neg ? -r : r);
}

int32_t ReadField(const std::string& f, int index, std::string* notes) {
  bool whole = false;
  int32_t v = ReadLeadingInt(f, &whole);
  if (!whole) *notes += "field " + std::to_string(index) + " '" + f + "' read as " + std::to_string(v) + "; ";
  return v;
}

}  // namespace

void FaxOptions::Reset() {
  deleted_ = viewed_ = 0;
  color_enabled_ = second_flag_ = 0;
  page_list_.clear();
  page_names_.clear();
  value_ = 0;
}

std::string FaxOptions::GetPageName(size_t index) const {
  return index < page_names_.size() ? page_names_[index] : std::string();
}

void FaxOptions::ExpandPageList(const std::string& list, bool tif_whole, std::vector<std::string>* names,
                                std::string* notes) {
  names->clear();
  size_t start = 0;
  while (start <= list.size()) {
    size_t plus = list.find('+', start);
    std::string part = list.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
    start = plus == std::string::npos ? list.size() + 1 : plus + 1;
    if (part.empty()) continue;
    if (tif_whole && part.size() >= 3) {
      std::string tail = part.substr(part.size() - 3);
      for (auto& c : tail) c = char(tolower(static_cast<unsigned char>(c)));
      if (tail == "tif") {
        names->push_back(part);
        continue;
      }
    }
    // Too short for a base and three digits: the part names its one page as it stands, so the
    // pages after it keep their places.
    if (part.size() < 4) {
      if (notes) *notes += "page name '" + part + "' has no number; ";
      names->push_back(part);
      continue;
    }
    // The last three characters read as hex ("%x"): their leading hex digits, none giving 0.
    const std::string hex = part.substr(part.size() - 3);
    unsigned last = 0;
    size_t used = 0;
    for (; used < hex.size() && isxdigit(static_cast<unsigned char>(hex[used])); ++used) {
      const char c = char(tolower(static_cast<unsigned char>(hex[used])));
      last = last * 16 + unsigned(isdigit(static_cast<unsigned char>(c)) ? c - '0' : c - 'a' + 10);
    }
    if (used < hex.size() && notes) *notes += "page name '" + part + "' read as " + std::to_string(last + 1) + " pages; ";
    const std::string base = part.substr(0, part.size() - 3);
    for (unsigned j = 0; j <= last; ++j) {
      char num[8];
      snprintf(num, sizeof num, "%03x", j);
      names->push_back(base + num);
    }
  }
}

void FaxOptions::Parse(const std::string& text, int last_field) {
  Reset();
  notes_.clear();
  std::vector<std::string> fields;
  size_t start = 0;
  while (int(fields.size()) <= last_field && start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) {
      if (start < text.size() || !fields.empty() || !text.empty()) fields.push_back(text.substr(start));
      break;
    }
    fields.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  // Each field is read on its own, as the client reads it: a field it cannot make sense of
  // (a comma in a page path shifts the later ones) reads as 0 and spoils nothing else.
  for (size_t i = 0; i < fields.size(); ++i) {
    const std::string& f = fields[i];
    switch (i) {
      case 1:
      case 2:
        // Flags count only from one-character fields.
        if (f.size() == 1) (i == 1 ? deleted_ : viewed_) = ReadField(f, int(i), &notes_) != 0;
        break;
      case 3:
        if (f.size() > 1) value_ = ReadField(f, 3, &notes_);
        break;
      case 4:
        page_list_ = f;
        break;
      case 5:
      case 6:
        (i == 5 ? color_enabled_ : second_flag_) = ReadField(f, int(i), &notes_) == 1;
        break;
      default:
        break;
    }
  }
  if (fields.size() >= 4) ExpandPageList(page_list_, false, &page_names_, &notes_);
}

}  // namespace vx::engine
