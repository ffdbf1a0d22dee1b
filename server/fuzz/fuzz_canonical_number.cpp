// Canonical numbers from any text, and dialling them from a location of any shape: always
// "+CC (area) local", and never a read outside the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/DialString.h"
#include "faxservices/DialLocation.h"
#include "server/LocationDialing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first bytes shape the location: country code, options, then the city code up to a NUL.
  if (size < 2) return 0;
  vx::server::DialLocation where;
  where.SetCountryCode(DWORD(data[0]) * 7);
  where.SetOptions(data[1] & 1);
  std::string rest(reinterpret_cast<const char*>(data) + 2, size - 2);
  size_t nul = rest.find('\0');
  if (nul != std::string::npos) {
    where.SetCityCode(CString(rest.substr(0, nul)));
    rest.erase(0, nul + 1);
  }
  std::string canonical = vx::server::CanonicalNumberAt(CString(rest), where).str();
  if (canonical.empty() || canonical[0] != '+' || canonical.find(" (") == std::string::npos ||
      canonical.find(") ") == std::string::npos)
    std::abort();
  vx::server::LocationDialing dialing(where);
  std::string dial, error;
  if (vx::engine::BuildDialString(canonical, &dialing, &dial, &error) && (dial.empty() || (dial[0] != 'P' && dial[0] != 'T')))
    std::abort();
  return 0;
}
