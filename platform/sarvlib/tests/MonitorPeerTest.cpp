// The print monitor's peer window, driven by a monitor played on a thread of the test exactly as
// the monitor talks: connect, a 12-byte header and the body in two sends, then a poll for the
// bare answer.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "platform/kernel/clock.h"
#include "platform/sarvlib/MonitorPeer.h"
#include "platform/sarvlib/tests/LibraryOnServer.h"
#include "shared/ChannelEndpoint.h"
#include "shared/MonitorMessages.h"

namespace vx::sarvlib::testing {
namespace {

namespace monitor = shared::monitor;

// One monitor conversation on its own thread: the messages it writes, in the pieces it writes
// them, and the answer it read (when it waited for one).
class FakeMonitor {
 public:
  FakeMonitor(std::vector<std::vector<uint8_t>> pieces, bool wait_for_answer)
      : thread_([this, pieces, wait_for_answer] { Run(pieces, wait_for_answer); }) {}
  ~FakeMonitor() { Join(); }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  bool connected() const { return connected_; }
  const std::string& answer() const { return answer_; }
  bool done() const { return done_; }

 private:
  void Run(const std::vector<std::vector<uint8_t>>& pieces, bool wait_for_answer) {
    shared::ChannelEndpoint stream(GetModuleHandleA(nullptr), std::string(monitor::kOwnWindowClass),
                                   std::string(monitor::kOwnWindowTitle), true);
    connected_ = stream.Connect(monitor::kClientAddress) != 0;
    if (connected_) {
      for (const auto& piece : pieces) stream.Write(piece.data(), int32_t(piece.size()));
      const uint64_t deadline = kernel::NowMonotonicMs() + 5000;
      while (wait_for_answer && kernel::NowMonotonicMs() < deadline) {
        vx::user::PumpPendingMessages();
        int32_t n = stream.Read(nullptr, 0);
        if (n > 0) {
          std::string bytes(size_t(n), '\0');
          stream.Read(bytes.data(), n);
          answer_ = bytes;
          break;
        }
        Sleep(5);
      }
      stream.Disconnect();
    }
    done_ = true;
  }

  std::atomic<bool> connected_{false};
  std::atomic<bool> done_{false};
  std::string answer_;
  std::thread thread_;
};

std::vector<uint8_t> Header(uint32_t type, size_t body) {
  return monitor::EncodeHeader({monitor::kMonitorMagic, uint32_t(monitor::kMonitorHeaderSize + body), type});
}

TEST(MonitorAnswer, APathTooLongForTheJobRecordIsNeverSent) {
  char buffer[MAX_PATH + 1] = {};
  EXPECT_EQ(MonitorAnswer(buffer, sizeof buffer), std::string(1, '\0'));
  std::strcpy(buffer, "/home/u/.local/share/fax/p1.tif");
  EXPECT_EQ(MonitorAnswer(buffer, sizeof buffer), std::string("/home/u/.local/share/fax/p1.tif") + '\0');
  std::memset(buffer, 'a', 127);
  EXPECT_EQ(MonitorAnswer(buffer, sizeof buffer).size(), 128u);
  std::memset(buffer, 'a', 128);
  EXPECT_EQ(MonitorAnswer(buffer, sizeof buffer), std::string(1, '\0'));
  std::memset(buffer, 'a', sizeof buffer);  // no NUL at all
  EXPECT_EQ(MonitorAnswer(buffer, sizeof buffer), std::string(1, '\0'));
}

class MonitorPeerTest : public LibraryOnServer {};

TEST_F(MonitorPeerTest, AFileNameRequestIsAnsweredFromTheDrainWithWhatTheWindowWrote) {
  struct Case {
    std::string name;
    std::string answer;
  };
  const Case cases[] = {
      {"/fax/Corvane0001.tif", std::string("/fax/Corvane0001.tif") + '\0'},
      {"/fax/" + std::string(140, 'n') + ".tif", std::string(1, '\0')},
  };
  for (const Case& c : cases) {
    events_.got().clear();
    size_t buffer_size = 0;
    events_.on_event = [&](WPARAM op, LPARAM buffer) {
      if (op != 2) return;
      buffer_size = GlobalSize(GlobalHandle(reinterpret_cast<LPCVOID>(buffer)));
      std::strcpy(reinterpret_cast<char*>(buffer), c.name.c_str());
    };
    auto body = monitor::FileNameRequestBody();
    // The header, then the body split once more: the peer gathers the bytes.
    std::vector<uint8_t> head(body.begin(), body.begin() + 3), tail(body.begin() + 3, body.end());
    FakeMonitor fake({Header(monitor::kFileNameRequest, body.size()), head, tail}, true);
    ASSERT_TRUE(events_.PumpUntil([&] { return fake.done(); })) << c.name;
    fake.Join();
    EXPECT_TRUE(fake.connected());
    ASSERT_EQ(events_.got().size(), 1u);
    EXPECT_EQ(events_.got()[0].operation, 2u);
    EXPECT_FALSE(events_.got()[0].inside_send);
    EXPECT_EQ(buffer_size, size_t(MAX_PATH + 1));
    EXPECT_EQ(fake.answer(), c.answer) << c.name;
  }
}

TEST_F(MonitorPeerTest, AJobDoneNoticeReachesTheWindowWithItsRecord) {
  std::vector<uint8_t> record;
  ASSERT_TRUE(monitor::EncodeJobDoneRecord({3, "/fax/Corvane0002.tif", 0}, record));
  FakeMonitor fake({Header(monitor::kJobDone, record.size()), record}, false);
  ASSERT_TRUE(events_.PumpUntil([&] { return fake.done() && !events_.got().empty(); }));
  ASSERT_EQ(events_.got().size(), 1u);
  EXPECT_EQ(events_.got()[0].operation, 1u);
  EXPECT_EQ(events_.got()[0].data, record);
}

TEST_F(MonitorPeerTest, ABrokenMessageIsDroppedAndTheNextConnectionIsHeard) {
  std::vector<uint8_t> junk = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  FakeMonitor bad({junk}, false);
  events_.PumpUntil([&] { return bad.done(); });
  bad.Join();
  events_.PumpUntil([] { return false; }, 200);
  EXPECT_TRUE(events_.got().empty());

  std::vector<uint8_t> record;
  ASSERT_TRUE(monitor::EncodeJobDoneRecord({1, "/fax/p.tif", 4}, record));
  FakeMonitor good({Header(monitor::kJobDone, record.size()), record}, false);
  ASSERT_TRUE(events_.PumpUntil([&] { return good.done() && !events_.got().empty(); }));
  EXPECT_EQ(events_.got()[0].data, record);
}

}  // namespace
}  // namespace vx::sarvlib::testing
