// The engine's dialing location, from one of the user's dialing locations: pulse or tone by the
// location's options, and canonical numbers ("+CC (area) number") turned into what the location
// dials: the subscriber alone in its own area, the long-distance form in another area of its
// country, the international form elsewhere, each behind the location's access code.
//
// A session builds one per call from the current location, so a change in the client's settings
// reaches the next call:
//   LocationDialing dialing = LocationDialing::Current();
//   seams.location = &dialing;   // lives as long as the call
#pragma once

#include <string>

#include "engine/DialString.h"
#include "faxservices/DialLocation.h"

namespace vx::server {

// The national trunk prefix ("1", "0", "8" or none) and the international prefix ("011", "00",
// ...) of a country, by its calling code; the location store holds neither, as the telephony
// settings take them from the country.
struct CountryPrefixes {
  const char* trunk;
  const char* international;
};
CountryPrefixes CountryPrefixesFor(DWORD country_code);

class LocationDialing : public engine::DialingLocation {
 public:
  explicit LocationDialing(const DialLocation& location) : location_(location) {}
  // The current location, read from the store now.
  static LocationDialing Current();

  bool PulseDialing() const override { return location_.GetOptions() != 0; }
  bool TranslateCanonical(const std::string& canonical, std::string* dialable,
                          std::string* error) const override;

 private:
  DialLocation location_;
};

}  // namespace vx::server
