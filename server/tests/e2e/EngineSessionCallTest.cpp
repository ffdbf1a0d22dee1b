// One send of the server's engine session through modemsim's class 1 modem to spandsp's fax
// terminal, with everything the server's factory gives a session: the import filter's pages, the
// banner line from the record, the data path for the port's class. libtiff judges what arrived.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "engine/tests/support/EngineFakes.h"
#include "engine/tests/support/RealCalls.h"
#include "server/EngineFaxSession.h"
#include "server/ImagingFilters.h"
#include "tools/testmain/vx_test.h"

namespace vx::server {
namespace {

namespace fsr = shared::fsr;
using engine::testing::MakeFaxPage;
using engine::testing::ModemSim;
using engine::testing::ReadTextFile;
using engine::testing::ReadWithLibtiff;

TEST(EngineSessionCall, SpandspReceivesTheCoverPageAndTheBannerAboveThePagePixelForPixel) {
  const int port = 11;
  const std::string dir = vx::test::Root();
  const std::string source = dir + "/page.tif", received = dir + "/received.tif", result = dir + "/result.json";
  std::vector<imaging::BilevelPage> pages = {MakeFaxPage(130, 1)};
  std::string error;
  ASSERT_TRUE(engine::testing::WriteFaxTiff(source, pages, false, &error)) << error;
  // A template without any record: a blank cover page, drawn for the session by the server's renderer.
  const std::string cover = dir + "/blank.pg";
  std::ofstream(cover, std::ios::binary).write("\0\0\0\0", 4);
  ModemSim sim(vx::test::ProgramPath("modemsim"), port,
               {"--receive", received, "--result", result, "--ident", "SPANDSP PEER", "--modems", "v27,v29"});
  ASSERT_TRUE(sim.WaitReady());

  ImportFilter filter;
  ASSERT_TRUE(filter.Load("px32fax.dil"));
  engine::testing::CollectingLog log;
  EngineSessionSettings settings;
  settings.import_filter = &filter;
  settings.data_folder = dir + "/user";
  settings.profile_path = dir + "/user/sarvane.INI";
  EngineFaxSessionFactory factory(settings);

  engine::SessionSetup setup;
  auto& r = setup.record;
  r.SetText(shared::FaxText::kDestFax, "555-1234");
  r.SetText(shared::FaxText::kFileList, source);
  r.SetText(shared::FaxText::kBannerText, "SESSION TEST|CENTRE|RIGHT");
  r.SetText(shared::FaxText::kCoverFile, cover);
  r.SetChars(fsr::kLocalID, "12345");
  r.Set(fsr::kPort, int16_t(port));
  r.Set(fsr::kFaxClass, int16_t(1));
  r.Set(fsr::kRetries, 1);
  const std::vector<uint8_t> banner = BannerRows(r, settings.profile_path, nullptr);
  ASSERT_FALSE(banner.empty());

  std::unique_ptr<FaxSession> session = factory.Create(port, &log);
  ASSERT_EQ(session->InitSend(std::move(setup)), 0);
  EXPECT_EQ(session->Status(), 2);
  int run = session->Run();
  shared::FaxSendRecord done = session->Record();
  session.reset();

  std::string transcript;
  for (auto& l : log.Lines()) transcript += l + "\n";
  ASSERT_EQ(run, 0) << transcript;
  EXPECT_EQ(done.Get(fsr::kTotalPages), 2);
  EXPECT_EQ(done.Get(fsr::kPagesSent), 2);
  EXPECT_EQ(done.Get(fsr::kSpeed), 9600);
  EXPECT_NE(done.GetChars(fsr::kRemoteID).find("SPANDSP PEER"), std::string::npos);
  ASSERT_EQ(sim.Wait(30), 0);
  std::string json = ReadTextFile(result);
  EXPECT_NE(json.find("\"status\":0,"), std::string::npos) << json;

  // What arrived: the blank cover page, then the page, each under the banner strip.
  auto got = ReadWithLibtiff(received);
  ASSERT_EQ(got.size(), 2u);
  const size_t stride = pages[0].stride();
  const size_t banner_rows = banner.size() / stride;
  auto top = [&](const imaging::BilevelPage& p) { return std::vector<uint8_t>(p.rows.begin(), p.rows.begin() + long(banner.size())); };
  auto below = [&](const imaging::BilevelPage& p) { return std::vector<uint8_t>(p.rows.begin() + long(banner.size()), p.rows.end()); };
  ASSERT_GT(size_t(got[0].height), banner_rows + 1000) << "the cover page is a whole page";
  EXPECT_TRUE(top(got[0]) == banner) << "the banner strip on the cover page differs";
  std::vector<uint8_t> blank = below(got[0]);
  EXPECT_EQ(std::count(blank.begin(), blank.end(), 0), long(blank.size())) << "the blank cover page has ink";
  ASSERT_EQ(size_t(got[1].height), banner_rows + size_t(pages[0].height));
  EXPECT_TRUE(top(got[1]) == banner) << "the banner strip differs";
  EXPECT_TRUE(below(got[1]) == pages[0].rows) << "the page differs";
}

}  // namespace
}  // namespace vx::server
