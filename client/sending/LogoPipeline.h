// From the image the user chose to the job's logo page: a logo canvas shaped like the template's
// logo box, then a whole one-bit fax page with the logo in the box, saved as the Group 3 TIFF that
// the cover-page renderers lay under everything else.
#pragma once

#include <memory>

#include "client/sending/LogoSettings.h"
#include "platform/imaging/lbitmap.h"
#include "shared/CoverFile.h"

inline constexpr int kLogoCanvasWidth = 1728;
inline constexpr int kLogoPageWidth = 1728;
inline constexpr int kLogoPageHeight = 2156;

// A logo box in page pixels (twips at 203.29 x 196 dpi, truncated).
struct LogoBoxPixels {
  int left = 0, top = 0, width = 0, height = 0;
  bool usable() const { return width > 0 && height > 0; }
};
LogoBoxPixels LogoBoxToPixels(const vx::shared::CoverBox& box);

// The height of the logo canvas for a box: 1728 x (H / W); 0 for a box without width or height
// (a template without a logo record, or the new record's 0, 1078, 0, 0), which no logo is composed for.
int LogoCanvasHeight(const LogoBoxPixels& box);

// The composed logo for the stock template of that index, on its canvas, one bit with the user's
// graphics settings; none when the image does not load or the template has no usable box.
std::unique_ptr<LBitmap> BuildLogoBitmap(const SLogoSettings& settings, int templateIndex);
// The same for a template named by its path.
std::unique_ptr<LBitmap> BuildLogoBitmapFor(const SLogoSettings& settings, const CString& templatePath);
// The loaded image laid on a white canvas of that size (rotated, then stretched or fitted and
// centred as the settings say), one bit with the user's graphics settings; the logo dialog's
// preview canvas is one such. None for an empty image or canvas.
std::unique_ptr<LBitmap> ComposeLogoOnCanvas(const LBitmapBase& source, const SLogoSettings& settings, int canvasWidth,
                                             int canvasHeight);

// Replaces the bitmap by a white 1728 x 2156 page holding it inside the template's logo box,
// shrunk to the box when larger. False for a template without a usable box.
bool ComposeLogoPage(LBitmapBase& bitmap, const CString& templatePath);

// Turns the logo image file into the job's logo page in place: 1728 x 2156, one bit, Group 3,
// fill order 2, 204 x 196 dpi, one strip. False when the image cannot be loaded or composed, or a
// write fails (the last after telling the user).
bool SaveLogoPage(const CString& templatePath, const CString& logoPath);
