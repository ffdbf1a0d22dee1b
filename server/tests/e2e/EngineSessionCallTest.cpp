// One send of the server's engine session through modemsim's class 1 modem to spandsp's fax
// terminal, with everything the server's factory gives a session: the import filter's pages, the
// banner line from the record, the data path for the port's class. libtiff judges what arrived.
#include <gtest/gtest.h>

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

TEST(EngineSessionCall, SpandspReceivesTheBannerAndThePagePixelForPixel) {
  const int port = 11;
  const std::string dir = vx::test::Root();
  const std::string source = dir + "/page.tif", received = dir + "/received.tif", result = dir + "/result.json";
  std::vector<imaging::BilevelPage> pages = {MakeFaxPage(130, 1)};
  std::string error;
  ASSERT_TRUE(engine::testing::WriteFaxTiff(source, pages, false, &error)) << error;
  ModemSim sim(MODEMSIM_PATH, port, {"--receive", received, "--result", result, "--ident", "SPANDSP PEER",
                                     "--modems", "v27,v29"});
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
  EXPECT_EQ(done.Get(fsr::kPagesSent), 1);
  EXPECT_EQ(done.Get(fsr::kSpeed), 9600);
  EXPECT_NE(done.GetChars(fsr::kRemoteID).find("SPANDSP PEER"), std::string::npos);
  ASSERT_EQ(sim.Wait(30), 0);
  std::string json = ReadTextFile(result);
  EXPECT_NE(json.find("\"status\":0,"), std::string::npos) << json;

  // What arrived is the banner strip above the page, row for row.
  auto got = ReadWithLibtiff(received);
  ASSERT_EQ(got.size(), 1u);
  const size_t banner_rows = banner.size() / pages[0].stride();
  ASSERT_EQ(size_t(got[0].height), banner_rows + size_t(pages[0].height));
  std::vector<uint8_t> top(got[0].rows.begin(), got[0].rows.begin() + long(banner.size()));
  std::vector<uint8_t> rest(got[0].rows.begin() + long(banner.size()), got[0].rows.end());
  EXPECT_TRUE(top == banner) << "the banner strip differs";
  EXPECT_TRUE(rest == pages[0].rows) << "the page differs";
}

}  // namespace
}  // namespace vx::server
