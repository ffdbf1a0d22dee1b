// One image held by the page imaging library, for the cover-page renderer, the logo and the
// scanned pages of the send wizard. The library owns the image data; this record only names it.
#pragma once

#include "platform/imaging/pxlane32.h"

struct PxImage {
  DWORD handle = 0;                  // the library's image handle; 0 = none
  const BITMAPINFO* info = nullptr;  // the library's information for the handle
  DWORD bits = 0;                    // the library's pixel reference for the handle

  PxImage() = default;
  ~PxImage() { Release(); }
  PxImage(const PxImage&) = delete;
  PxImage& operator=(const PxImage&) = delete;

  // Closes the held image; the library's result (0 when none was held).
  INT Release();
  // Holds `image`, releasing a different one held before.
  void Attach(DWORD image);
  // True when the file opened as an image.
  bool Open(LPCSTR file);
  // -1 when no image is held.
  LONG GetWidth() const;
  LONG GetHeight() const;
};
