/*
 * Carries a chosen image through two stages that share the template's logo box, measured in page
 * pixels. The first rotates the image and lays it on a canvas with the box's proportions; the
 * second places a logo file on a full fax page and writes that page back over the same file. The
 * box is read from the template anew in each stage, and one without width or height stops either
 * of them. The settings are read from and written to the user's profile separately, so composing a
 * logo stores nothing there.
 */
#include "client/sending/LogoPipeline.h"

#include <cmath>
#include <string>

#include "client/core/VendrixMessageBox.h"
#include "client/sending/AdjustForFax.h"
#include "client/sending/HostFilePath.h"
#include "client/sending/PxImage.h"
#include "client/sending/StockTemplates.h"
#include "platform/imaging/pxlane32.h"
#include "platform/mfc/winapp.h"

namespace {

constexpr double kPageXDpi = 203.2941176470588;  // 1728 pixels over 8.5 inches
constexpr double kPageYDpi = 196;

// A twip is 1/1440 inch, so 1440 twips become 203 pixels across and, in PixelsY, 196 down.
int PixelsX(int twips) { return int(std::trunc(twips / 1440.0 * kPageXDpi)); }
int PixelsY(int twips) { return int(std::trunc(twips / 1440.0 * kPageYDpi)); }

LogoBoxPixels TemplateBox(const CString& templatePath) {
  return LogoBoxToPixels(vx::shared::ReadLogoBox(HostFilePath(templatePath)));
}

}  // namespace

SLogoSettings LoadLogoSettings() {
  // The application object must exist before the settings are loaded or saved; the fallbacks below
  // match the defaults in SLogoSettings.
  CWinApp* app = AfxGetApp();
  SLogoSettings s;
  s.OriginalLogo = app->GetProfileString("Sending", "OriginalLogo", "");
  s.Logo = app->GetProfileString("Sending", "Logo", "");
  s.LogoPosition = int(app->GetProfileInt("Sending", "LogoPosition", 1));
  s.Center = int(app->GetProfileInt("Sending", "Center", 1));
  s.Rotation = int(app->GetProfileInt("Sending", "Rotation", 0));
  return s;
}

void SaveLogoSettings(const SLogoSettings& s) {
  CWinApp* app = AfxGetApp();
  app->WriteProfileString("Sending", "OriginalLogo", s.OriginalLogo);
  app->WriteProfileString("Sending", "Logo", s.Logo);
  app->WriteProfileInt("Sending", "LogoPosition", s.LogoPosition);
  app->WriteProfileInt("Sending", "Center", s.Center);
  app->WriteProfileInt("Sending", "Rotation", s.Rotation);
}

int GetCoverTemplateIndex() { return int(AfxGetApp()->GetProfileInt("Wizard", "CoverTmpl", 2)); }
void SetCoverTemplateIndex(int index) { AfxGetApp()->WriteProfileInt("Wizard", "CoverTmpl", index); }

LogoBoxPixels LogoBoxToPixels(const vx::shared::CoverBox& box) {
  LogoBoxPixels px;
  px.left = PixelsX(box.left);
  px.top = PixelsY(box.top);
  // Width is the difference of two truncated edges, so left plus width lands exactly on the
  // converted right edge. Edges at 720 and 1440 twips give 101 and 203, hence 102, where 720 twips
  // converted alone would give 101.
  px.width = PixelsX(box.right) - px.left;
  px.height = PixelsY(box.bottom) - px.top;
  return px;
}

int LogoCanvasHeight(const LogoBoxPixels& box) {
  if (!box.usable()) return 0;
  // A box of 600 x 300 pixels gives 300 / 600 * 1728 = 864.
  return int(std::trunc(double(box.height) / box.width * kLogoCanvasWidth));
}

std::unique_ptr<LBitmap> BuildLogoBitmap(const SLogoSettings& settings, int templateIndex) {
  return BuildLogoBitmapFor(settings, GetStockTemplatePath(templateIndex));
}

std::unique_ptr<LBitmap> BuildLogoBitmapFor(const SLogoSettings& settings, const CString& templatePath) {
  const int canvasHeight = LogoCanvasHeight(TemplateBox(templatePath));
  // Checked before the image is loaded, so a template without a usable box costs no decoding.
  if (canvasHeight <= 0) return nullptr;
  LBitmap source;
  if (settings.OriginalLogo.IsEmpty() || source.Load(settings.OriginalLogo, 0, IMG_ORDER_BGR) != IMG_SUCCESS)
    return nullptr;
  return ComposeLogoOnCanvas(source, settings, kLogoCanvasWidth, canvasHeight);
}

std::unique_ptr<LBitmap> ComposeLogoOnCanvas(const LBitmapBase& source, const SLogoSettings& settings, int canvasWidth,
                                             int canvasHeight) {
  if (!source.IsAllocated() || canvasWidth <= 0 || canvasHeight <= 0) return nullptr;
  auto logo = std::make_unique<LBitmap>();
  // All work is done on a copy; the caller's source stays unchanged and can be composed again with
  // other settings.
  if (logo->Copy(source) != IMG_SUCCESS) return nullptr;
  // Rotation is stored in degrees and passed on in hundredths. It has to come before the size is
  // read below, because a turned image can have other proportions.
  if (settings.Rotation > 0) logo->Rotate(settings.Rotation * 100, 1, 0);
  if (settings.LogoPosition == 0) {
    if (logo->Size(canvasWidth, canvasHeight, IMG_SIZE_RESAMPLE) != IMG_SUCCESS) return nullptr;
  } else {
    const int w = logo->GetWidth(), h = logo->GetHeight();
    // Taller than the canvas in proportion: fit to its height, else to its width. Compared in
    // floating point, so a canvas more than 1728 high or a narrow image is not misjudged.
    int newWidth, newHeight;
    // The left side is the width the canvas would have at the logo's height. For a 1728 x 864
    // canvas and a 432 x 432 logo it is 864, more than 432, so the logo becomes 864 x 864 and,
    // centred, starts at x = 432, y = 0.
    if (double(canvasWidth) / canvasHeight * h > w) {
      newHeight = canvasHeight;
      newWidth = int(std::trunc(double(canvasHeight) / h * w));
    } else {
      newWidth = canvasWidth;
      newHeight = int(std::trunc(double(canvasWidth) / w * h));
    }
    // A very thin image can truncate to 0 in one direction, so a side of at least one pixel is
    // kept.
    newWidth = std::max(newWidth, 1);
    newHeight = std::max(newHeight, 1);
    if (logo->Size(newWidth, newHeight, IMG_SIZE_RESAMPLE) != IMG_SUCCESS) return nullptr;
    const int x = settings.Center ? (canvasWidth - newWidth) / 2 : 0;
    const int y = settings.Center ? (canvasHeight - newHeight) / 2 : 0;
    auto canvas = std::make_unique<LBitmap>();
    if (canvas->Create(canvasWidth, canvasHeight, 24, IMG_ORDER_BGR) != IMG_SUCCESS) return nullptr;
    canvas->Fill(0xFFFFFF);
    canvas->CombineExt(*logo, newWidth, newHeight, x, y, 0, 0, 0x30);
    // The canvas takes over as the result, and the scaled logo is freed by this assignment.
    logo = std::move(canvas);
  }
  // A fitted logo now sits on a 24-bit canvas and is reduced here; a stretched one that has only
  // one or two bits per pixel is left as it is.
  if (logo->GetBitsPerPixel() > 2) AdjustForFax(logo.get());
  return logo;
}

bool ComposeLogoPage(LBitmapBase& bitmap, const CString& templatePath) {
  const LogoBoxPixels box = TemplateBox(templatePath);
  if (!box.usable() || !bitmap.IsAllocated()) return false;
  const int w = bitmap.GetWidth(), h = bitmap.GetHeight();
  if (w > box.width)
    bitmap.Size(box.width, std::max(1, int(std::trunc(double(box.width) / w * h))), IMG_SIZE_RESAMPLE);
  else if (h > box.height)
    bitmap.Size(std::max(1, int(std::trunc(double(box.height) / h * w))), box.height, IMG_SIZE_RESAMPLE);
  LBitmap page;
  if (page.Create(kLogoPageWidth, kLogoPageHeight, 24, IMG_ORDER_BGR) != IMG_SUCCESS) return false;
  page.Fill(0xFFFFFF);
  page.CombineExt(bitmap, box.width, box.height, box.left, box.top, 0, 0, 0x30);
  // The finished page goes back into the caller's bitmap, which may already have been shrunk by
  // the time a failure is reported.
  return bitmap.Copy(page) == IMG_SUCCESS;
}

bool SaveLogoPage(const CString& templatePath, const CString& logoPath) {
  LBitmap logo;
  if (logo.Load(logoPath, 0, IMG_ORDER_BGR) != IMG_SUCCESS) return false;
  if (!ComposeLogoPage(logo, templatePath)) return false;
  logo.SetXResolution(204);
  logo.SetYResolution(196);
  // This save replaces the logo file, and the steps below read it back from the same path, so the
  // user's original image should not be passed as `logoPath`.
  if (logo.Save(logoPath, IMG_FILE_TIF_FAX, 1, 0, 0) != IMG_SUCCESS) return false;

  // Rewritten as the page the renderers lay under a cover page: Group 3, fill order 2, one strip.
  const std::string path = HostFilePath(logoPath);
  PxImage image;
  if (!image.Open(path.c_str())) return false;
  const LONG height = image.GetHeight();
  bool written = false;
  // The corners are inclusive, hence the minus ones. The rows are decoded into memory before the
  // writer opens the same path for overwriting.
  if (PxDecodeRect(image.handle, 0, 0, image.GetWidth() - 1, height - 1) == 1) {
    HPXOPTIONS options = PxCreateOptionList();
    // Rows per strip equal to the page height puts the page in one strip. The string needs a name
    // of its own because `pairs` keeps only a pointer to its characters.
    const std::string rows = std::to_string(height);
    const char* pairs[][2] = {{"OVERWRITE", "ON"},        {"COMPRESS", "ON"},       {"EXTENSION", "tif"},
                              {"TIFF_COMPRESS", "GROUP3"}, {"TIFF_FILLORDER", "2"},  {"TIFF_XRES", "204"},
                              {"TIFF_YRES", "196"},        {"TIFF_ROWSPERSTRIP", rows.c_str()}};
    for (auto& pair : pairs) PxSetOption(options, pair[0], pair[1]);
    PXSTATUS status{};
    HPXWRITER writer = PxOpenWriter(path.c_str(), &image.info->bmiHeader, options, &status);
    written = writer && PxWriteRows(writer, height, PxGetImageBits(image.handle), &status) == 1;
    // The close stands first in the condition so that it runs even after a failed write; its own
    // failure also counts as not written.
    if (writer) written = PxCloseWriter(writer, &status) == 1 && written;
    PxFreeOptionList(options);
  }
  if (!written) {
    ShowMessageBox(57355, 57371, MB_ICONEXCLAMATION, 0);
    return false;
  }
  return true;
}
