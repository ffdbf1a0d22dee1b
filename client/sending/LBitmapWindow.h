// A page picture that paints itself into a window at a zoom: a percentage, or a mode that fits
// the whole page (0) or its width (3) into the window's client area. The zoomed copy is made
// once per change of picture, zoom or window size, so repainting only copies pixels.
#pragma once

#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/imaging/lbitmap.h"

inline constexpr int kZoomFitPage = 0;
inline constexpr int kZoomFitWidth = 3;
inline constexpr int kToolPan = 1;

class LBitmapWindow : public LBitmap {
 public:
  void SetWndHandle(HWND window) { window_ = window; }
  HWND GetWndHandle() const { return window_; }
  // While off, changes wait for an explicit Repaint.
  void EnableAutoPaint(BOOL on) { autoPaint_ = on; }
  // Zoom modes: the percentage follows from the picture and the window's client size.
  INT SetZoomMode(int mode);
  INT SetZoomPercent(int percent);
  int GetZoomPercent() const { return percent_; }
  void SetToolType(int tool) { tool_ = tool; }
  int GetToolType() const { return tool_; }

  // The picture changed (Copy, a filter): the zoomed copy is made again on the next paint.
  void Repaint();
  // Draws the zoomed picture at the window's top-left less the pan offset; the rest grey.
  void Paint(HDC dc);
  // Moves the shown part by (dx, dy) zoomed pixels, kept within the picture.
  void Pan(int dx, int dy);
  // Shows the top of the picture, keeping the pan across.
  void ScrollToTop() { Pan(0, -panY_); }
  POINT GetPanOffset() const { return {panX_, panY_}; }
  // The zoomed size of the picture.
  SIZE GetZoomedSize() const;

 private:
  void Invalidate();
  void ClampPan();
  void MakeZoomedCopy();

  HWND window_ = nullptr;
  BOOL autoPaint_ = TRUE;
  int mode_ = -1;  // -1: a fixed percentage
  int percent_ = 100;
  int tool_ = 0;
  int panX_ = 0, panY_ = 0;
  bool stale_ = true;
  std::vector<BYTE> zoomedDib_;  // 32-bit top-down rows of the zoomed picture
  int zoomedWidth_ = 0, zoomedHeight_ = 0;
};
