// The server program at work on a modem: sarvane headless with COM1 linked to modemsim's class 1
// modem, spandsp's fax terminal on the line. A job scheduled through the channel client is sent
// and ends Completed; with auto-receive on, a call from spandsp ends as a Received record. The
// channel client, python3-dbfread on faxlog32.dbf and libtiff on the pages are the judges.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/tests/support/RealCalls.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/system_root.h"
#include "platform/user/user.h"
#include "shared/FaxStatus.h"
#include "server/ServerApp.h"
#include "server/tests/ProgramSupport.h"
#include "server/tests/e2e/ServerOnModems.h"
#include "tools/testmain/vx_test.h"

namespace vx::server {
namespace {

using Clock = std::chrono::steady_clock;
using engine::testing::MakeFaxPage;
using engine::testing::ModemSim;
using engine::testing::ReadTextFile;
using engine::testing::ReadWithLibtiff;
using testing::JsonNumber;
using testing::JsonText;
using testing::Tolvexctl;

constexpr int kPort = 1;

std::map<std::string, std::string> DbfRow(const std::string& table, long id) {
  bool ok = false;
  for (auto& row : testing::DbfreadRows(table, &ok))
    if (row["ID"] == std::to_string(id)) return row;
  return {};
}

// sarvane of the test's root, its profile written before it starts.
class SarvaneOnModem : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = ServerDataFolder();
    profile_ = data_ + "/" + kServerProfileName;
    log_ = vx::test::Root() + "/tmp/sarvane.log";
  }
  void TearDown() override {
    if (server_ > 0) {
      kill(server_, SIGKILL);
      waitpid(server_, nullptr, 0);
    }
    if (watch_ > 0) {
      kill(watch_, SIGTERM);
      waitpid(watch_, nullptr, 0);
    }
  }

  void Profile(const char* section, const char* key, const char* value) {
    ASSERT_TRUE(WritePrivateProfileStringA(section, key, value, profile_.c_str()));
  }

  // Starts the server and a client that prints every event; false when the server does not come up.
  bool StartServer() {
    server_ = testing::StartProgram(vx::test::ProgramPath("sarvane"), {"/D", "/L", log_, "/H"},
                                    vx::test::Root() + "/tmp/sarvane.err", false);
    auto deadline = Clock::now() + std::chrono::seconds(30);
    while (!FindWindowA(nullptr, kServerWindowTitle)) {
      if (Clock::now() > deadline || waitpid(server_, nullptr, WNOHANG) == server_) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    events_ = vx::test::Root() + "/tmp/events.json";
    watch_ = testing::StartProgram(vx::test::ProgramPath("tolvexctl"), {"watch", "170"}, events_, true);
    while (ReadTextFile(events_).find("\"subscribed\":true") == std::string::npos) {
      if (Clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  // The first event line of `list` and `operation` for which `accept` holds; "" when none has come
  // after `seconds` (0: look once).
  std::string WaitForEvent(int list, int operation, int seconds,
                           const std::function<bool(const std::string&)>& accept = nullptr) {
    const std::string tag = "{\"list\":" + std::to_string(list) + ",\"operation\":" + std::to_string(operation) + ",";
    auto deadline = Clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      std::istringstream lines(ReadTextFile(events_));
      for (std::string line; std::getline(lines, line);)
        if (line.rfind(tag, 0) == 0 && (!accept || accept(line))) return line;
      if (Clock::now() >= deadline) return "";
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  }

  // Asks the server to close; its exit code (-1 when it does not end).
  int CloseServer() {
    Tolvexctl({"close"});
    int code = vx::test::WaitChild(server_, 30000);
    server_ = -1;
    return code;
  }

  std::string Transcript() { return ReadTextFile(log_) + ReadTextFile(vx::test::Root() + "/tmp/sarvane.err"); }

  std::string data_, profile_, log_, events_;
  pid_t server_ = -1, watch_ = -1;
};

// How the server learns of the modem: its [Port1] section written before the start, or modem
// detection asked for through the channel (modemsim's modem offers classes 1 and 1.0; the port then
// runs class 1.0).
struct PortCase {
  const char* name;
  bool detect;
  int fax_class;
};
void PrintTo(const PortCase& c, std::ostream* os) { *os << c.name; }

class SarvaneSends : public SarvaneOnModem, public ::testing::WithParamInterface<PortCase> {};

TEST_P(SarvaneSends, AScheduledJobIsSentAndEndsCompletedWithItsCallFacts) {
  const PortCase& c = GetParam();
  const std::string dir = vx::test::Root();
  const std::string page = dir + "/page.tif", received = dir + "/received.tif", result = dir + "/result.json";
  std::vector<imaging::BilevelPage> pages = {MakeFaxPage(130, 2)};
  std::string error;
  ASSERT_TRUE(engine::testing::WriteFaxTiff(page, pages, false, &error)) << error;
  if (!c.detect) {
    Profile("Port1", "Send", "1");
    Profile("Port1", "Class1", "1");
  }
  Profile("FaxGeneral", "AutoReceive", "OFF");
  ModemSim sim(vx::test::ProgramPath("modemsim"), kPort,
               {"--receive", received, "--result", result, "--ident", "SPANDSP PEER"});
  ASSERT_TRUE(sim.WaitReady());
  ASSERT_TRUE(StartServer()) << Transcript();
  if (c.detect) {
    ASSERT_NE(Tolvexctl({"detect", "1"}), "");
    ASSERT_NE(WaitForEvent(kEventListDevices, kEventDetectionFinished, 30), "") << Transcript();
    std::string devices = Tolvexctl({"devices"});
    // Send and receive enabled, class 1 and class 1.0.
    EXPECT_EQ(JsonNumber(devices, "flags"), 0x113) << devices;
  }

  std::string scheduled = Tolvexctl({"schedule", "555-1234", page, "Far Machine"});
  const long id = JsonNumber(scheduled, "length");  // the reply's length field carries the new ID
  ASSERT_GT(id, 0) << scheduled;

  std::string found;
  auto deadline = Clock::now() + std::chrono::seconds(120);
  while (Clock::now() < deadline) {
    found = Tolvexctl({"find", std::to_string(id)});
    long log = JsonNumber(found, "log");
    if (log == 4 || log == 8) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  EXPECT_EQ(JsonNumber(found, "log"), 4) << found << "\n" << Transcript();
  EXPECT_EQ(JsonNumber(found, "fe"), 0) << found;
  EXPECT_EQ(JsonNumber(found, "port"), kPort);
  EXPECT_EQ(JsonNumber(found, "total_pages"), 1);
  EXPECT_EQ(JsonNumber(found, "pages_sent"), 1);
  EXPECT_EQ(JsonNumber(found, "speed"), 14400);
  EXPECT_GT(JsonNumber(found, "duration"), 0);
  EXPECT_NE(JsonText(found, "remote_id").find("SPANDSP PEER"), std::string::npos) << found;

  // The clients saw it go Sending, make progress, and arrive in Completed.
  auto this_job = [id](const std::string& line) { return JsonNumber(line, "id") == id; };
  EXPECT_NE(WaitForEvent(2, 3, 5, this_job), "") << ReadTextFile(events_);
  EXPECT_NE(WaitForEvent(2, 0, 5, [&](const std::string& l) { return this_job(l) && JsonNumber(l, "fs") > 0; }), "");
  EXPECT_NE(WaitForEvent(4, 3, 5, this_job), "") << ReadTextFile(events_);

  EXPECT_EQ(CloseServer(), 0) << Transcript();
  auto row = DbfRow(data_ + "/" + kFaxLogName, id);
  ASSERT_FALSE(row.empty()) << "python3-dbfread finds no row " << id;
  EXPECT_EQ(row["LOG"], "4");
  EXPECT_EQ(row["PAGESSENT"], "1");
  EXPECT_EQ(row["SPEED"], "14400");
  EXPECT_EQ(row["FE"], "0");
  EXPECT_GT(std::atol(row["DURATION"].c_str()), 0);
  EXPECT_NE(row["REMOTEID"].find("SPANDSP PEER"), std::string::npos) << row["REMOTEID"];
  EXPECT_EQ(row["DESTFAX"], "555-1234");
  EXPECT_EQ(row["FAXCLASS"], std::to_string(c.fax_class));

  ASSERT_EQ(sim.Wait(30), 0);
  std::string json = ReadTextFile(result);
  EXPECT_NE(json.find("\"status\":0,"), std::string::npos) << json;
  auto got = ReadWithLibtiff(received);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].rows == pages[0].rows) << "the page that arrived differs from the one sent";
}

INSTANTIATE_TEST_SUITE_P(Ports, SarvaneSends,
                         ::testing::Values(PortCase{"port_from_the_profile", false, 1},
                                           PortCase{"port_found_by_detection", true, 4}),
                         [](const auto& i) { return std::string(i.param.name); });

// A close asked for in the middle of a call: the session is cancelled and joined before anything
// it uses is freed, the server ends by itself, and the job is Failed as cancelled (never retried).
TEST_F(SarvaneOnModem, ClosingInMidCallStopsTheSessionAndTheServerEndsCleanly) {
  const std::string dir = vx::test::Root();
  const std::string page = dir + "/tall.tif", received = dir + "/received.tif", result = dir + "/result.json";
  std::string error;
  ASSERT_TRUE(engine::testing::WriteFaxTiff(page, {MakeFaxPage(1100, 5)}, false, &error)) << error;
  Profile("Port1", "Send", "1");
  Profile("Port1", "Class1", "1");
  ModemSim sim(vx::test::ProgramPath("modemsim"), kPort,
               {"--receive", received, "--result", result, "--modems", "v27,v29"});
  ASSERT_TRUE(sim.WaitReady());
  ASSERT_TRUE(StartServer()) << Transcript();
  const long id = JsonNumber(Tolvexctl({"schedule", "555-1234", page}), "length");
  ASSERT_GT(id, 0);
  // The page is partly out when the close comes.
  ASSERT_NE(WaitForEvent(shared::kLogSending, 0, 60, [id](const std::string& l) {
              return JsonNumber(l, "id") == id && JsonNumber(l, "progress") >= 10;
            }),
            "")
      << ReadTextFile(events_) << Transcript();

  auto asked = Clock::now();
  EXPECT_EQ(CloseServer(), 0) << Transcript();
  EXPECT_LT(Clock::now() - asked, std::chrono::seconds(20));
  EXPECT_EQ(Transcript().find("AddressSanitizer"), std::string::npos) << Transcript();
  auto row = DbfRow(data_ + "/" + kFaxLogName, id);
  ASSERT_FALSE(row.empty()) << "python3-dbfread finds no row " << id;
  EXPECT_EQ(row["LOG"], "8");
  EXPECT_EQ(row["FE"], "14");
  EXPECT_EQ(row["PAGESSENT"], "0");
}

// A job whose cover page cannot be drawn (its file missing, empty or damaged) is never sent
// without it: no call is made, and the job ends Failed with the cause in the server's log, where
// the clients see it arrive.
TEST_F(SarvaneOnModem, AJobWhoseCoverCannotBeDrawnFailsWithItsCauseAndIsNeverSent) {
  const std::string dir = vx::test::Root();
  const std::string page = dir + "/page.tif", received = dir + "/received.tif";
  std::string error;
  ASSERT_TRUE(engine::testing::WriteFaxTiff(page, {MakeFaxPage(130, 2)}, false, &error)) << error;
  std::ofstream(dir + "/zero.qvc", std::ios::binary).flush();
  std::ofstream(dir + "/damaged.qvc", std::ios::binary).write("\x05\x00\xff\x7f garbage", 13);
  Profile("Port1", "Send", "1");
  Profile("Port1", "Class1", "1");
  Profile("FaxGeneral", "AutoReceive", "OFF");
  ModemSim sim(vx::test::ProgramPath("modemsim"), kPort, {"--receive", received});
  ASSERT_TRUE(sim.WaitReady());
  ASSERT_TRUE(StartServer()) << Transcript();

  std::map<std::string, long> jobs;
  for (const char* cover : {"missing.qvc", "zero.qvc", "damaged.qvc"}) {
    jobs[cover] = JsonNumber(Tolvexctl({"schedule", "555-1234", page, "cover=" + dir + "/" + cover}), "length");
    ASSERT_GT(jobs[cover], 0) << cover;
  }
  for (const auto& [cover, id] : jobs) {
    SCOPED_TRACE(cover);
    std::string found;
    auto deadline = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < deadline && JsonNumber(found = Tolvexctl({"find", std::to_string(id)}), "log") != 8)
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(JsonNumber(found, "log"), 8) << found << "\n" << Transcript();
    EXPECT_EQ(JsonNumber(found, "fe"), 19) << found;
    EXPECT_EQ(JsonNumber(found, "pages_sent"), 0) << found;
    EXPECT_NE(Transcript().find("Error - Cover Page " + dir + "/" + cover + " cannot be drawn!"), std::string::npos)
        << Transcript();
    EXPECT_NE(WaitForEvent(shared::kLogFailed, kEventAdded, 5,
                           [id](const std::string& l) { return JsonNumber(l, "id") == id; }),
              "")
        << ReadTextFile(events_);
  }
  EXPECT_EQ(ReadTextFile(log_).find("ATD"), std::string::npos) << "a call was made";
  EXPECT_FALSE(std::filesystem::exists(received));
  EXPECT_EQ(CloseServer(), 0) << Transcript();
  // The server that held the port has let go of it whole: no exclusive mode is left behind.
  int fd = open((dir + "/machine/serial/COM1").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  int exclusive = -1;
  EXPECT_EQ(ioctl(fd, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0) << "the closed port stays exclusive";
  close(fd);
}

// How the incoming call is answered: by the ring count, or by a client's AnswerNow while the
// session is set to answer only on request.
struct AnswerCase {
  const char* name;
  bool manual;
};
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class SarvaneAnswers : public SarvaneOnModem, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(SarvaneAnswers, WithAutoReceiveACallFromSpandspEndsAsAReceivedRecordWithItsPages) {
  const bool manual = GetParam().manual;
  const std::string dir = vx::test::Root();
  const std::string source = dir + "/source.tif", result = dir + "/result.json";
  std::vector<imaging::BilevelPage> pages = {MakeFaxPage(150, 3)};
  std::string error;
  ASSERT_TRUE(engine::testing::WriteFaxTiff(source, pages, false, &error)) << error;
  Profile("Port1", "Send", "1");
  Profile("Port1", "Receive", "1");
  Profile("Port1", "Class1", "1");
  Profile("FaxGeneral", "AutoReceive", "ON");
  Profile("FaxGeneral", "RingCount", "1");
  Profile("FaxGeneral", "ReceiveID", "7654321");
  if (manual) Profile("FaxGeneral", "AnswerMode", "MANUAL");
  ModemSim sim(vx::test::ProgramPath("modemsim"), kPort,
               {"--send", source, "--result", result, "--ident", "SPANDSP SENDER"});
  ASSERT_TRUE(sim.WaitReady());
  ASSERT_TRUE(StartServer()) << Transcript();

  if (manual) {
    // modemsim rings every 3 s; the waiting session sees the rings (the server's debug log) and
    // answers none of them until a client asks.
    const std::string ring = "rxblk match: RING";
    auto deadline = Clock::now() + std::chrono::seconds(30);
    auto rings = [&] {
      std::string log = ReadTextFile(log_);
      size_t n = 0;
      for (size_t at = log.find(ring); at != std::string::npos; at = log.find(ring, at + 1)) ++n;
      return n;
    };
    while (rings() < 3 && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_GE(rings(), 3u) << "no receive waits for the call\n" << Transcript();
    EXPECT_EQ(ReadTextFile(log_).find("-->> ATA"), std::string::npos) << "answered without being asked";
    EXPECT_EQ(WaitForEvent(16, 0, 0, [](const std::string& l) { return JsonNumber(l, "fs") == 21; }), "");
    EXPECT_EQ(sim.Wait(0), -1) << "the caller gave up";
    std::string set = Tolvexctl({"set", "AnswerNow", "1"});
    ASSERT_EQ(JsonNumber(set, "result"), 1) << set;
  }
  std::string event = WaitForEvent(16, 3, 120);
  ASSERT_NE(event, "") << ReadTextFile(events_) << "\n" << Transcript();
  const long id = JsonNumber(event, "id");
  const std::string files = JsonText(event, "files");
  std::string found = Tolvexctl({"find", std::to_string(id)});
  EXPECT_EQ(JsonNumber(found, "log"), 16) << found;
  EXPECT_EQ(JsonNumber(found, "pages_sent"), 1) << found;
  EXPECT_NE(JsonText(found, "remote_id").find("SPANDSP SENDER"), std::string::npos) << found;
  // Received faxes go to the "Received" folder of the data folder unless ReceivePath says otherwise.
  EXPECT_EQ(files.rfind(data_ + "/Received/", 0), 0u) << files;

  ASSERT_EQ(sim.Wait(30), 0);
  std::string json = ReadTextFile(result);
  EXPECT_NE(json.find("\"status\":0,"), std::string::npos) << json;
  EXPECT_NE(json.find("\"remote_ident\":\"7654321\""), std::string::npos) << json;
  auto got = ReadWithLibtiff(files);
  ASSERT_EQ(got.size(), pages.size()) << files;
  EXPECT_EQ(got[0].height, pages[0].height);
  EXPECT_TRUE(got[0].rows == pages[0].rows) << "the page received differs from the one spandsp sent";

  EXPECT_EQ(CloseServer(), 0) << Transcript();
  auto row = DbfRow(data_ + "/" + kFaxLogName, id);
  ASSERT_FALSE(row.empty()) << "python3-dbfread finds no row " << id;
  EXPECT_EQ(row["LOG"], "16");
  EXPECT_EQ(row["PAGESSENT"], "1");
  EXPECT_NE(row["REMOTEID"].find("SPANDSP SENDER"), std::string::npos) << row["REMOTEID"];
}

INSTANTIATE_TEST_SUITE_P(Answering, SarvaneAnswers,
                         ::testing::Values(AnswerCase{"on_the_ring_count", false}, AnswerCase{"when_a_client_asks", true}),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace vx::server
