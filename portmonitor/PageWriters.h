// The two page writers: one PNG file per page, and one multi-page 1-bit TIFF for a document whose
// pages hold no more than one colour besides white. Both write through PXLANE32.
//
// Page buffers are bottom-up bitmaps; in a 1-bit page a set bit is ink. A writer may change the
// buffer while it works but hands it back as it came.
#pragma once

#include <string>

#include "platform/imaging/dib.h"
#include "platform/kernel/types.h"

namespace peltrane {

class PageWriter {
 public:
  virtual ~PageWriter() = default;
  virtual void Reset() {}
  virtual BOOL WritePage(const BITMAPINFOHEADER& header, BYTE* pixels) = 0;
  virtual void SetPath(const char* path) { path_ = path ? path : ""; }

 protected:
  std::string path_;
};

class PngPageWriter : public PageWriter {
 public:
  BOOL WritePage(const BITMAPINFOHEADER& header, BYTE* pixels) override;
};

class TiffPageWriter : public PageWriter {
 public:
  // Also deletes any file at the path, so a document starts a TIFF of its own.
  void SetPath(const char* path) override;
  // Appends the page at 1 bit per pixel (a 24-bit page is turned to ink on white first).
  BOOL WritePage(const BITMAPINFOHEADER& header, BYTE* pixels) override;
};

// TRUE when every pixel that is not white has one and the same value (a 1-bit page always).
bool IsSingleColour(const BITMAPINFOHEADER& header, const BYTE* pixels);

// The name of page `page` of the document at `path`: the path up to the dot of its file name's
// extension (a dot in a folder name does not count), then "." and the page number in lower-case
// hexadecimal of at least three digits.
std::string MakePageFileName(const std::string& path, DWORD page);

}  // namespace peltrane
