// The dialing properties dialog, driven through its controls: what it writes to the store on OK,
// what it leaves alone on Cancel, and the names it refuses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/window_surface.h"
#include "platform/tapi/dialing_dialog.h"
#include "platform/tapi/location_store.h"
#include "platform/tapi/tapi.h"
#include "platform/user/controls.h"
#include "platform/user/dialogs.h"
#include "platform/user/user.h"

namespace {

using namespace vx::tapi;

// Each test sets drive to a script of control messages and then calls lineTranslateDialog. The
// hook runs the script while the dialog is up, and the test afterwards reads the store back to see
// what was written.
class DialingDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    vx::user::SetModalTestHook([this](const vx::user::ModalRequest& r) -> std::optional<int> {
      // Other modal requests get no answer here and are not counted in shown_.
      if (r.kind != vx::user::ModalRequest::Kind::Dialog) return std::nullopt;
      ++shown_;
      HWND dlg = vx::user::CurrentModalDialog();
      drive(dlg);
      // The tests find OK's changes in the store although the hook answers IDCANCEL, so the saving
      // must hang on the button press inside the script, not on this result.
      return IDCANCEL;
    });
    // The IDs 11 and 12 differ from the numbers 1 and 2, so code that mixes up the two shows in
    // the results.
    Location home;
    home.number = 1, home.id = 11, home.name = "Home", home.area = "20", home.country_code = home.country_id = 44;
    Location office;
    office.number = 2, office.id = 12, office.name = "Office", office.area = "30", office.country_code = office.country_id = 44;
    ASSERT_TRUE(WriteLocation(home) && WriteLocation(office) && WriteCurrent(11));
  }
  // The hook holds the fixture's this pointer, so it must be gone before the fixture is destroyed.
  void TearDown() override { vx::user::SetModalTestHook(nullptr); }

  static void Type(HWND dlg, int id, const char* text) { SetDlgItemTextA(dlg, id, text); }
  static void Press(HWND dlg, int id) { SendMessageA(GetDlgItem(dlg, id), BM_CLICK, 0, 0); }
  // LB_SETCURSEL does not notify the parent, so the LBN_SELCHANGE a user's click would cause is
  // sent by hand.
  static void Pick(HWND dlg, int index) {
    SendDlgItemMessageA(dlg, kDialingList, LB_SETCURSEL, WPARAM(index), 0);
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(kDialingList, LBN_SELCHANGE), LPARAM(GetDlgItem(dlg, kDialingList)));
  }
  static std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (const Location& l : ReadStore().locations) out.push_back(l.name);
    return out;
  }
  // Goes through CurrentId, so the fallback to the first location applies here too. An empty store
  // gives "".
  static std::string Current() {
    const Store s = ReadStore();
    for (const Location& l : s.locations)
      if (l.id == CurrentId(s)) return l.name;
    return "";
  }

  // Must be set before the dialog opens, as calling an empty std::function throws.
  std::function<void(HWND)> drive;
  int shown_ = 0;
};

// The list grows to Home, Office, Cottage; index 1 is then Office, and removing it leaves Home and
// Cottage. Cottage's fields and its choice as current must survive the later changes of selection.
TEST_F(DialingDialog, AddEditRemoveAndMakeCurrentReachTheStoreOnOk) {
  drive = [](HWND dlg) {
    EXPECT_EQ(SendDlgItemMessageA(dlg, kDialingList, LB_GETCURSEL, 0, 0), 0);  // the current one
    Press(dlg, kDialingNew);
    Type(dlg, kDialingName, "Cottage");
    Type(dlg, kDialingArea, "1234");
    Type(dlg, kDialingCountry, "353");
    Press(dlg, kDialingPulse);
    Press(dlg, kDialingMakeCurrent);
    Pick(dlg, 1);
    Press(dlg, kDialingRemove);
    Pick(dlg, 0);
    Type(dlg, kDialingLocalAccess, "9");
    // VX_BUILD_DIR must be set in the environment, since a std::string cannot be built from a null
    // pointer.
    const std::string dir = std::string(getenv("VX_BUILD_DIR")) + "/test-artefacts";
    std::filesystem::create_directories(dir);
    // Pending messages are handled and the whole dialog repainted at once, so that the saved
    // picture shows the edits made so far.
    vx::user::PumpPendingMessages();
    RedrawWindow(dlg, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    vx::gdi::SaveBitmapPng(vx::gdi::GetWindowSurfaceBitmap(reinterpret_cast<uintptr_t>(dlg)),
                           (dir + "/dialing_properties_headless.png").c_str());
    Press(dlg, IDOK);
  };
  EXPECT_EQ(lineTranslateDialog(nullptr, 0, 0x10004, nullptr, nullptr), 0);
  EXPECT_EQ(shown_, 1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Home", "Cottage"}));
  EXPECT_EQ(Current(), "Cottage");
  const Store s = ReadStore();
  EXPECT_EQ(s.locations[0].local_access, "9");
  EXPECT_EQ(s.locations[1].area, "1234");
  EXPECT_EQ(s.locations[1].country_code, 353u);
  EXPECT_EQ(s.locations[1].options, DWORD(LINELOCATIONOPTION_PULSEDIAL));
  // Office no longer holds 12 once it is removed, so Home's 11 is the only ID the new location
  // could clash with.
  EXPECT_NE(s.locations[1].id, 11u);
}

TEST_F(DialingDialog, CancelWritesNothing) {
  drive = [](HWND dlg) {
    Press(dlg, kDialingNew);
    Pick(dlg, 1);
    Press(dlg, kDialingMakeCurrent);
    Press(dlg, IDCANCEL);
  };
  EXPECT_EQ(lineTranslateDialog(nullptr, 0, 0x10004, nullptr, nullptr), 0);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Home", "Office"}));
  EXPECT_EQ(Current(), "Home");
}

// An empty or repeated name keeps the dialog open on that location.
TEST_F(DialingDialog, NamesMustBeGivenAndDistinct) {
  // The name goes to Office at index 1, so "Home" repeats the name of the other location.
  for (const char* name : {"", "Home"}) {
    bool open = false;
    drive = [&](HWND dlg) {
      Pick(dlg, 1);
      Type(dlg, kDialingName, name);
      // Both leaving the location and pressing OK are tried with the bad name; the selection must
      // still be 1 after the two.
      Pick(dlg, 0);
      Press(dlg, IDOK);
      // Noted inside the script, because the Cancel that follows ends the dialog. That Cancel also
      // keeps the store unchanged for the next name.
      open = IsWindow(dlg) && SendDlgItemMessageA(dlg, kDialingList, LB_GETCURSEL, 0, 0) == 1;
      Press(dlg, IDCANCEL);
    };
    lineTranslateDialog(nullptr, 0, 0x10004, nullptr, nullptr);
    EXPECT_TRUE(open) << name;
    EXPECT_EQ(Names(), (std::vector<std::string>{"Home", "Office"}));
  }
}

// The removed current location hands its place to the first one left.
TEST_F(DialingDialog, RemovingTheCurrentLocationMakesTheFirstCurrent) {
  drive = [](HWND dlg) {
    Press(dlg, kDialingRemove);  // Home, the current one, is shown first
    Press(dlg, IDOK);
  };
  lineTranslateDialog(nullptr, 0, 0x10004, nullptr, nullptr);
  EXPECT_EQ(Names(), std::vector<std::string>{"Office"});
  // Holds whether the dialog stored 12 or left 11 behind, since Current falls back to the first
  // location.
  EXPECT_EQ(Current(), "Office");
}

}  // namespace
