#include "engine/FaxOptions.h"

#include <cctype>
#include <cstdio>

namespace vx::engine {
namespace {

// A whole field that is an optional sign and 1 to 9 digits.
bool ReadInt(const std::string& f, int32_t* v) {
  size_t i = 0;
  bool neg = false;
  if (i < f.size() && (f[i] == '-' || f[i] == '+')) neg = f[i++] == '-';
  if (i == f.size() || f.size() - i > 9) return false;
  int32_t r = 0;
  for (; i < f.size(); ++i) {
    if (!isdigit(static_cast<unsigned char>(f[i]))) return false;
    r = r * 10 + (f[i] - '0');
  }
  *v = neg ? -r : r;
  return true;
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

bool FaxOptions::ExpandPageList(const std::string& list, bool tif_whole,
                                std::vector<std::string>* names, std::string* error) {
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
    if (part.size() < 4) {
      if (error) *error = "page name '" + part + "' is too short for a base and three hex digits";
      names->clear();
      return false;
    }
    std::string hex = part.substr(part.size() - 3);
    unsigned last = 0;
    for (char c : hex) {
      if (!isxdigit(static_cast<unsigned char>(c))) {
        if (error) *error = "page name '" + part + "' does not end in three hex digits";
        names->clear();
        return false;
      }
      last = last * 16 + unsigned(isdigit(static_cast<unsigned char>(c)) ? c - '0' : tolower(c) - 'a' + 10);
    }
    std::string base = part.substr(0, part.size() - 3);
    for (unsigned j = 0; j <= last; ++j) {
      char num[8];
      snprintf(num, sizeof num, "%03x", j);
      names->push_back(base + num);
    }
  }
  return true;
}

bool FaxOptions::Parse(const std::string& text, int last_field) {
  Reset();
  error_.clear();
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
  auto fail = [&](const std::string& why) {
    Reset();
    error_ = why;
    return false;
  };
  for (size_t i = 0; i < fields.size(); ++i) {
    const std::string& f = fields[i];
    int32_t v = 0;
    switch (i) {
      case 1:
      case 2:
        // Flags count only from one-character fields, as the client reads them.
        if (f.size() == 1) {
          if (!isdigit(static_cast<unsigned char>(f[0]))) return fail("flag field is not a digit");
          (i == 1 ? deleted_ : viewed_) = f[0] != '0';
        }
        break;
      case 3:
        if (f.size() > 1) {
          if (!ReadInt(f, &v)) return fail("field 3 is not a number");
          value_ = v;
        }
        break;
      case 4:
        page_list_ = f;
        break;
      case 5:
      case 6:
        // A page path holding a comma shifts the fields: what lands here is then not a number.
        if (!ReadInt(f, &v)) return fail("field " + std::to_string(i) + " is not a number (a comma in a page path?)");
        (i == 5 ? color_enabled_ : second_flag_) = v == 1;
        break;
      default:
        break;
    }
  }
  if (fields.size() >= 4) {
    std::string why;
    if (!ExpandPageList(page_list_, false, &page_names_, &why)) return fail(why);
  }
  return true;
}

}  // namespace vx::engine
