// An image held by the page imaging library: width and height come from its information record in
// that order, the pixels it hands out are the file's, and every path releases what it held.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "client/sending/PxImage.h"
#include "platform/imaging/lbitmap.h"

namespace {

std::string Temp(const char* name) {
  const char* root = std::getenv("VENDRIX_ROOT");
  return std::string(root ? root : "/tmp") + "/" + name;
}

TEST(PxImageTest, OpensReportsSizeAndReleases) {
  // A 1-bit fax page 40 x 30, black in its top-left 8 x 2 corner, and a colour PNG 17 x 5.
  LBitmap page;
  page.Create(40, 30, 24);
  page.Fill(RGB(255, 255, 255));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 8; ++x) page.PutPixelColor(y, x, 0);
  page.ColorRes(1, 0);
  ASSERT_EQ(page.Save(Temp("page.tif").c_str(), IMG_FILE_TIF_FAX, 1, 2), IMG_SUCCESS);
  LBitmap colour;
  colour.Create(17, 5, 24);
  colour.Fill(RGB(200, 30, 60));
  ASSERT_EQ(colour.Save(Temp("colour.png").c_str(), IMG_FILE_PNG, 24, 2), IMG_SUCCESS);

  PxImage image;
  EXPECT_EQ(image.GetWidth(), -1);
  EXPECT_EQ(image.GetHeight(), -1);
  ASSERT_TRUE(image.Open(Temp("page.tif").c_str()));
  EXPECT_EQ(image.GetWidth(), 40);
  EXPECT_EQ(image.GetHeight(), 30);
  EXPECT_EQ(image.info->bmiHeader.biBitCount, 1);
  EXPECT_NE(image.bits, 0u);
  // Decoded, the top row (the last of the bottom-up DIB) starts with 8 black pixels then white.
  ASSERT_EQ(PxDecodeRect(image.handle, 0, 0, 39, 29), 1);
  const BYTE* bits = PxGetImageBits(image.handle);
  ASSERT_NE(bits, nullptr);
  EXPECT_EQ(bits[29 * 8], 0x00);
  EXPECT_EQ(bits[29 * 8 + 1], 0xFF);
  EXPECT_EQ(bits[0], 0xFF) << "the bottom row is white";
  EXPECT_EQ(PxDecodeRect(image.handle, 0, 0, 40, 29), 0) << "a rectangle past the image";

  // Opening another file releases the first: its handle is closed in the library.
  const DWORD first = image.handle;
  ASSERT_TRUE(image.Open(Temp("colour.png").c_str()));
  EXPECT_EQ(PxGetImageInfo(first), nullptr);
  EXPECT_EQ(image.GetWidth(), 17);
  EXPECT_EQ(image.GetHeight(), 5);
  EXPECT_EQ(image.info->bmiHeader.biBitCount, 24);

  // Attaching the held handle again keeps it; a failed open leaves nothing held.
  const DWORD second = image.handle;
  image.Attach(second);
  EXPECT_NE(PxGetImageInfo(second), nullptr);
  EXPECT_FALSE(image.Open(Temp("missing.png").c_str()));
  EXPECT_EQ(PxGetImageInfo(second), nullptr);
  EXPECT_EQ(image.handle, 0u);
  EXPECT_EQ(image.info, nullptr);
  EXPECT_EQ(image.GetWidth(), -1);
  EXPECT_EQ(image.Release(), 0) << "nothing to close";
}

}  // namespace
