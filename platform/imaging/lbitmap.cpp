/*
 * Holds one page picture and loads, saves, resizes, turns, filters and converts it. Pixels lie in
 * bgr_ as three bytes each, blue first, top row first, with no padding between rows; bits_ only
 * records the depth the page stands for, so a black-and-white page still takes three bytes a
 * pixel. A page comes from LoadMemory, Create, SizeFrom or FromDib, and the editing methods answer
 * IMG_ERROR_NO_BITMAP before that. Arguments are checked before pixels are touched, so a refused
 * call leaves the page as it was. Methods that compute a new picture from the old one build it in
 * a second buffer and set pixels, width and height together at the end.
 */
#include "platform/imaging/lbitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/imaging/bmp_io.h"
#include "platform/imaging/dib_rows.h"
#include "platform/imaging/jpeg_io.h"
#include "platform/imaging/png_io.h"
#include "platform/imaging/tiff_pages.h"
#include "platform/kernel/kernel_internal.h"

namespace {

using namespace vx::imaging;

// A page size the library holds: positive and within the limits of the page readers.
bool PageSizeFits(int width, int height) {
  // The product is taken in 64 bits, so two large sides cannot overflow before the comparison.
  return width > 0 && height > 0 && width <= kMaxPageWidth && height <= kMaxPageHeight &&
         static_cast<uint64_t>(width) * height <= kMaxPagePixels;
}

// Paints `bytes` bytes (whole pixels) from `at` in one colour: a grey byte by byte, any other
// colour pixel by pixel.
void FillPixels(BYTE* at, size_t bytes, COLORREF c) {
  // A COLORREF keeps red in its lowest byte and blue in its third, the reverse of the order in the
  // page buffer.
  const BYTE px[3] = {static_cast<BYTE>(c >> 16), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c)};
  if (px[0] == px[1] && px[1] == px[2]) {
    std::memset(at, px[0], bytes);
    return;
  }
  // Each step writes three bytes, so a count that is not a multiple of 3 would run past the end.
  for (size_t i = 0; i < bytes; i += 3) std::memcpy(at + i, px, 3);
}

// The weights add up to 1000, so a grey keeps its value exactly; pure red (255) gives 76 and pure
// green 149.
int Luma(const BYTE* bgr) { return (bgr[2] * 299 + bgr[1] * 587 + bgr[0] * 114) / 1000; }

// JPEG quality from a quality factor (2 near-lossless ... 255 smallest).
int JpegQuality(int factor) {
  if (factor <= 2) return 95;
  // Factor 25 gives 97 - 8 = 89 and factor 255 gives 97 - 90 = 7. The lower bound of 5 catches
  // factors beyond 255, the upper one factor 3, which would come out at 96.
  return std::clamp(97 - factor * 90 / 255, 5, 95);
}

}  // namespace

INT LBitmapBase::Load(LPCSTR file, INT bits_per_pixel, INT order, INT page) {
  // Pages count from 1 here and from 0 in the TIFF reader. A depth of 0 keeps the depth found in
  // the file.
  if (!file || page < 1 || (bits_per_pixel != 0 && bits_per_pixel != 24)) return IMG_ERROR_INV_PARAMETER;
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(vx::kernel::NormalizePath(file), bytes, nullptr)) return IMG_ERROR_FILE_OPEN;
  return LoadMemory(std::move(bytes), bits_per_pixel, page);
}

INT LBitmapBase::LoadMemory(std::vector<BYTE> bytes, INT bits_per_pixel, INT page) {
  if (page < 1 || (bits_per_pixel != 0 && bits_per_pixel != 24)) return IMG_ERROR_INV_PARAMETER;
  RgbPage rgb;
  // Empty keeps the capacity of bgr_, so the reader can fill that memory again. A page that is
  // still allocated is not lent out, so a failed load leaves it whole.
  if (!IsAllocated()) rgb.pixels.swap(bgr_);  // an emptied page's buffer, to be filled again
  int bits = 24, xres = 0, yres = 0;
  bool blue_first = false;  // the readers give red first, but a TIFF page comes as it is held
  const uint8_t* b = bytes.data();
  const size_t n = bytes.size();
  if (n >= 4 && ((b[0] == 'I' && b[1] == 'I') || (b[0] == 'M' && b[1] == 'M'))) {
    // The reader takes the bytes over, so b and n must not be used after this in the TIFF branch.
    auto reader = TiffReader::Open(std::move(bytes), nullptr);
    if (!reader) return IMG_ERROR_FILE_FORMAT;
    if (!reader->SelectPage(page - 1)) return IMG_ERROR_PAGE_NOT_FOUND;
    if (!reader->ReadRgb(rgb, nullptr, true)) return IMG_ERROR_FILE_FORMAT;
    blue_first = true;
    if (reader->info().bilevel()) bits = 1;
    xres = static_cast<int>(std::lround(reader->info().xdpi));
    yres = static_cast<int>(std::lround(reader->info().ydpi));
  } else {
    // The other formats hold a single picture, so a later page number is reported as missing, not
    // as a bad parameter.
    if (page != 1) return IMG_ERROR_PAGE_NOT_FOUND;
    bool ok;
    if (n >= 2 && b[0] == 0xFF && b[1] == 0xD8) {
      ok = ReadJpegRgb(b, n, rgb, nullptr);
    } else if (n >= 8 && std::memcmp(b, "\x89PNG\r\n\x1a\n", 8) == 0) {
      ok = ReadPngRgb(b, n, rgb, nullptr);
    } else if (n >= 2 && b[0] == 'B' && b[1] == 'M') {
      int xppm = 0, yppm = 0;
      ok = ReadBmpRgb(b, n, rgb, &xppm, &yppm, nullptr);
      // Pixels per metre to pixels per inch: 7874 * 0.0254 = 199.9996, which rounds to 200.
      xres = static_cast<int>(std::lround(xppm * 0.0254));
      yres = static_cast<int>(std::lround(yppm * 0.0254));
    } else {
      return IMG_ERROR_FILE_FORMAT;
    }
    if (!ok) return IMG_ERROR_FILE_FORMAT;
  }
  width_ = rgb.width;
  height_ = rgb.height;
  // Asking for 24 overrides the 1 found for a bilevel TIFF page, and with it the later choice of
  // file type in Save.
  bits_ = bits_per_pixel == 24 ? 24 : bits;
  // A file without a density reports 0, so each caller decides what that means for it.
  xres_ = xres > 0 ? xres : 0;
  yres_ = yres > 0 ? yres : 0;
  // Red and blue change places where they lie: a page is tens of megabytes, so no second copy.
  if (!blue_first)
    for (size_t i = 0; i + 2 < rgb.pixels.size(); i += 3) std::swap(rgb.pixels[i], rgb.pixels[i + 2]);
  bgr_ = std::move(rgb.pixels);
  return IMG_SUCCESS;
}

INT LBitmapBase::Save(LPCSTR file, INT format, INT bits_per_pixel, INT quality_factor, UINT flags) const {
  if (!IsAllocated()) return IMG_ERROR_NO_BITMAP;
  if (!file) return IMG_ERROR_INV_PARAMETER;
  RgbPage rgb;
  rgb.width = width_;
  rgb.height = height_;
  rgb.pixels.resize(bgr_.size());
  // The writers want red first, so they get a swapped copy and the page itself stays untouched.
  for (size_t i = 0; i + 2 < bgr_.size(); i += 3) {
    rgb.pixels[i] = bgr_[i + 2];
    rgb.pixels[i + 1] = bgr_[i + 1];
    rgb.pixels[i + 2] = bgr_[i];
  }
  // Callers name files the system's way, with either separator.
  const std::string path = vx::kernel::NormalizePath(file);
  bool ok;
  switch (format) {
    case IMG_FILE_JFIF:
    case IMG_FILE_JFIF_LAB: {
      JpegWriteOptions o;
      o.quality = JpegQuality(quality_factor);
      o.subsample_chroma = format == IMG_FILE_JFIF_LAB;
      o.xdpi = xres_;
      o.ydpi = yres_;
      ok = WriteJpeg(path, rgb, o, nullptr);
      break;
    }
    case IMG_FILE_PNG: {
      PngWriteOptions o;
      // Back to pixels per metre for PNG: 200 / 0.0254 rounds to 7874, and an unstated density
      // stays 0.
      o.xppm = static_cast<int>(std::lround(xres_ / 0.0254));
      o.yppm = static_cast<int>(std::lround(yres_ / 0.0254));
      ok = WritePngRgb(path, rgb, o, nullptr);
      break;
    }
    case IMG_FILE_TIF:
      // The recorded depth decides, not the pixels: a page marked 24 is written as colour even if
      // it holds nothing but black and white.
      if (bits_ != 1) {
        ok = WriteTiffRgbPage(path, rgb, static_cast<float>(xres_ > 0 ? xres_ : 200),
                              static_cast<float>(yres_ > 0 ? yres_ : 200), nullptr);
        break;
      }
      [[fallthrough]];  // a 1-bit page is a fax page
    case IMG_FILE_TIF_FAX: {
      BilevelPage p;
      p.width = width_;
      p.height = height_;
      p.rows.assign(p.stride() * height_, 0);
      for (int y = 0; y < height_; ++y) {
        const BYTE* px = At(0, y);
        // Rows are packed eight pixels to a byte, leftmost in the highest bit, a set bit meaning
        // ink. Pixel 10 is bit 0x20 of byte 1.
        uint8_t* row = &p.rows[p.stride() * y];
        for (int x = 0; x < width_; ++x, px += 3)
          if (IsInk(px[2], px[1], px[0])) row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
      }
      TiffPageSpec spec;
      // A page without a density goes out at 204 x 196, fine fax resolution.
      spec.xdpi = static_cast<float>(xres_ > 0 ? xres_ : 204);
      spec.ydpi = static_cast<float>(yres_ > 0 ? yres_ : 196);
      ok = WriteTiffPage(path, p, spec, (flags & IMG_SAVE_APPEND) ? TiffWriteMode::Append : TiffWriteMode::Replace,
                         nullptr);
      break;
    }
    default:
      return IMG_ERROR_INV_PARAMETER;
  }
  (void)bits_per_pixel;
  return ok ? IMG_SUCCESS : IMG_ERROR_FILE_WRITE;
}

INT LBitmapBase::Create(INT width, INT height, INT bits_per_pixel, INT order) {
  if (!PageSizeFits(width, height)) return IMG_ERROR_INV_PARAMETER;
  width_ = width;
  height_ = height;
  // A depth that is not 1, 8 or 16 is recorded as 24.
  bits_ = bits_per_pixel == 1 || bits_per_pixel == 16 || bits_per_pixel == 8 ? bits_per_pixel : 24;
  // A density from an earlier page is kept, since Empty does not clear it; 96 is filled in when
  // the horizontal one is 0.
  if (xres_ == 0) xres_ = yres_ = 96;
  // Zero bytes make the new page black, so callers that want paper must fill it.
  bgr_.assign(static_cast<size_t>(width) * height * 3, 0);
  return IMG_SUCCESS;
}

INT LBitmapBase::Extend(INT width, INT height, COLORREF c) {
  if (!IsAllocated()) return IMG_ERROR_NO_BITMAP;
  // The page can only grow; the old picture stays in the top left corner.
  if (width < width_ || height < height_ || !PageSizeFits(width, height)) return IMG_ERROR_INV_PARAMETER;
  const size_t old_row = static_cast<size_t>(width_) * 3, row = static_cast<size_t>(width) * 3;
  if (width != width_) {
    // Wider: each row moves to its new place, last first, since the rows only move down.
    bgr_.resize(row * height_);
    // Going from 2 to 3 pixels a row, row 1 moves from byte 6 to 9 and row 2 from 12 to 18. Row
    // 1's new place covers bytes 9 to 14, so row 2 must have left first. A row can also overlap
    // its own new place, hence memmove.
    for (int y = height_ - 1; y > 0; --y) std::memmove(&bgr_[row * y], &bgr_[old_row * y], old_row);
    for (int y = 0; y < height_; ++y) FillPixels(&bgr_[row * y + old_row], row - old_row, c);
  }
  // The rows below are added after the widening, so they are painted at the full new width.
  const size_t kept = bgr_.size();
  bgr_.resize(row * height);
  FillPixels(bgr_.data() + kept, bgr_.size() - kept, c);
  width_ = width;
  height_ = height;
  return IMG_SUCCESS;
}

void LBitmapBase::Empty() {
  width_ = height_ = 0;
  // The memory is kept for the next LoadMemory or Create.
  bgr_.clear();
}

INT LBitmapBase::Fill(COLORREF c) {
  if (!IsAllocated()) return IMG_ERROR_NO_BITMAP;
  // One row painted, the others copied from it.
  const size_t row = static_cast<size_t>(width_) * 3;
  FillPixels(bgr_.data(), row, c);
  for (size_t at = row; at < bgr_.size(); at += row) std::memcpy(&bgr_[at], bgr_.data(), row);
  return IMG_SUCCESS;
}

INT LBitmapBase::Copy(const LBitmapBase& other) {
  *this = other;
  return IMG_SUCCESS;
}

namespace {

// An error-diffusion kernel: the share of a pixel's error each neighbour below or to the right gets.
struct DiffusionTap {
  // Offsets stay within two columns either way and two rows down, which is what the error buffer
  // in ReduceToBlackAndWhite has room for.
  int dx, dy, weight;
};
struct DiffusionKernel {
  std::vector<DiffusionTap> taps;
  int divisor;
};

// The weights of each kernel add up to its divisor, so the whole error is passed on. Null means a
// plain threshold.
const DiffusionKernel* KernelFor(UINT dither) {
  static const DiffusionKernel floyd{{{1, 0, 7}, {-1, 1, 3}, {0, 1, 5}, {1, 1, 1}}, 16};
  static const DiffusionKernel stucki{{{1, 0, 8}, {2, 0, 4},
                                       {-2, 1, 2}, {-1, 1, 4}, {0, 1, 8}, {1, 1, 4}, {2, 1, 2},
                                       {-2, 2, 1}, {-1, 2, 2}, {0, 2, 4}, {1, 2, 2}, {2, 2, 1}},
                                      42};
  static const DiffusionKernel burkes{{{1, 0, 8}, {2, 0, 4}, {-2, 1, 2}, {-1, 1, 4}, {0, 1, 8}, {1, 1, 4}, {2, 1, 2}},
                                      32};
  switch (dither) {
    case IMG_CRF_FLOYDSTEINDITHERING: return &floyd;
    case IMG_CRF_STUCKIDITHERING: return &stucki;
    case IMG_CRF_BURKESDITHERING: return &burkes;
    default: return nullptr;
  }
}

BYTE ClampByte(int v) { return static_cast<BYTE>(v < 0 ? 0 : v > 255 ? 255 : v); }

}  // namespace

void LBitmapBase::ReduceToBlackAndWhite(UINT dither) {
  const DiffusionKernel* kernel = KernelFor(dither);
  // Three rows of pending error (this row and the two below), two spare columns on each side;
  // errors are kept multiplied by the kernel's divisor so no precision is lost between pixels.
  const int stride = width_ + 4;
  std::vector<int> error(kernel ? static_cast<size_t>(stride) * 3 : 0, 0);
  for (int y = 0; y < height_; ++y) {
    int* rows[3] = {};
    if (kernel) {
      // The three rows form a ring: row y uses slot y % 3, so nothing is copied when moving down.
      // The + 2 skips the spare columns, which makes the indexes -2 to width_ + 1 valid.
      for (int r = 0; r < 3; ++r) rows[r] = &error[static_cast<size_t>((y + r) % 3) * stride + 2];
    }
    BYTE* px = At(0, y);
    for (int x = 0; x < width_; ++x, px += 3) {
      // With Floyd-Steinberg a grey of 100 becomes black and leaves an error of 100. The pixel to
      // its right gets 100 * 7 = 700, and 700 / 16 = 43 lifts a second 100 to 143, which becomes
      // white.
      const int v = Luma(px) + (kernel ? rows[0][x] / kernel->divisor : 0);
      const int out = v < 128 ? 0 : 255;
      if (kernel)
        for (const DiffusionTap& t : kernel->taps) rows[t.dy][x + t.dx] += (v - out) * t.weight;
      px[0] = px[1] = px[2] = static_cast<BYTE>(out);
    }
    // Without the clearing, used errors would be added again two rows later. The spare columns are
    // cleared as well.
    if (kernel) std::fill(rows[0] - 2, rows[0] - 2 + stride, 0);  // becomes the row two below
  }
}

INT LBitmapBase::ChangeIntensity(INT change) {
  if (!IsAllocated()) return IMG_ERROR_NO_BITMAP;
  if (change < -1000 || change > 1000) return IMG_ERROR_INV_PARAMETER;
  // Positive values move every channel toward white, negative toward black, by change/1000 of
  // the way; 0 leaves the page as it is.
  for (BYTE& v : bgr_) {
    const int target = change > 0 ? 255 : 0;
    // Adding 500 rounds to the nearest step: 100 at a change of 500 moves by (155 * 500 + 500) /
    // 1000 = 78, to 178.
    v = ClampByte(v + ((target - v) * std::abs(change) + 500) / 1000);
  }
  return IMG_SUCCESS;
}

INT LBitmapBase::ChangeContrast(INT change) {
  if (!IsAllocated()) return IMG_ERROR_NO_BITMAP;
  if (change < -1000 || change > 1000) return IMG_ERROR_INV_PARAMETER;
  // Spreads (positive) or narrows (negative) every channel around the middle grey; 1000 leaves
  // only black and white, -1000 only grey, 0 changes nothing.
  for (BYTE& v : bgr_) {
    const int d = v - 128;
    int out;
    // 1000 has its own case because the formula below would divide by zero. At 500 the distance
    // doubles: 178 is 50 above the middle and becomes 228, while 228 would reach 328 and is
    // clamped to 255.
    if (change >= 1000) out = d < 0 ? 0 : 255;
    else if (change >= 0) out = 128 + d * 1000 / (1000 - change);
    else out = 128 + d * (1000 + change) / 1000;
    v = ClampByte(out);
  }
  return IMG_SUCCESS;
}

INT LBitmapBase::GrayScale(INT bits_per_pixel) {
  if (!IsAllocated()) return IMG_ERROR_NO_BITMAP;
  if (bits_per_pixel != 8) return IMG_ERROR_INV_PARAMETER;
  // The three bytes of a pixel get the same value, so the buffer keeps its size and layout.
  for (size_t i = 0; i + 2 < bgr_.size(); i += 3) bgr_[i] = bgr_[i + 1] = bgr_[i + 2] = static_cast<BYTE>(Luma(&bgr_[i]));
  bits_ = 8;
  return IMG_SUCCESS;
}

INT LBitmapBase::AverageFilter(INT dimension) {
  if (!IsAllocated()) return IMG_ERROR_NO_BITMAP;
  // An odd size gives the window a centre pixel.
  if (dimension < 3 || dimension % 2 == 0 || dimension > 255) return IMG_ERROR_INV_PARAMETER;
  const int r = dimension / 2;
  // Two passes of running sums (rows, then columns), so the cost does not grow with the square;
  // edge pixels repeat outward. The column pass keeps a sum for each byte of a row and walks
  // down whole rows, so it reads memory in order.
  const size_t row_bytes = static_cast<size_t>(width_) * 3;
  // Half the window is added so that the division rounds: for a size of 3, a sum of 61 gives 62 /
  // 3 = 20.
  auto mean = [dimension](int sum) { return static_cast<BYTE>((sum + dimension / 2) / dimension); };
  std::vector<BYTE> rows(bgr_.size());
  for (int y = 0; y < height_; ++y) {
    const BYTE* in = bgr_.data() + y * row_bytes;
    BYTE* out = rows.data() + y * row_bytes;
    auto at = [&](int x) { return in + static_cast<size_t>(std::clamp(x, 0, width_ - 1)) * 3; };
    int sum[3] = {0, 0, 0};
    // The first window reaches left of the page, where at() repeats the edge pixel.
    for (int i = -r; i <= r; ++i)
      for (int c = 0; c < 3; ++c) sum[c] += at(i)[c];
    for (int x = 0; x < width_; ++x) {
      // The sum is stored before it slides on. For a size of 3 at x = 0 it covers -1, 0 and 1;
      // adding 2 and dropping -1 makes it ready for x = 1.
      const BYTE *add = at(x + r + 1), *drop = at(x - r);
      for (int c = 0; c < 3; ++c) {
        out[x * 3 + c] = mean(sum[c]);
        sum[c] += add[c] - drop[c];
      }
    }
  }
  auto row = [&](int y) { return rows.data() + static_cast<size_t>(std::clamp(y, 0, height_ - 1)) * row_bytes; };
  std::vector<int> sums(row_bytes, 0);
  for (int i = -r; i <= r; ++i) {
    const BYTE* in = row(i);
    for (size_t k = 0; k < row_bytes; ++k) sums[k] += in[k];
  }
  // Reads come from rows and writes go to bgr_, so averaged rows never feed back into the sums.
  for (int y = 0; y < height_; ++y) {
    BYTE* out = bgr_.data() + y * row_bytes;
    const BYTE *add = row(y + r + 1), *drop = row(y - r);
    for (size_t k = 0; k < row_bytes; ++k) {
      out[k] = mean(sums[k]);
      sums[k] += add[k] - drop[k];
    }
  }
  if (bits_ == 1) bits_ = 8;  // smoothing a black-and-white page gives greys
  return IMG_SUCCESS;
}

INT LBitmapBase::ColorRes(INT bits_per_pixel, UINT flags) {
  if (!IsAllocated()) return IMG_ERROR_NO_BITMAP;
  switch (bits_per_pixel) {
    case 24:
      break;
    case 16:  // 5 bits red and blue, 6 bits green, expanded back to full bytes
      for (size_t i = 0; i < bgr_.size(); i += 3) {
        BYTE b = bgr_[i] >> 3, g = bgr_[i + 1] >> 2, r = bgr_[i + 2] >> 3;
        // The top bits are repeated in the low ones so that the range stays full: 31 gives 248 | 7
        // = 255, where a bare shift would dim white to 248.
        bgr_[i] = static_cast<BYTE>(b << 3 | b >> 2);
        bgr_[i + 1] = static_cast<BYTE>(g << 2 | g >> 4);
        bgr_[i + 2] = static_cast<BYTE>(r << 3 | r >> 2);
      }
      break;
    case 8:  // a fixed 6x6x6 cube
      // Six levels a channel, 51 apart, the nearest taken: 100 gives 627 / 255 = 2, so 102.
      for (auto& v : bgr_) v = static_cast<BYTE>((v * 5 + 127) / 255 * 51);
      break;
    case 1:
      ReduceToBlackAndWhite(flags & IMG_CRF_DITHER_MASK);
      break;
    default:
      return IMG_ERROR_INV_PARAMETER;
  }
  bits_ = bits_per_pixel;
  return IMG_SUCCESS;
}

INT LBitmapBase::Size(INT width, INT height, UINT flags) { return SizeFrom(*this, width, height, flags); }

INT LBitmapBase::SizeFrom(const LBitmapBase& source, INT width, INT height, UINT flags) {
  if (!source.IsAllocated()) return IMG_ERROR_NO_BITMAP;
  if (!PageSizeFits(width, height)) return IMG_ERROR_INV_PARAMETER;
  // The result has its own buffer because source may be this very page, as it is when called from
  // Size.
  std::vector<BYTE> out(static_cast<size_t>(width) * height * 3);
  // Favouring black takes effect on a page marked as 1 bit; otherwise the flag is ignored here.
  const bool black = (flags & IMG_SIZE_FAVORBLACK) && source.bits_ == 1;
  const bool area = black || (flags & IMG_SIZE_RESAMPLE);
  // The source columns of each target column, worked out once for every row.
  std::vector<int> first_column(static_cast<size_t>(width)), end_column(static_cast<size_t>(width));
  for (int x = 0; x < width; ++x) {
    // Reducing 5 columns to 2 gives the spans 0-1 and 2-4, without gap or overlap. Enlarging 2 to
    // 5 would give empty spans, so each end is at least one past its start.
    const int x0 = static_cast<int>(static_cast<int64_t>(x) * source.width_ / width);
    const int x1 = std::max(x0 + 1, static_cast<int>(static_cast<int64_t>(x + 1) * source.width_ / width));
    first_column[static_cast<size_t>(x)] = x0;
    end_column[static_cast<size_t>(x)] = std::min(x1, source.width_);
  }
  const size_t out_row = static_cast<size_t>(width) * 3;
  for (int y = 0; y < height; ++y) {
    const int y0 = static_cast<int>(static_cast<int64_t>(y) * source.height_ / height);
    const int y1 =
        std::min(source.height_, std::max(y0 + 1, static_cast<int>(static_cast<int64_t>(y + 1) * source.height_ / height)));
    BYTE* o = &out[static_cast<size_t>(y) * out_row];
    // A row of the same width from a single source row is that row, whichever way it is sized.
    if (width == source.width_ && (!area || y1 - y0 == 1)) {
      std::memcpy(o, source.At(0, y0), out_row);
      continue;
    }
    for (int x = 0; x < width; ++x, o += 3) {
      const int x0 = first_column[static_cast<size_t>(x)], x1 = end_column[static_cast<size_t>(x)];
      // Without an area mode the first pixel of the span stands for all of it, so thin lines can
      // vanish when a page shrinks.
      if (!area) {
        std::memcpy(o, source.At(x0, y0), 3);
        continue;
      }
      // Average (resample) or any dark pixel wins (favour black) over the source area.
      int sum[3] = {0, 0, 0}, count = 0, darkest = 255 * 3 + 1;
      const BYTE* dark = source.At(x0, y0);
      for (int sy = y0; sy < y1; ++sy) {
        const BYTE* p = source.At(x0, sy);
        for (int sx = x0; sx < x1; ++sx, p += 3) {
          sum[0] += p[0];
          sum[1] += p[1];
          sum[2] += p[2];
          ++count;
          if (p[0] + p[1] + p[2] < darkest) darkest = p[0] + p[1] + p[2], dark = p;
        }
      }
      if (black) std::memcpy(o, dark, 3);
      else
        for (int k = 0; k < 3; ++k) o[k] = static_cast<BYTE>(sum[k] / std::max(count, 1));
    }
  }
  // A page sized from another takes over its depth and density; sized from itself it already has
  // them.
  if (&source != this) {
    bits_ = source.bits_;
    xres_ = source.xres_;
    yres_ = source.yres_;
  }
  bgr_ = std::move(out);
  width_ = width;
  height_ = height;
  return IMG_SUCCESS;
}

INT LBitmapBase::Rotate(INT angle, UINT flags, COLORREF fill) {
  if (!IsAllocated()) return IMG_ERROR_NO_BITMAP;
  // The angle is in hundredths of a degree and may be negative or more than a full turn: -9000
  // becomes 27000.
  int a = ((angle % 36000) + 36000) % 36000;
  if (a == 0) return IMG_SUCCESS;
  const double rad = a * M_PI / 18000.0;
  const double c = std::cos(rad), s = std::sin(rad);
  // Exact quarter turns keep every pixel.
  const bool quarter = a % 9000 == 0;
  int nw, nh;
  if (quarter) {
    nw = (a == 18000) ? width_ : height_;
    nh = (a == 18000) ? height_ : width_;
  } else {
    // The box that holds the turned page: 100 x 100 at 45 degrees needs 141.4, so 142, each way.
    nw = static_cast<int>(std::ceil(std::abs(width_ * c) + std::abs(height_ * s)));
    nh = static_cast<int>(std::ceil(std::abs(width_ * s) + std::abs(height_ * c)));
  }
  if (static_cast<uint64_t>(nw) * nh > kMaxPagePixels) return IMG_ERROR_INV_PARAMETER;
  std::vector<BYTE> out(static_cast<size_t>(nw) * nh * 3);
  const BYTE f[3] = {static_cast<BYTE>(fill >> 16), static_cast<BYTE>(fill >> 8), static_cast<BYTE>(fill)};
  for (int y = 0; y < nh; ++y)
    for (int x = 0; x < nw; ++x) {
      int sx, sy;
      if (quarter) {
        // The new top left pixel comes from the old bottom left one.
        if (a == 9000) sx = y, sy = height_ - 1 - x;          // clockwise
        else if (a == 18000) sx = width_ - 1 - x, sy = height_ - 1 - y;
        else sx = width_ - 1 - y, sy = x;                     // 270
      } else {
        // Inverse mapping about the centres.
        double dx = x + 0.5 - nw / 2.0, dy = y + 0.5 - nh / 2.0;
        // Each target pixel looks up its source, so the result has no holes, as it would if source
        // pixels were sent forward. The 0.5 measures from pixel centres, and floor keeps places
        // just left of the page negative, so they get the fill colour.
        sx = static_cast<int>(std::floor(dx * c + dy * s + width_ / 2.0));
        sy = static_cast<int>(std::floor(-dx * s + dy * c + height_ / 2.0));
      }
      BYTE* o = &out[(static_cast<size_t>(y) * nw + x) * 3];
      if (sx >= 0 && sy >= 0 && sx < width_ && sy < height_) std::memcpy(o, At(sx, sy), 3);
      else std::memcpy(o, f, 3);
    }
  bgr_ = std::move(out);
  // Width and height change places at 90 and 270 degrees, so the two densities must follow or the
  // page would be distorted on paper.
  if (quarter && a != 18000) std::swap(xres_, yres_);
  width_ = nw;
  height_ = nh;
  return IMG_SUCCESS;
}

INT LBitmapBase::Flip() {
  if (!IsAllocated()) return IMG_ERROR_NO_BITMAP;
  const size_t row = static_cast<size_t>(width_) * 3;
  // The middle row of an odd height stays where it is.
  for (int top = 0, bottom = height_ - 1; top < bottom; ++top, --bottom)
    std::swap_ranges(bgr_.begin() + row * top, bgr_.begin() + row * (top + 1), bgr_.begin() + row * bottom);
  return IMG_SUCCESS;
}

INT LBitmapBase::Reverse() {
  if (!IsAllocated()) return IMG_ERROR_NO_BITMAP;
  for (int y = 0; y < height_; ++y)
    for (int l = 0, r = width_ - 1; l < r; ++l, --r) std::swap_ranges(At(l, y), At(l, y) + 3, At(r, y));
  return IMG_SUCCESS;
}

INT LBitmapBase::CombineExt(const LBitmapBase& source, INT width, INT height, INT x, INT y, INT source_x,
                            INT source_y, UINT flags) {
  if (!IsAllocated() || !source.IsAllocated()) return IMG_ERROR_NO_BITMAP;
  if (&source != this) {
    // The columns that lie on both pictures, copied a row at a time.
    const int first = std::max({0, -x, -source_x});
    const int end = std::min({width, width_ - x, source.width_ - source_x});
    for (int row = 0; row < height && first < end; ++row) {
      const int ty = y + row, sy = source_y + row;
      if (ty < 0 || sy < 0 || ty >= height_ || sy >= source.height_) continue;
      std::memcpy(At(x + first, ty), source.At(source_x + first, sy), static_cast<size_t>(end - first) * 3);
    }
    return IMG_SUCCESS;
  }
  // Within one picture the pixels go one by one, in order, as an overlapping copy always has.
  for (int row = 0; row < height; ++row) {
    // Shifting right by one copies pixel 0 to 1, then the already changed pixel 1 to 2, so the
    // first pixel spreads along the row. A block move would give another result.
    int ty = y + row, sy = source_y + row;
    if (ty < 0 || sy < 0 || ty >= height_ || sy >= source.height_) continue;
    for (int col = 0; col < width; ++col) {
      int tx = x + col, sx = source_x + col;
      if (tx < 0 || sx < 0 || tx >= width_ || sx >= source.width_) continue;
      std::memcpy(At(tx, ty), source.At(sx, sy), 3);
    }
  }
  return IMG_SUCCESS;
}

INT LBitmapBase::GetColorCount() const {
  // One bit for each of the 2^24 colours; neighbouring pixels mostly share theirs.
  std::vector<uint64_t> seen(size_t{1} << 18, 0);
  INT count = 0;
  // No 24-bit colour has this value, so the first pixel is always looked up.
  uint32_t previous = 0xFFFFFFFF;
  // Counting stops at 257, so that result means more than 256 colours, not an exact number.
  for (size_t i = 0; i + 2 < bgr_.size() && count <= 256; i += 3) {
    const uint32_t c = bgr_[i] | bgr_[i + 1] << 8 | static_cast<uint32_t>(bgr_[i + 2]) << 16;
    if (c == previous) continue;
    previous = c;
    // 64 colours share a word: colour 1000 is bit 40 of word 15.
    uint64_t& word = seen[c >> 6];
    const uint64_t bit = uint64_t{1} << (c & 63);
    if (!(word & bit)) word |= bit, ++count;
  }
  return count;
}

COLORREF LBitmapBase::GetPixelColor(INT row, INT column) const {
  // The highest byte of a real colour is 0, so this value cannot be mistaken for a pixel.
  if (row < 0 || column < 0 || row >= height_ || column >= width_) return 0xFFFFFFFF;
  const BYTE* p = At(column, row);
  return RGB(p[2], p[1], p[0]);
}

INT LBitmapBase::PutPixelColor(INT row, INT column, COLORREF c) {
  if (row < 0 || column < 0 || row >= height_ || column >= width_) return IMG_ERROR_INV_PARAMETER;
  BYTE* p = At(column, row);
  p[0] = static_cast<BYTE>(c >> 16);
  p[1] = static_cast<BYTE>(c >> 8);
  p[2] = static_cast<BYTE>(c);
  return IMG_SUCCESS;
}

namespace {

BITMAPINFOHEADER DibHeader(int width, int height, int xres, int yres) {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = 24;
  h.biCompression = BI_RGB;
  // A negative height marks a DIB whose top row comes first, so the size needs the absolute value.
  h.biSizeImage = static_cast<DWORD>(DibStride(width, 24) * std::abs(height));
  h.biXPelsPerMeter = static_cast<LONG>(std::lround(xres / 0.0254));
  h.biYPelsPerMeter = static_cast<LONG>(std::lround(yres / 0.0254));
  return h;
}

}  // namespace

bool LBitmapBase::PixelsAsDib(BITMAPINFOHEADER& header) const {
  // DIB rows are padded to 4 bytes, so the buffer can serve as it is only when its rows need no
  // padding: 1728 pixels make 5184 bytes and fit, 10 pixels make 30 bytes where 32 are needed.
  // ToDib covers the other widths.
  if (!IsAllocated() || DibStride(width_, 24) != static_cast<size_t>(width_) * 3) return false;
  // The negative height says that the top row comes first, as in bgr_.
  header = DibHeader(width_, -height_, xres_, yres_);
  return true;
}

std::vector<BYTE> LBitmapBase::ToDib() const {
  if (!IsAllocated()) return {};
  const size_t stride = DibStride(width_, 24);
  // Zeroed at the start, so the padding at the row ends is defined; the rows are then stored
  // bottom first.
  std::vector<BYTE> dib(sizeof(BITMAPINFOHEADER) + stride * height_, 0);
  const BITMAPINFOHEADER h = DibHeader(width_, height_, xres_, yres_);
  std::memcpy(dib.data(), &h, sizeof h);
  for (int y = 0; y < height_; ++y)
    std::memcpy(&dib[sizeof h + stride * (height_ - 1 - y)], At(0, y), static_cast<size_t>(width_) * 3);
  return dib;
}

INT LBitmapBase::FromDib(const BITMAPINFO* info, const BYTE* bits) {
  if (!info || !bits) return IMG_ERROR_INV_PARAMETER;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  const int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  const int b = h.biBitCount;
  if (h.biCompression != BI_RGB || (b != 1 && b != 4 && b != 8 && b != 24 && b != 32)) return IMG_ERROR_INV_PARAMETER;
  // Create replaces the old page, so the format has to be accepted before this; it also refuses a
  // zero or oversized picture.
  if (Create(h.biWidth, height) != IMG_SUCCESS) return IMG_ERROR_INV_PARAMETER;
  const size_t stride = DibStride(h.biWidth, b);
  const RGBQUAD* table = info->bmiColors;
  // A colour count of 0, or one the depth cannot address, means a full table: 16 entries for 4
  // bits.
  const unsigned colours = b <= 8 ? (h.biClrUsed && h.biClrUsed < (1u << b) ? h.biClrUsed : 1u << b) : 0;
  // Row by row through plain pointers: a window's picture passes through here whole.
  for (int y = 0; y < height; ++y) {
    // A positive height means that the bottom row comes first in memory, so the rows are read from
    // the end.
    const BYTE* row = bits + stride * static_cast<size_t>(h.biHeight > 0 ? height - 1 - y : y);
    BYTE* o = At(0, y);
    if (b == 24) {
      std::memcpy(o, row, static_cast<size_t>(width_) * 3);
    } else if (b == 32) {
      for (int x = 0; x < width_; ++x, o += 3, row += 4) o[0] = row[0], o[1] = row[1], o[2] = row[2];
    } else {
      for (int x = 0; x < width_; ++x, o += 3) {
        // The left pixel of a pair sits in the high half of its byte, and the leftmost of eight in
        // the highest bit.
        unsigned i = b == 8 ? row[x] : b == 4 ? (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF : (row[x >> 3] >> (7 - (x & 7))) & 1;
        // An index beyond the stated colours takes entry 0, so the table is not read past its end:
        // with 10 colours, index 12 becomes 0.
        if (i >= colours) i = 0;
        o[0] = table[i].rgbBlue, o[1] = table[i].rgbGreen, o[2] = table[i].rgbRed;
      }
    }
  }
  bits_ = b == 1 ? 1 : 24;
  // A density the header leaves at 0 does not replace the one the page has after Create.
  if (h.biXPelsPerMeter > 0) xres_ = static_cast<int>(std::lround(h.biXPelsPerMeter * 0.0254));
  if (h.biYPelsPerMeter > 0) yres_ = static_cast<int>(std::lround(h.biYPelsPerMeter * 0.0254));
  return IMG_SUCCESS;
}
