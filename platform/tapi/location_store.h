// The user's dialing locations as the registry store keeps them (see tapi.h for its layout):
// read whole, and written back one location at a time.
#pragma once

#include <string>
#include <vector>

#include "platform/kernel/types.h"

namespace vx::tapi {

struct Location {
  DWORD number = 0;  // the sub-key's number: the list's order
  DWORD id = 0, country_code = 0, country_id = 0, card = 0, options = 0;
  std::string name, area, local_access, long_distance_access, toll_prefixes, cancel_call_waiting;
};

struct Store {
  bool has_current = false;
  DWORD current = 0;
  std::vector<Location> locations;
};

Store ReadStore();
// The ID of the current location: the stored one when a location has it, else the first's.
DWORD CurrentId(const Store& store);
// Writes every field of the location under its number.
bool WriteLocation(const Location& location);
bool DeleteLocation(DWORD number);
bool WriteCurrent(DWORD id);

}  // namespace vx::tapi
