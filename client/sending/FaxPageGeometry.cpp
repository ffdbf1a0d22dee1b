/*
 * Scales images to fax density within the page limits and lays them on a white sheet.
 * ConvertImageToFaxFile takes a file page by page through loading, the user's adjustments and
 * FitToFaxPage, which gets its size from FitImageSize, and appends each result to one TIFF.
 */
#include "client/sending/FaxPageGeometry.h"

#include "client/sending/AdjustForFax.h"
#include "client/sending/JpegDnlRepair.h"
#include "platform/imaging/lbitmap.h"
#include "platform/imaging/lfile.h"
#include "shared/PageFileName.h"

namespace {

constexpr float kWidthLimitInches = 7.882353f;    // 1608 pixels at 204 dpi
constexpr float kHeightLimitInches = 14.030612f;  // 2750 pixels at 196 dpi
constexpr int kLeftOffset = 60;
constexpr int kTopOffset = 25;
constexpr int kExtraHeight = 50;

}  // namespace

FittedSize FitImageSize(int width, int height, int xdpi, int ydpi) {
  // Single precision throughout, so every page lands on the same pixel as before.
  const float widthInches = static_cast<float>(width) / static_cast<float>(xdpi > 0 ? xdpi : kFaxXResolution);
  const float heightInches = static_cast<float>(height) / static_cast<float>(ydpi > 0 ? ydpi : kFaxYResolution);
  // Taken in inches, not pixels, because the two densities may differ.
  const float aspect = heightInches / widthInches;
  FittedSize size{static_cast<int>(widthInches * kFaxXResolution), static_cast<int>(heightInches * kFaxYResolution)};
  const FittedSize byHeight{static_cast<int>(kHeightLimitInches / aspect * kFaxXResolution), kFaxImageHeightLimit};
  // Width is tried first, and height decides if the result is still too tall. A 1700 x 2200 scan
  // at 200 dpi is 8.5 x 11 inches, so 1734 pixels wide: it is cut to 1608, and the height becomes
  // 1999.
  if (size.width > kFaxImageWidthLimit) {
    const int heightAtLimit = static_cast<int>(aspect * kWidthLimitInches * kFaxYResolution);
    size = heightAtLimit > kFaxImageHeightLimit ? byHeight : FittedSize{kFaxImageWidthLimit, heightAtLimit};
  } else if (size.height > kFaxImageHeightLimit) {
    size = byHeight;
  }
  // A very thin image can round down to 0: 1 x 10000 pixels at fax density gives a width of 0.27
  // when fitted by height.
  if (size.width < 1) size.width = 1;
  if (size.height < 1) size.height = 1;
  return size;
}

bool FitToFaxPage(LBitmapBase& page) {
  if (!page.IsAllocated()) return false;
  const bool bilevel = page.GetBitsPerPixel() == 1;
  const FittedSize size =
      FitImageSize(page.GetWidth(), page.GetHeight(), page.GetXResolution(), page.GetYResolution());
  // One resize to the final size: the same geometry as scaling to fax density first, with one
  // resampling less.
  if (page.Size(size.width, size.height, bilevel ? IMG_SIZE_FAVORBLACK : IMG_SIZE_RESAMPLE) != IMG_SUCCESS) return false;
  LBitmap sheet;
  // The 50 extra rows leave 25 above and 25 below the image. At the full 1608 pixels it has 60 on
  // either side; a narrower one stays at the left offset.
  if (sheet.Create(kFaxPageWidth, size.height + kExtraHeight, bilevel ? 1 : 24) != IMG_SUCCESS) return false;
  sheet.Fill(0xFFFFFF);
  sheet.CombineExt(page, size.width, size.height, kLeftOffset, kTopOffset, 0, 0, 0x30);
  sheet.SetXResolution(kFaxXResolution);
  sheet.SetYResolution(kFaxYResolution);
  return page.Copy(sheet) == IMG_SUCCESS;
}

CString ColourPageFileName(const CString& base, unsigned index) {
  return CString(vx::shared::PageFileName(base.GetString(), index).c_str());
}

bool ConvertImageToFaxFile(const CString& source, const CString& target, const std::function<bool()>& cancelled) {
  FILEINFO info;
  // A source that cannot be read counts as no pages, so the result is false.
  const int pages = ReadFileInfoRepairingDnl(source, info) ? info.TotalPageNumber : 0;
  int written = 0;
  for (int page = 1; page <= pages; ++page) {
    // Asked before each page, so a cancelled run keeps the pages already written.
    if (cancelled && cancelled()) break;
    LBitmap bitmap;
    // Loaded in 24 bits, which leaves the adjustments grey and colour values to work on; Save then
    // writes 1 bit.
    if (bitmap.Load(source, 24, IMG_ORDER_BGR, page) != IMG_SUCCESS) return false;
    AdjustForFax(&bitmap);
    FitToFaxPage(bitmap);
    // The first page starts the file afresh (the unique name exists already, empty); later pages follow it.
    if (bitmap.Save(target, IMG_FILE_TIF_FAX, 1, 2, written ? IMG_SAVE_APPEND : 0) != IMG_SUCCESS) return false;
    ++written;
  }
  return written > 0;
}
