// Serial ports through the framework's file interface: settings in the 18-byte archive, the open
// recipe seen in the terminal settings of a pseudo-terminal, time-outs, failures and messages.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "classlib/controls/ClassLibResources.h"
#include "classlib/controls/WKSerialCommFile.h"
#include "platform/kernel/device.h"
#include "platform/mfc/file.h"
#include "platform/mfc/stored_bytes.h"
#include "tools/testmain/vx_test.h"

namespace {

using Clock = std::chrono::steady_clock;

// A pseudo-terminal mapped to COM<n> under the system root. The slave stays open here too, so
// its terminal settings can be read and the master sees no hang-up before the port opens.
class PtyPort {
 public:
  explicit PtyPort(int number) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) abort();
    termios t;
    tcgetattr(master_, &t);
    cfmakeraw(&t);
    tcsetattr(master_, TCSANOW, &t);
    const std::string slave = ptsname(master_);
    slave_ = open(slave.c_str(), O_RDWR | O_NOCTTY);
    const std::string dir = vx::test::Root() + "/machine/serial";
    mkdir(dir.c_str(), 0755);
    link_ = dir + "/COM" + std::to_string(number);
    unlink(link_.c_str());
    if (symlink(slave.c_str(), link_.c_str()) != 0) abort();
  }
  ~PtyPort() {
    CloseMaster();
    if (slave_ >= 0) close(slave_);
    unlink(link_.c_str());
  }
  termios Settings() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
  }
  void Send(const std::string& bytes) { EXPECT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  std::string Receive(size_t n) {
    std::string out;
    auto end = Clock::now() + std::chrono::seconds(5);
    while (out.size() < n && Clock::now() < end) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 100) > 0) {
        char buf[256];
        ssize_t got = read(master_, buf, std::min(sizeof buf, n - out.size()));
        if (got > 0) out.append(buf, size_t(got));
      }
    }
    return out;
  }
  // The other side goes away: the port's device reports the end.
  void CloseMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }
  void CloseSlave() {
    if (slave_ >= 0) close(slave_);
    slave_ = -1;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string link_;
};

CWKSerialCommConfig Load(const std::vector<BYTE>& bytes) {
  CMemFile file;
  file.Write(bytes.data(), UINT(bytes.size()));
  file.SeekToBegin();
  CArchive ar(&file, CArchive::load);
  CWKSerialCommConfig config;
  config.Serialize(ar);
  return config;
}

TEST(SerialConfigArchive, DefaultsStoreAsTheEighteenByteLayout) {
  CWKSerialCommConfig config;
  EXPECT_EQ(std::string(config.GetPortName()), "COM1");
  const std::vector<BYTE> expected = {0x00, 0x80, 0x25, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00,
                                      0x10, 0x00, 0x10, 0xD0, 0x07, 0x88, 0x13, 0x88, 0x13};
  EXPECT_EQ(StoredBytes(config), expected);
}

TEST(SerialConfigArchive, EveryFieldSurvivesASaveAndLoad) {
  for (DWORD baud : {300u, 9600u, 57600u, 65535u, 115200u, 230400u, 921600u, 4000000u}) {
    CWKSerialCommConfig config;
    config.m_nPort = 11;
    config.m_dwBaudRate = baud;
    config.m_nDataBits = 7;
    config.m_nParity = 4;
    config.m_nStopBits = 2;
    config.m_dwFlowControl = 2;
    config.m_dwInQueue = 8192;
    config.m_dwOutQueue = 1024;
    config.m_dwTimeout = 100;
    config.m_dwWriteTimeout = 60000;
    config.m_dwReadTimeout = 250;
    const std::vector<BYTE> bytes = StoredBytes(config);
    ASSERT_EQ(bytes.size(), 18u) << baud;
    CWKSerialCommConfig loaded = Load(bytes);
    EXPECT_EQ(loaded.m_nPort, 11);
    EXPECT_EQ(loaded.m_dwBaudRate, baud);
    EXPECT_EQ(loaded.m_nDataBits, 7);
    EXPECT_EQ(loaded.m_nParity, 4);
    EXPECT_EQ(loaded.m_nStopBits, 2);
    EXPECT_EQ(loaded.m_dwFlowControl, 2u);
    EXPECT_EQ(loaded.m_dwInQueue, 8192u);
    EXPECT_EQ(loaded.m_dwOutQueue, 1024u);
    EXPECT_EQ(loaded.m_dwTimeout, 100u);
    EXPECT_EQ(loaded.m_dwWriteTimeout, 60000u);
    EXPECT_EQ(loaded.m_dwReadTimeout, 250u);
    // Rates that fit in 16 bits leave the data-bits and parity bytes as they always were.
    if (baud <= 0xFFFF) {
      EXPECT_EQ(bytes[3], 7);
      EXPECT_EQ(bytes[4], 4);
    }
  }
}

TEST(SerialConfigArchive, WideRatesUseTheSpareHalfBytes) {
  CWKSerialCommConfig config;
  config.m_dwBaudRate = 115200;  // 0x01C200
  const std::vector<BYTE> bytes = StoredBytes(config);
  EXPECT_EQ(bytes[1], 0x00);
  EXPECT_EQ(bytes[2], 0xC2);
  EXPECT_EQ(bytes[3], 0x18);  // 8 data bits, rate bits 16-19 = 1
  EXPECT_EQ(bytes[4], 0x00);
  // A short archive is refused as the framework refuses any truncated archive.
  std::vector<BYTE> cut(bytes.begin(), bytes.begin() + 17);
  try {
    Load(cut);
    FAIL() << "a truncated archive must not load";
  } catch (CArchiveException* e) {
    EXPECT_EQ(e->m_cause, CArchiveException::endOfFile);
    e->Delete();
  }
}

struct LineCase {
  const char* name;
  DWORD baud;
  BYTE data_bits, parity, stop_bits;
  DWORD flow;
  speed_t speed;
  bool two_stop, rtscts, xon_xoff;
};
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class SerialOpen : public ::testing::TestWithParam<LineCase> {};

TEST_P(SerialOpen, ConfiguresTheTerminal) {
  const LineCase& c = GetParam();
  PtyPort pty(3);
  CWKSerialCommConfig config;
  config.m_nPort = 2;
  config.m_dwBaudRate = c.baud;
  config.m_nDataBits = c.data_bits;
  config.m_nParity = c.parity;
  config.m_nStopBits = c.stop_bits;
  config.m_dwFlowControl = c.flow;
  CWKSerialCommFile port;
  CWKSerialCommException error;
  ASSERT_TRUE(port.Open(config, &error));
  EXPECT_EQ(error.m_nSerialCause, 0);
  EXPECT_EQ(std::string(error.m_strFileName), "COM3");
  EXPECT_EQ(std::string(port.GetFilePath()), "COM3");
  // The line state the port was given: the whole recipe, flow control included.
  DCB dcb{};
  ASSERT_TRUE(GetCommState(port.GetHandle(), &dcb));
  EXPECT_EQ(dcb.BaudRate, c.baud);
  EXPECT_EQ(dcb.ByteSize, c.data_bits);
  EXPECT_EQ(dcb.Parity, c.parity);
  EXPECT_EQ(dcb.StopBits, c.stop_bits);
  EXPECT_TRUE(dcb.fBinary && dcb.fParity && dcb.fAbortOnError);
  EXPECT_FALSE(dcb.fNull);
  EXPECT_EQ(dcb.XonLim, 1);
  EXPECT_EQ(dcb.XoffLim, 2048);
  const bool hardware = c.flow == 1;
  EXPECT_EQ(dcb.fOutxCtsFlow && dcb.fOutxDsrFlow && dcb.fDsrSensitivity, hardware);
  EXPECT_EQ(dcb.fDtrControl, hardware ? DTR_CONTROL_HANDSHAKE : DTR_CONTROL_ENABLE);
  EXPECT_EQ(dcb.fRtsControl, hardware ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE);
  EXPECT_EQ(dcb.fOutX && dcb.fInX, c.xon_xoff);
  EXPECT_EQ(dcb.fOutX || dcb.fInX, c.xon_xoff);
  // What the terminal holds. A pseudo-terminal always keeps 8 data bits without parity, so the
  // data format shows only on a real port; speed, stop bits and flow control show here.
  termios t = pty.Settings();
  EXPECT_EQ(cfgetospeed(&t), c.speed);
  EXPECT_EQ(cfgetispeed(&t), c.speed);
  EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.two_stop);
  EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.rtscts);
  EXPECT_EQ((t.c_iflag & IXON) != 0, c.xon_xoff);
  EXPECT_EQ((t.c_iflag & IXOFF) != 0, c.xon_xoff);
  // Raw: no echo, no line editing, no translation of line ends.
  EXPECT_EQ(t.c_lflag & (ECHO | ICANON | ISIG), 0u);
  EXPECT_EQ(t.c_iflag & (ICRNL | INLCR), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SerialOpen,
    ::testing::Values(
        LineCase{"defaults_9600_8n1", 9600, 8, 0, 0, 0, B9600, false, false, false},
        LineCase{"fax_modem_115200_hardware", 115200, 8, 0, 0, 1, B115200, false, true, false},
        LineCase{"even_7_data_2_stop_xon", 19200, 7, 2, 2, 2, B19200, true, false, true},
        LineCase{"odd_parity", 2400, 8, 1, 0, 0, B2400, false, false, false},
        LineCase{"wide_rate", 921600, 8, 0, 0, 0, B921600, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SerialOpenFailures, MissingPortAndRefusedLineAreReportedThroughTheRecord) {
  CWKSerialCommConfig config;
  config.m_nPort = 5;  // COM6: mapped to a device that does not exist
  const std::string dir = vx::test::Root() + "/machine/serial";
  mkdir(dir.c_str(), 0755);
  ASSERT_EQ(symlink((vx::test::Root() + "/nowhere").c_str(), (dir + "/COM6").c_str()), 0);
  CWKSerialCommFile port;
  CWKSerialCommException error(CWKSerialCommException::causeParity);
  EXPECT_FALSE(port.Open(config, &error));
  EXPECT_EQ(error.m_nSerialCause, CWKSerialCommException::causeOpenFailed);
  EXPECT_EQ(std::string(error.m_strFileName), "COM6");
  EXPECT_FALSE(port.IsPortOpen());
  EXPECT_FALSE(port.Open(config));  // without a record, too

  // A rate the device cannot run at is refused, and the port is left closed and free.
  PtyPort pty(1);
  config.m_nPort = 0;
  config.m_dwBaudRate = 12345;
  EXPECT_FALSE(port.Open(config, &error));
  EXPECT_EQ(error.m_nSerialCause, CWKSerialCommException::causeMode);
  EXPECT_FALSE(port.IsPortOpen());
  config.m_dwBaudRate = 9600;
  EXPECT_TRUE(port.Open(config, &error));
}

struct OpenPort {
  PtyPort pty{1};
  CWKSerialCommFile port;
  explicit OpenPort(DWORD read_timeout) {
    CWKSerialCommConfig config;
    config.m_dwReadTimeout = read_timeout;
    EXPECT_TRUE(port.Open(config));
  }
};

TEST(SerialReadWrite, WritesReachTheDeviceAndReadsEndAtTheTimeOuts) {
  // Time-outs long enough that "no wait" and "waited for the time-out" stay apart on a busy machine.
  OpenPort p(1500);
  p.port.Write("ATZ\r", 4);
  EXPECT_EQ(p.pty.Receive(4), "ATZ\r");

  char buf[16] = {};
  p.pty.Send("OK\r\n");
  // Everything asked for is there: no waiting for a time-out.
  auto start = Clock::now();
  EXPECT_EQ(p.port.Read(buf, 4), 4u);
  EXPECT_EQ(std::string(buf, 4), "OK\r\n");
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000));

  // Fewer bytes than asked: they come back once the line stays quiet, without an exception.
  p.pty.Send("abc");
  start = Clock::now();
  EXPECT_EQ(p.port.Read(buf, sizeof buf), 3u);
  EXPECT_EQ(std::string(buf, 3), "abc");
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(1400));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));

  // Nothing at all: 0 after the total time-out.
  start = Clock::now();
  EXPECT_EQ(p.port.Read(buf, sizeof buf), 0u);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(1500));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(6));
}

TEST(SerialReadWrite, AClosedPortReadsNothingAndRefusesWrites) {
  OpenPort p(100);
  p.port.Close();
  EXPECT_FALSE(p.port.IsPortOpen());
  char buf[4];
  EXPECT_EQ(p.port.Read(buf, sizeof buf), 0u);
  try {
    p.port.Write("x", 1);
    FAIL() << "a write to a closed port must fail";
  } catch (CWKSerialCommException* e) {
    EXPECT_EQ(e->m_nSerialCause, CWKSerialCommException::causeIoError);
    e->Delete();
  }
  // Closing again is harmless, and the port can be opened anew.
  p.port.Close();
  EXPECT_TRUE(p.port.Open(CWKSerialCommConfig()));
}

TEST(SerialReadWrite, AVanishedDeviceEndsReadsWithEndOfFile) {
  OpenPort p(5000);
  p.pty.CloseSlave();
  p.pty.CloseMaster();
  char buf[4];
  auto start = Clock::now();
  try {
    p.port.Read(buf, sizeof buf);
    FAIL() << "a read from a vanished device must fail";
  } catch (CWKSerialCommException* e) {
    EXPECT_EQ(e->m_nSerialCause, CWKSerialCommException::causeEndOfFile);
    EXPECT_EQ(std::string(e->m_strFileName), "COM1");
    EXPECT_EQ(e->m_cause, CFileException::genericException);
    EXPECT_EQ(e->m_lOsError, -1);
    e->Delete();
  }
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));  // at once, not after the time-out
}

TEST(SerialException, MessagesNameThePortAndCarryTheirHelpContext) {
  const std::string open_text = std::string(vx::classlib::LoadLibraryText(23211));
  ASSERT_NE(open_text.find("%s"), std::string::npos);
  CWKSerialCommException error(CWKSerialCommException::causeOpenFailed, "COM7");
  char text[512];
  UINT help = 0;
  EXPECT_TRUE(error.GetErrorMessage(text, sizeof text, &help));
  EXPECT_EQ(help, 23211u);
  std::string expected = open_text;
  expected.replace(expected.find("%s"), 2, "COM7");
  EXPECT_EQ(std::string(text), expected);

  // No port name: string 23209 stands in for it.
  CWKSerialCommException unnamed(CWKSerialCommException::causeParity);
  EXPECT_TRUE(unnamed.GetErrorMessage(text, sizeof text, &help));
  EXPECT_EQ(help, 23218u);
  const std::string stand_in = std::string(vx::classlib::LoadLibraryText(23209));
  ASSERT_FALSE(stand_in.empty());
  EXPECT_NE(std::string(text).find(stand_in), std::string::npos);

  // A small buffer gets the start of the message, terminated.
  char small[6];
  EXPECT_TRUE(error.GetErrorMessage(small, sizeof small));
  EXPECT_EQ(std::string(small), expected.substr(0, 5));
}

TEST(SerialException, CausesFollowTheLineErrorsInOrder) {
  struct Case {
    DWORD errors;
    int cause;
  } cases[] = {{0, 0},
               {CE_RXPARITY | CE_OVERRUN | CE_FRAME, 8},
               {CE_OVERRUN | CE_FRAME | CE_BREAK, 9},
               {CE_FRAME | CE_BREAK, 7},
               {CE_BREAK | CE_RXOVER, 2},
               {CE_IOE | CE_MODE, 13},  // a device I/O error before an unsupported mode
               {CE_MODE | CE_RXOVER, 14},
               {CE_RXOVER | CE_TXFULL, 10},
               {CE_TXFULL, 11}};
  for (const Case& c : cases)
    EXPECT_EQ(CWKSerialCommException::CauseFromErrors(c.errors), c.cause) << std::hex << c.errors;
  // Every cause the classes raise has a text of its own.
  for (int cause : {1, 2, 3, 7, 8, 9, 10, 11, 13, 14})
    EXPECT_FALSE(vx::classlib::LoadLibraryText(23210 + UINT(cause)).IsEmpty()) << cause;
}

}  // namespace
