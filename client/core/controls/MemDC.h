// A double-buffering device context: painting goes into a bitmap of the rectangle's size and is
// copied to the target in one step when the object ends. On a printer it draws straight through.
#pragma once

#include "platform/mfc/gdi_wrappers.h"

class CMemDC : public CDC {
 public:
  CMemDC(CDC* dc, const RECT* rect = nullptr);
  ~CMemDC() override;
  CMemDC(const CMemDC&) = delete;
  CMemDC& operator=(const CMemDC&) = delete;

  CMemDC* operator->() { return this; }
  operator CMemDC*() { return this; }  // NOLINT

 private:
  CDC* Target;
  RECT Rect{};
  CBitmap Bitmap;
  HGDIOBJ OldBitmap = nullptr;
  BOOL IsMemDC;
};
