// The user's default printer through win.ini's device entry and the 9x printer record, printer
// handles (purge, the original name, the driver folder), against a cupsd of the test's own with
// two queues.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/gdi/print.h"
#include "platform/gdi/tests/cups_queues.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/kernel.h"
#include "platform/spooler/job_control.h"
#include "platform/spooler/spooler.h"
#include "tools/testmain/vx_test.h"

namespace {

using vx::gdi::testing::CupsQueues;

std::string DefaultPrinter() {
  char name[128];
  DWORD size = sizeof name;
  return GetDefaultPrinterA(name, &size) ? name : "<none>";
}

// Asks for the default through the enumeration API, a second route that must agree with
// DefaultPrinter(). More or fewer than one record counts as no default.
std::string EnumeratedDefault() {
  DWORD needed = 0, returned = 0;
  // With no buffer this call only reports the size needed; its result is ignored because it is
  // expected to fail.
  EnumPrintersA(PRINTER_ENUM_DEFAULT, nullptr, 2, nullptr, 0, &needed, &returned);
  // The extra byte keeps the vector non-empty even when needed is 0.
  std::vector<BYTE> buf(needed + 1);
  if (!EnumPrintersA(PRINTER_ENUM_DEFAULT, nullptr, 2, buf.data(), needed, &needed, &returned) || returned != 1)
    return "<none>";
  // The returned string copies the name before buf, which holds the record, is destroyed.
  return reinterpret_cast<PRINTER_INFO_2A*>(buf.data())->pPrinterName;
}

std::string DeviceEntry() {
  char value[256];
  GetProfileStringA("windows", "device", "<unset>", value, sizeof value);
  return value;
}

class Printers : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so a default changed by one test does not carry
  // over. A failed assertion here skips the test body.
  void SetUp() override {
    cupsd_ = std::make_unique<CupsQueues>(std::vector<vx::gdi::testing::Queue>{
        {"alpha", "Alpha desk printer", true}, {"beta", "Beta room", false}});
    ASSERT_EQ(cupsd_->error(), "");
    ASSERT_EQ(DefaultPrinter(), "alpha");
  }
  std::unique_ptr<CupsQueues> cupsd_;
};

TEST_F(Printers, TheDeviceEntryReadsAndSetsTheDefault) {
  EXPECT_EQ(DeviceEntry().substr(0, 6), "alpha,");
  struct Case {
    const char* value;
    BOOL ok;
    const char* default_after;
  } cases[] = {
      {"beta,Generic PDF Printer,file:/x", TRUE, "beta"},
      {"nosuch,driver,port", FALSE, "beta"},
      {"", FALSE, "beta"},
      {",driver,port", FALSE, "beta"},
      {"alph", FALSE, "beta"},  // a cut name is not a queue
      {nullptr, FALSE, "beta"},
      {" alpha ,driver,port", TRUE, "alpha"},
      {"beta", TRUE, "beta"},
  };
  // The rows depend on their order: the refused values expect "beta" only because the first row
  // selected it. Only the name before the first comma decides, with surrounding blanks dropped, so
  // " alpha ,driver,port" selects alpha.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(null)");
    // Clears the code left by the previous row, so the check below sees an error set by this call.
    SetLastError(0);
    EXPECT_EQ(WriteProfileStringA("windows", "device", c.value), c.ok);
    if (!c.ok) {
      EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINTER_NAME));
    }
    // Every reader sees the same default at once.
    EXPECT_EQ(DefaultPrinter(), c.default_after);
    EXPECT_EQ(EnumeratedDefault(), c.default_after);
    // Without a comma, find gives npos and the whole entry is compared, so "<unset>" would fail
    // visibly.
    EXPECT_EQ(DeviceEntry().substr(0, DeviceEntry().find(',')), c.default_after);
  }
  // The entry carries queue, driver and port.
  std::string entry = DeviceEntry();
  // The last row wrote just "beta", and the first a port of file:/x, so the driver and port read
  // here come from the queue and not from the written text.
  EXPECT_EQ(entry, "beta,Generic PDF Printer,file://" + cupsd_->Output("beta"));
}

TEST_F(Printers, OtherWinIniEntriesStayInTheUserArea) {
  EXPECT_TRUE(WriteProfileStringA("intl", "sShortDate", "dd.MM.yyyy"));
  char value[64];
  // The count excludes the terminating null: "dd.MM.yyyy" is 10 characters.
  EXPECT_EQ(GetProfileStringA("intl", "sShortDate", "", value, sizeof value), 10u);
  EXPECT_STREQ(value, "dd.MM.yyyy");
  // Reads the file directly, to prove that the setting reached disk and not just the profile
  // functions.
  std::ifstream ini(vx::test::Root() + "/user/win.ini");
  std::string text((std::istreambuf_iterator<char>(ini)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("sShortDate=dd.MM.yyyy"), std::string::npos) << text;
  EXPECT_EQ(text.find("device"), std::string::npos);
}

TEST_F(Printers, TheNineXBranchMakesAQueueTheDefault) {
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterA(const_cast<LPSTR>("beta"), &h, nullptr));
  DWORD needed = 0;
  // The sizing call must fail, yet still fill in needed for the allocation below.
  EXPECT_FALSE(GetPrinterA(h, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(GetPrinterA(h, 2, buf.data(), needed, &needed));
  auto* info = reinterpret_cast<PRINTER_INFO_2A*>(buf.data());
  EXPECT_STREQ(info->pPrinterName, "beta");
  EXPECT_EQ(info->Attributes & PRINTER_ATTRIBUTE_DEFAULT, 0u);
  // Only this bit changes; the rest of the record goes back as it was read.
  info->Attributes |= PRINTER_ATTRIBUTE_DEFAULT;
  ASSERT_TRUE(SetPrinterA(h, 2, buf.data(), 0));
  EXPECT_EQ(DefaultPrinter(), "beta");
  // Refills the same buffer, so info, which points into it, sees the new attributes.
  ASSERT_TRUE(GetPrinterA(h, 2, buf.data(), needed, &needed));
  EXPECT_NE(info->Attributes & PRINTER_ATTRIBUTE_DEFAULT, 0u);
  EXPECT_FALSE(GetPrinterA(h, 1, buf.data(), needed, &needed));
  // The same handle serves the spooler's job control.
  EXPECT_TRUE(SetJobW(h, 7, 0, nullptr, JOB_CONTROL_PAUSE));
  EXPECT_TRUE(ClosePrinter(h));
  // The buffer is still large enough, so the failure can only come from the closed handle.
  EXPECT_FALSE(GetPrinterA(h, 2, buf.data(), needed, &needed));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));

  HANDLE none = nullptr;
  EXPECT_FALSE(OpenPrinterA(const_cast<LPSTR>("nosuch"), &none, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINTER_NAME));
}

TEST_F(Printers, PurgeEmptiesOnlyItsOwnQueue) {
  const std::string doc = vx::test::Root() + "/tmp/job.txt";
  std::ofstream(doc) << "held job\n";
  // Held jobs stay active until purged; without the hold they could print and leave the count
  // before it is checked.
  for (int i = 0; i < 3; ++i)
    ASSERT_GT(vx::gdi::CupsPrintFile("beta", doc, "held", "job-hold-until=indefinite"), 0);
  // One job on the other queue shows that the purge does not reach past its handle's printer.
  ASSERT_GT(vx::gdi::CupsPrintFile("alpha", doc, "held", "job-hold-until=indefinite"), 0);
  ASSERT_EQ(vx::gdi::CupsActiveJobs("beta"), 3);

  // The handle is opened with administer access, the right that purging a printer calls for.
  PRINTER_DEFAULTSA admin{nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterA(const_cast<LPSTR>("beta"), &h, &admin));
  // Level 0 with no record makes the last argument a command rather than a change of settings.
  EXPECT_TRUE(SetPrinterA(h, 0, nullptr, PRINTER_CONTROL_PURGE));
  EXPECT_EQ(vx::gdi::CupsActiveJobs("beta"), 0);
  EXPECT_EQ(vx::gdi::CupsActiveJobs("alpha"), 1);
  EXPECT_FALSE(SetPrinterA(h, 0, nullptr, 99));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  ClosePrinter(h);
}

TEST_F(Printers, TheOriginalFriendlyNameIsTheQueuesDescription) {
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterA(const_cast<LPSTR>("beta"), &h, nullptr));
  char name[64] = {};
  DWORD type = 0, needed = 0;
  // GetPrinterDataA returns its error code directly. Four bytes cannot hold "Beta room", so needed
  // reports 9 characters plus the null, 10.
  EXPECT_EQ(GetPrinterDataA(h, const_cast<LPSTR>("OriginalFriendlyName"), &type, reinterpret_cast<LPBYTE>(name), 4,
                            &needed),
            DWORD(ERROR_MORE_DATA));
  EXPECT_EQ(needed, 10u);
  EXPECT_EQ(GetPrinterDataA(h, const_cast<LPSTR>("OriginalFriendlyName"), &type, reinterpret_cast<LPBYTE>(name),
                            sizeof name, &needed),
            DWORD(ERROR_SUCCESS));
  EXPECT_STREQ(name, "Beta room");
  EXPECT_EQ(type, 1u);  // REG_SZ
  EXPECT_EQ(GetPrinterDataA(h, const_cast<LPSTR>("Other"), &type, reinterpret_cast<LPBYTE>(name), sizeof name,
                            &needed),
            DWORD(ERROR_FILE_NOT_FOUND));
  ClosePrinter(h);
}

// Uses no fixture, as the folder depends on an environment variable and the program's path, not on
// a cupsd.
TEST(PrinterDriverDirectory, IsTheConfiguredFolderElseTheProgramsOwn) {
  char folder[MAX_PATH];
  DWORD needed = 0;
  unsetenv("VX_PRINTER_DRIVER_DIR");
  ASSERT_TRUE(GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof folder,
                                         &needed));
  char program[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, program, sizeof program);
  // The folder comes without a trailing slash, so one is added before comparing. For a program at
  // /a/b/prog, rfind gives 4 and the first 5 characters are "/a/b/".
  EXPECT_EQ(std::string(folder) + "/", std::string(program, n).substr(0, std::string(program, n).rfind('/') + 1));
  setenv("VX_PRINTER_DRIVER_DIR", "/opt/vendrix/printer", 1);
  EXPECT_FALSE(GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), 4, &needed));
  // The path has 20 characters, and the terminating null makes 21.
  EXPECT_EQ(needed, 21u);
  ASSERT_TRUE(GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof folder,
                                         &needed));
  EXPECT_STREQ(folder, "/opt/vendrix/printer");
}

}  // namespace
