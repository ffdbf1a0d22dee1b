/*
 * Turns a canonical number into the digits to dial from the current location. TranslateCanonical
 * splits the number, compares its country and area with the location's own, and puts the matching
 * access code and prefixes in front. The prefixes come from a small table of exceptions with a
 * common default, and the toll list can turn a call within the area into a long-distance one.
 */
#include "server/LocationDialing.h"

#include <string>

namespace vx::server {
namespace {

struct CountryRule {
  DWORD code;
  CountryPrefixes prefixes;
};

// Countries whose prefixes differ from the common "0" and "00".
constexpr CountryRule kRules[] = {
    {1, {"1", "011"}},  {7, {"8", "810"}},  {30, {"", "00"}},  {34, {"", "00"}}, {39, {"", "00"}},
    {45, {"", "00"}},   {47, {"", "00"}},   {61, {"0", "0011"}}, {81, {"0", "010"}}, {351, {"", "00"}},
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The subscriber's first three digits appear in the location's toll list (",203,204,"): calls
// to them within the area are long-distance calls.
bool InTollList(const std::string& subscriber, const std::string& toll_list) {
  // Punctuation is skipped, so "203-4567" gives "203". With fewer than three digits there is no
  // match.
  std::string head;
  for (char c : subscriber) {
    if (IsDigit(c)) head += c;
    if (head.size() == 3) break;
  }
  if (head.size() < 3) return false;
  size_t start = 0;
  // Entries are compared whole. In ",203,204," the empty entry before the first comma matches
  // nothing, then "203" is tried. A start equal to the length is still valid for compare, and the
  // next step ends the loop.
  while (start <= toll_list.size()) {
    size_t end = toll_list.find(',', start);
    if (end == std::string::npos) end = toll_list.size();
    if (toll_list.compare(start, end - start, head) == 0) return true;
    start = end + 1;
  }
  return false;
}

// Expects digits only, as nothing is checked here; an empty string gives 0.
DWORD CountryNumber(const std::string& digits) {
  DWORD v = 0;
  for (char c : digits) v = v * 10 + DWORD(c - '0');
  return v;
}

}  // namespace

CountryPrefixes CountryPrefixesFor(DWORD country_code) {
  for (const CountryRule& r : kRules)
    if (r.code == country_code) return r.prefixes;
  return {"0", "00"};
}

LocationDialing LocationDialing::Current() { return LocationDialing(DialLocationList().GetCurrentLocation()); }

// On failure `dialable` is left untouched, and `error` may be null.
bool LocationDialing::TranslateCanonical(const std::string& canonical, std::string* dialable,
                                         std::string* error) const {
  std::string cc, area, subscriber;
  if (!engine::SplitCanonical(canonical, &cc, &area, &subscriber)) {
    if (error) *error = "not a canonical number: " + canonical;
    return false;
  }
  const DWORD home = location_.GetCountryCode();
  const DWORD country = CountryNumber(cc);
  if (home == 0 && country != 0) {
    // Without a country the location cannot tell a national call from an international one.
    if (error) *error = "the dialing location \"" + location_.GetName().str() + "\" has no country code";
    return false;
  }
  // The prefixes belong to the country being dialed from, not the one being called.
  const CountryPrefixes prefixes = CountryPrefixesFor(home);
  const std::string local_access = location_.GetLocalAccessCode().str();
  const std::string long_distance_access = location_.GetLongDistanceAccessCode().str();
  // The first match wins. From country 1, country 44 with area 20 gives access code, "011", "44",
  // "20", subscriber; area 415 from city 212 gives access code, "1", "415", subscriber. A missing
  // area counts as the location's own, which is why the toll branch inserts the city code itself.
  if (country != home) {
    *dialable = long_distance_access + prefixes.international + cc + area + subscriber;
  } else if (!area.empty() && area != location_.GetCityCode().str()) {
    *dialable = long_distance_access + prefixes.trunk + area + subscriber;
  } else if (InTollList(subscriber, location_.GetTollPrefixList().str())) {
    *dialable = long_distance_access + prefixes.trunk + location_.GetCityCode().str() + subscriber;
  } else {
    *dialable = local_access + subscriber;
  }
  return true;
}

}  // namespace vx::server
