// The fax list's device and job commands: ports from the profile, configuration and removal,
// detection requests, and jobs checked through the import filter before they are queued.
#include <tiffio.h>

#include <cstdio>

#include "server/DeviceTable.h"
#include "server/tests/FaxListFixture.h"
#include "tools/testmain/vx_test.h"

namespace vx::server::testing {
namespace {

namespace fsr = shared::fsr;
using shared::DeviceRecord;

class FaxListDevices : public FaxListFixture {
 protected:
  // Reads the file itself and not the list's memory, so it proves what was written to disk. The
  // "(none)" default tells a missing key or section from one stored with an empty value.
  std::string ProfileValue(const char* section, const char* key) {
    char value[256] = {};
    GetPrivateProfileStringA(section, key, "(none)", value, sizeof value, profile_.c_str());
    return value;
  }
};

// In the profile a carriage return is spelled as a backslash and an r, which C++ writes as "\\r";
// the conversion turns that pair into the real character. A text without it gains one, and an
// empty text becomes a lone return.
TEST(CommandTexts, ProfileTextsGetOneReturnAndSessionsExactlyOne) {
  EXPECT_EQ(CommandTextFromProfile("AT&F\\r"), "AT&F\r");
  EXPECT_EQ(CommandTextFromProfile("AT&F"), "AT&F\r");
  EXPECT_EQ(CommandTextFromProfile(""), "\r");
  EXPECT_EQ(WithOneReturn("ATZ\r\r"), "ATZ\r");
  EXPECT_EQ(WithOneReturn("ATZ"), "ATZ\r");
  EXPECT_EQ(WithOneReturn("ATZ\r"), "ATZ\r");
}

// The sections must be written before Start, which is when the list reads them. Port 9 has a
// section but no flag set, so two devices remain, listed by port number.
TEST_F(FaxListDevices, PortsComeFromTheirProfileSections) {
  SetProfile("Port2", "Send", "1");
  SetProfile("Port2", "Class20", "1");
  SetProfile("Port2", "Queue", "7");
  SetProfile("Port2", "Init", "AT&F\\r");
  SetProfile("Port9", "Send", "0");  // a section without flags is no device
  // A value of "1x" still switches receiving on, as the flags expected for port 66 show.
  SetProfile("Port66", "Receive", "1x");
  SetProfile("Port66", "Class10", "1");
  Start();
  const std::vector<DeviceRecord> devices = list_->ListDevices();
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].Port(), 2);
  EXPECT_EQ(devices[0].Flags(), shared::kDeviceSendEnabled | shared::kDeviceClass20);
  EXPECT_EQ(devices[0].Queue(), 7);
  EXPECT_EQ(devices[0].InitText(), "AT&F\r");
  // Port 2 has no Reset key and port 66 no Init key, so these two expectations pin the built-in
  // modem texts.
  EXPECT_EQ(devices[0].ResetText(), "AT\r");
  EXPECT_EQ(devices[1].Port(), 66);
  EXPECT_EQ(devices[1].Flags(), shared::kDeviceReceiveEnabled | shared::kDeviceClass10);
  EXPECT_EQ(devices[1].InitText(), "AT&FE0V1&C1&D2S0=0\r");
  EXPECT_TRUE(HasEvent(kEventListDevices, kEventDeviceChanged, 2));
  EXPECT_TRUE(HasEvent(kEventListDevices, kEventDeviceChanged, 66));
}

// The rows run in order against one device, so each row's stored flags are also the starting point
// of the next: the refused requests leave the 0x11 that AddPort gave, then 0x13 and 0x21 replace
// it. For the absent port, PortFlags reports 0.
TEST_F(FaxListDevices, ConfigureIsRefusedForMissingPortsAndNoFlagsAndNeverTouchesBusyBits) {
  AddPort(3);
  // A scripted session that waits keeps running until it is released or cancelled, which holds the
  // port's busy bit for the second half of the test.
  factory_.default_script.wait = true;
  Start();
  auto device = [](int port, uint16_t flags) {
    DeviceRecord d;
    d.SetPort(port);
    d.SetFlags(flags);
    d.SetQueue(2);
    d.SetResetText("ATZ\r");
    d.SetInitText("AT&F\r");
    return d;
  };
  const struct {
    const char* name;
    int port;
    uint16_t flags;
    bool accepted;
    uint16_t stored;
  } cases[] = {
      {"no such port", 5, 0x11, false, 0},
      {"no flags", 3, 0, false, 0x11},
      {"only busy bits", 3, shared::kDeviceBusyFlags, false, 0x11},
      {"busy bits asked for", 3, 0x13 | shared::kDeviceBusyFlags, true, 0x13},
      {"plain change", 3, 0x21, true, 0x21},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(list_->ConfigureDevice(device(c.port, c.flags)), c.accepted);
    EXPECT_EQ(PortFlags(c.port), c.stored);
  }
  // The last accepted flags were 0x21, so Class2 is now written as 1 and the former Class1 is
  // written back as 0, not left at its old value.
  EXPECT_EQ(ProfileValue("Port3", "Class2"), "1");
  EXPECT_EQ(ProfileValue("Port3", "Class1"), "0");
  EXPECT_EQ(ProfileValue("Port3", "Queue"), "2");
  EXPECT_EQ(ProfileValue("Port3", "Reset"), "ATZ");  // stored without its carriage return
  EXPECT_EQ(list_->ListDevices().front().ResetText(), "ATZ");

  // While a send runs, a client can neither clear the busy bit nor add the other one.
  QueueJob({});
  // The first poll scans at once, and the queued job is already due, so the send starts here
  // without moving the clock.
  list_->SchedulePoll();
  ASSERT_EQ(PortFlags(3), 0x21 | shared::kDeviceBusySending);
  EXPECT_TRUE(list_->ConfigureDevice(device(3, 0x11 | shared::kDeviceBusyReceiving)));
  // The settings bits come from the request and the busy bits from the running device: asking for
  // 0x11 with the receiving bit gives 0x11 with the sending bit.
  EXPECT_EQ(PortFlags(3), 0x11 | shared::kDeviceBusySending);
  list_->StopAll();
}

// The final event carries the port as its id and flags of 0, since the device is gone. A second
// removal fails just as one for an unknown port does.
TEST_F(FaxListDevices, RemoveDeletesTheDeviceAndItsSection) {
  AddPort(3);
  Start();
  EXPECT_FALSE(list_->RemoveDevice(4));
  EXPECT_TRUE(list_->RemoveDevice(3));
  EXPECT_TRUE(list_->ListDevices().empty());
  EXPECT_EQ(ProfileValue("Port3", "Send"), "(none)");
  EXPECT_EQ(Events().back(), (PostedEvent{kEventListDevices, kEventDeviceChanged, 3, 0, 0, 0}));
  EXPECT_FALSE(list_->RemoveDevice(3));
}

// Port 66 is the highest number accepted. An ignored request leaves the list idle, while an
// accepted one counts as work in progress, which is how the test tells them apart.
TEST_F(FaxListDevices, DetectionRequestsOutsideThePortRangeAreIgnored) {
  Start();
  for (int port : {-1, 67, 1000}) list_->AddDevices(port);
  EXPECT_TRUE(list_->IsIdle());
  list_->AddDevices(66);
  EXPECT_FALSE(list_->IsIdle());
}

TEST_F(FaxListDevices, SettingsHaveDefaultsAndChangesArePosted) {
  Start();
  EXPECT_EQ(list_->GetSetting("BannerFont"), "Arial");
  EXPECT_EQ(list_->GetSetting("BannerSize"), "18");
  EXPECT_EQ(list_->GetSetting("AutoReceive"), "OFF");
  EXPECT_EQ(list_->GetSetting("ReceivePath"), "");
  EXPECT_TRUE(list_->SetSetting("BannerSize", "33"));
  EXPECT_EQ(list_->GetSetting("BannerSize"), "33");
  // The recorder takes no id from a settings event, so it is looked up with id 0.
  EXPECT_TRUE(HasEvent(kEventListSettings, kEventSettingChanged, 0));
}

// Returns an empty text when the file cannot be opened, so a missing log shows up as a failed
// search in the caller.
std::string ReadFile(const std::string& path) {
  std::string text;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[512];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
  }
  return text;
}

// The earlier line planted in the port's log shows how the file is opened: with SingleSession on
// it is gone afterwards, with it off the new text is appended behind it. The general log must not
// receive the port's text in either round.
TEST_F(FaxListDevices, SplitPortsGivesEachPortItsOwnLogFile) {
  const std::string port_log = kernel::RootDir(kernel::RootArea::User) + "/Port3.log";
  for (const bool single_session : {true, false}) {
    SCOPED_TRACE(single_session);
    {
      FILE* f = std::fopen(port_log.c_str(), "wb");
      std::fputs("earlier session\n", f);
      std::fclose(f);
    }
    SetProfile("Debug", "SplitPorts", "yes");
    SetProfile("Debug", "SingleSession", single_session ? "ON" : "OFF");
    AddPort(3);
    log_.Clear();
    Start();
    const int32_t id = QueueJob({});
    ASSERT_EQ(list_->SendFax(Stored(id), 3), kSendStarted);
    // The factory outlives both lists and keeps counting, so the newest session is index 0 in the
    // first round and 1 in the second. A finished session stays reachable while the clock stands
    // still, because the port hold has not run out.
    engine::Log(factory_.Session(factory_.Created() - 1)->Log(), kLogCatFaxlist, "port three speaking\r");
    list_->StopAll();
    const std::string text = ReadFile(port_log);
    EXPECT_NE(text.find("port three speaking"), std::string::npos) << text;
    EXPECT_EQ(text.find("earlier session") != std::string::npos, !single_session) << text;
    EXPECT_EQ(log_.Text().find("port three speaking"), std::string::npos);
    // Destroys this round's list before the next is built. Start alone would construct the new
    // list while the old one still existed.
    list_ = nullptr;
  }
}

// ---- jobs ---------------------------------------------------------------------------------------

std::string Temp(const std::string& name) { return vx::test::Root() + "/tmp/" + name; }

// A fax page is 1728 pixels at one bit, so a row takes 1728 / 8 = 216 bytes; the grey page has 64
// pixels at eight bits, so 64 bytes. A failed open ends just this helper, not the test that called
// it.
void WriteTiff(const std::string& path, int pages, bool fax) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(t, nullptr);
  const int width = fax ? 1728 : 64;
  std::vector<uint8_t> row(fax ? 216 : 64, 0);
  // The tags are set again for each page because TIFFWriteDirectory finishes the current directory
  // and begins a new one.
  for (int p = 0; p < pages; ++p) {
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 8);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, fax ? 1 : 8);
    TIFFSetField(t, TIFFTAG_COMPRESSION, fax ? COMPRESSION_CCITTFAX3 : COMPRESSION_NONE);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, fax ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK);
    if (fax) TIFFSetField(t, TIFFTAG_FILLORDER, FILLORDER_LSB2MSB);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, 204.0f);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, 196.0f);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    for (int y = 0; y < 8; ++y) TIFFWriteScanline(t, row.data(), y, 0);
    TIFFWriteDirectory(t);
  }
  TIFFClose(t);
}

// The total is the pages of all listed files plus one for a cover: 2 + 1 + 1 = 4 in the second
// row. No cover.pg is created here, so the cover counts by its name alone. One unusable file
// refuses the whole job, even after a good one.
TEST_F(FaxListDevices, ScheduleFaxCountsPagesAndRefusesFilesItCannotSend) {
  ASSERT_NE(filter_.Library(), nullptr) << "the import filter module was not found";
  WriteTiff(Temp("two.tif"), 2, true);
  WriteTiff(Temp("one.tif"), 1, true);
  WriteTiff(Temp("grey.tif"), 1, false);
  {
    FILE* f = std::fopen(Temp("notes.txt").c_str(), "wb");
    std::fputs("not an image", f);
    std::fclose(f);
  }
  Start();
  const struct {
    std::string files;
    std::string cover;
    int pages;  // 0: refused; -1: stored without pages
    const char* logged;
  } cases[] = {
      {Temp("two.tif"), "", 2, "2 Pages"},
      {Temp("two.tif") + "+" + Temp("one.tif"), "cover.pg", 4, "4 Pages"},
      {"", "cover.pg", 1, "1 Pages"},
      {Temp("two.tif") + "+" + Temp("missing.tif"), "", 0, "Error initializing queued image"},
      {Temp("notes.txt"), "", 0, "Error initializing queued image"},
      {Temp("grey.tif"), "", 0, "Image has wrong compression type"},
      {"", "", -1, "0 Pages"},  // stored: its send session refuses it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.files + " / " + c.cover);
    // Clearing the log ties the expected text to this row; otherwise an earlier row's error would
    // satisfy a later one.
    log_.Clear();
    const size_t events = Events().size();
    shared::FaxSendRecord job = MakeJob({});
    job.SetText(shared::FaxText::kFileList, c.files);
    job.SetText(shared::FaxText::kCoverFile, c.cover);
    const int32_t id = list_->ScheduleFax(job);
    EXPECT_NE(log_.Text().find(c.logged), std::string::npos) << log_.Text();
    if (c.pages == 0) {
      // A refusal is reported as id 0, and clients hear nothing of it: the event count stays as it
      // was.
      EXPECT_EQ(id, 0);
      EXPECT_EQ(Events().size(), events);
      continue;
    }
    ASSERT_NE(id, 0);
    const shared::FaxSendRecord stored = Stored(id);
    // The row marked -1 is accepted with a page total of 0, hence the clamp.
    EXPECT_EQ(stored.Get(fsr::kTotalPages), std::max(c.pages, 0));
    EXPECT_EQ(stored.Get(fsr::kLog), shared::kLogPending);
    EXPECT_EQ(Events().back(), (PostedEvent{shared::kLogPending, kEventAdded, id, 0, shared::kLogPending}));
  }
  int32_t pending = 0;
  database_.Count(shared::kLogPending, &pending);
  // Four of the seven rows are accepted. They stay Pending because the test configures no port and
  // never polls.
  EXPECT_EQ(pending, 4);
}

}  // namespace
}  // namespace vx::server::testing
