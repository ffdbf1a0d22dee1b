// The monitor's entry table and port list: initialisation, EnumPorts records, open and close, and
// handles that outlive a deleted port or a rebuilt monitor.
#include <gtest/gtest.h>

#include <cstdlib>

#include "portmonitor/FaxPort.h"
#include "portmonitor/ResourceTexts.h"
#include "portmonitor/tests/MonitorFixture.h"

namespace peltrane {
namespace {

using testing::MonitorTest;
using testing::WideBytes;

// Writes the application as the default value of the port's Application subkey. The monitor reads
// its ports when it is initialised, so this has to run before that.
void MakePortKey(const std::u16string& name, const std::u16string& application) {
  HKEY key = nullptr;
  std::u16string path = u"SOFTWARE\\TolvexPorts\\" + name + u"\\Application";
  // A failed ASSERT leaves only this helper, not the test that called it, but it does keep the
  // value from being written through a null key.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The registry counts bytes, not characters, and the NUL is included: a path of 16 characters
  // takes (16 + 1) * 2 = 34. An empty application still stores its NUL.
  RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(application.c_str()),
                 static_cast<DWORD>((application.size() + 1) * 2));
  RegCloseKey(key);
}

TEST(MonitorEntry, ARemoteSpoolerGetsNoTable) {
  MONITORINIT init{};
  init.bLocal = FALSE;
  HANDLE monitor = nullptr;
  EXPECT_EQ(InitializeMonitor2(&init, &monitor), nullptr);
  // A null init block is answered like a remote spooler, with no table.
  EXPECT_EQ(InitializeMonitor2(nullptr, &monitor), nullptr);
}

TEST(MonitorEntry, WithoutThePortsKeyTheMonitorStartsEmpty) {
  MONITORINIT init{};
  init.bLocal = TRUE;
  HANDLE monitor = nullptr;
  // Cleared first, so that the error found after the call must have been set by the call itself.
  // The missing key is reported this way although initialisation succeeds.
  SetLastError(0);
  MONITOR2* table = InitializeMonitor2(&init, &monitor);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(table->cbSize, sizeof(MONITOR2));
  // The slots this monitor does not serve are empty; the document entries of a job flow come later.
  EXPECT_EQ(table->pfnOpenPortEx, nullptr);
  EXPECT_EQ(table->pfnAddPort, nullptr);
  EXPECT_EQ(table->pfnDeletePort, nullptr);
  // Both counts start at a value no empty list would give, which shows that they are written even
  // when there is nothing to return.
  DWORD needed = 99, returned = 99;
  // A null buffer of size 0 is enough for an empty list, so this succeeds where a list with ports
  // would ask for more room.
  EXPECT_TRUE(table->pfnEnumPorts(monitor, nullptr, 2, nullptr, 0, &needed, &returned));
  EXPECT_EQ(needed, 0u);
  EXPECT_EQ(returned, 0u);
  EXPECT_FALSE(table->pfnEnumPorts(nullptr, nullptr, 1, nullptr, 0, &needed, &returned));
}

class PortList : public MonitorTest {
 protected:
  // The keys must exist before Init reads them. The two names differ in length, 4 and 6 bytes with
  // their NULs, so a string offset taken from the other port would show.
  void SetUp() override {
    MakePortKey(u"A", u"/usr/bin/faxdesk");
    MakePortKey(u"BB", u"");
    Init();
  }
};

TEST_F(PortList, PortsComeFromTheRegistryWithTheirApplications) {
  EXPECT_EQ(PortNames(), (std::vector<std::u16string>{u"A", u"BB"}));
  auto r = Admin(u"A", u"GetPortApplication", {}, 100);
  EXPECT_EQ(r.code, 0u);
  EXPECT_EQ(testing::WideFrom(r.output), u"/usr/bin/faxdesk");
}

TEST_F(PortList, EnumPortsPacksRecordsAtTheFrontAndStringsAtTheBack) {
  const std::u16string m = LoadMonitorText(kIdsMonitorName);
  const std::u16string d = LoadMonitorText(kIdsPortDescription);
  ASSERT_FALSE(m.empty()) << "PELTRES must be found on the module path";
  ASSERT_FALSE(d.empty());
  // Our records carry 8-byte pointers: 8 and 32 bytes where a 32-bit spooler has 4 and 20.
  static_assert(sizeof(PORT_INFO_1W) == 8 && sizeof(PORT_INFO_2W) == 32);
  // Each port takes a 32-byte record and the two texts with their NULs, two bytes a character. The
  // 4 and 6 are the names A and BB with theirs.
  const DWORD level2 = 2 * (32 + 2 * (m.size() + 1) + 2 * (d.size() + 1)) + 4 + 6;
  // Level 1 has only an 8-byte pointer and the name for each port: 16 + 10 = 26 bytes.
  const DWORD level1 = 2 * 8 + 4 + 6;

  DWORD needed = 0, returned = 7;
  // The fill value makes a stray write visible in the comparison after the refused call.
  std::vector<BYTE> buffer(level2, 0xEE);
  // One byte too few is already refused. The caller learns the full size from needed, and returned
  // drops from 7 to 0.
  EXPECT_FALSE(table->pfnEnumPorts(monitor, nullptr, 2, buffer.data(), level2 - 1, &needed, &returned));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(needed, level2);
  EXPECT_EQ(returned, 0u);
  EXPECT_EQ(buffer, std::vector<BYTE>(level2, 0xEE)) << "nothing is written into a short buffer";

  ASSERT_TRUE(table->pfnEnumPorts(monitor, nullptr, 2, buffer.data(), level2, &needed, &returned));
  ASSERT_EQ(returned, 2u);
  // The string pointers in the records point into this same buffer, so they are good only as long
  // as it lives.
  auto* info = reinterpret_cast<PORT_INFO_2W*>(buffer.data());
  const BYTE* end = buffer.data() + level2;
  // The first port's strings are highest: its name last in the buffer, then its monitor name, then
  // its description; the second port's strings lie below them.
  EXPECT_EQ(reinterpret_cast<BYTE*>(info[0].pPortName), end - 4);
  EXPECT_EQ(reinterpret_cast<BYTE*>(info[0].pMonitorName), end - 4 - 2 * (m.size() + 1));
  EXPECT_EQ(reinterpret_cast<BYTE*>(info[0].pDescription), end - 4 - 2 * (m.size() + 1) - 2 * (d.size() + 1));
  EXPECT_EQ(reinterpret_cast<BYTE*>(info[1].pPortName), reinterpret_cast<BYTE*>(info[0].pDescription) - 6);
  // The lowest string begins right where the records end. Nothing is left between them, so the
  // reported size is exact and not just large enough.
  EXPECT_EQ(reinterpret_cast<BYTE*>(info[1].pDescription), buffer.data() + 2 * sizeof(PORT_INFO_2W));
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(std::u16string(info[i].pMonitorName), m);
    EXPECT_EQ(std::u16string(info[i].pDescription), d);
    EXPECT_EQ(info[i].fPortType, static_cast<DWORD>(PORT_TYPE_WRITE));
    EXPECT_EQ(info[i].Reserved, 0u);
  }
  EXPECT_EQ(std::u16string(info[0].pPortName), u"A");
  EXPECT_EQ(std::u16string(info[1].pPortName), u"BB");

  std::vector<BYTE> small(level1);
  ASSERT_TRUE(table->pfnEnumPorts(monitor, nullptr, 1, small.data(), level1, &needed, &returned));
  EXPECT_EQ(needed, level1);
  auto* one = reinterpret_cast<PORT_INFO_1W*>(small.data());
  EXPECT_EQ(reinterpret_cast<BYTE*>(one[0].pName), small.data() + level1 - 4);
  EXPECT_EQ(std::u16string(one[1].pName), u"BB");

  EXPECT_FALSE(table->pfnEnumPorts(monitor, nullptr, 3, buffer.data(), level2, &needed, &returned));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
}

TEST_F(PortList, WithoutItsResourceLibraryEnumPortsGivesEmptyTexts) {
  setenv("VX_MODULE_PATH", "", 1);  // hides PELTRES
  // Confirms that the library really is hidden; otherwise the size worked out below would not
  // apply.
  ASSERT_TRUE(LoadMonitorText(kIdsMonitorName).empty());
  // An empty text still takes its two-byte NUL, so the size is 2 * (32 + 2 + 2) + 10 = 82 and both
  // pointers stay usable.
  const DWORD level2 = 2 * (32 + 2 + 2) + 4 + 6;
  std::vector<BYTE> buffer(level2);
  DWORD needed = 0, returned = 0;
  ASSERT_TRUE(table->pfnEnumPorts(monitor, nullptr, 2, buffer.data(), level2, &needed, &returned));
  EXPECT_EQ(needed, level2);
  auto* info = reinterpret_cast<PORT_INFO_2W*>(buffer.data());
  EXPECT_EQ(std::u16string(info[1].pPortName), u"BB");
  EXPECT_EQ(std::u16string(info[1].pMonitorName), u"");
}

TEST_F(PortList, OpenAndCloseMoveThePortBetweenItsStates) {
  // Starts as a non-null value to show that a refused open clears the caller's handle.
  HANDLE port = reinterpret_cast<HANDLE>(1);
  EXPECT_FALSE(table->pfnOpenPort(monitor, const_cast<LPWSTR>(u"a"), &port)) << "names keep their case";
  EXPECT_EQ(port, nullptr);
  EXPECT_FALSE(table->pfnOpenPort(monitor, nullptr, &port));
  EXPECT_FALSE(table->pfnOpenPort(nullptr, const_cast<LPWSTR>(u"A"), &port));

  ASSERT_TRUE(table->pfnOpenPort(monitor, const_cast<LPWSTR>(u"A"), &port));
  auto fax_port = OpenPortOf(port);
  ASSERT_NE(fax_port, nullptr);
  EXPECT_EQ(fax_port->state, FaxPort::kOpen);
  HANDLE again = nullptr;
  EXPECT_TRUE(table->pfnOpenPort(monitor, const_cast<LPWSTR>(u"A"), &again));
  // A port has one handle, whoever opens it, so opening an open port only adds another opener.
  EXPECT_EQ(again, port);

  fax_port->state = FaxPort::kInDocument;  // as a started document leaves it
  HANDLE busy = nullptr;
  // The answer is FALSE, yet the call counts as an open, and its handle has to be closed like the
  // others.
  EXPECT_FALSE(table->pfnOpenPort(monitor, const_cast<LPWSTR>(u"A"), &busy));
  EXPECT_EQ(busy, port) << "the busy port's handle still comes back";
  // A port in a document cannot be closed. The refusal leaves both the state and the number of
  // openers alone, which is why three closes still succeed further down.
  EXPECT_FALSE(table->pfnClosePort(port));
  EXPECT_EQ(fax_port->state, FaxPort::kInDocument);

  // Three opens (the busy one included) handed out one handle: each opener may close it, a closed
  // port closes again as closed, and only a close beyond the openers is refused.
  fax_port->state = FaxPort::kOpen;
  EXPECT_TRUE(table->pfnClosePort(port));
  EXPECT_EQ(fax_port->state, FaxPort::kClosed);
  EXPECT_TRUE(table->pfnClosePort(port)) << "still held by another opener";
  EXPECT_EQ(fax_port->state, FaxPort::kClosed);
  EXPECT_TRUE(table->pfnClosePort(port));
  EXPECT_FALSE(table->pfnClosePort(port)) << "a handle every opener closed is not the monitor's any more";
  EXPECT_FALSE(table->pfnClosePort(nullptr));
  DWORD read = 5;
  // Reading succeeds with nothing read, even without a handle, and the count is set to 0 rather
  // than left as it was.
  EXPECT_TRUE(table->pfnReadPort(nullptr, nullptr, 0, &read));
  EXPECT_EQ(read, 0u);
}

TEST_F(PortList, WritesReachTheParserOnlyInADocument) {
  HANDLE port = nullptr;
  ASSERT_TRUE(table->pfnOpenPort(monitor, const_cast<LPWSTR>(u"A"), &port));
  BYTE bytes[] = {'S', 'T', 'D', 'O', 'C'};
  DWORD written = 9;
  // The port is open but no document has started, so the bytes are refused and none are counted as
  // written.
  EXPECT_FALSE(table->pfnWritePort(port, bytes, sizeof bytes, &written));
  EXPECT_EQ(written, 0u);
  auto fax_port = OpenPortOf(port);
  // Setting the state directly stands in for starting a document, so the write path can be tested
  // alone.
  fax_port->state = FaxPort::kInDocument;
  EXPECT_TRUE(table->pfnWritePort(port, bytes, sizeof bytes, &written));
  EXPECT_EQ(written, 5u);
  // Having taken STDOC, the parser waits for the colour token or the page size. This shows that
  // the bytes reached it and were not merely counted.
  EXPECT_EQ(fax_port->parser.state(), RasterStreamParser::kColour);
  BYTE junk[] = {'J', 'U', 'N', 'K', '!'};
  EXPECT_FALSE(table->pfnWritePort(port, junk, sizeof junk, &written));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
}

TEST_F(PortList, HandlesOutliveADeletedPortAndARebuiltMonitor) {
  HANDLE port_a = nullptr, port_b = nullptr;
  ASSERT_TRUE(table->pfnOpenPort(monitor, const_cast<LPWSTR>(u"A"), &port_a));
  ASSERT_TRUE(table->pfnOpenPort(monitor, const_cast<LPWSTR>(u"BB"), &port_b));
  HANDLE xcv_b = OpenXcv(u"BB", SERVER_ALL_ACCESS);
  // Port A is left in a document so that the monitor is later rebuilt while one of its ports is
  // busy.
  OpenPortOf(port_a)->state = FaxPort::kInDocument;

  EXPECT_EQ(Admin(nullptr, u"DeletePort", WideBytes(u"BB")).code, 0u);
  EXPECT_EQ(PortNames(), std::vector<std::u16string>{u"A"});
  // The deleted port's handles still work on the port they were given for (under ASan: no use
  // after free).
  auto r = Xcv(xcv_b, u"GetPortApplication", {}, 16);
  EXPECT_EQ(r.code, 0u);
  BYTE stored = 0xEE;
  DWORD needed = 0;
  auto path = WideBytes(u"/bin/true");
  // The call itself succeeds on the deleted port, and the output byte alone tells that nothing was
  // stored. It starts at 0xEE so that the 0 must have been written.
  EXPECT_EQ(table->pfnXcvDataPort(xcv_b, u"SetPortApplication", path.data(), path.size(), &stored, 1, &needed), 0u);
  EXPECT_EQ(stored, 0) << "a deleted port has no key to store into";
  // Storing the application must not create the key again, or the deleted port would return at the
  // next initialisation.
  EXPECT_FALSE(PortKeyExists(u"BB"));

  // Init replaces the monitor handle, so the old one is kept to show that it is refused
  // afterwards.
  HANDLE old_monitor = monitor;
  Init();
  EXPECT_FALSE(table->pfnEnumPorts(old_monitor, nullptr, 1, nullptr, 0, &needed, &needed));
  EXPECT_EQ(PortNames(), std::vector<std::u16string>{u"A"}) << "a deleted port does not come back";
  // The old monitor's port in its document is still there for its handle.
  ASSERT_NE(OpenPortOf(port_a), nullptr);
  EXPECT_EQ(OpenPortOf(port_a)->name(), u"A");
  // A port in a document refuses to close, so it is put back to open before its handle is given
  // up.
  OpenPortOf(port_a)->state = FaxPort::kOpen;
  EXPECT_TRUE(table->pfnClosePort(port_a));
  // This handle belongs to a deleted port of a replaced monitor and still closes normally, once.
  EXPECT_TRUE(table->pfnClosePort(port_b));
  EXPECT_TRUE(table->pfnXcvClosePort(xcv_b));
  EXPECT_FALSE(table->pfnXcvClosePort(xcv_b));

  table->pfnShutdown(monitor);
  DWORD returned = 0;
  // After the shutdown the monitor handle is no longer accepted, just like the one that was
  // replaced.
  EXPECT_FALSE(table->pfnEnumPorts(monitor, nullptr, 1, nullptr, 0, &needed, &returned));
  table->pfnShutdown(nullptr);
}

}  // namespace
}  // namespace peltrane
