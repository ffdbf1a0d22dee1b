// The monitor host: the real PELTRANE loaded by name and driven through its table, and the job
// flow and job ledger against a small monitor of the test's own.
#include <gtest/gtest.h>

#include "platform/kernel/errors.h"
#include "platform/kernel/kernel.h"
#include "platform/spooler/job_control.h"
#include "platform/spooler/monitor_host.h"
#include "platform/spooler/monitor_host_8bit.h"
#include "platform/registry/registry.h"

namespace vx::spooler {
namespace {

// The steps share one host and build on each other: the ports added first are the ones listed,
// configured and printed to later, so their order matters.
TEST(MonitorHost, LoadsPeltraneAndManagesItsPorts) {
  MonitorHost host;
  ASSERT_TRUE(host.Load("PELTRANE")) << host.error();
  std::vector<PortRecord> ports;
  ASSERT_TRUE(host.EnumPorts(2, ports)) << host.error();
  EXPECT_TRUE(ports.empty());

  for (const char16_t* name : {u"Fax 1", u"Fax 2"})
    EXPECT_EQ(host.Xcv(u"", SERVER_ALL_ACCESS, u"AddPort", WideInput(name), 0).code, 0u);
  // Only "Fax 2" gets an application. "Fax 1" stays without one, and the refused job at the end
  // depends on that.
  XcvAnswer set = host.Xcv(u"Fax 2", SERVER_ALL_ACCESS, u"SetPortApplication", WideInput(u"/usr/bin/faxdesk"), 1);
  EXPECT_EQ(set.code, 0u);
  EXPECT_EQ(set.output[0], 1);
  XcvAnswer get = host.XcvSized(u"Fax 2", SERVER_ALL_ACCESS, u"GetPortApplication", {});
  EXPECT_EQ(get.code, 0u);
  EXPECT_EQ(get.Text(), u"/usr/bin/faxdesk");

  ASSERT_TRUE(host.EnumPorts(2, ports)) << host.error();
  ASSERT_EQ(ports.size(), 2u);
  EXPECT_EQ(ports[0].name, u"Fax 1");
  EXPECT_EQ(ports[1].name, u"Fax 2");
  EXPECT_FALSE(ports[0].monitor_name.empty()) << "string 11 of PELTRES";
  EXPECT_FALSE(ports[0].description.empty()) << "string 12 of PELTRES";
  EXPECT_EQ(ports[0].type, static_cast<DWORD>(PORT_TYPE_WRITE));

  // The module's last error is the program's: the host reads what the monitor set.
  DWORD needed = 0, returned = 0;
  // Cleared first so that a code left by an earlier call cannot satisfy the check. Two ports exist
  // by now, so a buffer of zero bytes is too small for the list.
  SetLastError(0);
  EXPECT_FALSE(host.table()->pfnEnumPorts(host.monitor(), nullptr, 1, nullptr, 0, &needed, &returned));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

  // A port with no fax client to start refuses the job, and the module's job control lands in
  // the program's ledger.
  ClearJobControls();
  JobOutcome job = host.PrintJob(u"Fax 1", u"Fax printer", 7, {'S', 'T', 'D', 'O', 'C'});
  EXPECT_TRUE(job.opened);
  EXPECT_FALSE(job.started);
  EXPECT_EQ(job.last_error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(job.closed);
  auto controls = JobControls();
  ASSERT_EQ(controls.size(), 1u);
  EXPECT_EQ(controls[0].job_id, 7u);
  EXPECT_EQ(controls[0].command, static_cast<DWORD>(JOB_CONTROL_DELETE));
}

// The 8-bit build lives in a folder of its own, put first in the module path; it reads the ports
// the registry holds, refuses to start twice, and without anyone to answer its dialogs adds none.
TEST(EightBitMonitorHost, LoadsTheEightBitBuildOfPeltrane) {
  const std::string modules = getenv("VX_MODULE_PATH");
  setenv("VX_MODULE_PATH", (modules + "/8bit:" + modules).c_str(), 1);
  HKEY key = nullptr;
  // The key alone, with no values under it, is enough for the port to be listed. The "ä" makes its
  // name cross between UTF-16 and 8-bit text.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\TolvexPorts\\Fäx 1", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);

  EightBitMonitorHost host;
  ASSERT_TRUE(host.Load("PELTRANE")) << host.error();
  EXPECT_EQ(GetProcAddress(host.module(), VX_MONITOR2_ENTRY), nullptr) << "the 8-bit build has only its own entry";
  auto init = reinterpret_cast<InitializeMonitorExProc>(
      reinterpret_cast<void*>(GetProcAddress(host.module(), VX_MONITOR_EX_ENTRY)));
  MONITOR second{};
  EXPECT_FALSE(init(nullptr, &second));

  std::vector<PortRecord> ports;
  ASSERT_TRUE(host.EnumPorts(2, ports)) << host.error();
  ASSERT_EQ(ports.size(), 1u);
  EXPECT_EQ(ports[0].name, u"Fäx 1");
  EXPECT_FALSE(ports[0].monitor_name.empty()) << "string 11 of PELTRES";
  EXPECT_EQ(ports[0].type, static_cast<DWORD>(PORT_TYPE_WRITE));

  // The 8-bit entries take writable char strings, hence arrays here and not literals.
  char monitor_name[] = "Vendrix Fax Monitor";
  // With nobody to answer it, the dialog's text comes out on stderr. Capturing it shows that the
  // dialog was reached, and that the call did not just fail before it.
  testing::internal::CaptureStderr();
  SetLastError(0);
  EXPECT_FALSE(host.table().pfnAddPort(nullptr, nullptr, monitor_name));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANCELLED));
  const std::string shown = testing::internal::GetCapturedStderr();
  EXPECT_NE(shown.find("Add Fax Port"), std::string::npos) << "dialog 102 of PELTRES: " << shown;

  // The name goes back in as 8-bit text and has to match the key that was created with a UTF-16
  // name.
  char port_name[] = "Fäx 1";
  EXPECT_TRUE(host.table().pfnDeletePort(nullptr, nullptr, port_name));
  // The vector still holds the port listed above, so this also checks that EnumPorts replaces old
  // contents and does not append to them.
  ASSERT_TRUE(host.EnumPorts(1, ports)) << host.error();
  EXPECT_TRUE(ports.empty());
}

TEST(MonitorHost, AMissingLibraryIsReported) {
  MonitorHost host;
  EXPECT_FALSE(host.Load("NOSUCHMONITOR"));
  EXPECT_NE(host.error().find("NOSUCHMONITOR"), std::string::npos);
  // A host whose Load failed has to turn calls down, as it has no monitor to pass them to.
  std::vector<PortRecord> ports;
  EXPECT_FALSE(host.EnumPorts(1, ports));
}

// A monitor of the test's own: one port whose document start and write behaviour the test sets.
struct FakeMonitor {
  // The state is static because the table holds plain function pointers, which carry no object. It
  // lasts from one job to the next, so a changed setting stays until it is set again.
  static inline BOOL start_ok = TRUE;
  static inline DWORD write_limit = 0xFFFFFFFF;  // bytes a write takes at most
  static inline std::vector<BYTE> received;
  static inline int closes = 0;
  // Opened by StartDocPort and used again by EndDocPort. The value is kept after the close, which
  // lets the test try a closed handle.
  static inline HANDLE printer = nullptr;

  static BOOL OpenPort(HANDLE, LPWSTR name, PHANDLE port) {
    *port = reinterpret_cast<HANDLE>(0x10);
    // Any name but "Fax" is refused. The port handle is a dummy that the other entries ignore.
    return std::u16string(name) == u"Fax";
  }
  // On refusal the order counts: the job control needs the printer still open, and the error code
  // is set last so that neither call before it can overwrite it.
  static BOOL StartDocPort(HANDLE, LPWSTR printer_name, DWORD job_id, DWORD, LPBYTE) {
    OpenPrinterW(printer_name, &printer, nullptr);
    if (start_ok) return TRUE;
    SetJobW(printer, job_id, 0, nullptr, JOB_CONTROL_DELETE);
    ClosePrinter(printer);
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // Takes at most write_limit bytes and fails when that is less than it was offered: with a limit
  // of 100, a write of 4096 bytes stores 100, reports 100 and returns FALSE.
  static BOOL WritePort(HANDLE, LPBYTE data, DWORD size, LPDWORD written) {
    *written = std::min(size, write_limit);
    received.insert(received.end(), data, data + *written);
    if (*written == size) return TRUE;
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  // The port handle carries no job number, so this reports a fixed 42, the number the test gives
  // to the job it expects to complete.
  static BOOL EndDocPort(HANDLE) {
    SetJobW(printer, 42, 0, nullptr, JOB_CONTROL_SENT_TO_PRINTER);
    return ClosePrinter(printer);
  }
  static BOOL ClosePort(HANDLE) {
    ++closes;
    return TRUE;
  }
  static MONITOR2* Table() {
    // Built once, so each call returns the same table. Entries not set below stay null from the
    // value-initialisation.
    static MONITOR2 t = [] {
      MONITOR2 m{};
      m.cbSize = sizeof(m);
      m.pfnOpenPort = [](HANDLE h, LPWSTR n, PHANDLE p) { return OpenPort(h, n, p); };
      m.pfnStartDocPort = StartDocPort;
      m.pfnWritePort = WritePort;
      m.pfnEndDocPort = EndDocPort;
      m.pfnClosePort = ClosePort;
      return m;
    }();
    return &t;
  }
};

TEST(MonitorHost, PrintJobDrivesTheDocumentEntriesAndRecordsJobControl) {
  MonitorHost host;
  ASSERT_TRUE(host.Attach(FakeMonitor::Table(), reinterpret_cast<HANDLE>(1)));
  std::vector<BYTE> data(10000);
  // The bytes run 0, 7, 14 and wrap at 256 (index 37 gives 259 - 256 = 3), so comparing them
  // checks the content as well as the count.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<BYTE>(i * 7);

  ClearJobControls();
  JobOutcome ok = host.PrintJob(u"Fax", u"Fax printer", 42, data, 4096);
  EXPECT_TRUE(ok.opened && ok.started && ok.written && ok.ended && ok.closed);
  EXPECT_EQ(ok.bytes_written, 10000u);
  EXPECT_EQ(FakeMonitor::received, data);
  auto controls = JobControls();
  ASSERT_EQ(controls.size(), 1u);
  EXPECT_EQ(controls[0].printer, u"Fax printer");
  EXPECT_EQ(controls[0].job_id, 42u);
  EXPECT_EQ(controls[0].command, static_cast<DWORD>(JOB_CONTROL_SENT_TO_PRINTER));

  FakeMonitor::received.clear();
  FakeMonitor::write_limit = 100;
  JobOutcome short_write = host.PrintJob(u"Fax", u"Fax printer", 43, data, 4096);
  EXPECT_TRUE(short_write.started);
  EXPECT_FALSE(short_write.written);
  // The host has to stop at the first short write: carrying on would raise the count above 100.
  EXPECT_EQ(short_write.bytes_written, 100u);
  EXPECT_EQ(short_write.last_error, static_cast<DWORD>(ERROR_INVALID_DATA));
  EXPECT_TRUE(short_write.closed);

  // Drops whatever the earlier jobs recorded, so that the single entry expected below can only
  // come from job 44.
  ClearJobControls();
  FakeMonitor::start_ok = FALSE;
  // The earlier jobs have raised the counter already, so the check below is on the difference.
  const int closes = FakeMonitor::closes;
  JobOutcome refused = host.PrintJob(u"Fax", u"Fax printer", 44, data);
  EXPECT_TRUE(refused.opened);
  EXPECT_FALSE(refused.started);
  EXPECT_FALSE(refused.ended);
  EXPECT_EQ(refused.last_error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(FakeMonitor::closes, closes + 1) << "an opened port is always closed";
  controls = JobControls();
  ASSERT_EQ(controls.size(), 1u);
  EXPECT_EQ(controls[0].job_id, 44u);
  EXPECT_EQ(controls[0].command, static_cast<DWORD>(JOB_CONTROL_DELETE));

  // The fake still holds the handle it closed when it refused job 44, and SetJobW has to recognise
  // it as no longer open.
  EXPECT_FALSE(SetJobW(FakeMonitor::printer, 44, 0, nullptr, JOB_CONTROL_DELETE)) << "closed printer";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(host.PrintJob(u"Other", u"Fax printer", 45, data).opened);
}

}  // namespace
}  // namespace vx::spooler
