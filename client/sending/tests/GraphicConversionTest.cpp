/*
 * Drives the graphics dialog through its controls and checks what reaches the "Graphics" section
 * of the profile. Each test sets onModal, which runs while DoModal is active, inspects or operates
 * the controls there and ends the dialog; the stored values are read once DoModal has returned.
 * Between them the tests cover a fresh profile, values that need capping and a stored option that
 * matches no button.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "client/core/tests/ClientFixture.h"
#include "client/sending/GraphicConversion.h"
#include "platform/comctl/comctl.h"
#include "platform/gdi/window_surface.h"
#include "platform/user/user.h"
#include "tools/xtest/window_artefact.h"

namespace vx::client::testing {
namespace {

using vx::xtest::SaveArtefact;

std::string Text(HWND dlg, int id) {
  char text[64] = {};
  GetDlgItemTextA(dlg, id, text, sizeof text);
  return text;
}

// As a mouse click does: an automatic radio button checks itself and tells the dialog.
void Click(HWND dlg, int id) { SendMessageA(GetDlgItem(dlg, id), BM_CLICK, 0, 0); }

class GraphicsDialog : public ClientFixture {
 protected:
  // The program registers the common controls at start; the dialog's spin controls need them.
  void SetUp() override { InitCommonControls(); }
  // Returns -1 for a key that was never written, which tells "nothing stored" from a stored 0.
  int Stored(const char* key) { return int(app_.GetProfileInt("Graphics", key, -1)); }
};

TEST_F(GraphicsDialog, FreshProfileShowsFloydSteinbergAndMiddleValues) {
  onModal = [&](HWND dlg) {
    vx::user::PumpPendingMessages();
    SaveArtefact(dlg, "graphics_dialog_157.png");
    EXPECT_EQ(IsDlgButtonChecked(dlg, kDitherFloydSteinberg), BST_CHECKED);
    for (int id : {kDitherNone, kDitherStucki, kDitherBurkes}) EXPECT_EQ(IsDlgButtonChecked(dlg, id), BST_UNCHECKED);
    EXPECT_EQ(Text(dlg, 1165), "50");
    EXPECT_EQ(Text(dlg, 1167), "50");
    EXPECT_EQ(SendDlgItemMessageA(dlg, 1165, EM_GETLIMITTEXT, 0, 0), 3);
    // Every control lies inside the dialog's client area.
    RECT client;
    GetClientRect(dlg, &client);
    // GetWindowRect gives screen coordinates, so the client rectangle's two corners are mapped to
    // the screen before the comparison.
    MapWindowPoints(dlg, nullptr, reinterpret_cast<POINT*>(&client), 2);
    for (int id : {1069, 1170, 1171, 1172, 1164, 1165, 1166, 1167, IDOK, IDCANCEL}) {
      RECT r;
      GetWindowRect(GetDlgItem(dlg, id), &r);
      EXPECT_TRUE(r.left >= client.left && r.right <= client.right && r.top >= client.top && r.bottom <= client.bottom) << id;
    }
    return IDCANCEL;
  };
  GraphicConversion dialog;
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(Stored("Options"), -1) << "Cancel stores nothing";
  EXPECT_EQ(Stored("Brightness"), -1);
}

TEST_F(GraphicsDialog, OkStoresTheCheckedOptionAndCapsValuesAt100) {
  onModal = [&](HWND dlg) {
    Click(dlg, kDitherBurkes);
    // Above the limit, so OK stores 100, while the 20 below is within it and is stored unchanged.
    SetDlgItemTextA(dlg, 1165, "150");
    SetDlgItemTextA(dlg, 1167, "20");
    Click(dlg, IDOK);
    return 0;
  };
  GraphicConversion dialog;
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(Stored("Options"), kDitherBurkes);
  EXPECT_EQ(Stored("Brightness"), 100);
  EXPECT_EQ(Stored("Contrast"), 20);
  // The flags follow from the option just stored: Burkes gives 0x30000.
  EXPECT_EQ(GraphicConversion::GetDitherFlags(), 0x30000u);
}

TEST_F(GraphicsDialog, UnknownStoredOptionChecksNothingAndOkStoresTheDefault) {
  // 1500 is none of the four radio buttons' ids, so nothing is checked and OK falls back to
  // Floyd-Steinberg. The contrast of 70 is still honoured.
  app_.WriteProfileInt("Graphics", "Options", 1500);
  app_.WriteProfileInt("Graphics", "Contrast", 70);
  onModal = [&](HWND dlg) {
    for (int id : {1069, 1170, 1171, 1172}) EXPECT_EQ(IsDlgButtonChecked(dlg, id), BST_UNCHECKED) << id;
    EXPECT_EQ(Text(dlg, 1167), "70");
    Click(dlg, IDOK);
    return 0;
  };
  GraphicConversion dialog;
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(Stored("Options"), kDitherFloydSteinberg);
  EXPECT_EQ(Stored("Contrast"), 70);
}

}  // namespace
}  // namespace vx::client::testing
