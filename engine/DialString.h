// The number the modem dials, built from a record's destination.
//
// Parentheses and blanks go, dashes stay; only dial characters pass (digits * # , - W P T ! @).
// Anything else (a CR, ';', letters, AT text) refuses the number, so nothing but a number ever
// reaches the modem's dial command. A canonical "+CC (area) number" is translated for the
// dialing location (country and long-distance prefixes) instead of losing its '+'.
#pragma once

#include <string>

namespace vx::engine {

class DialingLocation {
 public:
  virtual ~DialingLocation() = default;
  virtual bool PulseDialing() const = 0;
  // Turns a canonical number "+CC (area) subscriber" into a dialable one for this location.
  virtual bool TranslateCanonical(const std::string& canonical, std::string* dialable,
                                  std::string* error) const = 0;
};

// A location known by its country code, area code and prefixes, for the command-line driver
// and tests; the server supplies the system's locations.
class SimpleDialingLocation : public DialingLocation {
 public:
  SimpleDialingLocation(std::string country, std::string area, std::string long_distance,
                        std::string international, bool pulse = false)
      : country_(std::move(country)), area_(std::move(area)), long_distance_(std::move(long_distance)),
        international_(std::move(international)), pulse_(pulse) {}
  bool PulseDialing() const override { return pulse_; }
  bool TranslateCanonical(const std::string& canonical, std::string* dialable,
                          std::string* error) const override;

 private:
  std::string country_, area_, long_distance_, international_;
  bool pulse_;
};

// Splits "+CC (area) subscriber" (the area part is optional). False when the text is not in
// that form.
bool SplitCanonical(const std::string& text, std::string* country, std::string* area,
                    std::string* subscriber);

// Builds the dial string: 'P' or 'T' by the location, then the number. False with a reason when
// the number holds anything but dial characters. Without a location, tone dialling and no
// translation of canonical numbers (which are then refused).
bool BuildDialString(const std::string& dest, const DialingLocation* location, std::string* dial,
                     std::string* error);

}  // namespace vx::engine
