// The wizard's band: bitmap 190 at the sheet's top left with the active step's header over it,
// white behind the pages, and the buttons each step asks for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "client/core/tests/ClientFixture.h"
#include "client/sending/VendrixWizard.h"
#include "client/sending/tests/WizardSteps.h"
#include "platform/comctl/comctl.h"
#include "platform/gdi/window_surface.h"

namespace vx::client::testing {
namespace {

// Runs the wizard sheet with StepPage pages and compares what it paints with the bitmaps of the
// resource library. The checks sit in onModal, which runs while DoModal has the sheet open, and
// returning IDCANCEL from it closes the sheet. As a page becomes active it reports its step and
// buttons, the sheet's m_nStep follows, and the next repaint shows that step's header. Messages
// must therefore be pumped and the window redrawn before pixels are read.
std::string ArtefactDir() {
  const char* build = getenv("VX_BUILD_DIR");
  const std::string dir = std::string(build ? build : ".") + "/test-artefacts";
  std::filesystem::create_directories(dir);
  return dir;
}

// A missing, hidden or disabled button all count as not enabled, so a step may drop a button in
// whichever way the sheet chooses.
bool Enabled(HWND sheet, int id) {
  HWND b = ::GetDlgItem(sheet, id);
  return b && ::IsWindowVisible(b) && ::IsWindowEnabled(b);
}

// The pixel of a resource bitmap, as the screen shows it.
COLORREF BitmapPixel(UINT id, int x, int y) {
  HBITMAP bmp = ::LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id));
  HDC dc = ::CreateCompatibleDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, bmp);
  COLORREF c = ::GetPixel(dc, x, y);
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  ::DeleteObject(bmp);
  return c;
}

BITMAP BitmapSize(UINT id) {
  // Zeroed first, so a bitmap that fails to load reports a width and height of 0, which the
  // caller's size assertions catch.
  BITMAP info = {};
  HBITMAP bmp = ::LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id));
  ::GetObjectA(bmp, sizeof info, &info);
  ::DeleteObject(bmp);
  return info;
}

class WizardBand : public ClientFixture {
 protected:
  void SetUp() override { InitCommonControls(); }
};

TEST_F(WizardBand, EachStepShowsItsHeaderOverTheBandAndItsButtons) {
  const BITMAP band = BitmapSize(kWizardBandBitmap), header = BitmapSize(kWizardStepBitmap);
  ASSERT_GT(band.bmWidth, 0) << "bitmap 190 is in the resource library";
  ASSERT_GT(header.bmHeight, 0);
  ASSERT_LE(header.bmWidth, band.bmWidth);
  ASSERT_LT(header.bmHeight, band.bmHeight);

  CVendrixWizardPropertySheet sheet("Send Fax");
  EXPECT_EQ(sheet.m_nStep, 0);
  StepPage p0(0), p1(1), p2(2), p3(3);
  for (StepPage* p : {&p0, &p1, &p2, &p3}) sheet.AddPage(p);
  sheet.SetWizardMode();
  // Counts the steps checked to the end. Without it the test would pass if onModal never ran,
  // since nearly all expectations are inside it.
  int visited = 0;
  onModal = [&](HWND) -> int {
    HWND h = vx::comctl::CurrentModalSheet();
    for (int step = 0; step < kWizardStepCount; ++step) {
      SCOPED_TRACE(step);
      // The sheet opens on step 0, so Next is pressed only for steps 1 to 3.
      if (step > 0) sheet.PressButton(PSBTN_NEXT);
      PumpMessages();
      ::RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
      PumpMessages();
      EXPECT_EQ(sheet.GetActiveIndex(), step);
      EXPECT_EQ(sheet.m_nStep, step);
      const DWORD want = kStepButtons[step];
      // Step 0 asks for Next alone, so Back and Finish must be off; step 3 asks for Back and
      // Finish, so Next must be off.
      EXPECT_EQ(Enabled(h, ID_WIZBACK), (want & PSWIZB_BACK) != 0);
      EXPECT_EQ(Enabled(h, ID_WIZNEXT), (want & PSWIZB_NEXT) != 0);
      EXPECT_EQ(Enabled(h, ID_WIZFINISH), (want & PSWIZB_FINISH) != 0);

      HDC dc = ::GetDC(h);
      RECT client;
      ::GetClientRect(h, &client);
      EXPECT_GE(client.bottom, band.bmHeight) << "the band is drawn no taller than the sheet";
      // The band, the header of this step drawn into its top, is stretched to the client's height.
      auto shown = [&](int x, int bandY) { return ::GetPixel(dc, x, (2 * bandY + 1) * client.bottom / (2 * band.bmHeight)); };
      // Only y is scaled, to the middle of the stretched row: with a band 300 high and a client
      // 360 high, row 20 is read at 41 * 360 / 600 = 24. The header bitmaps have consecutive ids,
      // so step 2 is compared with kWizardStepBitmap + 2.
      for (auto [x, y] : {std::pair{20, 20}, {header.bmWidth / 2, header.bmHeight / 2}, {66, 24}, {5, header.bmHeight - 8}})
        EXPECT_EQ(shown(x, y), BitmapPixel(kWizardStepBitmap + UINT(step), x, y)) << x << "," << y;
      // Forty rows below the header the band's own bitmap must show, whatever the step.
      EXPECT_EQ(shown(30, header.bmHeight + 40), BitmapPixel(kWizardBandBitmap, 30, header.bmHeight + 40));
      // To the right of the band, between the page's controls: white.
      EXPECT_EQ(::GetPixel(dc, band.bmWidth + 4, 6), RGB(255, 255, 255));
      EXPECT_EQ(::GetPixel(dc, client.right - 6, client.bottom / 2), RGB(255, 255, 255));
      ::ReleaseDC(h, dc);
      vx::gdi::SaveWindowSurfacePng(VxHandleToUlong(h),
                                    (ArtefactDir() + "/wizard_band_step" + std::to_string(step) + ".png").c_str());
      ++visited;
    }
    // The steps' headers differ from each other (each shows its number).
    EXPECT_NE(BitmapPixel(kWizardStepBitmap, 24, 24), BitmapPixel(kWizardStepBitmap + 1, 24, 24));
    return IDCANCEL;
  };
  sheet.DoModal();
  EXPECT_EQ(visited, kWizardStepCount);
}

TEST_F(WizardBand, AStepOutsideTheFourLeavesTheDefaultBackground) {
  CVendrixWizardPropertySheet sheet("Send Fax");
  StepPage p0(0);
  sheet.AddPage(&p0);
  sheet.SetWizardMode();
  onModal = [&](HWND) -> int {
    HWND h = vx::comctl::CurrentModalSheet();
    PumpMessages();
    // Steps run from 0 to 3, so 4 is the first value past the end. It is set directly because no
    // page reports it, and the redraw then has to erase the header of step 0.
    sheet.m_nStep = 4;
    ::RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    HDC dc = ::GetDC(h);
    EXPECT_NE(::GetPixel(dc, 20, 20), BitmapPixel(kWizardStepBitmap, 20, 20)) << "no band for an unknown step";
    ::ReleaseDC(h, dc);
    return IDCANCEL;
  };
  sheet.DoModal();
}

}  // namespace
}  // namespace vx::client::testing
