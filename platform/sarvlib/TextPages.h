// Plain text drawn onto black-and-white pages: the one drawing of text documents in the system.
// _FaxCreate's text pages (a .txt attached in the wizard) and the fax queue's plain-text jobs
// (a text printed with lp) both come from here, so a text looks the same whichever road it takes.
//
// A fixed font of about 10 points; characters the font lacks (Japanese, for one) are drawn from
// the faces the system has for them; lines wrap at the right margin, a tab goes to the next stop
// of eight cells, a form feed ends the page.
#pragma once

#include <functional>
#include <string>

#include "platform/imaging/tiff_pages.h"

namespace vx::sarvlib {

// The page to draw on: its size in pixels and its density.
struct TextPageGeometry {
  int width = 0, height = 0;
  int xdpi = 0, ydpi = 0;
};

// Takes each page as it is drawn (ink = 1); false stops the drawing.
using TakeTextPage = std::function<bool(imaging::BilevelPage&& page)>;

// Draws `text` onto pages of `geometry`, one at a time into `take`. The text is UTF-8; one that is
// not valid UTF-8 is read as Windows-1252, the way older text files were written. An empty text
// still makes one blank page. False when a page could not be drawn or `take` said stop.
bool DrawTextPages(const std::string& text, const TextPageGeometry& geometry, const TakeTextPage& take);

}  // namespace vx::sarvlib
