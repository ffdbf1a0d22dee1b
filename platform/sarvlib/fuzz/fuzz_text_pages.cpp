// A text as a document or a print job brings it, drawn onto pages: any bytes (UTF-8 or not, with
// controls, tabs and form feeds). The first byte picks the page's size and density; a few pages
// are taken. Every page has the size asked for, and nothing past its width is ink.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/sarvlib/TextPages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // Small pages keep each run short; odd widths leave bits over in a row's last byte.
  const vx::sarvlib::TextPageGeometry geometries[] = {
      {403, 300, 50, 50}, {432, 539, 51, 49}, {211, 173, 40, 40}, {600, 200, 72, 72}};
  const vx::sarvlib::TextPageGeometry& geometry = geometries[data[0] % 4];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  int taken = 0;
  vx::sarvlib::DrawTextPages(text, geometry, [&](vx::imaging::BilevelPage&& page) {
    if (page.width != geometry.width || page.height != geometry.height ||
        page.rows.size() != page.stride() * size_t(page.height))
      abort();
    if (const int rest = page.width % 8)
      for (int y = 0; y < page.height; ++y)
        if (page.rows[size_t(y) * page.stride() + page.stride() - 1] & (0xFF >> rest)) abort();
    return ++taken < 4;
  });
  return 0;
}
