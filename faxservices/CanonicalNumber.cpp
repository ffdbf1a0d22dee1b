// DialLocationList::CanonicalNumber: "+CC (area) local" from the ways people write numbers.
//
//   short numbers (3 characters or fewer)  the current country and area
//   "[+CC](area)local"                     the area between the brackets, the country before them
//   "[[+]CC][(]area[)]exchange[-]line"     read from the right: four digits of line, three of
//                                          exchange, three of area, the country before them
// Whatever the number lacks comes from the current location. A separating '-' before the
// exchange or the area is a separator, not part of the code, and a number with no digits before
// its area has the current country (not country 0).
#include <string>

#include "faxservices/DialLocation.h"

namespace vx::server {
namespace {

// The leading digits of a text as a number (none: 0), as atoi reads a country code.
long LeadingNumber(const std::string& text) {
  long v = 0;
  for (size_t i = 0; i < text.size() && i < 9 && text[i] >= '0' && text[i] <= '9'; ++i) v = v * 10 + (text[i] - '0');
  return v;
}

void CutEnd(std::string* s, char c) {
  if (!s->empty() && s->back() == c) s->pop_back();
}

// The country code written before the area: one leading '+' dropped, then its leading digits.
// None written: the current location's.
long CountryOf(std::string prefix, long current) {
  if (!prefix.empty() && prefix[0] == '+') prefix.erase(0, 1);
  CutEnd(&prefix, '-');
  return prefix.empty() ? current : LeadingNumber(prefix);
}

}  // namespace

CString DialLocationList::CanonicalNumber(CString number) const {
  return CanonicalNumberAt(number, GetCurrentLocation());
}

CString CanonicalNumberAt(const CString& number, const DialLocation& cur) {
  std::string text;
  for (char c : number.str())
    if (c != ' ') text += c;
  long country = long(cur.GetCountryCode());
  std::string area = cur.GetCityCode().str();
  std::string local;

  size_t open = text.find('(');
  size_t close = open == std::string::npos ? std::string::npos : text.find(')', open + 1);
  if (text.size() <= 3) {
    local = text;
  } else if (close != std::string::npos) {
    area = text.substr(open + 1, close - open - 1);
    local = text.substr(close + 1);
    country = CountryOf(text.substr(0, open), country);
  } else {
    std::string line = text.substr(text.size() - 4);
    std::string rest = text.substr(0, text.size() - 4);
    CutEnd(&rest, '-');
    if (rest.size() < 3) {
      local = rest + line;
    } else {
      local = rest.substr(rest.size() - 3) + line;
      rest.erase(rest.size() - 3);
      CutEnd(&rest, '-');
      if (rest.empty()) {
        // the current country and area
      } else if (rest.size() <= 2 && rest[0] == '+') {
        country = LeadingNumber(rest.substr(1));
      } else if (rest.size() <= 2) {
        area = rest;
      } else {
        CutEnd(&rest, ')');
        if (rest.size() > 2 && rest[0] == '(') {
          area = rest.substr(1);
        } else if (rest.size() > 2) {
          area = rest.substr(rest.size() - 3);
          rest.erase(rest.size() - 3);
          CutEnd(&rest, '(');
          country = CountryOf(rest, country);
        } else {
          area = rest[0] == '(' ? rest.substr(1) : rest;
        }
      }
    }
  }
  std::string out = "+" + std::to_string(country) + " (" + area + ") " + local;
  return CString(out);
}

}  // namespace vx::server
