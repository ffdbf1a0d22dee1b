// Texts of the monitor's resource library "PELTRES".
#pragma once

#include <string>

#include "platform/kernel/types.h"

namespace peltrane {

// String ids of "PELTRES": the port dialogs' texts (1 to 8) and the EnumPorts texts (11, 12).
enum : UINT {
  kIdsPortNameEmpty = 1,
  kIdsErrorCaption = 3,
  kIdsBrowseTitle = 4,
  kIdsBrowseFilterName = 5,
  kIdsApplicationEmpty = 6,
  kIdsBrowseFilterPattern = 8,
  kIdsMonitorName = 11,
  kIdsPortDescription = 12,
};

// String `id` of "PELTRES"; empty when the library or the string is missing.
std::u16string LoadMonitorText(UINT id);

}  // namespace peltrane
