// The serial layer and CCommPort on a pseudo-terminal: the other end is the test.
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "engine/CommPort.h"
#include "engine/tests/support/EngineFakes.h"
#include "engine/tests/support/PtyModem.h"
#include "platform/kernel/serial.h"
#include "tools/testmain/vx_test.h"

namespace vx::engine {
namespace {

using Clock = std::chrono::steady_clock;

class SerialTest : public ::testing::Test {
 protected:
  void SetUp() override {
    modem_ = std::make_unique<testing::PtyModem>(3);
    port_ = std::make_unique<CCommPort>("\\\\.\\COM3:2400,n,8,1", 1000, 1000, nullptr);
    ASSERT_EQ(port_->Status(), kPortOk);
  }
  void MasterWrite(const std::string& s) {
    ASSERT_EQ(write(modem_->MasterFd(), s.data(), s.size()), ssize_t(s.size()));
  }
  termios MasterTermios() {
    termios t{};
    tcgetattr(modem_->MasterFd(), &t);
    return t;
  }
  std::unique_ptr<testing::PtyModem> modem_;
  std::unique_ptr<CCommPort> port_;
};

TEST_F(SerialTest, OpenIsRawAtTheModeSpeedWithHardwareHandshake) {
  termios t = MasterTermios();
  EXPECT_EQ(cfgetospeed(&t), B2400);
  EXPECT_TRUE(t.c_cflag & CRTSCTS);
  EXPECT_FALSE(t.c_iflag & (IXON | IXOFF | ICRNL));
  EXPECT_FALSE(t.c_lflag & (ECHO | ICANON));
  EXPECT_TRUE(port_->SetBaud(19200));
  t = MasterTermios();
  EXPECT_EQ(cfgetospeed(&t), B19200);
}

TEST_F(SerialTest, ReadsBytesAndTimesOut) {
  MasterWrite("A\x10\x03");
  port_->SetReadTimeout(200);
  EXPECT_EQ(port_->GetBufferedChar(), 'A');
  EXPECT_EQ(port_->GetBufferedChar(), 0x10);
  EXPECT_EQ(port_->GetBufferedChar(), 0x03);
  EXPECT_EQ(port_->Status(), kPortOk);
  auto start = Clock::now();
  port_->GetBufferedChar();
  EXPECT_EQ(port_->Status(), kPortTimeout);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(150));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
}

TEST_F(SerialTest, CancelFromAnotherThreadEndsABlockedReadPromptly) {
  port_->SetReadTimeout(0);  // unlimited: only the cancel can end it
  std::thread t([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    port_->Cancel();
  });
  auto start = Clock::now();
  port_->GetBufferedChar();
  t.join();
  EXPECT_EQ(port_->Status(), kPortCancelled);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
  // The wait consumed the cancel: the next read works.
  MasterWrite("Z");
  port_->SetReadTimeout(1000);
  EXPECT_EQ(port_->GetBufferedChar(), 'Z');
  EXPECT_EQ(port_->Status(), kPortOk);
}

TEST_F(SerialTest, CancelWinsOverDataArrivingAtTheSameTime) {
  MasterWrite("X");
  port_->Cancel();
  port_->SetReadTimeout(1000);
  port_->GetBufferedChar();
  EXPECT_EQ(port_->Status(), kPortCancelled);
}

TEST_F(SerialTest, CancelEndsABlockedWritePromptly) {
  // Nobody reads the master: the pty buffer fills and the write blocks until cancelled.
  std::string big(4 << 20, 'x');
  port_->SetReadTimeout(0);
  std::thread t([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    port_->Cancel();
  });
  auto start = Clock::now();
  int status = port_->TransmitLow(reinterpret_cast<const BYTE*>(big.data()), DWORD(big.size()));
  t.join();
  EXPECT_EQ(status, kPortCancelled);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
}

TEST_F(SerialTest, AWriteThatCannotFinishTimesOutShort) {
  std::string big(4 << 20, 'x');
  port_->SetReadTimeout(300);
  EXPECT_EQ(port_->TransmitLow(reinterpret_cast<const BYTE*>(big.data()), DWORD(big.size())), kPortTimeout);
}

TEST_F(SerialTest, WriteTimeOutsGrowWithTheLengthAndFallBackToTheReadTimeOut) {
  port_->SetReadTimeout(300);
  EXPECT_EQ(port_->WriteTimeoutFor(4096), 300u);
  port_->SetWriteTimeouts({200, 5});
  EXPECT_EQ(port_->WriteTimeoutFor(0), 200u);
  EXPECT_EQ(port_->WriteTimeoutFor(1000), 5200u);
  EXPECT_LT(port_->WriteTimeoutFor(0xFFFFFFFFu), INFINITE);  // huge, never "no limit" by wrapping
  // A write that cannot finish ends at its own limit, not at the read time-out.
  port_->SetReadTimeout(0);
  port_->SetWriteTimeouts({300, 0});
  std::string big(4 << 20, 'x');
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(port_->TransmitLow(reinterpret_cast<const BYTE*>(big.data()), DWORD(big.size())), kPortTimeout);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// A modem that takes a few bytes from a full pty gives room back without waking the writer (a
// pty wakes it only for a large read): a blocked write must still go on as soon as there is room,
// not at the end of its time limit.
TEST_F(SerialTest, ABlockedWriteGoesOnWhenAModemTakesAFewBytes) {
  port_->SetReadTimeout(0);
  port_->SetWriteTimeouts({300, 0});
  std::string fill(64 << 10, 'x');
  ASSERT_EQ(port_->TransmitLow(reinterpret_cast<const BYTE*>(fill.data()), DWORD(fill.size())), kPortTimeout);
  std::thread modem([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    char buf[256];
    size_t got = 0;
    while (got < sizeof buf) {
      ssize_t n = read(modem_->MasterFd(), buf, sizeof buf - got);
      if (n <= 0) break;
      got += size_t(n);
    }
  });
  port_->SetWriteTimeouts({5000, 0});
  const std::string piece(256, 'y');
  auto start = Clock::now();
  EXPECT_EQ(port_->TransmitLow(reinterpret_cast<const BYTE*>(piece.data()), DWORD(piece.size())), kPortOk);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
  modem.join();
}

TEST(FindByteTest, FirstOccurrenceWithinTheLength) {
  const BYTE bytes[] = {'O', 'K', 0x10, 'K', 0x03};
  EXPECT_EQ(CCommPort::FindByte(bytes, 'K', 5), 1);
  EXPECT_EQ(CCommPort::FindByte(bytes, 0x03, 5), 4);
  EXPECT_EQ(CCommPort::FindByte(bytes, 0x03, 4), -1);  // past the length
  EXPECT_EQ(CCommPort::FindByte(bytes, 'X', 5), -1);
  EXPECT_EQ(CCommPort::FindByte(nullptr, 'K', 5), -1);
}

TEST_F(SerialTest, EndOfFileIsAnIoError) {
  modem_.reset();  // closes the master: the line is gone
  port_->SetReadTimeout(1000);
  auto start = Clock::now();
  port_->GetBufferedChar();
  EXPECT_EQ(port_->Status(), kPortError);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
}

TEST_F(SerialTest, FlushOfTheInputEmptiesTheReadAhead) {
  MasterWrite("HELLO");
  port_->SetReadTimeout(1000);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(port_->GetBufferedChar(), 'H');  // the rest now waits in the read-ahead
  EXPECT_EQ(port_->Flush(1), 0);
  MasterWrite("!");
  EXPECT_EQ(port_->GetBufferedChar(), '!');
}

TEST_F(SerialTest, ASecondOpenOfTheSamePortFails) {
  CCommPort second("\\\\.\\COM3:2400,n,8,1", 1000, 1000, nullptr);
  EXPECT_EQ(second.Status(), kPortNotOpen);
  EXPECT_FALSE(second.IsOpen());
  std::string link = vx::test::Root() + "/machine/serial/COM9";
  ASSERT_EQ(symlink("/nonexistent/tty", link.c_str()), 0);
  CCommPort missing("\\\\.\\COM9:2400,n,8,1", 1000, 1000, nullptr);  // a map entry to no device
  EXPECT_EQ(missing.Status(), kPortNotOpen);
}

TEST(SerialNoticeTest, RefusedModemControlIsLoggedOncePerKind) {
  testing::PtyModem modem(6);
  testing::CollectingLog log;
  CCommPort port("\\\\.\\COM6:2400,n,8,1", 1000, 1000, &log);
  ASSERT_EQ(port.Status(), kPortOk);
  port.SetFlowControl(0x100);  // raises RTS again: refused again, not logged again
  port.CheckCommError();
  int modem_lines = 0;
  for (const auto& line : log.Lines())
    if (line.find("refuses modem lines") != std::string::npos) ++modem_lines;
  EXPECT_EQ(modem_lines, 1);
}

TEST_F(SerialTest, ClosingDropsTheLineSpeedToZero) {
  port_.reset();
  termios t = MasterTermios();
  EXPECT_EQ(cfgetospeed(&t), B0);
}

TEST_F(SerialTest, FlowControlFlagsMapToTermios) {
  struct Case {
    DWORD flags;
    bool crtscts, ixon, ixoff;
  } cases[] = {
      // The port opens with RTS handshake, which termios can only express as CRTSCTS; the
      // first two cases keep it.
      {0x0, true, true, false},              // 0: XON/XOFF on output
      {0x1, true, false, false},             // 1-3: only the four flow bits cleared
      {0x8 | 0x2000, false, true, false},    // RTS steady, XON/XOFF out
      {0x4 | 0x1000, false, false, true},    // RTS off, XON/XOFF in
      {0x4 | 0x8 | 0x2000, false, true, true},
      {0x10 | 0x2000, true, false, false},   // CTS watched on output
      {0x4000, true, false, false},          // RTS handshake alone
  };
  for (const auto& c : cases) {
    ASSERT_EQ(port_->SetFlowControl(c.flags), 1) << c.flags;
    termios t = MasterTermios();
    EXPECT_EQ(bool(t.c_cflag & CRTSCTS), c.crtscts) << std::hex << c.flags;
    EXPECT_EQ(bool(t.c_iflag & IXON), c.ixon) << std::hex << c.flags;
    EXPECT_EQ(bool(t.c_iflag & IXOFF), c.ixoff) << std::hex << c.flags;
  }
}

TEST_F(SerialTest, QueueCountsReadUntilAndReceiveEvents) {
  kernel::SerialPort* raw = kernel::SerialPortFromHandle(port_->GetHandle());
  ASSERT_NE(raw, nullptr);
  ASSERT_TRUE(raw->SetMask(EV_RXCHAR));
  DWORD events = 0;
  kernel::SerialSignal never;
  EXPECT_EQ(raw->WaitEvent(&events, 100, &never), kernel::SerialResult::kTimeout);
  MasterWrite("OK\r\nX");
  EXPECT_EQ(raw->WaitEvent(&events, 1000, &never), kernel::SerialResult::kOk);
  EXPECT_EQ(events, DWORD(EV_RXCHAR));
  DWORD counts[2] = {99, 99};
  EXPECT_EQ(port_->GetQueueCounts(counts), 1);
  EXPECT_EQ(counts[0], 5u);
  EXPECT_EQ(counts[1], 0u);
  BYTE buffer[4] = {};
  DWORD index = 7;
  const BYTE stops[] = {'\n', '\r'};
  port_->SetReadTimeout(1000);
  EXPECT_EQ(port_->ReadUntil(stops, 2, buffer, 4, &index), kPortOk);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "OK\r\n");
  EXPECT_EQ(index, 0u);  // the last stop byte seen was LF, the first of the set
  EXPECT_EQ(port_->GetBufferedChar(), 'X');  // already in the read-ahead
  MasterWrite("Y");
  EXPECT_EQ(port_->GetChar(), 'Y');          // GetChar reads the port itself
  EXPECT_EQ(port_->Status(), kPortOk);
}

TEST(BuildCommDcbTest, ModeTexts) {
  struct Case {
    const char* mode;
    bool ok;
    DWORD baud;
    BYTE parity, bits, stop;
  } cases[] = {
      {"2400,n,8,1", true, 2400, NOPARITY, 8, ONESTOPBIT},
      {"19200,E,7,2", true, 19200, EVENPARITY, 7, TWOSTOPBITS},
      {"96,o,8,1", true, 9600, ODDPARITY, 8, ONESTOPBIT},
      {"baud=4800 parity=N data=8 stop=1", true, 4800, NOPARITY, 8, ONESTOPBIT},
      {"", false, 0, 0, 0, 0},
      {"fast,n,8,1", false, 0, 0, 0, 0},
      {"2400,q,8,1", false, 0, 0, 0, 0},
      {"2400,n,9,1", false, 0, 0, 0, 0},
      {"2400,n,8,3", false, 0, 0, 0, 0},
      {"2400,n,8,1,x,y", false, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    DCB dcb{};
    EXPECT_EQ(bool(BuildCommDCB(c.mode, &dcb)), c.ok) << c.mode;
    if (!c.ok) continue;
    EXPECT_EQ(dcb.BaudRate, c.baud) << c.mode;
    EXPECT_EQ(dcb.Parity, c.parity) << c.mode;
    EXPECT_EQ(dcb.ByteSize, c.bits) << c.mode;
    EXPECT_EQ(dcb.StopBits, c.stop) << c.mode;
  }
}

TEST(ComPortNamesTest, MapAndDefaults) {
  int n = 0;
  EXPECT_TRUE(kernel::IsComPortName("\\\\.\\com12", &n));
  EXPECT_EQ(n, 12);
  EXPECT_TRUE(kernel::IsComPortName("COM3:", &n));
  EXPECT_EQ(n, 3);
  EXPECT_FALSE(kernel::IsComPortName("COM3::"));
  EXPECT_FALSE(kernel::IsComPortName("COM0"));
  EXPECT_FALSE(kernel::IsComPortName("COMX"));
  EXPECT_FALSE(kernel::IsComPortName("LPT1"));
  EXPECT_EQ(kernel::ResolveComPort("COM2"), "/dev/ttyS1");
  EXPECT_EQ(kernel::ResolveComPort("NUL"), "");
}

}  // namespace
}  // namespace vx::engine
