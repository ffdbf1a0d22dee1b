/*
 * Turns a record's destination into the text of a dial command. BuildDialString passes a number
 * that starts with '+' to the location, where SimpleDialingLocation splits it and puts the right
 * prefix in front. Translated and plain numbers then go through the same character filter, so
 * prefixes are checked as well. Outputs are written only on success, and a reason only on failure
 * and when the caller gave a place for it.
 */
#include "engine/DialString.h"

#include <cctype>
#include <cstring>

namespace vx::engine {
namespace {

bool IsDialChar(char c) {
  if (isdigit(static_cast<unsigned char>(c))) return true;
  // strchr also matches the terminating zero of its list, so a zero byte must be ruled out
  // separately.
  return strchr("*#,-WPT!@wpt", c) != nullptr && c != '\0';
}

std::string Trimmed(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && s[a] == ' ') ++a;
  while (b > a && s[b - 1] == ' ') --b;
  return s.substr(a, b - a);
}

}  // namespace

// "+49 (30) 123-456" gives "49", "30" and "123-456"; blanks in the subscriber part go and dashes
// stay.
bool SplitCanonical(const std::string& text, std::string* country, std::string* area,
                    std::string* subscriber) {
  std::string t = Trimmed(text);
  if (t.size() < 2 || t[0] != '+') return false;
  size_t i = 1;
  std::string cc;
  while (i < t.size() && isdigit(static_cast<unsigned char>(t[i]))) cc += t[i++];
  // The country code ends at the first non-digit, so "+4930123" is read as a seven-digit code and
  // refused.
  if (cc.empty() || cc.size() > 3) return false;
  while (i < t.size() && t[i] == ' ') ++i;
  std::string ar;
  if (i < t.size() && t[i] == '(') {
    size_t close = t.find(')', i);
    if (close == std::string::npos) return false;
    ar = Trimmed(t.substr(i + 1, close - i - 1));
    for (char c : ar)
      if (!isdigit(static_cast<unsigned char>(c))) return false;
    i = close + 1;
  }
  std::string sub;
  for (; i < t.size(); ++i) {
    if (t[i] == ' ') continue;
    if (!isdigit(static_cast<unsigned char>(t[i])) && t[i] != '-') return false;
    sub += t[i];
  }
  if (sub.empty()) return false;
  *country = cc;
  *area = ar;
  *subscriber = sub;
  return true;
}

bool SimpleDialingLocation::TranslateCanonical(const std::string& canonical, std::string* dialable,
                                               std::string* error) const {
  std::string cc, area, sub;
  if (!SplitCanonical(canonical, &cc, &area, &sub)) {
    if (error) *error = "not a canonical number: " + canonical;
    return false;
  }
  // With country "1", area "212" and long-distance prefix "1", "+1 (305) 555-0100" becomes
  // "1305555-0100", while area 212 or no area leaves just the subscriber part.
  if (cc == country_) {
    if (area.empty() || area == area_) *dialable = sub;
    else *dialable = long_distance_ + area + sub;
  } else {
    *dialable = international_ + cc + area + sub;
  }
  return true;
}

bool BuildDialString(const std::string& dest, const DialingLocation* location, std::string* dial,
                     std::string* error) {
  std::string number;
  std::string trimmed = Trimmed(dest);
  if (!trimmed.empty() && trimmed[0] == '+') {
    if (!location) {
      if (error) *error = "a canonical number needs a dialing location";
      return false;
    }
    std::string why;
    if (!location->TranslateCanonical(trimmed, &number, &why)) {
      if (error) *error = why;
      return false;
    }
  } else {
    number = dest;
  }
  std::string out;
  for (char c : number) {
    if (c == '(' || c == ')' || c == ' ') continue;
    if (!IsDialChar(c)) {
      if (error) {
        char shown[8];
        if (isprint(static_cast<unsigned char>(c))) snprintf(shown, sizeof shown, "'%c'", c);
        else snprintf(shown, sizeof shown, "0x%02x", static_cast<unsigned char>(c));
        *error = std::string("the number holds ") + shown + ", which is not a dial character";
      }
      return false;
    }
    // Lower-case w, p and t are accepted and sent as capitals.
    out += char(toupper(static_cast<unsigned char>(c)));
  }
  if (out.empty()) {
    if (error) *error = "the number is empty";
    return false;
  }
  // The limit of 60 does not count the leading 'P' or 'T'.
  if (out.size() > 60) {
    if (error) *error = "the number is too long";
    return false;
  }
  *dial = std::string(location && location->PulseDialing() ? "P" : "T") + out;
  return true;
}

}  // namespace vx::engine
