// The running system as one bit, the way the monitor's older builds told their hosts apart.
#pragma once

#include "platform/kernel/types.h"

namespace peltrane {

enum OsVersionCode : DWORD {
  kOs95 = 1,
  kOs98 = 2,
  kOsMe = 4,
  kOsNt4 = 8,
  kOs2000 = 16,
  kOsXpOrLater = 32,
};

// 0 when the version cannot be read or is none of the above.
DWORD GetOsVersionCode();

// 98 and Me swap landscape pages and keep red before blue; every other system does not.
inline bool IsOs98OrMe(DWORD code) { return code == kOs98 || code == kOsMe; }

}  // namespace peltrane
