// Device entries: ink keys from the printer's description on a cupsd of the test's own, ink
// levels from the registry, and the enumeration callback's two passes.
#include <gtest/gtest.h>

#include <fstream>

#include "devicemonitor/Common/RegistryKey.h"
#include "devicemonitor/Logger.h"
#include "devicemonitor/Monitor.h"
#include "platform/gdi/tests/cups_queues.h"

namespace {

const std::string kConfig = "SOFTWARE\\Vendrix";

class DeviceEntries : public ::testing::Test {
 protected:
  void SetUp() override {
    cupsd_ = std::make_unique<vx::gdi::testing::CupsQueues>(
        std::vector<vx::gdi::testing::Queue>{{"k31", "Vendrix K31 Series"}, {"bare", ""}});
    ASSERT_EQ(cupsd_->error(), "");
    CMonitor::global().setConfigPath(kConfig);
  }
  void TearDown() override { CMonitor::global().destroyEntries(); }

  static void SetInk(const std::string& key, DWORD c, DWORD m, DWORD y, DWORD k) {
    RegistryKey ink(key, true);
    ink.setValue("InkPercentC", c);
    ink.setValue("InkPercentM", m);
    ink.setValue("InkPercentY", y);  // value names are compared without case
    ink.setValue("InkPercentK", k);
  }

  std::unique_ptr<vx::gdi::testing::CupsQueues> cupsd_;
};

}  // namespace

TEST_F(DeviceEntries, InkIsLowWhenOneLevelIsBelowTheThreshold) {
  DeviceEntry entry;
  entry.lookupFriendlyName("k31");
  EXPECT_EQ(entry.printerName(), "k31");
  EXPECT_EQ(entry.inkKey(), kConfig + "\\IjPrtSettings\\Vendrix K31 Series");
  struct Case {
    DWORD c, m, y, k;
    int low;
  };
  for (Case c : {Case{25, 25, 25, 25, 0}, Case{25, 25, 24, 25, 1}, Case{100, 0, 100, 100, 1},
                 Case{80, 90, 99, 26, 0}}) {
    SetInk(entry.inkKey(), c.c, c.m, c.y, c.k);
    EXPECT_EQ(entry.isInkLow(DeviceEntry::kInkThreshold), c.low) << c.c << c.m << c.y << c.k;
    EXPECT_EQ(entry.inkPercentY(), c.y);
  }
  // One value missing: nothing can be said.
  RegistryKey(entry.inkKey(), false).deleteValue("InkPercentK");
  EXPECT_EQ(entry.isInkLow(DeviceEntry::kInkThreshold), 0);
}

TEST_F(DeviceEntries, APrinterWithoutADescriptionGetsAKeyEndingInTheFolder) {
  DeviceEntry entry;
  entry.lookupFriendlyName("bare");
  EXPECT_EQ(entry.inkKey(), kConfig + "\\IjPrtSettings\\");
  EXPECT_EQ(entry.isInkLow(DeviceEntry::kInkThreshold), 0);
}

TEST_F(DeviceEntries, AnUnknownPrinterKeepsAnEmptyKeyAndLogsWhenAsked) {
  RegistryKey(kConfig + "\\K31\\Scan\\logger", true).setValue("startLog", DWORD{1});
  const std::string product = "K31";
  BasicLogger::setInstance(std::make_unique<ScanLogger>("kest", &kConfig, &product));
  DeviceEntry entry;
  entry.lookupFriendlyName("no-such-queue");
  EXPECT_EQ(entry.printerName(), "no-such-queue");
  EXPECT_EQ(entry.inkKey(), "");
  EXPECT_EQ(entry.isInkLow(DeviceEntry::kInkThreshold), 0);
  // A name longer than an entry can hold is refused with an error line, and nothing is kept.
  DeviceEntry longName;
  longName.lookupFriendlyName(std::string(300, 'p').c_str());
  EXPECT_EQ(longName.printerName(), "");
  EXPECT_FALSE(longName.setPortName(std::string(300, 'q').c_str()));
  std::ifstream log(BasicLogger::getInstance().logFilePath());
  std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Fail OpenPrinter no-such-queue"), std::string::npos);
  EXPECT_NE(text.find("Printer name too long, refused"), std::string::npos);
  BasicLogger::destroyInstance();
}

TEST_F(DeviceEntries, TheFillingPassNeverGoesPastTheCountedEntries) {
  CMonitor& monitor = CMonitor::global();
  // Counting pass: no array, only the count grows; missing names are refused.
  EXPECT_EQ(CMonitor::enumWindowsHidCallback(0, "k31", "USB001"), 0);
  EXPECT_EQ(CMonitor::enumWindowsHidCallback(0, "bare", "USB002"), 0);
  EXPECT_EQ(CMonitor::enumWindowsHidCallback(0, nullptr, "USB003"), static_cast<int>(E_FAIL));
  EXPECT_EQ(monitor.deviceCount(), 2);
  monitor.createEntries(monitor.deviceCount());
  // Filling pass: a third device appeared meanwhile.
  for (const char* port : {"USB001", "USB002", "USB009"})
    EXPECT_EQ(CMonitor::enumWindowsHidCallback(0, "k31", port), 0);
  EXPECT_EQ(monitor.deviceCount(), 2);
  EXPECT_EQ(monitor.devices()[0].portName(), "USB001");
  EXPECT_EQ(monitor.devices()[1].portName(), "USB002");
  EXPECT_EQ(monitor.devices()[1].inkKey(), kConfig + "\\IjPrtSettings\\Vendrix K31 Series");
}
