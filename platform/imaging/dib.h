// The bitmap header shapes that pixel buffers are described with. The drawing layer defines them;
// until its header is part of the tree this folder carries the same layout itself.
#pragma once

#include "platform/kernel/types.h"

#if __has_include("platform/gdi/gdi.h")
#include "platform/gdi/gdi.h"
#else
struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};
struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
typedef BITMAPINFOHEADER* LPBITMAPINFOHEADER;
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};
typedef BITMAPINFO* LPBITMAPINFO;
#ifndef BI_RGB
#define BI_RGB 0
#endif
#endif

static_assert(sizeof(BITMAPINFOHEADER) == 40, "the bitmap header is a 40-byte layout");
