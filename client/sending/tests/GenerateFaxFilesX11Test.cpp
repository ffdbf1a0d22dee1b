// The fax-file generation dialog on an X server of the test's own, in its two sample states: the
// X window shows what the headless surface holds, the path or the cancelling text in it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/tests/ClientFixture.h"
#include "client/sending/GenerateFaxFiles.h"
#include "platform/user/x11/x11_display.h"
#include "tools/xtest/test_display.h"
#include "tools/xtest/x_matches_surface.h"
#include "tools/xtest/xvfb.h"

namespace vx::client::testing {
namespace {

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

}  // namespace
}  // namespace vx::client::testing
