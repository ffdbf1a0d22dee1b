// The server receiving from a sender that waits for silence after its training check before it
// listens for the answer (modemsim's far end taught to, as many class 1 senders do with AT+FRS):
// the answer must leave that silence, at every speed. And a sender that never hears the answer:
// the call fails with its cause, and no Received record or page file is left behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/tests/support/RealCalls.h"
#include "server/ServerMessages.h"
#include "server/tests/e2e/ServerOnModems.h"
#include "tools/testmain/vx_test.h"

namespace vx::server {
namespace {

using engine::testing::MakeFaxPage;
using engine::testing::ModemSim;
using engine::testing::ReadTextFile;
using engine::testing::ReadWithLibtiff;
using testing::JsonNumber;
using testing::JsonText;
using testing::kFailed;
using testing::kReceived;

constexpr int kPort = 1;

struct SenderCase {
  const char* name;
  std::vector<std::string> far;  // modemsim's options for the far end
  int speed;                     // 0: the answer is never heard, the call fails
};
void PrintTo(const SenderCase& c, std::ostream* os) { *os << c.name; }

class CautiousSender : public testing::ServerOnModems, public ::testing::WithParamInterface<SenderCase> {
 protected:
  // {"list":L,"operation":3,...}: a record added to list L.
  static std::function<bool(const std::string&)> AddedTo(long list) {
    return [list](const std::string& l) { return JsonNumber(l, "list") == list && JsonNumber(l, "operation") == kEventAdded; };
  }
};

TEST_P(CautiousSender, TwoFinePagesArriveWholeOrTheCallFailsWithNothingKept) {
  const SenderCase& c = GetParam();
  const std::string dir = vx::test::Root();
  const std::string source = dir + "/source.tif", result = dir + "/result.json";
  const std::vector<imaging::BilevelPage> pages = {MakeFaxPage(260, 4), MakeFaxPage(260, 5)};
  std::string error;
  ASSERT_TRUE(engine::testing::WriteFaxTiff(source, pages, true, &error)) << error;
  Profile("Port1", "Receive", "1");
  Profile("Port1", "Class1", "1");
  Profile("FaxGeneral", "AutoReceive", "ON");
  Profile("FaxGeneral", "RingCount", "1");
  Profile("FaxGeneral", "ReceiveID", "7654321");
  std::vector<std::string> args = {"--send", source, "--result", result, "--ident", "CAUTIOUS SENDER", "--timeout", "300"};
  args.insert(args.end(), c.far.begin(), c.far.end());
  ModemSim sim(vx::test::ProgramPath("modemsim"), kPort, args);
  ASSERT_TRUE(sim.WaitReady());
  ASSERT_TRUE(StartServer()) << Transcript();
  ASSERT_TRUE(WatchEvents());

  const long ended = c.speed > 0 ? kReceived : kFailed;
  std::string event = WaitEvent(150, AddedTo(ended));
  ASSERT_NE(event, "") << testing::ReadFile(events_) << "\n" << Transcript();
  const long id = JsonNumber(event, "id");
  std::string found = Find(id);
  ASSERT_EQ(sim.Wait(30), 0);
  const std::string json = ReadTextFile(result);
  // Every answer to the far end's training came after the silence it waits for.
  if (c.speed > 0) EXPECT_NE(json.find("\"unheard\":0,"), std::string::npos) << json;

  if (c.speed > 0) {
    EXPECT_EQ(JsonNumber(found, "log"), kReceived) << found;
    EXPECT_EQ(JsonNumber(found, "pages_sent"), 2) << found;
    EXPECT_EQ(JsonNumber(found, "speed"), c.speed) << found;
    EXPECT_NE(JsonText(found, "remote_id").find("CAUTIOUS SENDER"), std::string::npos) << found;
    EXPECT_NE(json.find("\"status\":0,"), std::string::npos) << json;
    auto got = ReadWithLibtiff(JsonText(event, "files"));
    ASSERT_EQ(got.size(), pages.size()) << JsonText(event, "files") << "\n" << Transcript();
    for (size_t i = 0; i < pages.size(); ++i) {
      EXPECT_EQ(got[i].height, pages[i].height) << "page " << i;
      EXPECT_TRUE(got[i].rows == pages[i].rows) << "page " << i << " differs";
    }
  } else {
    // The far end gave up after its third training went unanswered.
    EXPECT_EQ(json.find("\"status\":0,"), std::string::npos) << json;
    EXPECT_EQ(json.find("\"unheard\":0,"), std::string::npos) << json;
    EXPECT_EQ(JsonNumber(found, "log"), kFailed) << found;
    EXPECT_EQ(JsonNumber(found, "pages_sent"), 0) << found;
    EXPECT_EQ(JsonNumber(found, "fe"), 27) << found;
    EXPECT_EQ(WaitEvent(1, AddedTo(kReceived)), "") << "a Received record for a call without a page";
    const std::string inbox = data_ + "/Received";
    if (std::filesystem::exists(inbox)) EXPECT_TRUE(std::filesystem::is_empty(inbox)) << "a page file was left";
  }
  EXPECT_EQ(CloseServer(), 0) << Transcript();
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, CautiousSender,
    ::testing::Values(SenderCase{"v17_14400", {"--listen-after-silence", "60"}, 14400},
                      // Training at 14400 fails (FTT, also answered after the silence): down to 12000.
                      SenderCase{"v17_12000_after_ftt", {"--listen-after-silence", "60", "--garble-rx-above", "12000"}, 12000},
                      SenderCase{"v29_9600", {"--listen-after-silence", "60", "--modems", "v27,v29"}, 9600},
                      SenderCase{"answer_never_heard", {"--deaf-after-training"}, 0}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace vx::server
