// Feeds arbitrary bytes to the drawing cover page reader: it must draw or refuse, never read
// outside the document or leak what it selects.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "server/DrawingCoverPage.h"
#include "tools/fuzzsupport/fontconfig_leaks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vx::shared::FaxSendRecord record;
  vx::server::DrawingCoverPage page(record, nullptr, "unused.tif");
  if (!page.OpenBytes(std::vector<uint8_t>(data, data + size))) return 0;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(64, 64, 1, 1, nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  page.DrawObjects(dc);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return 0;
}
