// An import filter with only the entries the loader hands through (ordinals 5, 6 and 8): each
// answers with its ordinal and its arguments, so a test can see that nothing was changed or
// swapped on the way.
#include "platform/imaging/fax_filters.h"

#define VX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
INT Answer(int ordinal, HFAXIMAGE image, LPARAM first, LPARAM second) {
  return INT(ordinal * 1000000 + (image ? 100000 : 0) + first * 100 + second);
}
}  // namespace

VX_EXPORT INT vx_ordinal_5(HFAXIMAGE image, LPARAM first, LPARAM second) { return Answer(5, image, first, second); }
VX_EXPORT INT vx_ordinal_6(HFAXIMAGE image, LPARAM first, LPARAM second) { return Answer(6, image, first, second); }
VX_EXPORT INT vx_ordinal_8(HFAXIMAGE image, LPARAM first, LPARAM second) { return Answer(8, image, first, second); }
