// Where the parser's finished pages go: a PNG file per page, and while every page so far holds at
// most one colour besides white, the same pages at 1 bit in one TIFF at the document's path.
#pragma once

#include <string>

#include "portmonitor/PageWriters.h"

namespace peltrane {

class PageImageSink {
 public:
  virtual ~PageImageSink() = default;
  virtual void EndDocument();
  // TRUE when the page was written: its PNG and, while the TIFF takes pages, its TIFF page. A
  // page whose PNG failed is not counted as written, so a colour document never lacks a page
  // without an error.
  virtual BOOL WritePage(const BITMAPINFOHEADER& header, BYTE* pixels);
  virtual void BeginDocument(const char* path);

  DWORD PageCount() const { return page_count_; }
  bool ColourSeen() const { return colour_seen_; }
  const std::string& TargetPath() const { return target_; }

 private:
  std::string target_;
  DWORD page_count_ = 0;
  PngPageWriter png_;
  TiffPageWriter tiff_;
  bool colour_seen_ = false;
};

}  // namespace peltrane
