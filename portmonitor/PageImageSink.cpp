#include "portmonitor/PageImageSink.h"

#include <future>
#include <vector>

#include "portmonitor/PageGeometry.h"

namespace peltrane {

void PageImageSink::BeginDocument(const char* path) {
  target_ = path ? path : "";
  tiff_.SetPath(path);
  page_count_ = 0;
  colour_seen_ = false;
}

void PageImageSink::EndDocument() {
  png_.Reset();
  tiff_.Reset();
  BeginDocument(nullptr);
}

BOOL PageImageSink::WritePage(const BITMAPINFOHEADER& header, BYTE* pixels) {
  if (target_.empty()) return FALSE;  // no document: page files would land in the working folder
  png_.SetPath(MakePageFileName(target_, page_count_).c_str());
  const bool to_tiff = !colour_seen_ && IsSingleColour(header, pixels);
  if (!to_tiff) colour_seen_ = true;
  BOOL result;
  if (to_tiff) {
    // The two files share nothing, so they are written side by side: each costs about as much as
    // the page's parsing. The writers turn 1-bit rows over in place while they work, so the PNG
    // has its own copy of those.
    std::vector<BYTE> own_copy;
    BYTE* png_pixels = pixels;
    if (header.biBitCount == 1) {
      own_copy.assign(pixels, pixels + RowStride(header.biWidth, 1) * static_cast<size_t>(header.biHeight));
      png_pixels = own_copy.data();
    }
    auto png = std::async(std::launch::async, [&] { return png_.WritePage(header, png_pixels); });
    const BOOL tiff = tiff_.WritePage(header, pixels);
    result = png.get() && tiff;
  } else {
    result = png_.WritePage(header, pixels);
  }
  ++page_count_;
  return result;
}

}  // namespace peltrane
