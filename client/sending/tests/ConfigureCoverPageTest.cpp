// The cover page dialog: browsing the templates round, the logo deleted then cancelled, OK with no
// logo, a folder that refuses the rewrite, and the settings stored when driven by link messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "classlib/controls/WKHyperLinkAction.h"
#include "client/sending/ConfigureCoverPageDialog.h"
#include "client/sending/CoverLogoFiles.h"
#include "client/sending/LogoPipeline.h"
#include "client/sending/tests/CoverDialogSupport.h"
#include "shared/CoverFile.h"

namespace vx::client::testing {
namespace {

void Click(HWND dlg, int id) {
  ::SendMessageA(::GetDlgItem(dlg, id), BM_CLICK, 0, 0);
  PumpMessages();
}

class CoverDialog : public CoverFolderFixture {
 protected:
  // The user's logo as the logo dialog saves it, stored in the profile and given to all four
  // templates.
  std::string StoreLogo() {
    SLogoSettings s;
    s.OriginalLogo = LogoImage("mark.png").c_str();
    std::unique_ptr<LBitmap> composed = BuildLogoBitmap(s, 2);
    EXPECT_NE(composed, nullptr);
    const std::string path = folder_ + "users.tif";
    if (composed) EXPECT_EQ(composed->Save(path.c_str(), IMG_FILE_TIF_FAX, 1, 0), IMG_SUCCESS);
    s.Logo = path.c_str();
    SaveLogoSettings(s);
    for (int index = 0; index < kStockTemplateCount; ++index) EXPECT_TRUE(ReplaceTemplateLogo(index, s.Logo));
    return path;
  }
  std::string LogoOf(int index) {
    std::string path;
    vx::shared::ReadLogoPath(Stock(index), &path);
    return path;
  }
};

TEST_F(CoverDialog, NextAndPreviousGoRoundTheFourTemplates) {
  app_.WriteProfileInt("Wizard", "CoverTmpl", 3);
  app_.WriteProfileString("UserInformation", "Name", "Ann Lee");
  ConfigureCoverPageDialog dialog;
  onModal = [&](HWND dlg) {
    PumpMessages();
    EXPECT_EQ(dialog.GetTemplateIndex(), 3);
    EXPECT_NE(dialog.PageBitmap(), nullptr) << "the template is drawn";
    for (int expected : {0, 1, 2, 3}) {
      Click(dlg, 1111);
      EXPECT_EQ(dialog.GetTemplateIndex(), expected);
      SaveWindowArtefact(dlg, "cover_dialog_147_" + std::to_string(expected) + ".png");
    }
    Click(dlg, 1106);
    EXPECT_EQ(dialog.GetTemplateIndex(), 2);
    Click(dlg, 1106);
    Click(dlg, 1106);
    EXPECT_EQ(dialog.GetTemplateIndex(), 0);
    Click(dlg, 1106);
    EXPECT_EQ(dialog.GetTemplateIndex(), 3) << "previous from the first is the last";
    // The page area shows the rendered page: white with ink somewhere.
    RECT area;
    ::GetWindowRect(::GetDlgItem(dlg, 1271), &area);
    ::MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&area), 2);
    HDC dc = ::GetDC(dlg);
    int dark = 0, white = 0;
    for (int y = area.top + 3; y < area.bottom - 3; y += 2)
      for (int x = area.left + 3; x < area.right - 3; x += 2) {
        const COLORREF c = ::GetPixel(dc, x, y);
        dark += GetRValue(c) < 128;
        white += c == RGB(255, 255, 255);
      }
    // The round buttons: their face in the links' green, the keyed-out corners white.
    for (int id : {1106, 1111, 1107, 1109, 1110}) {
      RECT b;
      ::GetWindowRect(::GetDlgItem(dlg, id), &b);
      ::MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&b), 2);
      EXPECT_EQ(::GetPixel(dc, b.left + 1, b.top + 1), RGB(255, 255, 255)) << id;
      EXPECT_EQ(::GetPixel(dc, b.left + 3, (b.top + b.bottom) / 2), RGB(0x5C, 0x88, 0x65)) << id;
    }
    ::ReleaseDC(dlg, dc);
    EXPECT_GT(dark, 20);
    EXPECT_GT(white, dark);
    return IDCANCEL;
  };
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(app_.GetProfileInt("Wizard", "CoverTmpl", -1), 3) << "Cancel stores nothing";
}

TEST_F(CoverDialog, DeletingTheLogoThenCancelGivesEveryTemplateItsLogoBack) {
  const std::string logo = StoreLogo();
  const std::vector<Bytes> before = StockBytes();
  ConfigureCoverPageDialog dialog;
  onModal = [&](HWND dlg) {
    PumpMessages();
    EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(dlg, 1179)));
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(dlg, 1258)));
    Click(dlg, 1110);
    EXPECT_EQ(LogoOf(2), "") << "the shown template lost its logo at once";
    EXPECT_TRUE(dialog.GetLogoSettings().Logo.IsEmpty());
    EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(dlg, 1258)));
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(dlg, 1175));
    Click(dlg, 1111);  // the next template, with no logo either
    EXPECT_EQ(LogoOf(3), "");
    return IDCANCEL;
  };
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(StockBytes(), before);
  EXPECT_TRUE(std::filesystem::exists(logo));
  EXPECT_EQ(app_.GetProfileString("Sending", "Logo", ""), logo.c_str());
  EXPECT_TRUE(boxes_.empty());
}

// Opened from the wizard's cover step, the dialog starts from the logo composed for the step
// ("custom.tif") while the settings name the saved logo. Browsing composes new logos; Cancel
// then leaves every file as it was: the saved logo, the step's logo and every template.
TEST_F(CoverDialog, CancelFromTheWizardsStepChangesNothingOnDisk) {
  const std::string saved = StoreLogo();
  SLogoSettings fromStep = LoadLogoSettings();
  ASSERT_TRUE(ComposeCustomLogo(fromStep, 2));
  fromStep.Logo = CustomLogoPath();
  const std::vector<Bytes> before = StockBytes();
  const Bytes savedBytes = ReadFileBytes(saved), customBytes = ReadFileBytes(HostFilePath(CustomLogoPath()));
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) files.push_back(entry.path().filename().string());
  std::sort(files.begin(), files.end());

  ConfigureCoverPageDialog dialog;
  dialog.SetLogoSettings(fromStep);
  onModal = [&](HWND dlg) {
    PumpMessages();
    Click(dlg, 1111);  // composes a logo for the next template
    Click(dlg, 1106);
    Click(dlg, 1110);  // and deletes it
    return IDCANCEL;
  };
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(ReadFileBytes(saved), savedBytes) << "the saved logo survives Cancel";
  EXPECT_EQ(ReadFileBytes(HostFilePath(CustomLogoPath())), customBytes);
  EXPECT_EQ(StockBytes(), before);
  std::vector<std::string> after;
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) after.push_back(entry.path().filename().string());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, files) << "no file made by the dialog is left, none other is gone";
  EXPECT_EQ(app_.GetProfileString("Sending", "Logo", ""), saved.c_str());
  EXPECT_TRUE(boxes_.empty());
}

// A template damaged on disk is neither drawn as a blank page nor written into: the dialog says
// it cannot be read, and OK leaves its bytes as they were.
TEST_F(CoverDialog, ADamagedTemplateSaysItCannotBeReadAndIsNeverWritten) {
  StoreLogo();
  std::filesystem::resize_file(Stock(2), std::filesystem::file_size(Stock(2)) * 2 / 3);
  const Bytes damaged = ReadFileBytes(Stock(2));
  ConfigureCoverPageDialog dialog;
  onModal = [&](HWND dlg) {
    PumpMessages();
    EXPECT_EQ(dialog.PageBitmap(), nullptr) << "no blank page stands for the template";
    SaveWindowArtefact(dlg, "cover_dialog_damaged_template.png");
    Click(dlg, IDOK);
    return IDCANCEL;
  };
  EXPECT_EQ(dialog.DoModal(), IDOK);
  ASSERT_FALSE(boxes_.empty());
  EXPECT_NE(boxes_[0].find("cannot be read"), std::string::npos) << boxes_[0];
  EXPECT_EQ(ReadFileBytes(Stock(2)), damaged);
}

TEST_F(CoverDialog, OkWithoutALogoLeavesEmptyLogoRecordsOrNone) {
  std::vector<vx::shared::CoverBox> boxes;
  for (int index = 0; index < kStockTemplateCount; ++index) boxes.push_back(vx::shared::ReadLogoBox(Stock(index)));
  StoreLogo();
  app_.WriteProfileString("Sending", "Logo", "");
  app_.WriteProfileString("Sending", "OriginalLogo", "");
  ConfigureCoverPageDialog dialog;
  onModal = [&](HWND dlg) {
    Click(dlg, IDOK);
    return IDCANCEL;
  };
  EXPECT_EQ(dialog.DoModal(), IDOK);
  for (int index = 0; index < kStockTemplateCount; ++index) {
    SCOPED_TRACE(index);
    std::string path = "unread";
    const int found = vx::shared::ReadLogoPath(Stock(index), &path);
    EXPECT_EQ(found, vx::shared::kLogoNone);
    EXPECT_EQ(path, "");
    // A template whose record was added keeps it (with its new-record box); the others keep theirs.
    if (boxes[size_t(index)] != vx::shared::CoverBox{})
      EXPECT_EQ(vx::shared::ReadLogoBox(Stock(index)), boxes[size_t(index)]);
  }
  EXPECT_EQ(app_.GetProfileInt("Wizard", "CoverTmpl", -1), 2);
}

TEST_F(CoverDialog, AFolderThatRefusesTheRewriteLeavesEveryTemplateAndSaysSo) {
  StoreLogo();
  const std::vector<Bytes> before = StockBytes();
  ShareWithNobody();
  KeepNewFilesOut(folder_);
  const int failures = RunAsNobody([&] {
    int bad = 0;
    ConfigureCoverPageDialog dialog;
    onModal = [&](HWND dlg) {
      if (boxes_.empty()) bad |= 1;  // opening already could not write the shown template
      Click(dlg, 1110);
      Click(dlg, IDOK);
      return IDCANCEL;
    };
    if (dialog.DoModal() == -1) bad |= 8;
    if (boxes_.size() < 2) bad |= 2;
    if (boxes_.empty() || boxes_[0].find("could not be updated") == std::string::npos) bad |= 4;
    return bad;
  });
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(StockBytes(), before);
  EXPECT_FALSE(std::filesystem::exists(folder_ + "~tmpFile"));
}

TEST_F(CoverDialog, LinkMessagesDriveItAndOkStoresTheSettings) {
  const std::string logo = StoreLogo();
  app_.WriteProfileInt("Sending", "Rotation", 90);
  ConfigureCoverPageDialog dialog;
  onModal = [&](HWND dlg) {
    CWKHyperLinkAction link;
    link.m_nAction = WKLINK_CALLBACK;
    link.m_hCallbackWindow = ::GetDesktopWindow();  // meant for another window: no effect
    ::SendMessageA(dlg, RegisterWindowMessageA("NextLink"), 0, reinterpret_cast<LPARAM>(&link));
    EXPECT_EQ(dialog.GetTemplateIndex(), 2);
    // Its own link, as a click runs it: accepted, or the link shows the user an error box.
    link.m_hCallbackWindow = dlg;
    link.m_nCallbackMessage = RegisterWindowMessageA("NextLink");
    EXPECT_TRUE(link.Execute(FALSE)) << "the dialog refused its own link";
    EXPECT_EQ(dialog.GetTemplateIndex(), 3);
    link.m_hCallbackWindow = HWND_BROADCAST;
    ::SendMessageA(dlg, RegisterWindowMessageA("NextLink"), 0, reinterpret_cast<LPARAM>(&link));
    EXPECT_EQ(dialog.GetTemplateIndex(), 0);
    Click(dlg, IDOK);
    return IDCANCEL;
  };
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(app_.GetProfileInt("Wizard", "CoverTmpl", -1), 0);
  const SLogoSettings stored = LoadLogoSettings();
  EXPECT_EQ(stored.Rotation, 90);
  EXPECT_FALSE(stored.OriginalLogo.IsEmpty());
  ASSERT_FALSE(stored.Logo.IsEmpty());
  EXPECT_NE(HostFilePath(stored.Logo), logo) << "recomposed for the template now chosen";
  EXPECT_TRUE(std::filesystem::exists(HostFilePath(stored.Logo)));
  for (int index = 0; index < kStockTemplateCount; ++index) EXPECT_EQ(LogoOf(index), HostFilePath(stored.Logo)) << index;
}

TEST_F(CoverDialog, TestModeComposesIntoCustomLogoAndStoresNothing) {
  SLogoSettings s;
  s.OriginalLogo = LogoImage("mark.png").c_str();
  ConfigureCoverPageDialog dialog;
  dialog.SetTestFlag(1);
  dialog.SetTemplateIndex(1);
  dialog.SetLogoSettings(s);
  onModal = [&](HWND dlg) {
    PumpMessages();
    char heading[128] = {};
    ::GetDlgItemTextA(dlg, 1174, heading, sizeof heading);
    EXPECT_NE(std::string(heading).find("test"), std::string::npos) << heading;
    SaveWindowArtefact(dlg, "cover_dialog_4147.png");
    Click(dlg, IDOK);
    return IDCANCEL;
  };
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(LogoOf(1), HostFilePath(CustomLogoPath()));
  EXPECT_TRUE(std::filesystem::exists(HostFilePath(CustomLogoPath())));
  EXPECT_EQ(app_.GetProfileInt("Wizard", "CoverTmpl", -1), -1);
}

}  // namespace
}  // namespace vx::client::testing
