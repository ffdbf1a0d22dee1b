// The Xcv commands: access per handle, their error codes, and every input and output size checked
// before the buffers are touched.
#include <gtest/gtest.h>

#include "portmonitor/FaxPort.h"
#include "portmonitor/tests/MonitorFixture.h"

namespace peltrane {
namespace {

using testing::MonitorTest;
using testing::WideBytes;
using testing::WideFrom;

// Tests must write MonitorTest::Xcv for the call, because inside this fixture plain Xcv means the
// class itself.
class Xcv : public MonitorTest {};

// Two handles to one port are open together, so rights stored per port instead of per handle would
// let the denied one through.
TEST_F(Xcv, AccessIsKeptPerHandle) {
  AddPort(u"Fax");
  HANDLE denied = OpenXcv(u"Fax", 0);
  HANDLE admin = OpenXcv(u"Fax", SERVER_ALL_ACCESS);  // opened later: must not lend its rights
  for (const char16_t* command : {u"AddPort", u"DeletePort", u"PortExists", u"SetPortApplication", u"GetPortApplication"}) {
    auto r = MonitorTest::Xcv(denied, command, WideBytes(u"Fax"), 64);
    // The label copies the first three characters, enough to tell the five commands apart: Add,
    // Del, Por, Set and Get.
    EXPECT_EQ(r.code, static_cast<DWORD>(ERROR_ACCESS_DENIED)) << std::string(command, command + 3);
    // All 64 bytes still hold the 0xEE filler, so the refusal wrote nothing.
    EXPECT_EQ(r.output, std::vector<BYTE>(64, 0xEE));
  }
  EXPECT_TRUE(PortKeyExists(u"Fax"));
  // MonitorUI is the one command here that works on a handle opened with no rights.
  EXPECT_EQ(MonitorTest::Xcv(denied, u"MonitorUI", {}, 64).code, 0u);
  EXPECT_EQ(MonitorTest::Xcv(admin, u"PortExists", WideBytes(u"Fax"), 4).code, 0u);
  HANDLE enumerate_only = OpenXcv(nullptr, SERVER_ACCESS_ENUMERATE);
  // Enumerate access is not enough to add a port, even on the monitor's own handle.
  EXPECT_EQ(MonitorTest::Xcv(enumerate_only, u"AddPort", WideBytes(u"X"), 0).code, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  for (HANDLE h : {denied, admin, enumerate_only}) EXPECT_TRUE(table->pfnXcvClosePort(h));
  // Nothing is opened between the close and this call, so the old value cannot belong to a new
  // handle.
  EXPECT_EQ(MonitorTest::Xcv(admin, u"MonitorUI", {}, 64).code, static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(Xcv, UnknownCommandsAndOpeningWithoutAMonitorAreRefused) {
  // Command names are matched with case: MonitorUI is known, monitorui is not.
  EXPECT_EQ(Admin(nullptr, u"monitorui", {}, 64).code, static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(Admin(nullptr, u"Format", {}, 64).code, static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  HANDLE xcv = reinterpret_cast<HANDLE>(1);
  EXPECT_FALSE(table->pfnXcvOpenPort(nullptr, u"Fax", SERVER_ALL_ACCESS, &xcv));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(Xcv, MonitorUiNamesThePortInterfaceLibrary) {
  auto r = Admin(nullptr, u"MonitorUI", {}, 21);
  EXPECT_EQ(r.code, static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // PELTUI.DLL is 10 characters, so with its terminator it takes 11 * 2 = 22 bytes; 21 is one byte
  // short.
  EXPECT_EQ(r.needed, 22u);
  EXPECT_EQ(r.output, std::vector<BYTE>(21, 0xEE));
  r = Admin(nullptr, u"MonitorUI", {}, 22);
  EXPECT_EQ(r.code, 0u);
  EXPECT_EQ(WideFrom(r.output), u"PELTUI.DLL");
}

TEST_F(Xcv, AddPortMakesTheKeysAndRefusesBadOrTakenNames) {
  AddPort(u"Fax 1");
  EXPECT_TRUE(PortKeyExists(u"Fax 1"));
  // A new port starts with an empty application, not a missing one.
  EXPECT_EQ(StoredApplication(u"Fax 1"), u"");
  EXPECT_EQ(PortNames(), std::vector<std::u16string>{u"Fax 1"});
  EXPECT_EQ(Admin(nullptr, u"AddPort", WideBytes(u"Fax 1")).code, static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(Admin(nullptr, u"AddPort", WideBytes(u"FAX 1")).code, static_cast<DWORD>(ERROR_ALREADY_EXISTS))
      << "registry keys do not keep case apart, so neither may ports";

  // The longest name allowed; the table below tries 256, one more.
  const std::u16string longest(255, u'p');
  AddPort(longest);
  EXPECT_TRUE(PortKeyExists(longest));

  std::vector<BYTE> unterminated = {'F', 0, 'a', 0, 'x', 0};
  // Two whole characters and a single zero byte: five bytes, where a full terminator would need
  // six.
  std::vector<BYTE> odd_terminator = {'F', 0, 'a', 0, 0};
  const struct {
    const char* name;
    std::vector<BYTE> input;
  } bad[] = {
      {"empty", WideBytes(u"")},
      {"a backslash", WideBytes(u"Fax\\Sub")},
      {"over 255 characters", WideBytes(std::u16string(256, u'q'))},
      {"no terminator", unterminated},
      {"a terminator cut in half", odd_terminator},
      {"no input", {}},
  };
  for (const auto& c : bad) {
    EXPECT_EQ(Admin(nullptr, u"AddPort", c.input).code, static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.name;
  }
  EXPECT_FALSE(PortKeyExists(std::u16string(255, u'q'))) << "a long name is refused, never cut";
  // Neither the unterminated input nor the part of Fax\Sub before the backslash may have made this
  // key.
  EXPECT_FALSE(PortKeyExists(u"Fax"));
  // The two left are "Fax 1" and the 255-character name; the refused inputs added none.
  EXPECT_EQ(PortNames().size(), 2u);
}

TEST_F(Xcv, DeletePortRemovesThePortForGood) {
  AddPort(u"Fax");
  AddPort(u"Other");
  // Deleting needs the exact case, though AddPort treats names differing only in case as the same
  // port.
  EXPECT_EQ(Admin(nullptr, u"DeletePort", WideBytes(u"fax")).code, static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(Admin(nullptr, u"DeletePort", WideBytes(u"Fax")).code, 0u);
  EXPECT_FALSE(PortKeyExists(u"Fax"));
  EXPECT_EQ(Admin(nullptr, u"DeletePort", WideBytes(u"Fax")).code, static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Starting the monitor again shows that the deletion reached the stored ports and not just the
  // list in memory.
  Init();
  EXPECT_EQ(PortNames(), std::vector<std::u16string>{u"Other"});
}

TEST_F(Xcv, PortExistsAnswersInFourBytes) {
  AddPort(u"Fax");
  auto r = Admin(nullptr, u"PortExists", WideBytes(u"Fax"), 4);
  EXPECT_EQ(r.code, 0u);
  EXPECT_EQ(r.needed, 4u);
  // The answer is a 32-bit 1, low byte first.
  EXPECT_EQ(r.output, (std::vector<BYTE>{1, 0, 0, 0}));
  r = Admin(nullptr, u"PortExists", WideBytes(u"fax"), 4);
  EXPECT_EQ(r.output, (std::vector<BYTE>{0, 0, 0, 0})) << "case counts";
  // Every size below four is refused whole, with the needed size still reported. At size 0 the
  // expected output is an empty vector.
  for (DWORD size : {0u, 1u, 3u}) {
    r = Admin(nullptr, u"PortExists", WideBytes(u"Fax"), size);
    EXPECT_EQ(r.code, static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER)) << size;
    EXPECT_EQ(r.needed, 4u);
    EXPECT_EQ(r.output, std::vector<BYTE>(size, 0xEE));
  }
}

TEST_F(Xcv, ThePortApplicationIsStoredAndReadBack) {
  AddPort(u"Fax");
  // With no application set the answer is just the terminator, two zero bytes.
  auto r = Admin(u"Fax", u"GetPortApplication", {}, 2);
  EXPECT_EQ(r.code, 0u);
  EXPECT_EQ(r.needed, 2u);
  EXPECT_EQ(r.output, (std::vector<BYTE>{0, 0}));

  const std::u16string limit(259, u'a');  // 520 bytes with the terminator
  r = Admin(u"Fax", u"SetPortApplication", WideBytes(limit), 1);
  EXPECT_EQ(r.code, 0u);
  // The return code says whether the call was valid; this single output byte says whether the
  // application was stored.
  EXPECT_EQ(r.output[0], 1);
  EXPECT_EQ(StoredApplication(u"Fax"), limit);
  r = Admin(u"Fax", u"SetPortApplication", WideBytes(std::u16string(260, u'b')), 1);
  EXPECT_EQ(r.code, static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << "522 bytes";
  EXPECT_EQ(r.output[0], 0xEE);

  // One byte short of the 520 needed: the text is not cut to fit, and the buffer stays as it was.
  r = Admin(u"Fax", u"GetPortApplication", {}, 519);
  EXPECT_EQ(r.code, static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(r.needed, 520u);
  EXPECT_EQ(r.output, std::vector<BYTE>(519, 0xEE));
  r = Admin(u"Fax", u"GetPortApplication", {}, 520);
  EXPECT_EQ(WideFrom(r.output), limit);

  r = Admin(u"Fax", u"SetPortApplication", WideBytes(u"/usr/bin/faxdesk"), 0);
  EXPECT_EQ(r.code, static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(StoredApplication(u"Fax"), limit) << "nothing is stored when the answer has no room";

  // Both need a port handle: the monitor's own handle gets 87.
  EXPECT_EQ(Admin(nullptr, u"SetPortApplication", WideBytes(u"/x"), 1).code, static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // A port name that was never added gets the same error as the monitor's own handle.
  EXPECT_EQ(Admin(u"Nope", u"GetPortApplication", {}, 64).code, static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  // A port that is printing keeps its application.
  HANDLE port = nullptr;
  ASSERT_TRUE(table->pfnOpenPort(monitor, const_cast<LPWSTR>(u"Fax"), &port));
  // The state is set by hand, so the test needs no real document to make the port look busy.
  OpenPortOf(port)->state = FaxPort::kInDocument;
  r = Admin(u"Fax", u"SetPortApplication", WideBytes(u"/usr/bin/faxdesk"), 1);
  EXPECT_EQ(r.code, 0u);
  // A busy port is not an error: the code stays 0 and the answer byte is 0, with the old
  // application kept.
  EXPECT_EQ(r.output[0], 0);
  EXPECT_EQ(StoredApplication(u"Fax"), limit);
  OpenPortOf(port)->state = FaxPort::kOpen;
  // The same call succeeds once the port is back in kOpen, so the state alone caused the refusal.
  EXPECT_EQ(Admin(u"Fax", u"SetPortApplication", WideBytes(u"/usr/bin/faxdesk"), 1).output[0], 1);
  Init();
  r = Admin(u"Fax", u"GetPortApplication", {}, 100);
  EXPECT_EQ(WideFrom(r.output), u"/usr/bin/faxdesk") << "a new monitor reads it from the registry";
}

// The handle is opened before the shutdown and used after it, so it must outlive the port list.
TEST_F(Xcv, AfterShutdownThePortListIsGone) {
  AddPort(u"Fax");
  HANDLE xcv = OpenXcv(nullptr, SERVER_ALL_ACCESS);
  table->pfnShutdown(monitor);
  EXPECT_EQ(MonitorTest::Xcv(xcv, u"AddPort", WideBytes(u"New"), 0).code, static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(MonitorTest::Xcv(xcv, u"PortExists", WideBytes(u"Fax"), 4).code, static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // MonitorUI needs no port list, so it still answers, in exactly the 22 bytes it takes.
  EXPECT_EQ(MonitorTest::Xcv(xcv, u"MonitorUI", {}, 22).code, 0u);
  EXPECT_FALSE(PortKeyExists(u"New"));
}

}  // namespace
}  // namespace peltrane
