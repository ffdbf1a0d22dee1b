// The fax-file generation dialog on an X server of the test's own, in its two sample states: the
// X window shows what the headless surface holds, the path or the cancelling text in it; and a
// person reading the box and cancelling it with the mouse, through the X server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/tests/ClientFixture.h"
#include "client/sending/GenerateFaxFiles.h"
#include "platform/user/x11/x11_display.h"
#include "tools/xtest/pump_until.h"
#include "tools/xtest/test_display.h"
#include "tools/xtest/x_input.h"
#include "tools/xtest/x_matches_surface.h"
#include "tools/xtest/xvfb.h"

namespace vx::client::testing {
namespace {

std::string Text(HWND dlg, int id) {
  char text[512] = {};
  GetDlgItemTextA(dlg, id, text, sizeof text);
  return text;
}

using GenerateDialogOnX11 = vx::xtest::OnTestDisplay<ClientFixture>;

TEST_F(GenerateDialogOnX11, BothSampleStatesShowAsDrawn) {
  for (int testCase : {int(kGenerateFaxFilesTemplate), kGenerateCancellingCase}) {
    SCOPED_TRACE(testCase);
    bool shown = false;
    onModal = [&](HWND dlg) {
      vx::user::PumpPendingMessages();
      vx::xtest::WindowPictures pictures;
      shown = vx::xtest::XShowsSurface(dpy_, dlg, &pictures);
      const std::vector<uint32_t>& got = pictures.x;
      if (!got.empty())
        vx::xtest::SavePixelsPng(got, pictures.width, pictures.height,
                                 "generate_fax_files_" + std::to_string(testCase) + "_x11.png");
      EXPECT_TRUE(shown) << vx::xtest::FirstDifference(got, pictures.surface, pictures.width);
      // Text shows: enough dark pixels for a line of it, not only the button's label.
      size_t dark = 0;
      for (uint32_t p : got) dark += (p & 0xFFFFFF) == 0;
      EXPECT_GT(dark, 150u);
      return IDCANCEL;
    };
    GenerateFaxFiles dialog;
    dialog.SetTestMode(true);
    dialog.SetTestCase(testCase);
    dialog.SetDocument(AttachDoc("/home/user/Documents/quarterly report.pdf", kDocUserFile));
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(shown);
  }
}

// A document the fax printer wrote into the data folders is being made into fax pages. The box
// names it as the host writes paths, and a click on Cancel ends it.
TEST_F(GenerateDialogOnX11, ThePersonReadsTheHostsPathAndCancelsWithTheMouse) {
  vx::xtest::XInput x;
  ASSERT_TRUE(x.ok());
  const std::string host = "/home/ada/.config/vendrix/Application Data/Halvyn/printer/41_7f3a.tif";
  std::string status;
  bool closed = false;
  onModal = [&](HWND dlg) {
    unsigned long xid = 0;
    EXPECT_TRUE(vx::xtest::PumpUntil([&] { return (xid = vx::user::X11WindowOf(VxHandleToUlong(dlg))) != 0; }));
    const vx::xtest::XBox box = x.Box(xid);
    const vx::xtest::Shot shot = x.Settled(box, [] { vx::user::PumpPendingMessages(); });
    x.Keep(shot, "x11-input/preparing_fax_host_path.png");
    EXPECT_GT(shot.DarkPixels(), 150) << "no text on the box";
    status = Text(dlg, kGenerateStatusText);
    RECT cancel;
    GetWindowRect(GetDlgItem(dlg, IDCANCEL), &cancel);
    x.ClickAt(int(cancel.left + cancel.right) / 2, int(cancel.top + cancel.bottom) / 2);
    x.Sync();
    closed = vx::xtest::PumpUntil([&] { return !IsWindowVisible(dlg); });
    return 0;
  };
  GenerateFaxFiles dialog;
  dialog.SetTestMode(true);
  dialog.SetDocument(
      AttachDoc("/home/ada/.config/vendrix/Application Data\\Halvyn\\printer\\41_7f3a.tif", kDocPrinted));
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_TRUE(closed) << "the click on Cancel did not end the box";
  EXPECT_NE(status.find(host), std::string::npos) << status;
}

}  // namespace
}  // namespace vx::client::testing
