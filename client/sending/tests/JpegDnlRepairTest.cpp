/*
 * Checks the repair of JPEG files whose frame header says height 0 and whose real line count
 * follows in a DNL segment. Small files are built in the test's root folder from one plain JPEG,
 * repaired in place and then read back by the imaging layer and by command-line tools. Files that
 * do not have exactly this form must come back unchanged, and the repair is also exercised through
 * the conversion to a fax file.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "client/sending/FaxPageGeometry.h"
#include "client/sending/JpegDnlRepair.h"
#include "client/sending/tests/DnlJpeg.h"
#include "platform/imaging/lbitmap.h"
#include "tools/testmain/vx_test.h"

namespace {

using Bytes = std::vector<uint8_t>;
using vx::client::testing::ReadBytes;
using vx::client::testing::WriteBytes;

Bytes ReadFile(const std::string& path) { return ReadBytes(path); }
void WriteFile(const std::string& path, const Bytes& bytes) { WriteBytes(path, bytes); }

// A 64 x 48 baseline JPEG as the imaging layer writes it.
Bytes PlainJpeg() {
  const std::string path = vx::test::Root() + "/plain.jpg";
  LBitmap page;
  page.Create(64, 48, 24);
  page.Fill(RGB(30, 120, 200));
  EXPECT_EQ(page.Save(path.c_str(), IMG_FILE_JFIF, 24, 2), IMG_SUCCESS);
  return ReadFile(path);
}

// The same image with height 0 in its frame header and the 48 lines in a DNL after the scan.
Bytes DnlJpeg() {
  Bytes b = vx::client::testing::WithDnlHeight(PlainJpeg());
  EXPECT_FALSE(b.empty());
  return b;
}

// A plain JPEG with an APP1 segment carrying a thumbnail whose bytes look like a frame of height 0
// and a DNL: a byte-by-byte scan would write into the thumbnail.
Bytes JpegWithThumbnail() {
  Bytes b = PlainJpeg();
  const Bytes thumb = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x00, 0x00, 0x10, 0x01, 0x01, 0x11, 0x00,
                       0xFF, 0xDC, 0x00, 0x04, 0x00, 0x10, 0xFF, 0xD9};
  Bytes app1 = {0xFF, 0xE1, 0x00, 0x00, 'E', 'x', 'i', 'f', 0, 0};
  app1.insert(app1.end(), thumb.begin(), thumb.end());
  // A segment's length is big-endian and counts itself but not the two marker bytes. Here the
  // segment has 10 + 23 = 33 bytes, so 31 is written as 0x00 0x1F.
  app1[2] = uint8_t((app1.size() - 2) >> 8);
  app1[3] = uint8_t(app1.size() - 2);
  // Offset 2 is right behind the SOI marker, so the thumbnail comes before the image's own frame
  // header.
  b.insert(b.begin() + 2, app1.begin(), app1.end());
  return b;
}

TEST(JpegDnlRepair, DnlHeightJpegDecodesAfterRepair) {
  const std::string path = vx::test::Root() + "/dnl.jpg";
  WriteFile(path, DnlJpeg());
  LBitmap before;
  // Shows that the file really needs the repair; otherwise the successful load further down would
  // prove nothing.
  EXPECT_NE(before.Load(path.c_str(), 24), IMG_SUCCESS) << "readers refuse a frame of height 0";
  ASSERT_TRUE(RepairJpegDnlHeight(path.c_str()));
  int status = 0;
  // The PNM header carries width and height as text, so "64 48" lies within the first 20 bytes.
  const std::string out = vx::test::RunCommand("djpeg -pnm '" + path + "' | head -c 20", status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find("64 48"), std::string::npos) << out;
  LBitmap after;
  ASSERT_EQ(after.Load(path.c_str(), 24), IMG_SUCCESS);
  EXPECT_EQ(after.GetHeight(), 48);
}

struct UntouchedCase {
  const char* name;
  // A function instead of ready bytes, because the makers write under the test root and so should
  // run inside the test, not when the suite is registered.
  Bytes (*make)();
};

class Untouched : public ::testing::TestWithParam<UntouchedCase> {};

TEST_P(Untouched, StaysByteForByte) {
  const std::string path = vx::test::Root() + "/" + GetParam().name;
  const Bytes original = GetParam().make();
  WriteFile(path, original);
  // False means nothing was repaired; the comparison below also rules out a file that was
  // rewritten all the same.
  EXPECT_FALSE(RepairJpegDnlHeight(path.c_str()));
  EXPECT_EQ(ReadFile(path), original);
}

Bytes PngNamedJpg() {
  const std::string path = vx::test::Root() + "/real.png";
  LBitmap page;
  page.Create(8, 8, 24);
  page.Fill(0xFFFFFF);
  page.Save(path.c_str(), IMG_FILE_PNG, 24, 2);
  return ReadFile(path);
}

Bytes DnlWithoutFrame() {
  // A DNL segment of length 4 with 0x0030 = 48 lines, placed before any frame header it could
  // apply to. The plain file follows without its own SOI, hence the + 2.
  Bytes b = {0xFF, 0xD8, 0xFF, 0xDC, 0x00, 0x04, 0x00, 0x30};
  const Bytes rest = PlainJpeg();
  b.insert(b.end(), rest.begin() + 2, rest.end());
  return b;
}

INSTANTIATE_TEST_SUITE_P(Files, Untouched,
                         ::testing::Values(UntouchedCase{"thumbnail.jpg", JpegWithThumbnail},
                                           UntouchedCase{"png.jpg", PngNamedJpg},
                                           UntouchedCase{"plain.jpg", PlainJpeg},
                                           UntouchedCase{"dnl_first.jpg", DnlWithoutFrame}),
                         [](const auto& info) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so "dnl_first.jpg" becomes "dnl_first".
                           std::string n = info.param.name;
                           return n.substr(0, n.find('.'));
                         });

// Attaching such a page: the conversion to a fax file repairs it before it reads the file's facts.
TEST(JpegDnlRepair, AnAttachedDnlJpegBecomesAFaxPage) {
  const std::string path = vx::test::Root() + "/attached.jpg";
  const std::string fax = vx::test::Root() + "/attached.tif";
  WriteFile(path, DnlJpeg());
  ASSERT_TRUE(ConvertImageToFaxFile(path.c_str(), fax.c_str(), nullptr));
  int status = 0;
  const std::string info = vx::test::RunCommand("tiffinfo '" + fax + "' 2>&1", status);
  EXPECT_EQ(status, 0) << info;
  EXPECT_NE(info.find("Image Width: 1728"), std::string::npos) << info;
  LBitmap page;
  // The source is loaded, not the fax file: the conversion repairs the attached file itself on
  // disk.
  ASSERT_EQ(page.Load(path.c_str(), 24), IMG_SUCCESS) << "the attached file was repaired";
  EXPECT_EQ(page.GetHeight(), 48);
}

TEST(JpegDnlRepair, TruncatedFilesGiveNothing) {
  const Bytes whole = DnlJpeg();
  // The cuts leave nothing, the SOI and a lone 0xFF, half the file, and all but the last 5 bytes.
  // Each must give an empty result, not a partly repaired image.
  for (size_t cut : {size_t(0), size_t(3), whole.size() / 2, whole.size() - 5})
    EXPECT_TRUE(RepairedDnlJpeg(Bytes(whole.begin(), whole.begin() + cut)).empty()) << cut;
}

}  // namespace
