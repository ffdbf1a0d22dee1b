// The four stock templates: the client's renderer and the server's draw them alike (the server's
// page read back by libtiff), the first start's adjustment for the system language is done once
// whatever the number of runs, and each template is kept as a picture with a record and a logo.
#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "client/core/DataFolders.h"
#include "client/core/tests/ClientFixture.h"
#include "client/core/tests/RootProgramFolder.h"
#include "client/sending/HostFilePath.h"
#include "client/sending/LogoPipeline.h"
#include "client/sending/StockTemplates.h"
#include "client/sending/tests/CoverTestSupport.h"
#include "platform/kernel/clock.h"
#include "server/CoverPageRenderer.h"
#include "server/ImagingFilters.h"
#include "server/tests/TiffTestSupport.h"
#include "tools/testmain/vx_test.h"

namespace vx::client::testing {
namespace {

using namespace vx::shared;
using Bytes = std::vector<uint8_t>;

Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A pristine copy of a stock template under its own name (the adjustment knows it by name).
std::string Pristine(const char* file, const std::string& folder = "coverpgs") {
  std::filesystem::create_directories(RootPath(folder));
  const std::string path = RootPath(folder + "/" + file);
  std::filesystem::copy_file(vx::test::BuildPath(std::string("coverpgs/") + file), path,
                             std::filesystem::copy_options::overwrite_existing);
  return path;
}

int Localize(const std::string& path) {
  TXCoverPageFile file;
  if (!file.OpenForUpdate(path.c_str())) return -1;
  const int result = file.LocalizeTemplate();
  file.Close();
  return result;
}

class StockCovers : public ClientFixture {
 protected:
  void SetUp() override { ASSERT_TRUE(import_.Load("px32fax.dil")); }
  ImportFilter import_;
};

// A logo: a framed black disc with a bar, so its place and shape show on the page.
std::string LogoSource() {
  LBitmap logo;
  logo.Create(400, 240, 24);
  logo.Fill(0xFFFFFF);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 400; ++x) {
      const int dx = x - 120, dy = y - 120;
      const bool disc = dx * dx + dy * dy < 100 * 100;
      const bool frame = x < 6 || y < 6 || x >= 394 || y >= 234;
      const bool bar = x > 250 && x < 380 && y > 100 && y < 140;
      if (disc || frame || bar) logo.PutPixelColor(y, x, 0);
    }
  logo.Save(RootPath("logo_source.png").c_str(), IMG_FILE_PNG, 24, 2);
  return RootPath("logo_source.png");
}

TEST_F(StockCovers, ClientAndServerDrawTheSamePages) {
  kernel::ManualClock clock(1'121'177'109'000);  // 12 July 2005 14:05:09 UTC
  kernel::SetClockForTesting(&clock);
  const FaxSendRecord record = vx::server::test::SampleJobRecord();
  const std::string source = LogoSource();
  for (const StockTemplate& stock : kStockTemplates) {
    for (bool localized : {false, true}) {
      const std::string name = stock.file;
      const std::string path = Pristine(stock.file);
      if (localized) ASSERT_EQ(Localize(path), 1) << name;
      // The job's cover file: the template with its logo page, as the send wizard makes it.
      SLogoSettings logo;
      logo.OriginalLogo = source.c_str();
      auto composed = BuildLogoBitmapFor(logo, path.c_str());
      ASSERT_NE(composed, nullptr) << name;
      const std::string logo_page = RootPath("job_logo.tif");
      ASSERT_EQ(composed->Save(logo_page.c_str(), IMG_FILE_TIF_FAX, 1, 0, 0), IMG_SUCCESS);
      ASSERT_TRUE(SaveLogoPage(path.c_str(), logo_page.c_str()));
      const std::string job = RootPath("job.qvc");
      ASSERT_EQ(WriteLogoRecord(path, job, logo_page), kLogoWritten);

      RenderedPage client;
      std::string error;
      ASSERT_TRUE(RenderClient(job, &client, &record, &error)) << name;
      EXPECT_EQ(error, "") << name;
      vx::server::test::CollectedLog log;
      std::filesystem::remove(RootPath("server.tif"));  // the filter adds pages to a file that is there
      ASSERT_TRUE(vx::server::DrawCoverPageFile(job, RootPath("server.tif"), record, &import_, &log)) << log.text;
      vx::server::test::TiffPage server;
      ASSERT_TRUE(vx::server::test::ReadTiff(RootPath("server.tif"), &server));
      ASSERT_EQ(server.width, 1728);
      ASSERT_EQ(server.height, 2156);

      // Pixel for pixel. The two renderers' rules differ for rectangles only: the client "draw[s]
      // the rectangle outline ... with that pen and the context's current brush (the default
      // white brush, so the inside is painted white); when the fill flag is 1, fill the area from
      // (left, top) up to, not including, (right, bottom) ... over the outline", while the server
      // draws the outline with no brush unless the fill flag is 1, and then fills with the
      // outline's own call. No stock template lets that show: nothing lies under an unfilled
      // rectangle, and every filled one has a solid pen of its fill colour. So no box is excepted.
      // Eight pixels a byte: the server's set bits are ink, the client's (rows bottom-up) white.
      int differences = 0, first_x = -1, first_y = -1;
      for (int y = 0; y < 2156; ++y) {
        const uint8_t* theirs = &server.rows[size_t(y) * 216];
        const uint8_t* ours = &client.bits[size_t(2155 - y) * 216];
        for (int b = 0; b < 216; ++b) {
          const uint8_t differ = uint8_t(theirs[b] ^ uint8_t(~ours[b]));
          if (!differ) continue;
          if (differences == 0) first_x = b * 8 + std::countl_zero(differ), first_y = y;
          differences += std::popcount(differ);
        }
      }
      EXPECT_EQ(differences, 0) << name << (localized ? " localized" : "") << ": first at " << first_x << ","
                                << first_y;
      EXPECT_GT(client.InkInArea(0, 0, 1728, 2156), 20000) << name;
      if (localized) SavePageArtefact(client, "stock_cover_" + name.substr(0, name.size() - 3) + ".png");
      if (differences)  // the server's page beside the client's, for a person to compare
        std::filesystem::copy_file(RootPath("server.tif"), std::string(std::getenv("VX_BUILD_DIR")) +
                                                               "/test-artefacts/server_" + name + ".tif",
                                   std::filesystem::copy_options::overwrite_existing);
    }
  }
  kernel::SetClockForTesting(nullptr);
}

TEST_F(StockCovers, AdjustingForTheLanguageIsDoneOnce) {
  const LANGID languages[] = {0x0409, 0x040C, 0x040B, 0x0401, 0x0419, 0x0411, 0x0804, 0x0412};
  for (const StockTemplate& stock : kStockTemplates) {
    for (LANGID language : languages) {
      kernel::SetLanguageForTesting(language);
      const std::string path = Pristine(stock.file);
      const Bytes pristine = ReadBytes(path);
      ASSERT_EQ(Localize(path), 1);
      const Bytes once = ReadBytes(path);
      ASSERT_EQ(Localize(path), 1);
      EXPECT_EQ(ReadBytes(path), once) << stock.file << " " << language;
      EXPECT_NE(once, pristine) << stock.file << " " << language;
      // Only boxes and line ends move: the texts, fonts and the other records stay.
      CoverPage before, after;
      ASSERT_TRUE(ParseCoverPage(pristine, &before));
      ASSERT_TRUE(ParseCoverPage(once, &after));
      ASSERT_EQ(before.records.size(), after.records.size());
      for (size_t i = 0; i < before.records.size(); ++i) {
        if (auto* t = std::get_if<CoverText>(&before.records[i])) EXPECT_EQ(t->text, std::get<CoverText>(after.records[i]).text);
        if (std::holds_alternative<CoverFont>(before.records[i]) || std::holds_alternative<CoverRect>(before.records[i]) ||
            std::holds_alternative<CoverLogo>(before.records[i]))
          EXPECT_EQ(before.records[i], after.records[i]);
        if (std::string(stock.file) == "Standard.pg" && std::holds_alternative<CoverLine>(before.records[i]))
          EXPECT_EQ(before.records[i], after.records[i]) << "the standard template's lines never move";
      }
      kernel::SetLanguageForTesting(0);
    }
  }
}

// The records of one kind in a file, in file order.
template <class Record>
std::vector<Record> RecordsOf(const std::string& path) {
  CoverPage page;
  EXPECT_TRUE(ReadCoverPageFile(path, &page));
  std::vector<Record> out;
  for (auto& r : page.records)
    if (auto* x = std::get_if<Record>(&r)) out.push_back(*x);
  return out;
}

// The telling rules, read back from the adjusted files.
TEST_F(StockCovers, TheRulesOfEachTemplate) {
  auto texts = [](const std::string& path) { return RecordsOf<CoverText>(path); };
  auto lines = [](const std::string& path) { return RecordsOf<CoverLine>(path); };
  auto find = [](const std::vector<CoverText>& all, const std::string& text, int nth = 0) {
    for (const CoverText& t : all)
      if (t.text == text && nth-- == 0) return t;
    ADD_FAILURE() << "no text " << text;
    return CoverText{};
  };

  // Standard: the title widens only for some languages; the date label always.
  for (auto [language, left, right] : {std::tuple{0x0409, 0, 0}, std::tuple{0x040C, -100, 500},
                                       std::tuple{0x0419, -200, 500}, std::tuple{0x040B, -100, 300}}) {
    kernel::SetLanguageForTesting(LANGID(language));
    const std::string path = Pristine("Standard.pg", "lang" + std::to_string(language));
    const CoverText title = find(texts(path), "Fax"), date = find(texts(path), "Date:");
    ASSERT_EQ(Localize(path), 1);
    const CoverText title2 = find(texts(path), "Fax"), date2 = find(texts(path), "Date:");
    EXPECT_EQ(title2.left - title.left, left) << language;
    EXPECT_EQ(title2.right - title.right, right) << language;
    EXPECT_EQ(date2.right - date.right, 500);
    EXPECT_EQ(date2.bottom - date.bottom, 100);
    kernel::SetLanguageForTesting(0);
  }
  // Simple: the first company label moves by 50, the second by 350, the fax label after two by 250.
  {
    const std::string path = Pristine("Simple.pg");
    const auto before = texts(path);
    ASSERT_EQ(Localize(path), 1);
    const auto after = texts(path);
    EXPECT_EQ(find(after, "Company:", 0).top - find(before, "Company:", 0).top, 50);
    EXPECT_EQ(find(after, "Company:", 1).top - find(before, "Company:", 1).top, 350);
    EXPECT_EQ(find(after, "Fax:").top - find(before, "Fax:").top, 250);
    EXPECT_EQ(lines(path)[0].y1, 6290);
  }
  // Urgent: the rule at 6000 moves to 6900; confidential: the grid's columns and rules grow.
  {
    const std::string path = Pristine("Urgent.pg");
    ASSERT_EQ(Localize(path), 1);
    const auto l = lines(path);
    EXPECT_TRUE(std::any_of(l.begin(), l.end(), [](const CoverLine& x) { return x.y1 == 6900 && x.y2 == 6900; }));
    EXPECT_FALSE(std::any_of(l.begin(), l.end(), [](const CoverLine& x) { return x.y1 == 6000; }));
  }
  {
    const std::string path = Pristine("Cnfdentl.pg");
    ASSERT_EQ(Localize(path), 1);
    int columns = 0, frame = 0, rules = 0;
    for (const CoverLine& l : lines(path)) {
      columns += l.x1 == l.x2 && l.y2 == 8780;
      frame += l.x1 == l.x2 && l.y1 == 9100 && l.y2 == 12150;
      rules += l.y1 == l.y2 && (l.y1 == 9100 || l.y1 == 8790);
    }
    EXPECT_EQ(columns, 3);
    EXPECT_EQ(frame, 2);
    EXPECT_EQ(rules, 2);
  }
  // Opened for reading only, nothing is adjusted.
  TXCoverPageFile read_only;
  ASSERT_EQ(read_only.Open(Pristine("Urgent.pg").c_str()), 1);
  EXPECT_EQ(read_only.LocalizeTemplate(), 0);
}

TEST_F(StockCovers, TheFirstStartAdjustsTheUsersCopies) {
  ASSERT_TRUE(PrepareRootDataFolders());
  const CString folder = GetStockTemplatePath(-1);
  EXPECT_EQ(folder, GetCoverPagesFolder());
  EXPECT_EQ(folder.Right(1), "\\") << "the folder with its separator";
  EXPECT_EQ(GetStockTemplatePath(3), folder + "Urgent.pg");
  EXPECT_EQ(GetStockTemplatePath(4), folder);
  EXPECT_EQ(GetStockTemplateTitle(0), "Confidential");
  EXPECT_EQ(GetStockTemplateTitle(2), "Standard");
  EXPECT_EQ(GetStockTemplateTitle(4), "");
  EXPECT_EQ(GetStockTemplateTitle(-1), "");

  // The user's copies (Simple.pg left out: one missing is passed over) against copies adjusted
  // one by one, on a French system; a second first start changes nothing.
  kernel::SetLanguageForTesting(0x040C);
  const std::string user = HostFilePath(folder);
  for (const char* file : {"Cnfdentl.pg", "Standard.pg", "Urgent.pg"}) {
    std::filesystem::copy_file(vx::test::BuildPath(std::string("coverpgs/") + file), user + file);
    ASSERT_EQ(Localize(Pristine(file, "one_by_one")), 1);
  }
  LocalizeStockTemplates();
  LocalizeStockTemplates();
  for (const char* file : {"Cnfdentl.pg", "Standard.pg", "Urgent.pg"})
    EXPECT_EQ(ReadBytes(user + file), ReadBytes(RootPath(std::string("one_by_one/") + file))) << file;
  EXPECT_FALSE(std::filesystem::exists(user + "Simple.pg"));
  kernel::SetLanguageForTesting(0);
}

}  // namespace
}  // namespace vx::client::testing
