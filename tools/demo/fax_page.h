// The demonstration's fax page: a letter drawn with the GDI layer (fonts through the face map,
// shapes, word-wrapped text) at fax resolution, then made bilevel for a G3 TIFF.
#pragma once

#include <string>

#include "platform/imaging/tiff_pages.h"

namespace vx::demo {

// Fax width (1728 dots at 204 dpi) and an A4-sized page at fine resolution (196 lines per inch).
constexpr int kPageWidth = 1728;
constexpr int kPageHeight = 2200;

// Draws the letter; `stamp` (for example the date and time) is printed in its heading.
bool DrawLetter(const std::string& stamp, imaging::BilevelPage* page, std::string* error);

}  // namespace vx::demo
