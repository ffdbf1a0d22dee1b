// The print monitor's peer window, driven by a monitor played on a thread of the test exactly as
// the monitor talks: connect, a 12-byte header and the body in two sends, then a poll for the
// bare answer.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "platform/kernel/clock.h"
#include "platform/sarvlib/MonitorPeer.h"
#include "platform/sarvlib/tests/FakeMonitor.h"
#include "platform/sarvlib/tests/LibraryOnServer.h"
#include "shared/ChannelEndpoint.h"
#include "shared/MonitorMessages.h"

namespace vx::sarvlib::testing {
namespace {

namespace monitor = shared::monitor;

// MonitorAnswer turns the window's buffer into the bytes sent back: the path with its NUL, or a
// lone NUL when the buffer is empty, the path is too long or no terminator is found.
TEST(MonitorAnswer, APathTooLongForTheJobRecordIsNeverSent) {
  char buffer[MAX_PATH + 1] = {};
  EXPECT_EQ(MonitorAnswer(buffer, sizeof buffer), std::string(1, '\0'));
  std::strcpy(buffer, "/home/u/.local/share/fax/p1.tif");
  EXPECT_EQ(MonitorAnswer(buffer, sizeof buffer), std::string("/home/u/.local/share/fax/p1.tif") + '\0');
  // The rest of the buffer is still zero, so this is a terminated path of 127 characters; with its
  // NUL it makes 128 bytes, the longest answer accepted. One character more gives the lone NUL.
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
  // The second name has 5 + 140 + 4 = 149 characters: it fits the window's buffer but exceeds the
  // 127 an answer can carry, so the monitor gets just a NUL.
  const Case cases[] = {
      {"/fax/Corvane0001.tif", std::string("/fax/Corvane0001.tif") + '\0'},
      {"/fax/" + std::string(140, 'n') + ".tif", std::string(1, '\0')},
  };
  for (const Case& c : cases) {
    // Emptied each round so that the size check below counts this request's event alone.
    events_.got().clear();
    size_t buffer_size = 0;
    // The window replies by writing into the buffer that LPARAM points to; its size is read from
    // the global block behind that pointer.
    events_.on_event = [&](WPARAM op, LPARAM buffer) {
      if (op != 2) return;
      buffer_size = GlobalSize(GlobalHandle(reinterpret_cast<LPCVOID>(buffer)));
      std::strcpy(reinterpret_cast<char*>(buffer), c.name.c_str());
    };
    auto body = monitor::FileNameRequestBody();
    // The header, then the body split once more: the peer gathers the bytes.
    std::vector<uint8_t> head(body.begin(), body.begin() + 3), tail(body.begin() + 3, body.end());
    FakeMonitor fake({MonitorHeader(monitor::kFileNameRequest, body.size()), head, tail}, true);
    // The peer is served by this thread's message pump, so pumping must go on until the monitor is
    // done; joining first would block the thread that has to answer.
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
  FakeMonitor fake({MonitorHeader(monitor::kJobDone, record.size()), record}, false);
  // Waits for both, since the monitor can finish sending before the notice has been handed to the
  // window.
  ASSERT_TRUE(events_.PumpUntil([&] { return fake.done() && !events_.got().empty(); }));
  ASSERT_EQ(events_.got().size(), 1u);
  EXPECT_EQ(events_.got()[0].operation, 1u);
  EXPECT_EQ(events_.got()[0].data, record);
}

TEST_F(MonitorPeerTest, ABrokenMessageIsDroppedAndTheNextConnectionIsHeard) {
  // Thirteen bytes are a full 12-byte header with meaningless values plus one byte more, so the
  // peer has enough to judge the header.
  std::vector<uint8_t> junk = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  FakeMonitor bad({junk}, false);
  events_.PumpUntil([&] { return bad.done(); });
  bad.Join();
  // The condition is never true, so this pumps for the whole 200 ms and gives a wrongly delivered
  // event time to show up before the check for none.
  events_.PumpUntil([] { return false; }, 200);
  EXPECT_TRUE(events_.got().empty());

  std::vector<uint8_t> record;
  ASSERT_TRUE(monitor::EncodeJobDoneRecord({1, "/fax/p.tif", 4}, record));
  FakeMonitor good({MonitorHeader(monitor::kJobDone, record.size()), record}, false);
  ASSERT_TRUE(events_.PumpUntil([&] { return good.done() && !events_.got().empty(); }));
  EXPECT_EQ(events_.got()[0].data, record);
}

}  // namespace
}  // namespace vx::sarvlib::testing
