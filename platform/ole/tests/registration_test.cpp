// Registration keys of servers, the application's OLE state and the message filter.
#include <gtest/gtest.h>

#include <string>

#include "platform/ole/afxole.h"
#include "platform/registry/registry.h"

namespace {

// Bare class that gives the factory a runtime class. Its name is also the text the test below
// expects as the default value of the CLSID key.
class CFaxServerDoc : public CCmdTarget {
  DECLARE_DYNCREATE(CFaxServerDoc)
};
IMPLEMENT_DYNCREATE(CFaxServerDoc, CCmdTarget)

std::string Default(const std::string& path) {
  // The marker "<missing>" keeps an absent key apart from one whose default value is an empty
  // string. The size goes in as the buffer's capacity.
  char value[512] = {};
  LONG size = sizeof value;
  if (RegQueryValueA(HKEY_CLASSES_ROOT, path.c_str(), value, &size) != ERROR_SUCCESS) return "<missing>";
  return value;
}

// Tests the key itself, so a key without a default value still counts as present; this is what the
// checks after unregistering need.
bool Exists(const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

TEST(OleRegistration, RegServerWritesAndUnregServerRemovesTheKeys) {
  const std::string clsid = "{6B1E5C21-0F3A-4E55-9C1D-2A7F00C0FFEE}";
  // Must be constructed before the command runs: the command gets nothing but a command line, so
  // it has to find the factory by itself.
  COleObjectFactory factory(clsid.c_str(), RUNTIME_CLASS(CFaxServerDoc), FALSE, "Vendrix.FaxServer.1");
  EXPECT_FALSE(AfxOleProcessRegistrationCommand("faxdesk.exe /embedding"));
  // The switch must match as a whole word; "RegServerX" merely starts like it.
  EXPECT_FALSE(AfxOleProcessRegistrationCommand("faxdesk /RegServerX"));
  ASSERT_TRUE(AfxOleProcessRegistrationCommand("faxdesk /RegServer"));
  EXPECT_EQ(Default("CLSID\\" + clsid), "CFaxServerDoc");
  EXPECT_EQ(Default("CLSID\\" + clsid + "\\ProgID"), "Vendrix.FaxServer.1");
  EXPECT_NE(Default("CLSID\\" + clsid + "\\LocalServer32").find("ole_test"), std::string::npos);
  EXPECT_EQ(Default("Vendrix.FaxServer.1\\CLSID"), clsid);
  // A dash and lower case work as well as the slash and mixed case used above.
  ASSERT_TRUE(AfxOleProcessRegistrationCommand("faxdesk -unregserver"));
  EXPECT_FALSE(Exists("CLSID\\" + clsid));
  EXPECT_FALSE(Exists("Vendrix.FaxServer.1"));
  EXPECT_TRUE(Exists("CLSID"));  // only the server's own keys go
}

TEST(OleRegistration, ApplicationStateAndMessageFilter) {
  EXPECT_TRUE(AfxOleInit());
  EXPECT_TRUE(AfxOleGetUserCtrl());
  AfxOleSetUserCtrl(FALSE);
  EXPECT_FALSE(AfxOleGetUserCtrl());
  // Puts the flag back before the lock checks that follow.
  AfxOleSetUserCtrl(TRUE);
  EXPECT_TRUE(AfxOleCanExitApp());
  AfxOleLockApp();
  AfxOleLockApp();
  AfxOleUnlockApp();
  // Two locks less one unlock leave a count of one, so the application may not exit yet.
  EXPECT_FALSE(AfxOleCanExitApp());  // an object is still served
  AfxOleUnlockApp();
  AfxOleUnlockApp();  // one too many changes nothing
  EXPECT_TRUE(AfxOleCanExitApp());

  COleMessageFilter filter, second;
  ASSERT_TRUE(filter.Register());
  // One filter is registered at a time. The refused attempt must leave the first in place, which
  // the next line checks.
  EXPECT_FALSE(second.Register());
  EXPECT_EQ(COleMessageFilter::Current(), &filter);
  filter.BeginBusyState();
  filter.BeginBusyState();
  filter.EndBusyState();
  // Busy states nest: two begins and one end still leave the filter busy.
  EXPECT_TRUE(filter.IsBusy());
  filter.EndBusyState();
  EXPECT_FALSE(filter.IsBusy());
  // No display: a busy server is retried without a dialog (a modal window would fail the test).
  vx::user::SetModalTestHook([](const vx::user::ModalRequest&) -> std::optional<int> { return std::nullopt; });
  EXPECT_TRUE(filter.OnCallRejected("evolution-data-server"));
  // The hook is global, so it is taken out again before the test ends.
  vx::user::SetModalTestHook(nullptr);
  filter.Revoke();
  EXPECT_EQ(COleMessageFilter::Current(), nullptr);
  EXPECT_TRUE(second.Register());
}

}  // namespace
