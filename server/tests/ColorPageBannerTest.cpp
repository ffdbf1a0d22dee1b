/*
 * Puts a banner strip on top of a colour image, loads the saved result and probes single pixels of
 * both parts. The checks use loose colour bounds instead of exact values, so slight colour shifts
 * in the saved file pass.
 */
#include "server/ColorPageBanner.h"

#include <gtest/gtest.h>

#include "platform/imaging/lbitmap.h"
#include "server/tests/TiffTestSupport.h"
#include "tools/testmain/vx_test.h"

namespace vx::server {
namespace {

using LinesLog = test::CollectedLog;

// All three channels must be low, so the red of the test image, 220/30/30, does not count as ink.
bool Dark(COLORREF c) { return GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100; }

TEST(ColorPageBanner, TheStripSitsAboveTheImage) {
  std::string image = vx::test::Root() + "/page.png";
  LBitmap red;
  ASSERT_EQ(red.Create(1728, 300, 24), IMG_SUCCESS);
  ASSERT_EQ(red.Fill(RGB(220, 30, 30)), IMG_SUCCESS);
  ASSERT_EQ(red.Save(image.c_str(), IMG_FILE_PNG, 24, 0), IMG_SUCCESS);

  for (bool fine : {false, true}) {
    std::string out = MakeColorPageTempFile();
    ASSERT_FALSE(out.empty());
    LinesLog log;
    ASSERT_TRUE(ComposeColorPage(image, "LEFT|CENTRE|RIGHT", fine, BannerSettings{}, true, out, &log)) << log.text;
    LBitmap composed;
    ASSERT_EQ(composed.Load(out.c_str(), 24), IMG_SUCCESS);
    // The same heights that the default size 18 gives a fax banner: 18 + 27 fine, 9 + 27
    // otherwise.
    const int strip = fine ? 45 : 36;
    EXPECT_EQ(composed.GetWidth(), 1728);
    EXPECT_EQ(composed.GetHeight(), 300 + strip);
    // GetPixelColor takes the row first and the column second. This is the middle of the 300 image
    // rows, moved down by the strip.
    COLORREF below = composed.GetPixelColor(strip + 150, 864);
    EXPECT_GT(GetRValue(below), 170);
    EXPECT_LT(GetGValue(below), 80);
    // Text ink in the strip near each anchor, and white above the text's top at row 25.
    for (auto [from, to] : {std::pair{60, 300}, std::pair{700, 1030}, std::pair{1400, 1668}}) {
      bool ink = false;
      for (int y = 25; y < strip && !ink; ++y)
        for (int x = from; x < to && !ink; ++x) ink = Dark(composed.GetPixelColor(y, x));
      EXPECT_TRUE(ink) << from << " fine " << fine;
    }
    for (int x = 0; x < 1728; x += 50) EXPECT_FALSE(Dark(composed.GetPixelColor(10, x))) << x;
  }
}

TEST(ColorPageBanner, EachSessionWritesItsOwnFileAndAMissingImageWritesNothing) {
  std::string a = MakeColorPageTempFile(), b = MakeColorPageTempFile();
  EXPECT_NE(a, b);
  std::string out = vx::test::Root() + "/never.jpg";
  // A failed load must end the call before the output is created, and the null log must be
  // accepted on that path.
  EXPECT_FALSE(ComposeColorPage(vx::test::Root() + "/missing.png", "x", true, BannerSettings{}, false, out, nullptr));
  FILE* f = fopen(out.c_str(), "rb");
  EXPECT_EQ(f, nullptr);
  if (f) fclose(f);
}

}  // namespace
}  // namespace vx::server
