// Scan-button reports: decoding, the 312-byte scan message, and what each report leads to.
#include <cstring>
#include <map>
#include <set>

#include "devicemonitor/ScanHandoff.h"
#include "devicemonitor/siblings/ScanJob.h"
#include "devicemonitor/tests/monitor_fixture.h"

using namespace devmon_test;
using Report = std::vector<uint8_t>;

namespace {

// What report 01 00 13 00 00 00 01 00 of the local "Vorn K31" must become: a scan to an
// application, 300 dpi, Letter, ColorMode 2, button 1; every other byte zero.
std::vector<uint8_t> letterFixture() {
  // Starting from zeros covers the request, the end of the name and all fields not listed below.
  // The first four bytes, the request, stay 0.
  std::vector<uint8_t> expected(312, 0);
  std::memcpy(expected.data() + 4, "Vorn K31", 8);
  // Each pair is a byte offset and its value. Letter at 300 dpi is 8.5 * 300 = 2550 by 11 * 300 =
  // 3300 pixels.
  const uint32_t fields[][2] = {{272, 300}, {276, 300}, {288, 2550}, {292, 3300}, {296, 2}, {300, 2}, {304, 1}};
  // Values are stored low byte first: 300 is 0x012C and becomes 2C 01 00 00.
  for (const auto& f : fields)
    for (int i = 0; i < 4; ++i) expected[f[0] + i] = static_cast<uint8_t>(f[1] >> (8 * i));
  return expected;
}

}  // namespace

TEST(ScanMessageRecord, TheLetterReportGivesTheHandBuiltRecord) {
  const std::vector<uint8_t> expected = letterFixture();

  // In byte 2 the high half is the paper and the low half the resolution, so 0x13 means Letter at
  // 300 dpi. Byte 6 holds the button code.
  const uint8_t report[8] = {0x01, 0x00, 0x13, 0x00, 0x00, 0x00, 0x01, 0x00};
  int button = -1;
  ButtonReport decoded;
  ASSERT_EQ(decodeScanReport(&button, &decoded, report), 0);
  ScanMessage message;
  message.FriendlyName = "Vorn K31";
  message.dpiX = decoded.dpiX;
  message.dpiY = decoded.dpiY;
  paperExtents(decoded.paperCode, message.dpiX, message.dpiY, &message.xExtent, &message.yExtent);
  message.ColorMode = 2;
  message.Content = 2;
  message.ButtonID = static_cast<uint32_t>(button);
  auto bytes = message.toBytes();
  EXPECT_EQ(0, std::memcmp(bytes.data(), expected.data(), 312));
  auto back = ScanMessage::fromBytes(bytes.data(), bytes.size());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->FriendlyName, "Vorn K31");
  EXPECT_EQ(back->toBytes(), bytes);
  // The length must be right: one byte short gives no message at all.
  EXPECT_FALSE(ScanMessage::fromBytes(bytes.data(), 311));
  bytes.fill(0x41);
  EXPECT_FALSE(ScanMessage::fromBytes(bytes.data(), 312)) << "a name without its NUL";
}

TEST(ScanMessageRecord, ResolutionAndPaperGiveTruncatedExtents) {
  struct Case {
    // More values of byte 2: 0x34 is A4 at 600 dpi, where 210 / 25.4 * 600 = 4960.6 is cut to
    // 4960. 0x81 is a 4 by 6 inch paper at 75 dpi. A paper code without a size gives extents of 0,
    // not an error.
    uint8_t byte2;
    uint32_t dpi, x, y;
  } cases[] = {
      {0x10, 150, 1275, 1650},  // no resolution: 150 dpi
      {0x34, 600, 4960, 7015},  // A4 at 600: truncated, not rounded
      {0x03, 300, 0, 0},        // paper 0
      {0xd3, 300, 0, 0},        // paper 13
      {0x81, 75, 300, 450},
  };
  for (const auto& c : cases) {
    const uint8_t report[8] = {1, 0, c.byte2, 0, 0, 0, 1, 0};
    ButtonReport decoded;
    int button = 0;
    ASSERT_EQ(decodeScanReport(&button, &decoded, report), 0);
    // Decoding leaves the resolution at 0 when the report names none, and the caller puts in 150.
    // The extents need this value, so it is settled first.
    uint32_t dpi = decoded.dpiX ? decoded.dpiX : 150, x = 0, y = 0;
    paperExtents(decoded.paperCode, dpi, dpi, &x, &y);
    EXPECT_EQ(dpi, c.dpi) << int(c.byte2);
    EXPECT_EQ(x, c.x) << int(c.byte2);
    EXPECT_EQ(y, c.y) << int(c.byte2);
  }
  const uint8_t other[8] = {2, 0, 0x13, 0, 0, 0, 1, 0};
  ButtonReport untouched;
  int button = -1;
  // A report with another id returns 1 and leaves the button as it was, so the caller can tell it
  // from a decoded one.
  EXPECT_EQ(decodeScanReport(&button, &untouched, other), 1);
  EXPECT_EQ(button, -1);
}

TEST(ScanMessageRecord, TheHandlerScansOnlyWhatTheMessageAsksFor) {
  ScanMessage message;
  message.dpiX = message.dpiY = 75;
  message.xExtent = 300;
  message.yExtent = 450;
  message.ColorMode = 1;
  std::string why;
  auto job = scanJobFor(message, &why);
  ASSERT_TRUE(job) << why;
  // 300 pixels at 75 dpi are 4 inches or 101.6 mm, and 450 pixels are 6 inches or 152.4 mm.
  EXPECT_NEAR(job->widthMm, 101.6, 1e-9);
  EXPECT_NEAR(job->heightMm, 152.4, 1e-9);
  auto argv = scanCommand(*job, "test", "/tmp/a b.tif");
  // The path with a blank stays one argument, because the command is a list and not a single line
  // to be split.
  EXPECT_EQ(argv[3], "--output-file=/tmp/a b.tif");
  EXPECT_EQ(argv[5], "--mode=Color");

  // Each bad message is the accepted one with one aspect changed, so the refusal can only come
  // from that: the request, a width of 0, an odd resolution, or a height of 2^30 pixels.
  ScanMessage applist = message;
  applist.Request = SEND_APPLIST;
  ScanMessage noArea = message;
  noArea.xExtent = 0;
  ScanMessage oddDpi = message;
  oddDpi.dpiX = oddDpi.dpiY = 123;
  ScanMessage huge = message;
  huge.yExtent = 1u << 30;
  for (const auto& bad : {applist, noArea, oddDpi, huge}) EXPECT_FALSE(scanJobFor(bad, &why));
}

namespace {

class ScanReports : public MonitorFixture {
 protected:
  void SetUp() override {
    MonitorFixture::SetUp();
    // The devices have to be in the list before start, since their handles are read straight
    // afterwards.
    devices_.write({{"usb-1", "Vorn K31", "USB1"}, {"net-1", "Vorn N2", "HBN3"}});
    ASSERT_TRUE(start());
    usb_ = handleOf("usb-1");
    net_ = handleOf("net-1");
  }
  int report(const Report& bytes, int handle) {
    // The report goes straight into the callback on this thread, so its stored message can be read
    // as soon as it returns. An empty report may pass a null pointer with length 0.
    return CMonitor::reportCallback(1, handle, bytes.data(), static_cast<int>(bytes.size()));
  }
  // The scan messages waiting in the settings key, by value name.
  std::map<std::string, std::vector<uint8_t>> waiting() {
    std::map<std::string, std::vector<uint8_t>> values;
    HKEY key = nullptr;
    // A missing key counts as no waiting messages, since it need not exist before the first one is
    // stored.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return values;
    for (DWORD i = 0;; ++i) {
      char name[256];
      // Both sizes are set again for each value, because RegEnumValueA overwrites them with the
      // lengths it found. The 1024 bytes leave ample room for a 312-byte message.
      DWORD nameSize = sizeof name, size = 1024;
      std::vector<uint8_t> data(size);
      if (RegEnumValueA(key, i, name, &nameSize, nullptr, nullptr, data.data(), &size) != ERROR_SUCCESS) break;
      // The buffer is cut to the real length so that it can be compared with a whole expected
      // message.
      data.resize(size);
      values[name] = data;
    }
    RegCloseKey(key);
    return values;
  }
  // The handler starts, as argv vectors.
  std::vector<std::vector<std::string>> handlerStarts(size_t atLeast) {
    // The handler is another process and logs its start some time later. The outcome of the wait
    // is ignored, so a shortfall shows up in the caller's check of the count.
    waitFor([&] { return siblingStarts().size() >= atLeast; }, 2);
    return siblingStarts();
  }
  int usb_ = 0, net_ = 0;
};

}  // namespace

TEST_F(ScanReports, AScanButtonWritesTheMessageAndStartsTheHandlerWithItsNumber) {
  ASSERT_EQ(report({0x01, 0x00, 0x13, 0x00, 0x00, 0x00, 0x01, 0x00}, usb_), 0);
  auto values = waiting();
  ASSERT_EQ(values.size(), 1u);
  const auto& [name, bytes] = *values.begin();
  EXPECT_EQ(bytes, letterFixture());
  auto message = ScanMessage::fromBytes(bytes.data(), bytes.size());
  ASSERT_TRUE(message);
  EXPECT_EQ(message->FriendlyName, "Vorn K31");
  EXPECT_EQ(message->TransportType, SC_TRANSPORT_LOCAL);
  EXPECT_EQ(message->xExtent, 2550u);
  auto starts = handlerStarts(1);
  ASSERT_EQ(starts.size(), 1u);
  // The handler is given only the part of the value name after ScanMsgData_, and has to put the
  // prefix back to find its message.
  EXPECT_EQ(starts[0], (std::vector<std::string>{folder_ + "/kestoqle", "DeviceMonitorRequest",
                                                 name.substr(std::strlen("ScanMsgData_"))}));
  // No other account can write the machine's keys, and so forge a request.
  namespace fs = std::filesystem;
  for (const auto& entry : fs::recursive_directory_iterator(vx::kernel::RootDir(vx::kernel::RootArea::Machine))) {
    auto perms = entry.status().permissions();
    if (entry.is_regular_file()) {
      // Only the write bits of the group and of others are looked at, and only on plain files, not
      // on folders.
      EXPECT_EQ(perms & (fs::perms::group_write | fs::perms::others_write), fs::perms::none) << entry.path();
    }
  }
}

TEST_F(ScanReports, TheLogTellsEveryFieldOfTheMessage) {
  // SetUp has already started the monitor, so the option must take effect while it is running.
  logEverything();
  ASSERT_EQ(report({1, 0, 0x13, 0, 0, 0, 1, 0}, usb_), 0);
  std::string log = logText();
  for (const char* line : {"HID Report = 01 00 13 00 00 00 01 00", "CMonitor::LogScanDataMsg",
                           "pScanMsg->Request = SCAN_TO_APP", "pScanMsg->FriendlyName = Vorn K31",
                           "pScanMsg->TransportType = SC_TRANSPORT_LOCAL", "pScanMsg->DPI.x = 300",
                           "pScanMsg->Area.xExtent = 2550", "pScanMsg->Area.yExtent = 3300",
                           "LaunchProgram =>"})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

TEST_F(ScanReports, TwoPressesInOneSecondKeepTwoMessages) {
  ASSERT_EQ(report({1, 0, 0x13, 0, 0, 0, 1, 0}, usb_), 0);
  ASSERT_EQ(report({1, 1, 0x24, 0, 0, 0, 2, 3}, net_), 0);
  auto values = waiting();
  ASSERT_EQ(values.size(), 2u);
  std::set<std::string> names;
  // The last argument of each start, with the prefix put back, must name a stored value. Two
  // different names show that the second press did not overwrite the first.
  for (const auto& start : handlerStarts(2)) names.insert("ScanMsgData_" + start.back());
  EXPECT_EQ(names.size(), 2u);
  for (const auto& [name, bytes] : values) EXPECT_TRUE(names.count(name)) << name;
  auto second = ScanMessage::fromBytes(values.rbegin()->second.data(), 312);
  auto first = ScanMessage::fromBytes(values.begin()->second.data(), 312);
  ASSERT_TRUE(first && second);
  // The map is sorted by value name, which need not be the order of the presses. Local is 0 and
  // network 1, so the sum is 1 either way.
  EXPECT_EQ(first->TransportType + second->TransportType, 1u) << "one local, one network";
}

TEST_F(ScanReports, ReportsThatAskForNothingLeaveNothing) {
  struct Case {
    Report bytes;
    int handle;
    int result;
  } cases[] = {
      {{2, 0, 0x13, 0, 0, 0, 1, 0}, usb_, 0},     // another report id
      {{1, 0, 0x13, 0, 0, 0, 4, 0}, usb_, 0},     // an unknown button
      {{1, 3, 0x13, 0, 0, 0, 1, 0}, usb_, 13},    // an unknown mode
      {{1, 0, 0x13, 0, 0, 0, 1}, usb_, 13},       // seven bytes
      {{}, usb_, 13},
      {{1, 2, 0x13, 0, 0, 0, 1, 0}, 4242, 0},     // an unknown device: no session, no message
      {{1, 2, 0x13, 0, 0, 0, 7, 0}, usb_, 0},     // code 7 starts nothing in mode 2
      {{1, 0, 0x13, 0, 0, 0, 153, 0}, usb_, 0},   // end of a session never begun
  };
  // Malformed reports return 13, while well-formed ones that call for no action return 0.
  for (const auto& c : cases) EXPECT_EQ(report(c.bytes, c.handle), c.result) << c.bytes.size();
  EXPECT_TRUE(waiting().empty());
  // There is no event to wait for when nothing should happen, so a wrongly started program gets
  // 300 ms to show up in the log.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(siblingStarts().empty());
  // Two of the cases use mode 2, which opens the scanner for a valid button, yet none of them may
  // get that far.
  EXPECT_FALSE(devices_.journalHas("open-scanner usb-1"));
}

TEST_F(ScanReports, CodeSevenStartsTandrelInModesZeroAndOne) {
  // Byte 1 is the mode, here 0 and then 1, and byte 6 is the code 7.
  ASSERT_EQ(report({1, 0, 0, 0, 0, 0, 7, 0}, usb_), 0);
  ASSERT_EQ(report({1, 1, 0, 0, 0, 0, 7, 0}, usb_), 0);
  auto starts = handlerStarts(2);
  ASSERT_EQ(starts.size(), 2u);
  // The program appears under its bare name, not with the folder in front as kestoqle does, and no
  // scan message is stored for it.
  for (const auto& start : starts) EXPECT_EQ(start, (std::vector<std::string>{"tandrel", "-h202"}));
  EXPECT_TRUE(waiting().empty());
}

TEST_F(ScanReports, AnApplicationListSessionHoldsTheScannerUntilItsEnd) {
  // Mode 2 opens the scanner as well as storing a message, whose request is SEND_APPLIST and not a
  // scan.
  ASSERT_EQ(report({1, 2, 0x13, 0, 0, 0, 1, 0}, usb_), 0);
  EXPECT_EQ(devices_.journalCount("open-scanner usb-1"), 1);
  auto values = waiting();
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(ScanMessage::fromBytes(values.begin()->second.data(), 312)->Request, SEND_APPLIST);
  ASSERT_EQ(report({1, 0, 0x13, 0, 0, 0, 153, 0}, usb_), 0);  // mode 0 ends it just as mode 2
  EXPECT_EQ(devices_.journalCount("close-scanner usb-1"), 1);
  EXPECT_EQ(waiting().size(), 1u) << "the end of a session writes nothing";
}

TEST_F(ScanReports, AnInjectedReportTravelsThroughTheLibrarysThread) {
  ASSERT_TRUE(vx::hid::InjectFakeReport(devices_.list(), "usb-1", {1, 0, 0x13, 0, 0, 0, 1, 0}));
  // Unlike the direct calls above, this report is delivered on another thread, so the message is
  // waited for.
  EXPECT_TRUE(waitFor([&] { return waiting().size() == 1; }));
  EXPECT_EQ(handlerStarts(1).size(), 1u);
}

// This test does without the fixture, whose SetUp would write the configuration and so provide a
// settings key. It makes its own devices and program folder.
TEST(ScanHandoffKey, WithoutASettingsKeyTheHandlerIsNotStarted) {
  FakeDevices devices;
  devices.write({{"usb-1", "Vorn K31", "USB1"}});
  std::string folder = makeProgramFolder();
  // No configuration library values: the settings key stays empty and nothing can be stored.
  CMonitor monitor("kest", folder, LoadLibraryA("kestrune"));
  int code = 0;
  ASSERT_TRUE(monitor.startUp(nullptr, "", &code));
  ASSERT_EQ(monitor.settingsKey(), "");
  int handle = monitor.devices()[0].handle();
  const uint8_t press[8] = {1, 0, 0x13, 0, 0, 0, 1, 0};
  // The callback still returns 0: the failure shows only in the log and in the handler not being
  // started, since it would have no message to fetch.
  EXPECT_EQ(CMonitor::reportCallback(1, handle, press, 8), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(siblingStarts().empty());
  EXPECT_NE(logText().find("The scan message could not be stored"), std::string::npos);
  // The window is destroyed while the monitor still exists, the same order that the fixture's
  // TearDown keeps.
  DestroyWindow(monitor.window());
}
