// The imaging class library subset the fax programs use: a page in memory that loads TIFF, JPEG,
// PNG and BMP files, saves JPEG and fax TIFF pages, reduces its colours, and resizes, rotates and
// flips. Pixels are kept as 8-bit blue-green-red triples, top row first; the bit count says what
// the page currently stands for (1 after a reduction to black and white, 16 after a reduction to
// 16-bit colour, else 24).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/imaging/dib.h"
#include "platform/kernel/types.h"

// Results: 1 is success, failures are negative.
#define IMG_SUCCESS 1
#define IMG_ERROR_NO_MEMORY -1
#define IMG_ERROR_NO_BITMAP -2
#define IMG_ERROR_FILE_OPEN -10
#define IMG_ERROR_FILE_FORMAT -9
#define IMG_ERROR_FILE_WRITE -11
#define IMG_ERROR_INV_PARAMETER -13
#define IMG_ERROR_PAGE_NOT_FOUND -14

// File formats of Save.
#define IMG_FILE_TIF_FAX 3       // 1-bit fax TIFF (Group 3, fill order 2); flag IMG_SAVE_APPEND adds a page
#define IMG_FILE_TIF 1           // TIFF in the bitmap's own depth: a 1-bit page as the fax TIFF, any
                                 // other as 8-bit RGB (one page, deflate-coded)
#define IMG_FILE_JFIF 5          // JPEG, full-resolution colour
#define IMG_FILE_JFIF_LAB 172    // JPEG for colour fax pages, chroma at half resolution
#define IMG_FILE_PNG 75
#define IMG_SAVE_APPEND 0x0002

#define IMG_ORDER_RGB 0
#define IMG_ORDER_BGR 4

// ColorRes flags.
#define IMG_CRF_FIXEDPALETTE 0x0001
#define IMG_CRF_FLOYDSTEINDITHERING 0x10000
#define IMG_CRF_NODITHERING 0x00000
#define IMG_CRF_STUCKIDITHERING 0x20000
#define IMG_CRF_BURKESDITHERING 0x30000
#define IMG_CRF_DITHER_MASK 0x30000

// Size flags.
#define IMG_SIZE_FAVORBLACK 0x0001
#define IMG_SIZE_RESAMPLE 0x0002

class LBase {
 public:
  // The library needs no per-session set-up; kept for callers that load and unload its parts.
  static INT LoadLibraries(UINT mask) { return IMG_SUCCESS; }
  static INT UnloadLibraries(UINT mask) { return IMG_SUCCESS; }
};

class LBitmapBase {
 public:
  LBitmapBase() = default;
  virtual ~LBitmapBase() = default;
  LBitmapBase(const LBitmapBase&) = default;
  LBitmapBase& operator=(const LBitmapBase&) = default;
  // A page is tens of megabytes: it moves without a copy and leaves an empty picture behind.
  LBitmapBase(LBitmapBase&& other) noexcept { *this = std::move(other); }
  LBitmapBase& operator=(LBitmapBase&& other) noexcept {
    if (this == &other) return *this;
    width_ = std::exchange(other.width_, 0);
    height_ = std::exchange(other.height_, 0);
    bits_ = std::exchange(other.bits_, 24);
    xres_ = std::exchange(other.xres_, 0);
    yres_ = std::exchange(other.yres_, 0);
    bgr_ = std::move(other.bgr_);
    other.bgr_.clear();
    return *this;
  }

  // Loads page `page` (from 1) of a TIFF, JPEG, PNG or BMP file, found by its header.
  // bits_per_pixel 0 keeps the file's depth (1 for black-and-white pages), 24 gives 24.
  INT Load(LPCSTR file, INT bits_per_pixel = 0, INT order = IMG_ORDER_BGR, INT page = 1);
  // The same from a file's bytes in memory.
  INT LoadMemory(std::vector<BYTE> bytes, INT bits_per_pixel = 0, INT page = 1);
  // quality_factor: 2 is near-lossless, 255 the smallest file (JPEG formats only).
  INT Save(LPCSTR file, INT format, INT bits_per_pixel, INT quality_factor, UINT flags = 0) const;

  INT Create(INT width, INT height, INT bits_per_pixel = 24, INT order = IMG_ORDER_BGR);
  // Grows the canvas to width x height (neither smaller than now), the picture staying at the top
  // left and the new area `colour`: without a second page-sized buffer when only rows are added.
  INT Extend(INT width, INT height, COLORREF colour);
  INT Fill(COLORREF colour);
  // Drops the picture but keeps its buffer: the next page loaded into this bitmap fills it instead
  // of fresh memory, which costs more than the filling when pages follow one another.
  void Empty();
  INT Copy(const LBitmapBase& other);
  // Reduces colours in place: 16 (5-6-5 colour), 8 (a 6x6x6 colour cube) or 1 (black and white,
  // thresholded, or diffusing the error by Floyd-Steinberg, Stucki or Burkes). The pixels stay
  // 24-bit triples.
  INT ColorRes(INT bits_per_pixel, UINT flags);
  // Brightness and contrast, -1000..1000; 0 leaves the page unchanged.
  INT ChangeIntensity(INT change);
  INT ChangeContrast(INT change);
  // Grey by luminance; only 8 bits per pixel is offered. The pixels stay triples, all three equal.
  INT GrayScale(INT bits_per_pixel);
  // Each pixel becomes the mean of the dimension x dimension square around it (edges repeat);
  // dimension odd, 3 or more.
  INT AverageFilter(INT dimension);
  INT Size(INT width, INT height, UINT flags = 0);
  // This bitmap becomes `source` sized as Size would size it, without a copy of `source` first
  // (a full page is megabytes, its preview a few hundred pixels a side).
  INT SizeFrom(const LBitmapBase& source, INT width, INT height, UINT flags = 0);
  // Rotates clockwise by `angle` hundredths of a degree; the page grows to hold the result and
  // new corners are `fill`.
  INT Rotate(INT angle, UINT flags = 0, COLORREF fill = 0xFFFFFF);
  INT Flip();     // top to bottom
  INT Reverse();  // left to right
  // Copies a width x height area of `source` at (source_x, source_y) to (x, y), clipped.
  INT CombineExt(const LBitmapBase& source, INT width, INT height, INT x, INT y, INT source_x, INT source_y,
                 UINT flags = 0x30);

  INT GetWidth() const { return width_; }
  INT GetHeight() const { return height_; }
  INT GetBitsPerPixel() const { return bits_; }
  INT GetXResolution() const { return xres_; }
  INT GetYResolution() const { return yres_; }
  void SetXResolution(INT dpi) { xres_ = dpi; }
  void SetYResolution(INT dpi) { yres_ = dpi; }
  bool IsAllocated() const { return width_ > 0 && height_ > 0; }
  // Distinct colours (counting stops at 257).
  INT GetColorCount() const;
  COLORREF GetPixelColor(INT row, INT column) const;
  INT PutPixelColor(INT row, INT column, COLORREF colour);

  // A packed DIB of the page: a 40-byte header (24 bits, bottom-up) and its rows, so the drawing
  // layer can paint on the page and hand it back.
  std::vector<BYTE> ToDib() const;
  // The header of a top-down 24-bit DIB whose rows are pixels() as they stand, for drawing the
  // page without a copy; false when its rows are not 4-byte aligned (width * 3 not a multiple of 4).
  bool PixelsAsDib(BITMAPINFOHEADER& header) const;
  // Takes a DIB of 1, 4, 8 (with its colour table), 24 or 32 bits, either row order.
  INT FromDib(const BITMAPINFO* info, const BYTE* bits);

  // Blue, green, red per pixel, top row first, width * 3 bytes a row.
  const std::vector<BYTE>& pixels() const { return bgr_; }

 private:
  void ReduceToBlackAndWhite(UINT dither);
  BYTE* At(int x, int y) { return bgr_.data() + (static_cast<size_t>(y) * width_ + x) * 3; }
  const BYTE* At(int x, int y) const { return bgr_.data() + (static_cast<size_t>(y) * width_ + x) * 3; }
  int width_ = 0, height_ = 0, bits_ = 24;
  int xres_ = 0, yres_ = 0;
  std::vector<BYTE> bgr_;
};

class LBitmap : public LBitmapBase {};
