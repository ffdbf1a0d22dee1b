/*
 * Draws a one-page sample letter with GDI calls and turns it into a black-and-white fax page. Draw
 * does the drawing on whatever device context it is given; DrawLetter owns the 8-bit grey bitmap
 * behind that context, reads the pixels back and packs them eight to a byte. The caller's page is
 * written only once the bitmap has been made.
 */
#include "tools/demo/fax_page.h"

#include <cstring>

#include "platform/gdi/gdi.h"

namespace vx::demo {
namespace {

constexpr const char* kBody =
    "This page was drawn by the suite's own drawing layer: the fonts come through its face map "
    "(Arial is Liberation Sans, Times New Roman is Liberation Serif), the text is broken into "
    "lines to fit its box, and the shapes are drawn with pens and brushes. It was then made "
    "bilevel and written as a Group 3 fax TIFF at 204 by 196 dots per inch, the form the fax "
    "server queues and sends.\n\n"
    "In the demonstration a client queues it with the fax server, which sends it through a fax "
    "modem to the fax machine at the other end of the line, and stores what that machine's "
    "station answered in its fax log.";

// A negative height asks for the character height without the leading above it. The caller owns
// the font and must delete it.
HFONT Font(int height, int weight, const char* face) {
  return CreateFontA(height, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
}

void Draw(HDC dc, const std::string& stamp) {
  // The whole page is whitened first, because any pixel left at 0 would come out as ink.
  PatBlt(dc, 0, 0, kPageWidth, kPageHeight, WHITENESS);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));

  HPEN frame = CreatePen(PS_SOLID, 6, RGB(0, 0, 0));
  HGDIOBJ old_pen = SelectObject(dc, frame);
  // The empty brush keeps the frame's inside white; the solid one is selected just for the round
  // mark.
  HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  RoundRect(dc, 80, 80, kPageWidth - 80, 420, 60, 60);
  HBRUSH ink = CreateSolidBrush(RGB(0, 0, 0));
  SelectObject(dc, ink);
  Ellipse(dc, 130, 130, 370, 370);  // a round mark beside the heading
  SelectObject(dc, GetStockObject(NULL_BRUSH));

  HFONT title = Font(-110, FW_BOLD, "Arial");
  HGDIOBJ old_font = SelectObject(dc, title);
  TextOutA(dc, 420, 140, "Vendrix Fax", 11);
  HFONT heading = Font(-48, FW_NORMAL, "Arial");
  SelectObject(dc, heading);
  std::string sub = "Demonstration page  -  " + stamp;
  TextOutA(dc, 424, 300, sub.c_str(), static_cast<int>(sub.size()));

  HFONT body = Font(-46, FW_NORMAL, "Times New Roman");
  SelectObject(dc, body);
  // The box ends at 1700, above the rule at 1900. Text that needs more height is clipped, not run
  // into the foot.
  RECT box{140, 560, kPageWidth - 140, 1700};
  DrawTextA(dc, kBody, -1, &box, DT_WORDBREAK | DT_LEFT | DT_NOPREFIX);

  // A rule and a signature line at the foot, as on a letter.
  MoveToEx(dc, 140, 1900, nullptr);
  LineTo(dc, kPageWidth - 140, 1900);
  HFONT mono = Font(-40, FW_NORMAL, "Courier New");
  SelectObject(dc, mono);
  const char* foot = "TO: 555-1234    FROM: DEMO    PAGE 1 OF 1";
  TextOutA(dc, 140, 1940, foot, static_cast<int>(strlen(foot)));

  // The former objects go back first, since a GDI object must not be deleted while it is selected.
  // The stock brush is not in the list below because it is not ours to delete.
  SelectObject(dc, old_font);
  SelectObject(dc, old_pen);
  SelectObject(dc, old_brush);
  for (HGDIOBJ o : {HGDIOBJ(title), HGDIOBJ(heading), HGDIOBJ(body), HGDIOBJ(mono), HGDIOBJ(frame),
                    HGDIOBJ(ink)})
    DeleteObject(o);
}

}  // namespace

bool DrawLetter(const std::string& stamp, imaging::BilevelPage* page, std::string* error) {
  // An 8-bit grey section, top-down, so that anti-aliased text can be thresholded evenly.
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
  } info{};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = kPageWidth;
  // A negative height makes the bitmap top-down, so its first row in memory is the page's top row.
  info.header.biHeight = -kPageHeight;
  info.header.biPlanes = 1;
  info.header.biBitCount = 8;
  info.header.biCompression = BI_RGB;
  // Each palette entry is the grey of its own index, so a pixel's byte can be read directly as its
  // brightness.
  for (int i = 0; i < 256; ++i)
    info.colours[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits,
                                     nullptr, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  // Either handle may have been made without the other, so each is released on its own.
  if (!section || !dc || !bits) {
    *error = "the drawing layer could not make a page bitmap";
    if (section) DeleteObject(section);
    if (dc) DeleteDC(dc);
    return false;
  }
  HGDIOBJ old = SelectObject(dc, section);
  Draw(dc, stamp);

  page->width = kPageWidth;
  page->height = kPageHeight;
  page->rows.assign(page->stride() * kPageHeight, 0);
  // Bitmap rows are padded to a multiple of four bytes: a width of 1730 would give 1732.
  const size_t src_stride = (kPageWidth + 3) & ~3;
  const auto* grey = static_cast<const uint8_t*>(bits);
  // Greys 0 to 127 become black and 128 to 255 stay white. The leftmost pixel is the highest bit:
  // x = 10 sets 0x20 in byte 1 of its row.
  for (int y = 0; y < kPageHeight; ++y)
    for (int x = 0; x < kPageWidth; ++x)
      if (grey[y * src_stride + x] < 128) page->rows[y * page->stride() + x / 8] |= uint8_t(0x80 >> (x % 8));

  // The section is taken out of the context before either is deleted, and only after its pixels
  // were read, because bits points into its memory.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(section);
  return true;
}

}  // namespace vx::demo
