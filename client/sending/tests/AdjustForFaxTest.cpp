/*
 * Checks how a grey 24-bit page becomes a 1-bit fax page under the graphics settings in the
 * profile. Store writes the dither option, brightness and contrast there, and AdjustForFax takes
 * no settings as arguments, so Store has to run before the call under test. The input is a
 * synthetic grey ramp, and results are judged by their mean level and by whether pure black and
 * white remain.
 */
#include <gtest/gtest.h>

#include "client/core/tests/ClientFixture.h"
#include "client/sending/AdjustForFax.h"
#include "client/sending/GraphicConversion.h"
#include "platform/imaging/lbitmap.h"

namespace vx::client::testing {
namespace {

// A 256x256 page of 64 grey steps from black on the left to white on the right.
LBitmap GreyRamp() {
  LBitmap page;
  page.Create(256, 256, 24);
  for (int row = 0; row < 256; ++row)
    for (int col = 0; col < 256; ++col) {
      // Integer division makes each step four columns wide: column 10 gives 2 * 255 / 63 = 8,
      // column 128 gives 129 and column 255 gives 255.
      const int v = col / 4 * 255 / 63;
      page.PutPixelColor(row, col, RGB(v, v, v));
    }
  return page;
}

// Averages the stored bytes, so comparing a 1-bit page with its 24-bit source relies on pixels()
// holding levels of 0 or 255, not packed bits.
double MeanLevel(const LBitmapBase& page) {
  double sum = 0;
  for (BYTE v : page.pixels()) sum += v;
  return sum / page.pixels().size();
}

bool OnlyBlackAndWhite(const LBitmapBase& page) {
  for (BYTE v : page.pixels())
    if (v != 0 && v != 255) return false;
  return true;
}

class Adjust : public ClientFixture {
 protected:
  void Store(int option, int brightness = 50, int contrast = 50) {
    app_.WriteProfileInt("Graphics", "Options", option);
    app_.WriteProfileInt("Graphics", "Brightness", brightness);
    app_.WriteProfileInt("Graphics", "Contrast", contrast);
  }
};

TEST_F(Adjust, FreshProfileDithersByFloydSteinbergAtMiddleSettings) {
  EXPECT_EQ(GraphicConversion::GetOptions(), kDitherFloydSteinberg);
  EXPECT_EQ(GraphicConversion::GetBrightness(), 50);
  EXPECT_EQ(GraphicConversion::GetContrast(), 50);
  EXPECT_EQ(GraphicConversion::GetDitherFlags(), 0x10000u);
  Store(1500);
  EXPECT_EQ(GraphicConversion::GetDitherFlags(), 0u) << "an unknown option does not dither";
}

struct DitherCase {
  int option;
  bool diffuses;
};

class AdjustDither : public Adjust, public ::testing::WithParamInterface<DitherCase> {};

TEST_P(AdjustDither, GreyRampKeepsItsMeanLevel) {
  Store(GetParam().option);
  LBitmap page = GreyRamp();
  const double source = MeanLevel(page);
  ASSERT_TRUE(AdjustForFax(&page));
  EXPECT_EQ(page.GetBitsPerPixel(), 1);
  EXPECT_TRUE(OnlyBlackAndWhite(page));
  if (GetParam().diffuses) {
    // Error diffusion passes each pixel's rounding error on to its neighbours, so the average
    // survives; the tolerance is 5.1 levels.
    EXPECT_NEAR(MeanLevel(page), source, 255 * 0.02);
    // A mid grey column is a mix of black and white, not one of them.
    const COLORREF first = page.GetPixelColor(0, 128);
    bool mixed = false;
    for (int row = 1; row < 256 && !mixed; ++row) mixed = page.GetPixelColor(row, 128) != first;
    EXPECT_TRUE(mixed);
  } else {
    // Thresholding: the dark half black, the light half white.
    EXPECT_EQ(page.GetPixelColor(10, 10), RGB(0, 0, 0));
    EXPECT_EQ(page.GetPixelColor(10, 250), RGB(255, 255, 255));
  }
}

INSTANTIATE_TEST_SUITE_P(Options, AdjustDither,
                         ::testing::Values(DitherCase{kDitherNone, false}, DitherCase{kDitherFloydSteinberg, true},
                                           DitherCase{kDitherStucki, true}, DitherCase{kDitherBurkes, true}));

TEST(AdjustForFax, AbsentPageIsLeftAlone) { EXPECT_TRUE(AdjustForFax(nullptr)); }

TEST(PageLevels, MiddleSettingsLeaveAPageUnchangedAndExtremesSaturate) {
  const LBitmap source = GreyRamp();
  LBitmap page = GreyRamp();
  // A setting from 0 to 100 maps to -1000 to 1000, so the middle one gives 50 * 20 - 1000 = 0 and
  // must change nothing.
  ASSERT_EQ(page.ChangeIntensity(50 * 20 - 1000), IMG_SUCCESS);
  ASSERT_EQ(page.ChangeContrast(50 * 20 - 1000), IMG_SUCCESS);
  EXPECT_EQ(page.pixels(), source.pixels());

  LBitmap white = GreyRamp();
  white.ChangeIntensity(1000);
  EXPECT_EQ(MeanLevel(white), 255.0);
  LBitmap hard = GreyRamp();
  hard.ChangeContrast(1000);
  EXPECT_TRUE(OnlyBlackAndWhite(hard));
  LBitmap flat = GreyRamp();
  flat.ChangeContrast(-1000);
  EXPECT_EQ(flat.GetColorCount(), 1);
  LBitmap darker = GreyRamp();
  darker.ChangeIntensity(-500);
  EXPECT_LT(MeanLevel(darker), MeanLevel(source) * 0.6);
  // One past the upper limit is refused with an error, not clamped to 1000.
  EXPECT_EQ(darker.ChangeIntensity(1001), IMG_ERROR_INV_PARAMETER);
}

TEST_F(Adjust, BlackAndWhitePageIsOnlyThresholded) {
  // Brightness 100 maps to 100 * 20 - 1000 = 1000, so the all-white result shows that brightness
  // still applies to a page already at 1 bit.
  Store(kDitherStucki, 100, 50);
  LBitmap page = GreyRamp();
  page.ColorRes(1, 0);
  AdjustForFax(&page);
  EXPECT_EQ(page.GetBitsPerPixel(), 1);
  EXPECT_EQ(MeanLevel(page), 255.0) << "full brightness whitens every pixel before the threshold";
}

}  // namespace
}  // namespace vx::client::testing
