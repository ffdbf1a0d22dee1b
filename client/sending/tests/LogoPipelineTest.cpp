// The logo pipeline: the canvas shaped by the template's logo box, the image fitted, stretched
// or centred on it, and the job's logo page as libtiff's tools read it.
#include <gtest/gtest.h>

#include "client/core/tests/ClientFixture.h"
#include "client/sending/LogoPipeline.h"
#include "client/sending/tests/CoverTestSupport.h"

namespace vx::client::testing {
namespace {

using namespace vx::shared;

class Logo : public ClientFixture {
 protected:
  // A template whose logo box is `box`.
  CString Template(const CoverLogo& box, const char* name = "logo_box.pg") {
    CoverPage page;
    page.records = {box, CoverLine{1440, 1440, 10800, 1440, 0, 0, 0}};
    return WriteTemplate(name, page).c_str();
  }
  // A black image of that size.
  CString Image(int w, int h, const char* name) {
    LBitmap image;
    image.Create(w, h, 24);
    image.Fill(0);
    EXPECT_EQ(image.Save(RootPath(name).c_str(), IMG_FILE_PNG, 24, 2), IMG_SUCCESS);
    return RootPath(name).c_str();
  }
};

struct Bounds {
  int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;  // right and bottom exclusive
};
Bounds InkBounds(const LBitmapBase& b) {
  Bounds r;
  for (int y = 0; y < b.GetHeight(); ++y)
    for (int x = 0; x < b.GetWidth(); ++x)
      if (b.GetPixelColor(y, x) == 0) {
        r.left = std::min(r.left, x), r.top = std::min(r.top, y);
        r.right = std::max(r.right, x + 1), r.bottom = std::max(r.bottom, y + 1);
      }
  return r;
}

TEST_F(Logo, BoxesGiveCanvasesAndBoxesWithoutAreaAreRefused) {
  const LogoBoxPixels box = LogoBoxToPixels(CoverBox{0, 0, 4320, 1440});
  EXPECT_EQ(box.width, 609);
  EXPECT_EQ(box.height, 196);
  EXPECT_EQ(LogoCanvasHeight(box), 556);
  for (CoverBox none : {CoverBox{0, 1078, 0, 0}, CoverBox{100, 100, 100, 2000}, CoverBox{100, 100, 2000, 100}})
    EXPECT_EQ(LogoCanvasHeight(LogoBoxToPixels(none)), 0);

  SLogoSettings settings;
  settings.OriginalLogo = Image(40, 30, "small.png");
  const CString newRecord = Template(CoverLogo{0, 1078, 0, 0, ""}, "new_record.pg");
  EXPECT_EQ(BuildLogoBitmapFor(settings, newRecord), nullptr);
  LBitmap page;
  page.Load(settings.OriginalLogo);
  EXPECT_FALSE(ComposeLogoPage(page, newRecord));
  settings.OriginalLogo = RootPath("missing.png").c_str();
  EXPECT_EQ(BuildLogoBitmapFor(settings, Template(CoverLogo{0, 0, 4320, 1440, ""})), nullptr);
}

TEST_F(Logo, FittedStretchedAndCentredLogosStayOnTheCanvas) {
  const CString box = Template(CoverLogo{0, 0, 4320, 1440, ""});
  struct Case {
    int w, h, position, center;
    Bounds ink;
  } cases[] = {
      {1000, 100, 1, 1, {0, 192, 1728, 364}},   // wide: fitted to the width, centred down
      {100, 1000, 1, 1, {836, 0, 891, 556}},    // tall: fitted to the height, centred across
      {100, 1000, 1, 0, {0, 0, 55, 556}},       // tall, not centred: at the left edge
      {500, 500, 1, 1, {586, 0, 1142, 556}},    // square
      {1728, 300, 1, 0, {0, 0, 1728, 300}},     // as wide as the canvas: kept
      {100, 1000, 0, 1, {0, 0, 1728, 556}},     // stretched over the whole canvas
  };
  for (const Case& c : cases) {
    SLogoSettings s;
    s.OriginalLogo = Image(c.w, c.h, "logo.png");
    s.LogoPosition = c.position;
    s.Center = c.center;
    auto logo = BuildLogoBitmapFor(s, box);
    ASSERT_NE(logo, nullptr) << c.w << "x" << c.h;
    EXPECT_EQ(logo->GetWidth(), 1728);
    EXPECT_EQ(logo->GetHeight(), 556);
    EXPECT_EQ(logo->GetBitsPerPixel(), 1);
    const Bounds b = InkBounds(*logo);
    EXPECT_EQ(b.left, c.ink.left) << c.w << "x" << c.h;
    EXPECT_EQ(b.top, c.ink.top) << c.w << "x" << c.h;
    EXPECT_EQ(b.right, c.ink.right) << c.w << "x" << c.h;
    EXPECT_EQ(b.bottom, c.ink.bottom) << c.w << "x" << c.h;
  }
}

TEST_F(Logo, RotationTurnsTheImage) {
  // An L shape: four quarter turns give it back pixel for pixel.
  LBitmap shape;
  shape.Create(30, 20, 24);
  shape.Fill(0xFFFFFF);
  for (int y = 0; y < 20; ++y) shape.PutPixelColor(y, 0, 0);
  for (int x = 0; x < 30; ++x) shape.PutPixelColor(19, x, 0);
  LBitmap turned;
  turned.Copy(shape);
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(turned.Rotate(9000, 1, 0), IMG_SUCCESS);
    EXPECT_EQ(turned.GetWidth(), i % 2 ? 30 : 20);
  }
  EXPECT_EQ(turned.pixels(), shape.pixels());

  // In the pipeline a wide image turned by 90 degrees is fitted as a tall one; 0 or less turns nothing.
  const CString box = Template(CoverLogo{0, 0, 4320, 1440, ""});
  for (auto [rotation, tall] : {std::pair{90, true}, std::pair{0, false}, std::pair{-90, false}}) {
    SLogoSettings s;
    s.OriginalLogo = Image(1000, 100, "wide.png");
    s.Rotation = rotation;
    auto logo = BuildLogoBitmapFor(s, box);
    ASSERT_NE(logo, nullptr);
    const Bounds b = InkBounds(*logo);
    EXPECT_EQ(b.bottom - b.top > b.right - b.left, tall) << rotation;
  }
}

TEST_F(Logo, TheJobsLogoPageIsAOneStripGroup3FaxPage) {
  // The composed logo of a box 3600 x 1300 twips at (7200, 1000), saved as the wizard does.
  const CString box = Template(CoverLogo{7200, 1000, 10800, 2300, ""});
  SLogoSettings s;
  s.OriginalLogo = Image(300, 200, "source.png");
  auto logo = BuildLogoBitmapFor(s, box);
  ASSERT_NE(logo, nullptr);
  const std::string path = RootPath("job_logo.tif");
  ASSERT_EQ(logo->Save(path.c_str(), IMG_FILE_TIF_FAX, 1, 0, 0), IMG_SUCCESS);
  ASSERT_TRUE(SaveLogoPage(box, path.c_str()));

  int status = 0;
  const std::string info = vx::test::RunCommand("tiffinfo " + path, status);
  ASSERT_EQ(status, 0) << info;
  for (const char* fact : {"Image Width: 1728 Image Length: 2156", "CCITT Group 3", "FillOrder: lsb-to-msb",
                           "Resolution: 204, 196 pixels/inch", "Rows/Strip: 2156", "Bits/Sample: 1"})
    EXPECT_NE(info.find(fact), std::string::npos) << fact << "\n" << info;
  // Decoded again: the logo lies inside its box, pixels (1016, 136) to (1524, 313), and nowhere else.
  LBitmap page;
  ASSERT_EQ(page.Load(path.c_str()), IMG_SUCCESS);
  const Bounds b = InkBounds(page);
  EXPECT_GE(b.left, 1016);
  EXPECT_GE(b.top, 136);
  EXPECT_LE(b.right, 1524);
  EXPECT_LE(b.bottom, 313);
  EXPECT_GT(b.right - b.left, 200) << "the logo is there";

  // Nothing to load, or a template without a box: false, and the file is left alone.
  EXPECT_FALSE(SaveLogoPage(box, RootPath("missing.tif").c_str()));
  const std::string kept = RootPath("kept.png");
  Image(20, 20, "kept.png");
  EXPECT_FALSE(SaveLogoPage(Template(CoverLogo{0, 1078, 0, 0, ""}, "nobox.pg"), kept.c_str()));
  LBitmap still;
  ASSERT_EQ(still.Load(kept.c_str()), IMG_SUCCESS);
  EXPECT_EQ(still.GetWidth(), 20);
}

TEST_F(Logo, SettingsLiveUnderSending) {
  SLogoSettings fresh = LoadLogoSettings();
  EXPECT_EQ(fresh, SLogoSettings());
  EXPECT_EQ(fresh.LogoPosition, 1);
  EXPECT_EQ(fresh.Center, 1);
  EXPECT_EQ(fresh.Rotation, 0);
  EXPECT_EQ(GetCoverTemplateIndex(), 2);

  SCoverPageSettings cover;
  cover.templatePath = "x.pg";
  cover.templateIndex = 1;
  SCoverPageSettings copy = cover.SetLogo("a.png", 0, 0, 180, "b.tif");
  SaveLogoSettings(copy);
  EXPECT_EQ(app_.GetProfileString("Sending", "OriginalLogo"), "a.png");
  EXPECT_EQ(app_.GetProfileInt("Sending", "Rotation", -1), 180);
  EXPECT_EQ(LoadLogoSettings(), static_cast<const SLogoSettings&>(copy));
  SetCoverTemplateIndex(0);
  EXPECT_EQ(GetCoverTemplateIndex(), 0);

  SLogoSettings& base = copy;
  base.Reset();  // the record's own reset: the template too
  EXPECT_EQ(copy.templateIndex, -1);
  EXPECT_TRUE(copy.templatePath.IsEmpty());
  EXPECT_EQ(static_cast<const SLogoSettings&>(copy), SLogoSettings());
}

}  // namespace
}  // namespace vx::client::testing
