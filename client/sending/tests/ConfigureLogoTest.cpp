// The logo dialog: its choices and their preview, typed paths, OK with and without an image, and a
// save that fails keeping the logo there was.
#include <gtest/gtest.h>

#include "client/sending/ConfigureLogoDialog.h"
#include "client/sending/FaxPageLoader.h"
#include "client/sending/LogoPipeline.h"
#include "client/sending/StockTemplates.h"
#include "client/sending/ViewFaxFrame.h"
#include "shared/CoverFile.h"
#include "client/sending/tests/CoverDialogSupport.h"

namespace vx::client::testing {
namespace {

void Click(HWND dlg, int id) {
  ::SendMessageA(::GetDlgItem(dlg, id), BM_CLICK, 0, 0);
  PumpMessages();
}

// Types a path and moves the focus on, as the user leaving the edit does.
void TypePath(HWND dlg, const std::string& path) {
  ::SetFocus(::GetDlgItem(dlg, 1091));
  ::SetDlgItemTextA(dlg, 1091, path.c_str());
  ::SetFocus(::GetDlgItem(dlg, 1094));
  PumpMessages();
}

// Runs of rows with ink in a box of the page given in twips of the templates' Letter page: one
// run per line of text.
int InkBands(LBitmap& page, int left, int top, int right, int bottom) {
  auto px = [](int twips, int pixels, int page_twips) { return pixels * twips / page_twips; };
  const int x0 = px(left, page.GetWidth(), 12240), x1 = px(right, page.GetWidth(), 12240);
  const int y0 = px(top, page.GetHeight(), 15840), y1 = px(bottom, page.GetHeight(), 15840);
  int bands = 0;
  bool inside = false;
  for (int y = y0; y < y1; ++y) {
    bool ink = false;
    for (int x = x0; x < x1 && !ink; ++x) ink = (page.GetPixelColor(y, x) & 0xFFFFFF) == 0;
    bands += ink && !inside;
    inside = ink;
  }
  return bands;
}

class LogoDialog : public CoverFolderFixture {
 protected:
  SLogoSettings WithImage(const std::string& path) {
    SLogoSettings s;
    s.OriginalLogo = path.c_str();
    return s;
  }
};

TEST_F(LogoDialog, ChoicesRotationAndTypedPaths) {
  CConfigureLogoDialog dialog;
  dialog.SetLogoSettings(WithImage(LogoImage("wide.png", 300, 100)));
  const std::string tall = LogoImage("tall.png", 80, 200);
  onModal = [&](HWND dlg) -> int {
    PumpMessages();
    EXPECT_EQ(::IsDlgButtonChecked(dlg, 1040), BST_CHECKED);
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(dlg, 1093)));
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(dlg, 1282))) << "the area only places the preview";
    EXPECT_EQ(::SendDlgItemMessageA(dlg, 1091, EM_GETLIMITTEXT, 0, 0), 260);
    if (!dialog.Preview()) {
      ADD_FAILURE() << "no preview of a loaded image";
      return IDCANCEL;
    }
    EXPECT_EQ(dialog.Preview()->GetWidth(), kLogoPreviewWidth);
    EXPECT_EQ(dialog.Preview()->GetHeight(), kLogoPreviewHeight);
    SaveWindowArtefact(dlg, "logo_dialog_154.png");
    // The preview painted into the dialog: white canvas, the black square of the logo in its middle.
    RECT area;
    ::GetWindowRect(::GetDlgItem(dlg, 1282), &area);
    ::MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&area), 2);
    HDC dc = ::GetDC(dlg);
    EXPECT_EQ(::GetPixel(dc, area.left + 220, area.top + 110), RGB(0, 0, 0));
    EXPECT_EQ(::GetPixel(dc, area.left + 4, area.top + 4), RGB(255, 255, 255));
    ::ReleaseDC(dlg, dc);

    // Four turns come back to 0.
    for (int expected : {90, 180, 270, 0}) {
      Click(dlg, 1094);
      EXPECT_EQ(dialog.GetLogoSettings().Rotation, expected);
    }

    // Centring moves a fitted logo; stretched, the centre box is off and centring changes nothing.
    const Bytes centred = dialog.Preview()->pixels();
    Click(dlg, 1093);
    EXPECT_EQ(dialog.GetLogoSettings().Center, 0);
    EXPECT_NE(dialog.Preview()->pixels(), centred);
    Click(dlg, 1092);
    EXPECT_EQ(dialog.GetLogoSettings().LogoPosition, 0);
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dlg, 1093)));
    const Bytes stretched = dialog.Preview()->pixels();
    const Bytes composedStretched = dialog.Composed()->pixels();
    ::CheckDlgButton(dlg, 1093, BST_CHECKED);
    ::SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(1093, BN_CLICKED), LPARAM(::GetDlgItem(dlg, 1093)));
    EXPECT_EQ(dialog.GetLogoSettings().Center, 1);
    EXPECT_EQ(dialog.Preview()->pixels(), stretched);
    EXPECT_EQ(dialog.Composed()->pixels(), composedStretched);
    Click(dlg, 1040);

    // The same path again changes nothing; a new image is taken with the rotation back to 0.
    Click(dlg, 1094);
    TypePath(dlg, folder_ + "wide.png");
    EXPECT_EQ(dialog.GetLogoSettings().Rotation, 90);
    TypePath(dlg, tall);
    EXPECT_EQ(std::string(dialog.GetLogoSettings().OriginalLogo), tall);
    EXPECT_EQ(dialog.GetLogoSettings().Rotation, 0);
    EXPECT_TRUE(boxes_.empty());
    // A path that does not load: the user is told and the image stays.
    TypePath(dlg, folder_ + "missing.png");
    EXPECT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(std::string(dialog.GetLogoSettings().OriginalLogo), tall);
    return IDCANCEL;
  };
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_TRUE(FilesWithExtension(".tif").empty()) << "Cancel saves nothing";
}

TEST_F(LogoDialog, OkSavesANewLogoAndWithoutAnImageWritesNothing) {
  {
    CConfigureLogoDialog empty;
    onModal = [&](HWND dlg) {
      Click(dlg, IDOK);
      return IDCANCEL;
    };
    EXPECT_EQ(empty.DoModal(), IDOK);
    EXPECT_TRUE(empty.GetLogoSettings().Logo.IsEmpty());
    EXPECT_TRUE(FilesWithExtension(".tif").empty());
  }
  // An earlier logo of this dialog's own, not the profile's: replaced once the new one is saved.
  const std::string earlier = folder_ + "earlier.tif";
  std::filesystem::copy_file(LogoImage("earlier.png"), earlier);
  SLogoSettings s = WithImage(LogoImage("mark.png"));
  s.Logo = earlier.c_str();
  CConfigureLogoDialog dialog;
  dialog.SetLogoSettings(s);
  onModal = [&](HWND dlg) {
    Click(dlg, IDOK);
    return IDCANCEL;
  };
  EXPECT_EQ(dialog.DoModal(), IDOK);
  const std::string saved = HostFilePath(dialog.GetLogoSettings().Logo);
  ASSERT_EQ(saved.rfind(folder_, 0), 0u);
  LBitmap logo;
  ASSERT_EQ(logo.Load(saved.c_str()), IMG_SUCCESS);
  EXPECT_EQ(logo.GetWidth(), 1728);
  EXPECT_EQ(logo.GetBitsPerPixel(), 1);
  EXPECT_FALSE(std::filesystem::exists(earlier));
}

TEST_F(LogoDialog, AFailedSaveKeepsTheLogoAndTheDialogOpen) {
  // The current logo lies in another data folder that anyone may change; the cover-pages folder
  // takes no new files from the user the dialog runs as.
  const std::string sending = HostFilePath(GetSendingFolder());
  const std::string kept = sending + "kept.tif";
  std::filesystem::copy_file(LogoImage("old.png"), kept);
  const Bytes before = ReadFileBytes(kept);
  app_.WriteProfileString("Sending", "Logo", "elsewhere.tif");
  SLogoSettings s = WithImage(LogoImage("new.png"));
  s.Logo = kept.c_str();
  ShareWithNobody();
  KeepNewFilesOut(folder_);

  const int failures = RunAsNobody([&] {
    int bad = 0;
    CConfigureLogoDialog dialog;
    dialog.SetLogoSettings(s);
    onModal = [&](HWND dlg) {
      if (!dialog.Composed()) bad |= 1;
      Click(dlg, IDOK);
      if (!::IsWindow(dlg)) bad |= 2;   // the dialog stays open
      if (boxes_.size() != 1) bad |= 4;  // and says why
      return IDCANCEL;
    };
    const INT_PTR result = dialog.DoModal();
    if (result == IDOK) bad |= 8;  // not closed by the failed OK
    if (result == -1) bad |= 32;
    if (std::string(dialog.GetLogoSettings().Logo) != kept) bad |= 16;
    return bad;
  });
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(ReadFileBytes(kept), before) << "the old logo is still there";
  EXPECT_EQ(app_.GetProfileString("Sending", "Logo", ""), "elsewhere.tif");
  EXPECT_TRUE(FilesWithExtension(".tif").empty());
}

TEST_F(LogoDialog, PagePreviewShowsTheCoverPageWithTheLogoInItsBox) {
  vx::user::SetScreenSizeForTesting(1280, 1024);
  CConfigureLogoDialog dialog;
  dialog.SetLogoSettings(WithImage(LogoImage("mark.png", 200, 200)));
  dialog.SetTemplateIndex(2);
  onModal = [&](HWND dlg) -> int {
    Click(dlg, 1090);
    ViewFaxFrame* frame = dialog.PagePreview().Frame();
    if (!frame || !frame->Loader()) {
      ADD_FAILURE() << "no viewer";
      return IDCANCEL;
    }
    EXPECT_TRUE(::IsWindowVisible(frame->m_hWnd));
    char caption[64] = {};
    ::GetWindowTextA(frame->m_hWnd, caption, sizeof caption);
    EXPECT_STREQ(caption, "Cover Page Preview");
    EXPECT_TRUE(frame->Loader()->HasCoverPage());
    LBitmap* page = frame->Loader()->LoadPage(0);
    if (!page) {
      ADD_FAILURE() << "no cover page";
      return IDCANCEL;
    }
    // Ink in the middle of the template's logo box: the logo's black square.
    const LogoBoxPixels box = LogoBoxToPixels(vx::shared::ReadLogoBox(Stock(2)));
    const int sx = page->GetWidth() * (box.left + box.width / 2) / kLogoPageWidth;
    const int sy = page->GetHeight() * (box.top + box.height / 2) / kLogoPageHeight;
    EXPECT_EQ(page->GetPixelColor(sy, sx) & 0xFFFFFF, 0u);
    // The To block's labels ("Name:", "Company:", "Fax:") lie on three lines of their own, below
    // the block's rule, not drawn over each other.
    EXPECT_EQ(InkBands(*page, 1440, 3990, 3000, 6000), 3);
    SaveWindowArtefact(frame->m_hWnd, "logo_dialog_154_page_preview.png");
    Click(dlg, 1090);
    EXPECT_EQ(dialog.PagePreview().Frame(), frame) << "one viewer, kept";
    return IDCANCEL;
  };
  dialog.DoModal();
}

}  // namespace
}  // namespace vx::client::testing
