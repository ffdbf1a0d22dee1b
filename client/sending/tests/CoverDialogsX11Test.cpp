// The wizard's band, the cover page dialog and the logo dialog on an X server of the test's own:
// the X window shows exactly what the headless surface holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/sending/ConfigureCoverPageDialog.h"
#include "client/sending/ConfigureLogoDialog.h"
#include "client/sending/SelectCoverPagePropPage.h"
#include "client/sending/tests/CoverDialogSupport.h"
#include "client/sending/tests/WizardSteps.h"
#include "platform/user/x11/x11_display.h"
#include "tools/xtest/test_display.h"
#include "tools/xtest/x_matches_surface.h"
#include "tools/xtest/xvfb.h"

namespace vx::client::testing {
namespace {

class CoverDialogsOnX11 : public CoverFolderFixture {
 protected:
  void SetUp() override {
    CoverFolderFixture::SetUp();
    std::string why;
    dpy_ = vx::xtest::StartTestDisplay(xvfb_, &why);
    if (!dpy_) GTEST_SKIP() << why;
  }
  void TearDown() override {
    if (dpy_) XCloseDisplay(dpy_);
  }
  // The window on X as on the headless surface, saved; how many of its pixels are white.
  size_t ShowsOnX(HWND window, const std::string& name) {
    PumpMessages();
    vx::xtest::WindowPictures pictures;
    const bool shown = vx::xtest::XShowsSurface(dpy_, window, &pictures);
    if (!pictures.x.empty()) vx::xtest::SavePixelsPng(pictures.x, pictures.width, pictures.height, name.c_str());
    EXPECT_TRUE(shown) << name << ": " << vx::xtest::FirstDifference(pictures.x, pictures.surface, pictures.width);
    size_t white = 0;
    for (uint32_t p : pictures.x) white += (p & 0xFFFFFF) == 0xFFFFFF;
    EXPECT_GT(white, pictures.x.size() / 4) << name << ": the white background shows";
    return white;
  }
  vx::xtest::Xvfb xvfb_;
  Display* dpy_ = nullptr;
};

TEST_F(CoverDialogsOnX11, TheCoverPageStepInTheWizard) {
  CVendrixWizardPropertySheet sheet("Send Fax");
  SelectCoverPagePropPage page;
  sheet.AddPage(&page);
  sheet.SetWizardMode();
  onModal = [&](HWND h) {
    ShowsOnX(h, "cover_page_step_136_x11.png");
    return IDCANCEL;
  };
  sheet.DoModal();
}

TEST_F(CoverDialogsOnX11, TheWizardBandAtEachStep) {
  CVendrixWizardPropertySheet sheet("Send Fax");
  StepPage p0(0), p1(1), p2(2), p3(3);
  for (StepPage* p : {&p0, &p1, &p2, &p3}) sheet.AddPage(p);
  sheet.SetWizardMode();
  int shown = 0;
  onModal = [&](HWND h) {
    for (int step = 0; step < kWizardStepCount; ++step) {
      if (step > 0) sheet.PressButton(PSBTN_NEXT);
      PumpMessages();
      EXPECT_EQ(sheet.m_nStep, step);
      ShowsOnX(h, "wizard_band_step" + std::to_string(step) + "_x11.png");
      ++shown;
    }
    return IDCANCEL;
  };
  sheet.DoModal();
  EXPECT_EQ(shown, kWizardStepCount);
}

TEST_F(CoverDialogsOnX11, TheCoverPageAndLogoDialogs) {
  app_.WriteProfileInt("Wizard", "CoverTmpl", 3);  // so that Next goes from the first template on
  ConfigureCoverPageDialog cover;
  onModal = [&](HWND dlg) {
    ShowsOnX(dlg, "cover_dialog_147_x11.png");
    // Each of the four templates in turn, as Next shows them.
    for (int index : {0, 1, 2, 3}) {
      ::SendMessageA(::GetDlgItem(dlg, 1111), BM_CLICK, 0, 0);
      PumpMessages();
      EXPECT_EQ(cover.GetTemplateIndex(), index);
      ShowsOnX(dlg, "cover_dialog_147_" + std::to_string(index) + "_x11.png");
    }
    return IDCANCEL;
  };
  cover.DoModal();

  // The developer's test case: the test heading, the logo composed into the custom logo.
  ConfigureCoverPageDialog test;
  test.SetTestFlag(1);
  test.SetTemplateIndex(1);
  SLogoSettings marked;
  marked.OriginalLogo = LogoImage("mark.png").c_str();
  test.SetLogoSettings(marked);
  onModal = [&](HWND dlg) {
    ShowsOnX(dlg, "cover_dialog_4147_x11.png");
    return IDCANCEL;
  };
  test.DoModal();

  SLogoSettings s;
  s.OriginalLogo = LogoImage("mark.png").c_str();
  CConfigureLogoDialog logo;
  logo.SetLogoSettings(s);
  onModal = [&](HWND dlg) {
    ShowsOnX(dlg, "logo_dialog_154_x11.png");
    return IDCANCEL;
  };
  logo.DoModal();
}

}  // namespace
}  // namespace vx::client::testing
