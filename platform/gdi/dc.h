// Device contexts: the drawing state, coordinate mapping and clipping of one DC.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/objects.h"
#include "platform/gdi/raster.h"

namespace vx::gdi {

struct PrintJob;

struct DcState {
  std::shared_ptr<PenObj> pen;
  std::shared_ptr<BrushObj> brush;
  std::shared_ptr<FontObj> font;
  std::shared_ptr<BitmapObj> bitmap;
  std::shared_ptr<PaletteObj> palette;
  COLORREF text = RGB(0, 0, 0);
  COLORREF bk = RGB(255, 255, 255);
  int bk_mode = OPAQUE;
  int rop2 = R2_COPYPEN;
  int stretch_mode = BLACKONWHITE;
  int poly_fill = ALTERNATE;
  int graphics_mode = GM_COMPATIBLE;
  UINT align = TA_LEFT | TA_TOP | TA_NOUPDATECP;
  int char_extra = 0;
  POINT brush_org{0, 0};
  COLORREF dc_brush = RGB(255, 255, 255);
  COLORREF dc_pen = RGB(0, 0, 0);
  POINT pos{0, 0};
  int map_mode = MM_TEXT;
  POINT win_org{0, 0}, vp_org{0, 0};
  SIZE win_ext{1, 1}, vp_ext{1, 1};
  bool has_clip = false;
  Region clip;  // device coordinates of the DC (before the window origin)
};

struct Dc : Object {
  Dc() : Object(OBJ_MEMDC) {}
  ~Dc() override;
  DcState s;
  std::vector<DcState> saved;
  bool display = false;          // a display DC (CreateDC("DISPLAY"))
  uint32_t window = 0;           // a window-surface DC: its top-level window
  std::shared_ptr<BitmapObj> surface;  // window-surface DCs: the window's surface
  POINT origin{0, 0};            // where the DC's (0,0) lies on its surface
  RECT vis{0, 0, 0, 0};          // window-surface DCs: the visible part, surface coordinates
  bool has_covered = false;      // window-surface DCs: parts of `vis` other windows lie over
  // Window-surface DCs: the surface was reached through Target(), as every drawing call reaches
  // it, so the DC may have changed the window. A DC used only to measure or to be read never has.
  bool touched = false;
  Region covered;                // (surface coordinates), which drawing leaves alone
  std::shared_ptr<PrintJob> printer;  // printer DCs: the page (as `surface`) and the document
  bool recording = false;
  std::string log;

  // The surface drawing writes to (marks the DC touched).
  Surface* Target();
  // The same surface for reading only: a blit's source, a pixel read, a clip asked for. A control
  // that copies its parent's pixels under it must not send the parent's whole window to the
  // display when it lets that DC go.
  Surface* Source() const;
  // The region drawing may touch, in surface coordinates.
  Region DrawClip();
  // Whether a surface point is inside DrawClip(), without building the region.
  bool Visible(int x, int y);
  void Record(const std::string& line) {
    if (recording) log += line + "\n";
  }
};

std::shared_ptr<Dc> GetDc(HDC dc);

// Logical -> device (the DC's own device space) and -> surface coordinates.
POINT LpToDp(const DcState& s, POINT p);
POINT DpToLp(const DcState& s, POINT p);
inline POINT LpToSurface(const Dc& dc, POINT p) {
  POINT d = LpToDp(dc.s, p);
  return POINT{d.x + dc.origin.x, d.y + dc.origin.y};
}
RECT LpRectToSurface(const Dc& dc, const RECT& r);  // normalised
// Length conversions (absolute, rounded).
int ScaleX(const DcState& s, int len);
int ScaleY(const DcState& s, int len);

// The DC's current brush or pen made concrete for its surface.
Fill BrushFill(Dc& dc, const BrushObj& b);
Fill CurrentBrushFill(Dc& dc);
COLORREF PenColor(const Dc& dc);
// A colour as the surface will store it (for PALETTEINDEX and the like).
COLORREF ResolveColor(const Dc& dc, COLORREF c);

}  // namespace vx::gdi
