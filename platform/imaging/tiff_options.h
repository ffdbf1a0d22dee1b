// The TIFF settings a writer takes from its options, read one way by every writer (the export
// filter's option block and PXLANE32's option list):
//   COMPRESS          OFF: no compression (ON keeps the writer's own coding)
//   TIFF_COMPRESS     GROUP3, GROUP3_2D, GROUP4 or NONE (wins over COMPRESS)
//   TIFF_FILLORDER    1 (most significant bit first) or 2 (least significant bit first)
//   TIFF_XRES, TIFF_YRES   dots per inch
//   TIFF_ROWSPERSTRIP      rows per strip
// Values are compared without regard to case; an option that is missing or does not parse leaves
// the writer's setting as it was.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/imaging/tiff_pages.h"

namespace vx::imaging {

// The value of an option, or nullopt when it is not set.
using OptionLookup = std::function<std::optional<std::string>(const char* key)>;

void ApplyTiffOptions(const OptionLookup& option, TiffPageSpec& spec);

}  // namespace vx::imaging
