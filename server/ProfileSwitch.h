// On/off values of the server's profile: "ON", "TRUE" and "YES" in any case mean on.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace vx::server {

inline bool IsProfileSwitchOn(std::string_view value) {
  std::string upper(value);
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  return upper == "ON" || upper == "TRUE" || upper == "YES";
}

}  // namespace vx::server
