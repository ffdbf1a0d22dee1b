/*
 * Puts a white strip with the banner text above a page image and saves the two as one picture.
 * LBitmap does the loading, dithering, joining and saving, and GDI only draws the text, so the
 * pixels go from the canvas to a DIB section and back before the save.
 */
#include "server/ColorPageBanner.h"

#include <cstring>
#include <vector>

#include "platform/imaging/lbitmap.h"

namespace vx::server {

std::string MakeColorPageTempFile() {
  char folder[MAX_PATH] = "";
  char path[MAX_PATH] = "";
  // With 0 as its number, GetTempFileName picks a free name and creates the file at once, which
  // reserves the name. Nothing here deletes the file again.
  if (!GetTempPathA(sizeof folder, folder) || !GetTempFileNameA(folder, "col", 0, path)) return std::string();
  return path;
}

bool ComposeColorPage(const std::string& image_file, const std::string& banner, bool fine,
                      const BannerSettings& settings, bool keep_colours, const std::string& out_path,
                      engine::LogSink* log) {
  LBitmap page;
  if (page.Load(image_file.c_str(), 0, IMG_ORDER_BGR) != IMG_SUCCESS) return false;
  if (!keep_colours) page.ColorRes(16, IMG_CRF_FIXEDPALETTE | IMG_CRF_FLOYDSTEINDITHERING);

  const int strip = BannerStripHeight(settings, fine);
  LBitmap canvas;
  // The height is the sum of both parts, so the page loses no rows to the strip: 2000 page rows
  // and a strip of 40 make 2040.
  if (canvas.Create(kBannerWidth, page.GetHeight() + strip, 24) != IMG_SUCCESS) {
    engine::Log(log, engine::kLogFaxModem, "ComposeColorPage: no memory for the page\r");
    return false;
  }
  canvas.Fill(0xFFFFFF);
  canvas.CombineExt(page, page.GetWidth(), page.GetHeight(), 0, strip, 0, 0);

  // The drawing layer paints on a DIB section of the canvas, which then takes the pixels back.
  std::vector<BYTE> dib = canvas.ToDib();
  const auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC dc = section ? CreateCompatibleDC(nullptr) : nullptr;
  HFONT font = dc ? CreateBannerFont(settings, fine, FW_NORMAL) : nullptr;
  bool drawn = false;
  if (font) {
    // A 24-bit DIB has no colour table, so everything after the header is pixels.
    const size_t pixel_bytes = dib.size() - info->bmiHeader.biSize;
    std::memcpy(bits, dib.data() + info->bmiHeader.biSize, pixel_bytes);
    HGDIOBJ old_bitmap = SelectObject(dc, section);
    HGDIOBJ old_font = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    DrawBannerText(dc, banner);
    // GDI objects must not be deleted while a DC holds them, so the old ones go back first.
    SelectObject(dc, old_font);
    SelectObject(dc, old_bitmap);
    drawn = canvas.FromDib(info, static_cast<const BYTE*>(bits)) == IMG_SUCCESS;
  }
  if (font) DeleteObject(font);
  if (dc) DeleteDC(dc);
  if (section) DeleteObject(section);
  if (!drawn) {
    engine::Log(log, engine::kLogFaxModem, "ComposeColorPage: cannot draw the banner\r");
    return false;
  }
  if (canvas.Save(out_path.c_str(), IMG_FILE_JFIF_LAB, 24, 2) != IMG_SUCCESS) {
    engine::Log(log, engine::kLogFaxModem,
                engine::Format("ComposeColorPage: cannot write \"%s\"\r", out_path.c_str()));
    return false;
  }
  return true;
}

}  // namespace vx::server
