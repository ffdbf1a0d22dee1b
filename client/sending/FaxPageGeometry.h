// Laying an image page onto a fax page: fine resolution (204 x 196 dpi), 1728 pixels wide, the
// image at most 1608 x 2750 at (60, 25), and the page 50 pixels taller than the image.
#pragma once

#include <functional>

#include "platform/mfc/cstring.h"

class LBitmapBase;

inline constexpr int kFaxXResolution = 204;
inline constexpr int kFaxYResolution = 196;
inline constexpr int kFaxPageWidth = 1728;
inline constexpr int kFaxImageWidthLimit = 1608;
inline constexpr int kFaxImageHeightLimit = 2750;

struct FittedSize {
  int width, height;
};

// The size an image of that many pixels at that density takes on a fax page. A density of 0
// (common in PNG and JPEG files) is taken as fax resolution.
FittedSize FitImageSize(int width, int height, int xdpi, int ydpi);

// Replaces the page by a fax page holding it fitted; a 1-bit page stays 1 bit, any other becomes
// 24-bit colour.
bool FitToFaxPage(LBitmapBase& page);

// The colour page file of a page: the base followed by three lower-case hexadecimal digits.
CString ColourPageFileName(const CString& base, unsigned index);

// Writes every page of an image file as a fitted 1-bit fax page into `target` (a TIFF), with the
// user's graphics settings. False when no page was written or a page failed to load; a
// cancelled run that wrote at least one page is not a failure.
bool ConvertImageToFaxFile(const CString& source, const CString& target,
                           const std::function<bool()>& cancelled = {});
