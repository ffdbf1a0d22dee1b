#include "portmonitor/PageImageSink.h"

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
  BOOL result = png_.WritePage(header, pixels);
  if (!colour_seen_) {
    if (IsSingleColour(header, pixels)) {
      result = tiff_.WritePage(header, pixels) && result;
    } else {
      colour_seen_ = true;
    }
  }
  ++page_count_;
  return result;
}

}  // namespace peltrane
