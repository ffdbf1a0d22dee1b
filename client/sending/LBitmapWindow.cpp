/*
 * Keeps a scaled 32-bit copy of the picture and draws it shifted by a pan offset. A change of zoom
 * or picture goes through Repaint, which marks the copy stale and pulls the pan back into range;
 * the next Paint rebuilds the copy before drawing. Panning moves only the offset, so it costs no
 * rescaling. The picture, the percentage and the window's client size together decide how far the
 * pan can go.
 */
#include "client/sending/LBitmapWindow.h"

#include <algorithm>
#include <cstring>

#include "platform/user/user.h"

namespace {

SIZE ClientSize(HWND window) {
  RECT r = {0, 0, 0, 0};
  if (window) ::GetClientRect(window, &r);
  return {r.right - r.left, r.bottom - r.top};
}

}  // namespace

INT LBitmapWindow::SetZoomMode(int mode) {
  if (mode != kZoomFitPage && mode != kZoomFitWidth) return IMG_ERROR_INV_PARAMETER;
  mode_ = mode;
  const SIZE client = ClientSize(window_);
  // The percentage is worked out here once, so a fit mode must be set again after the window or
  // picture changes size. A 1728 x 2156 page in an 864 x 539 client gives ratios 0.5 and 0.25:
  // fit-page takes 25, fit-width 50.
  if (IsAllocated() && client.cx > 0 && client.cy > 0) {
    const double width = double(client.cx) / GetWidth();
    const double fit = mode == kZoomFitPage ? std::min(width, double(client.cy) / GetHeight()) : width;
    percent_ = std::clamp(int(fit * 100), 1, 1000);
  }
  Repaint();
  return IMG_SUCCESS;
}

INT LBitmapWindow::SetZoomPercent(int percent) {
  if (percent < 1 || percent > 1000) return IMG_ERROR_INV_PARAMETER;
  mode_ = -1;
  percent_ = percent;
  Repaint();
  return IMG_SUCCESS;
}

void LBitmapWindow::Repaint() {
  stale_ = true;
  // Comes after the new percentage is set, since the pan limits depend on the zoomed size.
  ClampPan();
  if (autoPaint_) Invalidate();
}

void LBitmapWindow::Invalidate() {
  // FALSE skips erasing the background: Paint covers the whole client area itself, and erasing
  // first would flicker.
  if (window_) ::InvalidateRect(window_, nullptr, FALSE);
}

SIZE LBitmapWindow::GetZoomedSize() const {
  if (!IsAllocated()) return {0, 0};
  return {std::max(1, GetWidth() * percent_ / 100), std::max(1, GetHeight() * percent_ / 100)};
}

void LBitmapWindow::ClampPan() {
  const SIZE zoomed = GetZoomedSize(), client = ClientSize(window_);
  // The inner max keeps the upper limit from going negative, so a picture smaller than the window
  // gets pan 0.
  panX_ = std::clamp(panX_, 0, std::max(0, int(zoomed.cx - client.cx)));
  panY_ = std::clamp(panY_, 0, std::max(0, int(zoomed.cy - client.cy)));
}

void LBitmapWindow::Pan(int dx, int dy) {
  panX_ += dx;
  panY_ += dy;
  ClampPan();
  Invalidate();
}

void LBitmapWindow::MakeZoomedCopy() {
  // Cleared even when there is no picture; the copy then stays empty and Paint fills the window
  // with grey.
  stale_ = false;
  zoomedDib_.clear();
  if (!IsAllocated()) return;
  const SIZE size = GetZoomedSize();
  zoomedWidth_ = size.cx;
  zoomedHeight_ = size.cy;
  // Each zoomed pixel is the mean of the source pixels it covers, so text stays readable when
  // the page is made smaller; enlarged pixels are repeated.
  const int w = GetWidth(), h = GetHeight();
  const BYTE* src = pixels().data();
  zoomedDib_.assign(size_t(zoomedWidth_) * zoomedHeight_ * 4, 0);
  std::vector<int> x0(size_t(zoomedWidth_) + 1);
  // Source column where each zoomed column begins, with one extra entry as the end of the last.
  // Ten columns shrunk to four give 0, 2, 5, 7, 10.
  for (int x = 0; x <= zoomedWidth_; ++x) x0[size_t(x)] = int(int64_t(x) * w / zoomedWidth_);
  std::vector<uint32_t> sums(size_t(zoomedWidth_) * 3);
  for (int y = 0; y < zoomedHeight_; ++y) {
    const int top = int(int64_t(y) * h / zoomedHeight_);
    // At least one source row is taken, so enlarging repeats rows and the divisor below is never
    // 0. Two rows enlarged to four read rows 0, 0, 1, 1.
    const int bottom = std::max(top + 1, int(int64_t(y + 1) * h / zoomedHeight_));
    std::fill(sums.begin(), sums.end(), 0);
    for (int sy = top; sy < bottom; ++sy) {
      const BYTE* row = src + size_t(sy) * w * 3;
      for (int x = 0; x < zoomedWidth_; ++x) {
        const int left = x0[size_t(x)], right = std::max(left + 1, x0[size_t(x) + 1]);
        uint32_t* s = &sums[size_t(x) * 3];
        for (int sx = left; sx < right; ++sx) {
          s[0] += row[sx * 3];
          s[1] += row[sx * 3 + 1];
          s[2] += row[sx * 3 + 2];
        }
      }
    }
    BYTE* out = zoomedDib_.data() + size_t(y) * zoomedWidth_ * 4;
    for (int x = 0; x < zoomedWidth_; ++x) {
      const int left = x0[size_t(x)], right = std::max(left + 1, x0[size_t(x) + 1]);
      const uint32_t n = uint32_t(right - left) * uint32_t(bottom - top);
      for (int c = 0; c < 3; ++c) out[x * 4 + c] = BYTE(sums[size_t(x) * 3 + c] / n);
    }
  }
}

void LBitmapWindow::Paint(HDC dc) {
  const SIZE client = ClientSize(window_);
  if (stale_) MakeZoomedCopy();
  HBRUSH grey = ::CreateSolidBrush(RGB(128, 128, 128));
  int shownW = 0, shownH = 0;
  if (!zoomedDib_.empty()) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = zoomedWidth_;
    // A negative height tells GDI that the rows run from the top down, as zoomedDib_ holds them.
    info.bmiHeader.biHeight = -zoomedHeight_;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    shownW = std::min<int>(zoomedWidth_ - panX_, client.cx);
    shownH = std::min<int>(zoomedHeight_ - panY_, client.cy);
    // The whole picture, shifted by the pan offset; the window clips it.
    ::SetDIBitsToDevice(dc, -panX_, -panY_, DWORD(zoomedWidth_), DWORD(zoomedHeight_), 0, 0, 0, UINT(zoomedHeight_),
                        zoomedDib_.data(), &info, DIB_RGB_COLORS);
  }
  // With no picture both shown sizes are 0, and this first rectangle is the whole client area.
  RECT right = {shownW, 0, client.cx, client.cy}, below = {0, shownH, shownW, client.cy};
  ::FillRect(dc, &right, grey);
  ::FillRect(dc, &below, grey);
  ::DeleteObject(grey);
}
