/*
 * Builds test streams and keeps or hashes the pages written to a sink. CapturedPage turns
 * top-based row numbers into offsets in bottom-up pixel data, while MixedJob chains tokens into
 * one job of four ENDPG pages.
 */
#include "portmonitor/tests/StreamFixtures.h"

#include <string_view>

#include "portmonitor/PageGeometry.h"

namespace peltrane::testing {

const BYTE* CapturedPage::TopRow(int y) const {
  const size_t stride = RowStride(header.biWidth, header.biBitCount);
  // Row 0 lies last: with biHeight 10 it starts at stride * 9. A y outside 0 to biHeight - 1
  // points outside the pixels.
  return pixels.data() + stride * static_cast<size_t>(header.biHeight - 1 - y);
}

BYTE CapturedPage::TopByte(int y, size_t x) const { return TopRow(y)[x]; }

BOOL CapturingSink::WritePage(const BITMAPINFOHEADER& header, BYTE* pixels) {
  const std::string_view bytes(reinterpret_cast<const char*>(pixels), header.biSizeImage);
  const std::string_view head(reinterpret_cast<const char*>(&header), sizeof header);
  // The shift keeps equal pixel and header hashes from cancelling to zero.
  hashes.push_back(std::hash<std::string_view>()(bytes) ^ (std::hash<std::string_view>()(head) << 1));
  if (!keep_pixels) return accept;
  CapturedPage page;
  page.header = header;
  page.pixels.assign(pixels, pixels + header.biSizeImage);
  pages.push_back(std::move(page));
  return accept;
}

Stream MixedJob() {
  Stream s;
  s.Token("STDOC").Token("LTP").Token("PORT");
  s.Block({0xFF, 0x81}).Token("NOOCD").Block({}).Block(std::vector<uint8_t>(216, 0xAA));
  s.Token("ENDPG");
  s.Token("CCLR").Token("A4P").Token("LAND");
  s.Block({0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x20, 0x30});
  s.Token("ENDPG");
  s.Token("LGP").Token("PORT").Block({0x01}).Token("ENDPG");
  s.Token("STDOC").Token("LTP").Token("PORT").Token("ENDPG");
  s.Token("ENDJB");
  return s;
}

}  // namespace peltrane::testing
