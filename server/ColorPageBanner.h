// The banner on colour pages: the strip is drawn above the page image and the whole is saved as a
// JPEG that the colour page transmission sends in place of the page.
#pragma once

#include <string>

#include "server/BannerLine.h"

namespace vx::server {

// A new, empty file of its own in the temporary folder for one session's composed page, so that
// sessions on two ports never write the same file. Empty when none can be made.
std::string MakeColorPageTempFile();

// Loads the page image, reduces it to 16-bit colour unless `keep_colours` (the colour cover page
// itself when colour is enabled), puts it under a white banner strip of the expanded `banner`
// text (normal weight) and saves the result as a colour fax JPEG at `out_path`. False, with
// nothing written, when the image cannot be loaded; false (logged) when the result cannot be
// drawn or saved.
bool ComposeColorPage(const std::string& image_file, const std::string& banner, bool fine,
                      const BannerSettings& settings, bool keep_colours, const std::string& out_path,
                      engine::LogSink* log);

}  // namespace vx::server
