/*
 * Checks how images become fax pages 1728 pixels wide at 204 x 196 dpi, and how a job's documents
 * get their fax files and colour pages. The first tests run the size arithmetic, the page
 * composition and the page naming on plain numbers and in-memory bitmaps. The Conversion tests
 * write small images below the test root, convert them, and read the results back through LBitmap,
 * LFile or tiffinfo. An AttachDoc carries the state between steps: converting fills its page files
 * and colour flag, and rerendering a printed document draws on those pages. The expected heights
 * share one sum, the fitted image plus 50 rows of margin.
 */
#include <gtest/gtest.h>

#include <string>

#include "client/core/DataFolders.h"
#include "client/core/FaxRecordServices.h"
#include "client/core/tests/ClientFixture.h"
#include "client/core/tests/RootProgramFolder.h"
#include "client/sending/ColourPages.h"
#include "client/sending/FaxPageGeometry.h"
#include "client/sending/HostFilePath.h"
#include "client/sending/ImageDocument.h"
#include "client/sending/RerenderDocument.h"
#include "client/sending/StorableDocument.h"
#include "client/core/UserDefinedData.h"
#include "platform/imaging/lbitmap.h"
#include "platform/imaging/lfile.h"
#include "tools/testmain/vx_test.h"

namespace vx::client::testing {
namespace {

// One image and the size it must be fitted to. The density is used for both axes, and 0 stands for
// an image that carries none.
struct FitCase {
  const char* what;
  int width, height, dpi;
  FittedSize fitted;
};

class Fit : public ::testing::TestWithParam<FitCase> {};

TEST_P(Fit, ImageLandsOnAFaxWidePage) {
  const FitCase& c = GetParam();
  const FittedSize size = FitImageSize(c.width, c.height, c.dpi, c.dpi);
  EXPECT_EQ(size.width, c.fitted.width);
  EXPECT_EQ(size.height, c.fitted.height);
}

// Sizes go through inches to 204 x 196 dpi, then shrink to at most 1608 wide and 2750 high,
// fractions dropped. The letter page is 8.5 x 11 inches, so 1734 x 2156; the width limit gives
// 1608 and 2156 * 1608 / 1734 = 1999. The last case is 2720 x 7840 before limiting: 1608 wide
// would still be about 4634 high, so the height decides and the width becomes 2720 * 2750 / 7840 =
// 954.
INSTANTIATE_TEST_SUITE_P(
    Pages, Fit,
    ::testing::Values(FitCase{"letter at 200 dpi, too wide", 1700, 2200, 200, {1608, 1999}},
                      // 5 x 20 inches: the height limit decides and the width keeps the aspect of 4.
                      FitCase{"long strip", 1000, 4000, 200, {715, 2750}},
                      FitCase{"small photo keeps its inches", 204, 196, 204, {204, 188}},
                      FitCase{"no density is fax density", 800, 600, 0, {800, 600}},
                      FitCase{"wide and long at once", 4000, 12000, 300, {954, 2750}}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in a parameter name, and names
      // must differ within the suite. The cast matters because isalnum is undefined for negative
      // char values.
      std::string name = info.param.what;
      for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST(FitToFaxPage, LetterPageIsComposedAtItsOffsetOnAWhitePage) {
  LBitmap page;
  ASSERT_EQ(page.Create(1700, 2200, 24), IMG_SUCCESS);
  page.SetXResolution(200);
  page.SetYResolution(200);
  page.Fill(RGB(0, 0, 255));
  ASSERT_TRUE(FitToFaxPage(page));
  EXPECT_EQ(page.GetWidth(), 1728);
  // 1999 fitted rows plus 25 white rows above and 25 below.
  EXPECT_EQ(page.GetHeight(), 2049);
  EXPECT_EQ(page.GetBitsPerPixel(), 24);
  EXPECT_EQ(page.GetXResolution(), 204);
  EXPECT_EQ(page.GetYResolution(), 196);
  // Pixels are addressed row first. The image starts at row 25, column 60, so these checks pin its
  // first and last pixel and the white just outside: above, below and to the right.
  EXPECT_EQ(page.GetPixelColor(24, 100), RGB(255, 255, 255));
  EXPECT_EQ(page.GetPixelColor(25, 60), RGB(0, 0, 255));
  EXPECT_EQ(page.GetPixelColor(25 + 1998, 60 + 1607), RGB(0, 0, 255));
  EXPECT_EQ(page.GetPixelColor(25 + 1999, 60 + 1607), RGB(255, 255, 255));
  EXPECT_EQ(page.GetPixelColor(100, 60 + 1608), RGB(255, 255, 255));
}

TEST(FitToFaxPage, BlackAndWhitePageStaysOneBit) {
  LBitmap page;
  ASSERT_EQ(page.Create(1728, 1000, 24), IMG_SUCCESS);
  page.Fill(0xFFFFFF);
  page.ColorRes(1, 0);
  page.SetXResolution(204);
  page.SetYResolution(196);
  ASSERT_TRUE(FitToFaxPage(page));
  EXPECT_EQ(page.GetBitsPerPixel(), 1);
  EXPECT_EQ(page.GetWidth(), 1728);
  // The width limit scales 1000 rows to 930 in integer arithmetic, and the margins make it 980.
  // The source already has fax density, so no inch conversion changes the figure.
  EXPECT_EQ(page.GetHeight(), 1000 * 1608 / 1728 + 50);
}

TEST(ColourPageFileName, IndexIsThreeLowerCaseHexDigits) {
  EXPECT_STREQ(ColourPageFileName("/c/job.", 16), "/c/job.010");
  EXPECT_STREQ(ColourPageFileName("/c/job.", 300), "/c/job.12c");
  EXPECT_STREQ(ColourPageFileName("/c/job.", 0), "/c/job.000");
}

class Conversion : public ClientFixture {
 protected:
  void SetUp() override {
    // The tests create their targets in the imaging work and printer folders, so these have to
    // exist first. A fatal failure here makes GoogleTest skip the test body.
    ASSERT_TRUE(PrepareRootDataFolders());
  }
  // Returns what tiffinfo prints for a client path, which is turned into a host path because the
  // command runs outside the client's file layer. The status check is an EXPECT since ASSERT
  // macros cannot be used in a function that returns a value.
  static std::string TiffInfo(const CString& file) {
    int status = 0;
    const std::string out = vx::test::RunCommand("tiffinfo '" + HostFilePath(file) + "'", status);
    EXPECT_EQ(status, 0) << out;
    return out;
  }
};

TEST_F(Conversion, EveryPageBecomesAFaxPageThatTiffinfoReads) {
  // A two-page grey TIFF at 100 dpi and a PNG without density.
  const std::string root = vx::test::Root();
  const CString tiff = (root + "/two.tif").c_str();
  LBitmap page;
  page.Create(850, 1100, 24);
  page.SetXResolution(100);
  page.SetYResolution(100);
  page.Fill(RGB(40, 40, 40));
  ASSERT_EQ(page.Save(tiff, IMG_FILE_TIF_FAX, 1, 2, 0), IMG_SUCCESS);
  // Appending the same bitmap makes the file two pages long, so a conversion that handled only the
  // first page would fail the page count below.
  ASSERT_EQ(page.Save(tiff, IMG_FILE_TIF_FAX, 1, 2, IMG_SAVE_APPEND), IMG_SUCCESS);
  const CString png = (root + "/nodpi.png").c_str();
  LBitmap photo;
  photo.Create(640, 480, 24);
  photo.SetXResolution(0);
  photo.SetYResolution(0);
  photo.Fill(RGB(200, 30, 30));
  ASSERT_EQ(photo.Save(png, IMG_FILE_PNG, 24, 2), IMG_SUCCESS);

  for (const CString& source : {tiff, png}) {
    const CString target = MakeUniqueFileName(GetImagingWorkFolder(), "tif");
    ASSERT_FALSE(target.IsEmpty());
    ASSERT_TRUE(ConvertImageToFaxFile(source, target)) << source.GetString();
    const std::string info = TiffInfo(target);
    EXPECT_NE(info.find("Image Width: 1728"), std::string::npos) << info;
    EXPECT_NE(info.find("Resolution: 204, 196"), std::string::npos) << info;
    EXPECT_NE(info.find("Bits/Sample: 1"), std::string::npos) << info;
    LFile file;
    file.SetFileName(target);
    FILEINFO fileInfo;
    ASSERT_EQ(file.GetInfo(fileInfo, IMG_FILEINFO_TOTALPAGES), IMG_SUCCESS);
    EXPECT_EQ(fileInfo.TotalPageNumber, source == tiff ? 2 : 1);
    // 850 x 1100 at 100 dpi is a letter page again, hence 2049. The PNG has no density, so its 480
    // rows are kept as they are and only the margins are added.
    EXPECT_EQ(fileInfo.Height, source == tiff ? 2049 : 480 + 50);
  }
}

TEST_F(Conversion, UnreadableImageFails) {
  const std::string junk = vx::test::Root() + "/junk.jpg";
  int status = 0;
  vx::test::RunCommand("printf 'not an image' > " + junk, status);
  const CString target = MakeUniqueFileName(GetImagingWorkFolder(), "tif");
  EXPECT_FALSE(ConvertImageToFaxFile(junk.c_str(), target));
}

// A PNG page without density: a grey ramp, or the same ramp tinted red.
CString RampPng(const std::string& name, bool tinted) {
  const std::string path = vx::test::Root() + "/" + name;
  LBitmap page;
  page.Create(256, 64, 24);
  // With no density the ramp is not scaled, so ramp column c lands at page column 60 + c. Tests
  // below rely on this to pick single pixels.
  page.SetXResolution(0);
  page.SetYResolution(0);
  for (int row = 0; row < 64; ++row)
    for (int col = 0; col < 256; ++col) page.PutPixelColor(row, col, tinted ? RGB(col, col / 3, 0) : RGB(col, col, col));
  EXPECT_EQ(page.Save(path.c_str(), IMG_FILE_PNG, 24, 2), IMG_SUCCESS);
  return path.c_str();
}

TEST_F(Conversion, OnlyAColourPageMakesTheDocumentColour) {
  AttachDoc grey("/u/grey.png", kDocUserFile), photo("/u/photo.png", kDocUserFile);
  std::vector<CString> generated;
  ASSERT_TRUE(ConvertToColourPages(RampPng("grey.png", false), "", grey, generated));
  ASSERT_TRUE(ConvertToColourPages(RampPng("photo.png", true), "", photo, generated));
  EXPECT_EQ(grey.isColour, 0) << "many shades of grey are still grey";
  EXPECT_EQ(photo.isColour, 1);
  ASSERT_EQ(generated.size(), 2u);
  EXPECT_EQ(grey.colourPageCount, 1u);
  EXPECT_EQ(std::string(grey.pageFiles[0].Right(4)), ".000");
  LBitmap written;
  ASSERT_EQ(written.Load(photo.pageFiles[0], 0), IMG_SUCCESS);
  EXPECT_EQ(written.GetWidth(), 1728);
  EXPECT_EQ(written.GetHeight(), 64 + 50);
  // The last ramp column has the value 255 and its green part is 255 / 3 = 85. Finding it
  // unchanged at the image's right edge shows that the colour page was neither scaled nor
  // dithered.
  EXPECT_EQ(written.GetPixelColor(25, 60 + 255), RGB(255, 85, 0));
}

TEST_F(Conversion, PrintedPagesGoOnceConvertedButTheWorkFileStays) {
  const CString printed1 = (std::string(GetPrinterFolder().GetString()) + "job.000").c_str();
  const CString printed2 = (std::string(GetPrinterFolder().GetString()) + "job.001").c_str();
  const CString work = MakeUniqueFileName(GetImagingWorkFolder(), "tif");
  LBitmap page;
  page.Create(100, 100, 24);
  page.Fill(0xFFFFFF);
  for (const CString& f : {printed1, printed2}) ASSERT_EQ(page.Save(f, IMG_FILE_PNG, 24, 2), IMG_SUCCESS);
  ASSERT_EQ(page.Save(work, IMG_FILE_TIF_FAX, 1, 2), IMG_SUCCESS);
  AttachDoc doc("/u/letter.doc", kDocPrinted);
  doc.workPath = work;
  std::vector<CString> generated;
  const CString base = MakeColourBaseName();
  // Three source files go in as one document. The two from the printer folder must be gone
  // afterwards, while the document's own work file has to survive, since workPath still refers to
  // it.
  RunColourPagePass(doc, {printed1, printed2, work}, base, generated);
  EXPECT_FALSE(GetFileAttributesA(printed1) != INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(GetFileAttributesA(printed2) != INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(GetFileAttributesA(work) != INVALID_FILE_ATTRIBUTES);
  ASSERT_EQ(doc.pageFiles.size(), 3u);
  // The index runs on across the source files, so the third file's page gets index 2 under the
  // common base.
  EXPECT_STREQ(doc.pageFiles[2], ColourPageFileName(base, 2));
  EXPECT_STREQ(ColourPageFileName(base, 16).Right(3), "010");
}

// Gives -1 when the file's facts cannot be read, so a broken file never passes for an empty one.
int PageCount(const CString& file) {
  LFile info;
  info.SetFileName(file);
  FILEINFO fileInfo;
  return info.GetInfo(fileInfo, IMG_FILEINFO_TOTALPAGES) == IMG_SUCCESS ? fileInfo.TotalPageNumber : -1;
}

TEST_F(Conversion, RerenderingFollowsTheCurrentSettingsAndKeepsTheFileOnCancel) {
  // A grey page converted at the middle settings: dithered, some black.
  const CString work = MakeUniqueFileName(GetImagingWorkFolder(), "tif");
  ASSERT_TRUE(ConvertImageToFaxFile(RampPng("a.png", false), work));
  AttachDoc user("/u/a.png", kDocUserFile);
  user.workPath = work;
  LBitmap before;
  ASSERT_EQ(before.Load(work, 0), IMG_SUCCESS);
  // Row 30, column 61 is the second ramp column, a grey of 1, which comes out black. This proves
  // the page has ink that the brightness change can remove.
  EXPECT_EQ(before.GetPixelColor(30, 61), RGB(0, 0, 0));

  app_.WriteProfileInt("Graphics", "Brightness", 100);
  // The callback asks for cancellation at once. The brightness has already been changed, so a run
  // that wrote its result anyway would show in the pixel comparison.
  EXPECT_FALSE(RerenderDocument(user, [] { return true; }));
  LBitmap kept;
  ASSERT_EQ(kept.Load(work, 0), IMG_SUCCESS);
  EXPECT_EQ(kept.pixels(), before.pixels()) << "a cancelled run leaves the fax file alone";

  ASSERT_TRUE(RerenderDocument(user));
  LBitmap after;
  ASSERT_EQ(after.Load(work, 0), IMG_SUCCESS);
  EXPECT_EQ(after.GetWidth(), 1728);
  EXPECT_EQ(after.GetColorCount(), 1) << "full brightness leaves a white page";
  EXPECT_EQ(PageCount(work), 1);

  // A printed document renders from its colour pages, one fax page each.
  AttachDoc printed("/u/b.doc", kDocPrinted);
  // Uses the one-page file from above again. Two pages afterwards mean that the colour pages
  // replaced its content; appending would have given three.
  printed.workPath = work;
  std::vector<CString> generated;
  ASSERT_TRUE(ConvertToColourPages(RampPng("b.png", true), "", printed, generated));
  ASSERT_TRUE(ConvertToColourPages(RampPng("c.png", true), "", printed, generated));
  ASSERT_TRUE(RerenderDocument(printed));
  EXPECT_EQ(PageCount(work), 2);
  EXPECT_NE(TiffInfo(work).find("Bits/Sample: 1"), std::string::npos);
}

// The name holds a comma and a plus sign, which would break the stored text apart. Such a file is
// copied under a storable name with its extension kept, a plain path comes back unchanged, and a
// file that cannot be copied gives an empty path.
TEST_F(Conversion, UserFileWithSeparatorsInItsNameEntersTheJobAsASafeCopy) {
  const std::string odd = vx::test::Root() + "/Smith, J+partner.png";
  RampPng("Smith, J+partner.png", true);
  const CString safe = MakeStorableDocumentPath(odd.c_str());
  ASSERT_FALSE(safe.IsEmpty());
  EXPECT_TRUE(IsStorableInUserData(safe));
  EXPECT_STREQ(safe.Right(4), ".png");
  LBitmap copy;
  ASSERT_EQ(copy.Load(safe, 24), IMG_SUCCESS);
  EXPECT_EQ(copy.GetWidth(), 256);

  AttachDocList docs;
  docs.AddDocument(safe, kDocUserFile);
  docs.AddDocument("/u/plain.txt", kDocUserFile);
  UserDefinedData data;
  ASSERT_TRUE(data.SetAttachDocList(docs));
  // Formatting and parsing again must give the same path list; a separator left in a name would
  // split it here.
  UserDefinedData read;
  read.Parse(data.Format(), kLastUserDataField);
  EXPECT_STREQ(read.GetAttachDocList().GetPathString(), docs.GetPathString());

  EXPECT_STREQ(MakeStorableDocumentPath("/u/plain.txt"), "/u/plain.txt");
  EXPECT_TRUE(MakeStorableDocumentPath((vx::test::Root() + "/missing, file.png").c_str()).IsEmpty());
}

TEST_F(Conversion, ImageDocumentsGetAFaxFileAndColourPagesByKind) {
  AttachDoc photo(RampPng("photo.png", true), kDocUserFile);
  AttachDoc grey(RampPng("grey.png", false), kDocScanned);
  std::vector<CString> generated;
  ASSERT_TRUE(ConvertImageDocument(photo, generated));
  ASSERT_TRUE(ConvertImageDocument(grey, generated));
  EXPECT_EQ(photo.isColour, 1);
  EXPECT_EQ(grey.isColour, 0);
  for (const AttachDoc* doc : {&photo, &grey}) {
    EXPECT_NE(TiffInfo(doc->workPath).find("Image Width: 1728"), std::string::npos);
    EXPECT_EQ(doc->pageFiles.size(), 1u);
  }
  // Two documents, each adding one fax file and one colour page to the list of generated files.
  EXPECT_EQ(generated.size(), 4u);

  // Ready and colour: its colour pages are rendered again under a fresh base and a fresh fax file name.
  AttachDoc ready = photo;
  // A copy of the converted photo, so the new names can be compared with those photo still holds.
  ready.kind = kDocConverted;
  const CString pages = ready.pageFiles[0];
  ready.path = pages;
  std::vector<CString> again;
  ASSERT_TRUE(ConvertImageDocument(ready, again));
  EXPECT_NE(ready.workPath, photo.workPath);
  ASSERT_EQ(ready.pageFiles.size(), 1u);
  EXPECT_NE(ready.pageFiles[0], pages);
  EXPECT_EQ(ready.colourPageCount, 1u);
  EXPECT_EQ(ready.isColour, 1);

  AttachDoc broken((vx::test::Root() + "/missing.png").c_str(), kDocUserFile);
  EXPECT_FALSE(ConvertImageDocument(broken, again));
  // A failed conversion must not leave a fax file name behind in the document.
  EXPECT_TRUE(broken.workPath.IsEmpty());
}

}  // namespace
}  // namespace vx::client::testing
