// A full fax page (1728 x 2156, text-like black marks on white) drawn at fit-width into an
// 860 x 700 page pane by the viewer's bitmap window (zoomed copy made afresh, then painted into the
// pane's DC), against cairo scaling the same image to the same size with its good filter onto a
// surface of the pane's size. Each round runs both, the side that goes first alternating; the figure is the median of cairo's time over
// ours, and the run passes at 0.5 or more.
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/common/InTurn.h"
#include "client/sending/LBitmapWindow.h"
#include "platform/gdi/gdi.h"
#include "platform/user/user.h"

namespace {

constexpr int kPaneWidth = 860, kPaneHeight = 700;
constexpr int kRounds = 15;

void DrawPage(LBitmapBase& page) {
  page.Create(1728, 2156, 24);
  page.Fill(0xFFFFFF);
  std::mt19937 rng(3);
  for (int y = 150; y < 2000; ++y)
    for (int x = 120; x < 1600; ++x)
      if (y % 48 < 22 && x % 19 < 12 && (rng() & 3)) page.PutPixelColor(y, x, 0);
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double Ours(LBitmapWindow& window, HDC dc, long* ink) {
  auto start = std::chrono::steady_clock::now();
  window.SetZoomMode(kZoomFitWidth);
  window.Repaint();
  window.Paint(dc);
  double t = Seconds(start);
  *ink = 0;
  for (int y = 100; y < 400; y += 3)
    for (int x = 0; x < kPaneWidth; x += 4) *ink += GetRValue(::GetPixel(dc, x, y)) < 160;
  return t;
}

double Theirs(cairo_surface_t* source, int width, long* ink) {
  auto start = std::chrono::steady_clock::now();
  cairo_surface_t* pane = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kPaneWidth, kPaneHeight);
  cairo_t* cr = cairo_create(pane);
  const double scale = double(kPaneWidth) / width;
  cairo_scale(cr, scale, scale);
  cairo_set_source_surface(cr, source, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(pane);
  double t = Seconds(start);
  *ink = 0;
  for (int y = 100; y < 400; y += 3) {
    const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(pane) +
                                                        y * cairo_image_surface_get_stride(pane));
    for (int x = 0; x < kPaneWidth; x += 4) *ink += ((row[x] >> 16) & 0xFF) < 160;
  }
  cairo_surface_destroy(pane);
  return t;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  WNDCLASSA pane_class = {};
  pane_class.lpfnWndProc = ::DefWindowProcA;
  pane_class.lpszClassName = "BenchViewerPane";
  ::RegisterClassA(&pane_class);
  HWND pane = ::CreateWindowExA(0, "BenchViewerPane", "", WS_POPUP | WS_VISIBLE, 0, 0, kPaneWidth, kPaneHeight, nullptr,
                                nullptr, nullptr, nullptr);
  if (!pane) {
    std::printf("FAIL viewer: no pane window\n");
    return 1;
  }
  LBitmapWindow window;
  DrawPage(window);
  window.SetWndHandle(pane);
  window.EnableAutoPaint(FALSE);
  HDC screen = ::GetDC(nullptr);
  HDC dc = ::CreateCompatibleDC(screen);
  HBITMAP target = ::CreateCompatibleBitmap(screen, kPaneWidth, kPaneHeight);
  ::SelectObject(dc, target);

  // The same page for cairo, as its 32-bit pixels.
  cairo_surface_t* source = cairo_image_surface_create(CAIRO_FORMAT_RGB24, window.GetWidth(), window.GetHeight());
  cairo_surface_flush(source);
  for (int y = 0; y < window.GetHeight(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(source) + y * cairo_image_surface_get_stride(source));
    const uint8_t* bgr = window.pixels().data() + size_t(y) * window.GetWidth() * 3;
    for (int x = 0; x < window.GetWidth(); ++x) row[x] = uint32_t(bgr[x * 3 + 2]) << 16 | bgr[x * 3 + 1] << 8 | bgr[x * 3];
  }
  cairo_surface_mark_dirty(source);

  std::vector<double> ours, theirs, ratios;
  long our_ink = 0, their_ink = 0;
  for (int round = 0; round < kRounds; ++round) {
    double a = 0, b = 0;
    vx::bench::InTurn(round, [&] { a = Ours(window, dc, &our_ink); },
                      [&] { b = Theirs(source, window.GetWidth(), &their_ink); });
    ours.push_back(a);
    theirs.push_back(b);
    ratios.push_back(b / a);
  }
  std::printf("page %dx%d at fit-width (%d %%) into a %dx%d pane\n", window.GetWidth(), window.GetHeight(),
              window.GetZoomPercent(), kPaneWidth, kPaneHeight);
  std::printf("ours  median %.2f ms, dark samples in rows 100-400: %ld\n", Median(ours) * 1000, our_ink);
  std::printf("cairo median %.2f ms, dark samples in rows 100-400: %ld\n", Median(theirs) * 1000, their_ink);
  const double ratio = Median(ratios);
  std::printf("%s viewer: %.2fx cairo's speed (target >= 0.5)\n", ratio >= 0.5 ? "PASS" : "FAIL", ratio);
  cairo_surface_destroy(source);
  ::DeleteDC(dc);
  ::DeleteObject(target);
  ::ReleaseDC(nullptr, screen);
  ::DestroyWindow(pane);
  return ratio >= 0.5 ? 0 : 1;
}
