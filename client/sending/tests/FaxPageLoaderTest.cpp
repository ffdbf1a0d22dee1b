#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "client/core/DataFolders.h"
#include "client/sending/FaxPageLoader.h"
#include "client/sending/tests/CoverTestSupport.h"
#include "client/sending/tests/DnlJpeg.h"
#include "client/sending/tests/FaxPagesSupport.h"
#include "portmonitor/PageWriters.h"
#include "shared/CoverFile.h"

namespace vx::client::testing {
namespace {

class Loader : public RecordFixture {
 protected:
  // Loads a record of the given state, files and cover into the loader.
  void Load(int log, const std::string& fileList, const std::string& userData = "1,0,0,0,,0,0",
            const std::string& cover = "") {
    HeldRecord held(MakeJob({.log = log, .userData = userData, .fileList = fileList, .cover = cover}));
    ASSERT_TRUE(loader_.LoadFaxDocuments(held.get()));
  }
  std::vector<int> Marks() {
    std::vector<int> marks;
    for (int i = 0; i < loader_.GetPageCount(); ++i) {
      LBitmap* page = loader_.LoadPage(i);
      marks.push_back(page ? ReadMark(*page) : -2);
    }
    return marks;
  }
  FaxPageLoader loader_;
};

TEST_F(Loader, ColourJobWithCoverGivesCoverThenEveryDocumentPageInOrder) {
  const std::string cover = WriteTemplate("cover.pg", {});
  // Document page files are a base name and a three-digit hexadecimal index.
  const std::string a1 = WriteFaxTiff("a000", 1, 1), a2 = WriteFaxTiff("a001", 1, 2);
  const std::string b = WriteFaxTiff("b000", 3, 3);
  Load(4, "/jobs/fax.tif", UserDataWith({{a1, a2}, {b}}, true), cover);
  EXPECT_TRUE(loader_.HasCoverPage());
  EXPECT_EQ(Marks(), (std::vector<int>{-1, 1, 2, 3, 4, 5}));
  EXPECT_EQ(loader_.LoadPage(0)->GetWidth(), kFullPageWidth);
  EXPECT_EQ(loader_.LoadPage(-1), nullptr);
  EXPECT_EQ(loader_.LoadPage(loader_.GetPageCount()), nullptr);
  EXPECT_FALSE(loader_.LoadFaxDocuments(nullptr));
  EXPECT_EQ(loader_.GetPageCount(), 0);
}

// A job the server has dialled shows the cover page as it went out, kept under the job's ID in
// the data folder; a waiting job, or one whose sent page is missing, has it drawn from the
// template.
TEST_F(Loader, ADialledJobShowsTheCoverPageItSent) {
  constexpr int32_t kJob = 4711;  // the data folder may be shared with other cases: a job of its own
  const std::string cover = WriteTemplate("cover.pg", {});
  const std::string fax = WriteFaxTiff("fax.tif", 1, 1);
  const std::string sent = vx::shared::SentCoverPagePath(std::string(GetDataRootFolder()), kJob);
  CreateDirectoryA((std::string(GetDataRootFolder()) + vx::shared::kSentCoverFolderName).c_str(), nullptr);
  ASSERT_TRUE(CopyFileA(WriteFaxTiff("as-sent.tif", 1, 7).c_str(), sent.c_str(), FALSE));
  const auto load = [&](int log) {
    HeldRecord held(MakeJob({.id = kJob, .log = log, .userData = "1,0,0,0,,0,0", .fileList = fax, .cover = cover}));
    ASSERT_TRUE(loader_.LoadFaxDocuments(held.get()));
  };
  for (int log : {4, 8, 2}) {
    load(log);
    EXPECT_TRUE(loader_.HasCoverPage()) << log;
    EXPECT_EQ(Marks(), (std::vector<int>{7, 1})) << log;
    loader_.ReleasePage(0);
    EXPECT_EQ(ReadMark(*loader_.LoadPage(0)), 7) << "the cover page is the file's, read again";
  }
  load(1);
  EXPECT_EQ(Marks(), (std::vector<int>{-1, 1})) << "not yet dialled: drawn from the template";
  DeleteFileA(sent.c_str());
  load(4);
  EXPECT_EQ(Marks(), (std::vector<int>{-1, 1})) << "no page kept: drawn from the template";
}

TEST_F(Loader, CoverPageByExtensionInEitherCase) {
  const std::string fax = WriteFaxTiff("fax.tif", 1);
  for (auto [name, pages] : {std::pair{"c.PG", 2}, {"c.Qvc", 2}, {"c.doc", 1}, {"missing.pg", 1}}) {
    if (std::string(name) != "missing.pg") WriteTemplate(name, {});
    Load(4, fax, "1,0,0,0,,0,0", RootPath(name));
    EXPECT_EQ(loader_.GetPageCount(), pages) << name;
  }
}

TEST_F(Loader, SentBlackAndWhiteJobShowsItsFaxFileAndReceivedFaxItsPageFiles) {
  Load(8, WriteFaxTiff("sent.tif", 3));
  EXPECT_EQ(Marks(), (std::vector<int>{0, 1, 2}));
  // A received fax lists its last page file; 000 .. 002 are its pages.
  const std::string base = vx::test::Root() + "/rx.";
  for (int i = 0; i < 3; ++i) WriteFaxTiff("rx.00" + std::to_string(i), 1, 7 + i);
  Load(16, base + "002");
  EXPECT_EQ(Marks(), (std::vector<int>{7, 8, 9}));
}

TEST_F(Loader, FileListedTwiceGivesItsPagesTwice) {
  const std::string a = WriteFaxTiff("a.tif", 2, 4);
  Load(16, a + "+" + a);
  EXPECT_EQ(Marks(), (std::vector<int>{4, 5, 4, 5}));
}

struct GeometryCase {
  const char* name;
  PageSpec spec;
  int width, height;
  double yScale;
};

class Geometry : public Loader, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(Geometry, PagesBecomeSquarePixelledFullPages) {
  const GeometryCase& c = GetParam();
  Load(16, WriteFaxTiff("page.tif", 1, 2, c.spec));
  LBitmap* page = loader_.LoadPage(0);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetWidth(), c.width);
  EXPECT_EQ(page->GetHeight(), c.height);
  EXPECT_EQ(ReadMark(*page, c.yScale), 2);
  // Below the page's own rows the canvas is white.
  EXPECT_EQ(page->GetPixelColor(page->GetHeight() - 1, 0), 0xFFFFFFu);
  EXPECT_EQ(page->GetPixelColor(page->GetHeight() - 1, page->GetWidth() - 1), 0xFFFFFFu);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Geometry,
    ::testing::Values(GeometryCase{"short", {1728, 1000, 204, 196}, 1728, 2156, 1},
                      GeometryCase{"wide", {2000, 2300, 204, 196}, 2000, 2300, 1},
                      GeometryCase{"standard", {1728, 1100, 204, 98}, 1728, 2289, 204.0 / 98},
                      GeometryCase{"fine", {1728, 2200, 204, 196}, 1728, 2200, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Loader, ReleaseKeepsTheRenderedCoverButFreesFilePages) {
  const std::string fax = WriteFaxTiff("fax.tif", 1, 3);
  Load(4, fax, "1,0,0,0,,0,0", WriteTemplate("c.pg", {}));
  LBitmap* cover = loader_.LoadPage(0);
  loader_.ReleasePage(0);
  EXPECT_EQ(loader_.LoadPage(0), cover);
  loader_.ReleasePage(1);
  loader_.ReleasePage(99);
  // Page 1 comes back from its file; without a cover, page 0 is an ordinary page.
  std::remove(fax.c_str());
  EXPECT_EQ(loader_.LoadPage(1), nullptr);
  Load(4, WriteFaxTiff("fax2.tif", 1, 3));
  ASSERT_NE(loader_.LoadPage(0), nullptr);
  loader_.ReleasePage(0);
  std::remove((vx::test::Root() + "/fax2.tif").c_str());
  EXPECT_EQ(loader_.LoadPage(0), nullptr);
}

// A received colour page whose height follows its scan in a DNL segment: its facts cannot be read
// before the repair, which comes first.
TEST_F(Loader, AColourJpegPageWithItsHeightInADnlSegmentIsRepairedAndShown) {
  const std::string jpeg = WriteColourJpeg("dnl000", 2);
  MakeDnlJpeg(jpeg);
  LBitmap refused;
  ASSERT_NE(refused.Load(jpeg.c_str(), 24), IMG_SUCCESS) << "the fixture has no height before the repair";
  Load(4, "", UserDataWith({{jpeg}}, true));
  ASSERT_EQ(loader_.GetPageCount(), 1);
  LBitmap* page = loader_.LoadPage(0);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(ReadMark(*page), 2);
}

TEST_F(Loader, ColourJpegPagesLoadWithoutTheirFilesChanging) {
  const std::string jpeg = WriteColourJpeg("colour000", 1);
  auto bytes = [](const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string before = bytes(jpeg);
  Load(4, "", UserDataWith({{jpeg}}, true));
  ASSERT_EQ(loader_.GetPageCount(), 1);
  EXPECT_FALSE(loader_.IsColourFax());
  LBitmap* page = loader_.LoadPage(0);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(ReadMark(*page), 1);
  EXPECT_TRUE(loader_.IsColourFax());
  EXPECT_EQ(bytes(jpeg), before);
}

}  // namespace
}  // namespace vx::client::testing

namespace vx::client::testing {
namespace {

TEST_F(Loader, ColourPrintJobPagesAsThePrinterPortNamesThem) {
  // The printer port writes page n of a printed document as the document's name with "." and n in
  // three or more lower-case hexadecimal digits; the job keeps the last name, here with upper-case
  // digits as an older client stored them.
  const std::string job = vx::test::Root() + "/printed.tif";
  constexpr int kPages = 27;
  std::vector<std::string> names;
  for (int p = 0; p < kPages; ++p) {
    names.push_back(peltrane::MakePageFileName(job, DWORD(p)));
    MarkedPage(p, {400, 600, 200, 200}, RGB(0, 0, 200)).Save(names.back().c_str(), IMG_FILE_PNG, 24, 0);
  }
  ASSERT_EQ(names.back(), vx::test::Root() + "/printed.01a");
  std::string userData = UserDataWith({names}, true);
  const size_t last = userData.find("printed.01a");
  ASSERT_NE(last, std::string::npos);
  userData.replace(last, 11, "printed.01A");
  Load(1, "", userData);
  ASSERT_EQ(loader_.GetPageCount(), kPages);
  for (int p = 0; p < kPages; ++p) {
    EXPECT_EQ(std::string(loader_.GetPageFile(p).GetString()), names[size_t(p)]);
    LBitmap* page = loader_.LoadPage(p);
    ASSERT_NE(page, nullptr) << names[size_t(p)];
    EXPECT_EQ(ReadMark(*page), p);
    loader_.ReleasePage(p);
  }
}

}  // namespace
}  // namespace vx::client::testing
