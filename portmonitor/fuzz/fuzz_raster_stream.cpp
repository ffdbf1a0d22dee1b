// Feeds arbitrary bytes to the raster stream parser, cut into writes of a size the first byte
// chooses. The parser must never touch memory outside its page, must stop for good once it has
// failed, and must say why it failed.
#include <cstdint>
#include <cstdlib>

#include "portmonitor/PageGeometry.h"
#include "portmonitor/PageImageSink.h"
#include "portmonitor/RasterStreamParser.h"

namespace {

// Reads both ends of every row of each page (so a page too small for its header shows), writes
// no file. Every byte would cost more than the parsing: a colour page is 11 MB.
class TouchingSink : public peltrane::PageImageSink {
 public:
  BOOL WritePage(const BITMAPINFOHEADER& header, BYTE* pixels) override {
    const size_t stride = peltrane::RowStride(header.biWidth, header.biBitCount);
    const size_t size = stride * header.biHeight;
    if (size != header.biSizeImage) std::abort();
    unsigned sum = 0;
    for (size_t row = 0; stride && row < size; row += stride) sum += pixels[row] + pixels[row + stride - 1];
    return sum != 12345;  // now and then a page the writers refuse
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t piece = data[0] + 1;
  TouchingSink sink;
  peltrane::RasterStreamParser parser(&sink);
  bool failed = false;
  for (size_t at = 1; at < size; at += piece) {
    const DWORD n = static_cast<DWORD>(size - at < piece ? size - at : piece);
    DWORD consumed = 0;
    const BOOL ok = parser.Feed(data + at, n, &consumed);
    if (consumed > n) std::abort();
    if (failed && (ok || consumed != 0)) std::abort();  // a failed job stays failed
    if (!ok) {
      if (parser.error().empty()) std::abort();
      failed = true;
    } else if (consumed != n) {
      std::abort();
    }
  }
  if (!parser.EndOfInput() && parser.error().empty()) std::abort();
  return 0;
}
