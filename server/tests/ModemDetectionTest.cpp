// Modem detection against scripted modems on pseudo-terminals linked as COM ports, through the
// fax list's command and poll. Real time: the modem answers on its own thread.
#include "server/ModemDetection.h"

#include <chrono>
#include <filesystem>
#include <fstream>

#include "engine/tests/support/PtyModem.h"
#include "server/tests/FaxListFixture.h"
#include "tools/testmain/vx_test.h"

namespace vx::server::testing {
namespace {

using engine::testing::Cmd;
using engine::testing::ModemStep;
using engine::testing::PtyModem;

const std::string OK = "\r\nOK\r\n";

class Detection : public FaxListFixture {
 protected:
  void SetUp() override {
    FaxListFixture::SetUp();
    kernel::SetClockForTesting(nullptr);  // the modem's replies and the 2 s time-outs are real
  }
  // Runs detection of COM3 to its end; false when it did not end in time.
  bool Detect() {
    const size_t before = Finished();
    list_->AddDevices(3);
    return PollUntil([&] { return Finished() > before; });
  }
  size_t Finished() {
    size_t n = 0;
    for (const PostedEvent& e : Events()) n += e.list == kEventListDevices && e.operation == kEventDetectionFinished;
    return n;
  }
  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
};

TEST(ClassReply, TokensNameTheClasses) {
  EXPECT_EQ(ClassFlagsOfReply("0,1,2"), 0x30);
  EXPECT_EQ(ClassFlagsOfReply("0,1,1.0"), 0x110);
  EXPECT_EQ(ClassFlagsOfReply("0,2,2.0"), 0x60);
  EXPECT_EQ(ClassFlagsOfReply("0"), 0);
  EXPECT_EQ(ClassFlagsOfReply("1,,2.1,10"), 0x10);
  EXPECT_EQ(ClassFlagsOfReply(""), 0);
}

TEST_F(Detection, ClassRepliesBecomeDevicesThatRunTheirClass) {
  const struct {
    const char* name;
    std::vector<ModemStep> steps;
    uint16_t flags;
    int fax_class;
  } cases[] = {
      {"0,1,2", {Cmd("AT", OK), Cmd("ATE0V1", OK), Cmd("AT+FCLASS=?", "\r\n0,1,2\r\n" + OK)}, 0x33, shared::kFaxClass1},
      {"0,1,1.0 with echo and numeric replies",
       {Cmd("AT", "AT\r\r\n0\r"), Cmd("ATE0V1", "ATE0V1\r0\r"), Cmd("AT+FCLASS=?", "0,1,1.0\r0\r")},
       0x113, shared::kFaxClass10},
      {"0,2,2.0", {Cmd("AT", OK), Cmd("ATE0V1", OK), Cmd("AT+FCLASS=?", "\r\n0,2,2.0\r\n" + OK)}, 0x63,
       shared::kFaxClass2},
  };
  Start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PtyModem modem(3);
    modem.Start(c.steps);
    ASSERT_TRUE(Detect());
    EXPECT_TRUE(modem.WaitDone(5000)) << modem.Error();
    EXPECT_EQ(PortFlags(3), c.flags) << modem.Transcript();
    EXPECT_EQ(shared::FaxClassOfFlags(PortFlags(3)), c.fax_class);

    // The port runs that class: a job sent on it says so.
    const int32_t id = QueueJob({});
    ASSERT_EQ(list_->SendFax(Stored(id), 3), kSendStarted);
    FakeSession* session = factory_.Session(factory_.Created() - 1);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->Setup().record.Get(shared::fsr::kFaxClass), c.fax_class);
    EXPECT_EQ(session->Setup().reset_text, "AT\r");
    ASSERT_TRUE(PollUntil([&] { return list_->IsIdle(); }));
    list_->StopAll();  // releases the port at once
    database_.Delete(id);
    list_ = nullptr;
    Start();  // a fresh list reads the section detection wrote
    EXPECT_EQ(PortFlags(3), c.flags);
    ASSERT_TRUE(list_->RemoveDevice(3));
  }
}

TEST_F(Detection, AReplyWithoutAClassIsAskedFourTimesInAll) {
  Start();
  PtyModem modem(3);
  const std::string zero = "\r\n0\r\n";
  modem.Start({Cmd("AT", OK), Cmd("ATE0V1", OK), Cmd("AT+FCLASS=?", zero), Cmd("AT+FCLASS=?", zero),
               Cmd("AT+FCLASS=?", zero), Cmd("AT+FCLASS=?", zero), Cmd("never", "")});
  ASSERT_TRUE(Detect());
  EXPECT_EQ(Count(modem.Transcript(), "> AT+FCLASS=?"), 4) << modem.Transcript();
  EXPECT_TRUE(list_->ListDevices().empty());
}

TEST_F(Detection, FailedRepliesLeaveThePortUnconfigured) {
  const struct {
    const char* name;
    std::vector<ModemStep> steps;
  } cases[] = {
      {"ERROR to the class query", {Cmd("AT", OK), Cmd("ATE0V1", OK), Cmd("AT+FCLASS=?", "\r\nERROR\r\n")}},
      {"ERROR to AT", {Cmd("AT", "\r\nERROR\r\n")}},
      {"binary noise", {Cmd("AT", std::string("\x01\x02", 2))}},
  };
  Start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PtyModem modem(3);
    modem.Start(c.steps);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(Detect());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));  // no time-out needed
    EXPECT_TRUE(list_->ListDevices().empty());
  }
}

TEST_F(Detection, SilenceFailsAtTheFirstTimeOut) {
  SetProfile("Port3", "Send", "1");  // an existing device keeps its record
  SetProfile("Port3", "Class2", "1");
  Start();
  PtyModem modem(3);
  modem.Start({Cmd("AT", ""), Cmd("never", "")});
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(Detect());
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(kDetectReplyTimeoutMs));
  EXPECT_LT(took, std::chrono::milliseconds(kDetectReplyTimeoutMs + 3000));
  EXPECT_EQ(modem.Transcript(), "> AT\n");  // nothing asked after the time-out
  EXPECT_EQ(PortFlags(3), shared::kDeviceSendEnabled | shared::kDeviceClass2);
}

TEST_F(Detection, AMissingPortEndsTheJobAtOnce) {
  // COM7 names a device that does not exist (never the machine's own serial ports).
  std::filesystem::create_directories(vx::test::Root() + "/machine/serial");
  std::ofstream(vx::test::Root() + "/machine/serial/COM7") << vx::test::Root() + "/no-such-tty\n";
  Start();
  list_->AddDevices(7);
  ASSERT_TRUE(PollUntil([&] { return HasEvent(kEventListDevices, kEventDetectionFinished, 0); }));
  EXPECT_TRUE(list_->ListDevices().empty());
}

}  // namespace
}  // namespace vx::server::testing
