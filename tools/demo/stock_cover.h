// Stock cover page templates. The demonstration writes its own "Standard.pg"; the client's four
// stock templates are written at build time from small text descriptions (resources/coverpgs/),
// one record a line:
//   logo L T R B
//   font "FACE" HEIGHT BOLD ITALIC UNDERLINE
//   text L T R B COLOUR FORMAT "TEXT"
//   line X1 Y1 X2 Y2 WIDTH STYLE COLOUR
//   rect L T R B PENCOLOUR FILL FILLCOLOUR WIDTH STYLE
// Numbers are decimal or 0x hexadecimal; '#' starts a comment line.
#pragma once

#include <string>

#include "shared/CoverFile.h"

namespace vx::demo {

bool WriteStockCover(const std::string& path, std::string* error);

// False with the line number and what is wrong for anything but the syntax above, or a value
// outside its field.
bool ParseCoverDescription(const std::string& text, shared::CoverPage* page, std::string* error);
bool WriteCoverFromDescription(const std::string& description, const std::string& path, std::string* error);

}  // namespace vx::demo
