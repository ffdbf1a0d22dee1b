// A 300-dpi colour A4 page (2480 x 3508, a photo-like gradient with text-like marks) fitted to a
// fax page and dithered to one bit by Floyd-Steinberg: our imaging layer against Magick++ doing the
// same work in the same process: box-filter resize to the same size, placed on a white page of the
// same size, grey by the same luma weights, and Floyd-Steinberg error diffusion onto the fixed
// palette of black and white (not a palette fitted to the page, which is other work with another
// result). The two pages must come out with nearly the same ink, or they did not do the same work.
// Each round runs both, the side that goes first alternating; the figure is the median of
// Magick++'s time over ours, and the run passes at 1.0 or more.
#include <Magick++.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/common/InTurn.h"
#include "client/sending/FaxPageGeometry.h"
#include "platform/imaging/lbitmap.h"

namespace {

constexpr int kWidth = 2480, kHeight = 3508, kDpi = 300;
constexpr int kRounds = 9;
// The two diffusions scan and round differently, so their pages differ a little pixel by pixel;
// their amounts of ink agree far closer than this.
constexpr double kInkTolerance = 0.02;

std::vector<uint8_t> ColourPage() {
  std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
  std::mt19937 rng(7);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      uint8_t* p = &rgb[(size_t(y) * kWidth + x) * 3];
      p[0] = uint8_t(x * 255 / kWidth);
      p[1] = uint8_t(y * 255 / kHeight);
      p[2] = uint8_t((x + y) / 24 % 2 ? 200 : 60);
      if (y % 80 < 30 && x % 23 < 14 && y > 300 && (rng() & 3)) p[0] = p[1] = p[2] = 20;  // text-like ink
    }
  return rgb;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Ours: the page as the client converts an image document, with the dither the user chose.
double Ours(const std::vector<uint8_t>& rgb, size_t* black) {
  LBitmap page;
  page.Create(kWidth, kHeight, 24);
  page.SetXResolution(kDpi);
  page.SetYResolution(kDpi);
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), kWidth, -kHeight, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  std::vector<uint8_t> bgr(rgb.size());
  for (size_t i = 0; i < rgb.size(); i += 3) bgr[i] = rgb[i + 2], bgr[i + 1] = rgb[i + 1], bgr[i + 2] = rgb[i];
  auto start = std::chrono::steady_clock::now();
  page.FromDib(&info, bgr.data());
  FitToFaxPage(page);
  page.ColorRes(1, IMG_CRF_FLOYDSTEINDITHERING | IMG_CRF_FIXEDPALETTE);
  double t = Seconds(start);
  *black = size_t(std::count(page.pixels().begin(), page.pixels().end(), 0)) / 3;
  return t;
}

// The fixed palette: a 2 x 1 image of one black and one white pixel.
const Magick::Image& BlackAndWhite() {
  static const Magick::Image palette = [] {
    const uint8_t pixels[] = {0, 255};
    return Magick::Image(2, 1, "I", Magick::CharPixel, pixels);
  }();
  return palette;
}

double Theirs(const std::vector<uint8_t>& rgb, size_t* black) {
  const FittedSize size = FitImageSize(kWidth, kHeight, kDpi, kDpi);
  const Magick::Image& palette = BlackAndWhite();
  auto start = std::chrono::steady_clock::now();
  Magick::Image image(kWidth, kHeight, "RGB", Magick::CharPixel, rgb.data());
  image.filterType(Magick::BoxFilter);
  Magick::Geometry fit(size_t(size.width), size_t(size.height));
  fit.aspect(true);
  image.resize(fit);
  Magick::Image sheet(Magick::Geometry(kFaxPageWidth, size_t(size.height + 50)), Magick::Color("white"));
  sheet.composite(image, 60, 25, Magick::CopyCompositeOp);
  sheet.grayscale(Magick::Rec601LumaPixelIntensityMethod);
  sheet.quantizeDitherMethod(Magick::FloydSteinbergDitherMethod);
  sheet.map(palette, true);
  double t = Seconds(start);
  std::vector<uint8_t> grey(size_t(kFaxPageWidth) * (size.height + 50));
  sheet.write(0, 0, kFaxPageWidth, size_t(size.height + 50), "I", Magick::CharPixel, grey.data());
  *black = size_t(std::count_if(grey.begin(), grey.end(), [](uint8_t v) { return v < 128; }));
  return t;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int, char** argv) {
  Magick::InitializeMagick(argv[0]);
  const std::vector<uint8_t> rgb = ColourPage();
  std::vector<double> ours, theirs, ratios;
  size_t our_black = 0, their_black = 0;
  for (int round = 0; round < kRounds; ++round) {
    double a = 0, b = 0;
    vx::bench::InTurn(round, [&] { a = Ours(rgb, &our_black); }, [&] { b = Theirs(rgb, &their_black); });
    ours.push_back(a);
    theirs.push_back(b);
    ratios.push_back(b / a);
  }
  const FittedSize size = FitImageSize(kWidth, kHeight, kDpi, kDpi);
  std::printf("page %dx%d @%d dpi -> %dx%d on a %dx%d fax page, Floyd-Steinberg\n", kWidth, kHeight, kDpi,
              size.width, size.height, kFaxPageWidth, size.height + 50);
  std::printf("ours    median %.1f ms, black pixels %zu\n", Median(ours) * 1000, our_black);
  std::printf("Magick++ median %.1f ms, black pixels %zu\n", Median(theirs) * 1000, their_black);
  const double ink_gap = std::abs(double(our_black) - double(their_black)) / double(std::max<size_t>(their_black, 1));
  if (ink_gap > kInkTolerance) {
    std::printf("FAIL imageconv: the two pages differ by %.1f%% of their ink (at most %.0f%%): not the same work\n",
                ink_gap * 100, kInkTolerance * 100);
    return 1;
  }
  const double ratio = Median(ratios);
  std::printf("%s imageconv: %.2fx Magick++'s speed (target >= 1.0)\n", ratio >= 1.0 ? "PASS" : "FAIL", ratio);
  return ratio >= 1.0 ? 0 : 1;
}
