// The cover page step: its first state, the note's limit, the two choices enabling their controls,
// and the job's own cover page file and logo page made at submission.
#include <gtest/gtest.h>

#include <set>

#include "client/sending/CoverLogoFiles.h"
#include "client/sending/LogoPipeline.h"
#include "client/sending/SelectCoverPagePropPage.h"
#include "client/sending/tests/CoverDialogSupport.h"
#include "shared/CoverFile.h"

namespace vx::client::testing {
namespace {

// Exercises the cover page step of the send wizard in two ways: as a live dialog, and by calling
// its submission code without a window. The dialog tests go through RunInSheet, which puts the
// page in a wizard sheet and runs the checks inside the modal loop by way of onModal. The
// submission tests call PrepareCoverPage on a page that was not shown and examine the result: a
// cover page file and, where there is a logo, a logo page whose path is recorded in that cover
// page file. LogoNamedBy reads this path back, which ties the two files together.
std::string LogoNamedBy(const std::string& coverFile) {
  std::string logo;
  EXPECT_EQ(vx::shared::ReadLogoPath(coverFile, &logo) >= vx::shared::kLogoNone, true) << coverFile;
  return logo;
}

class CoverStep : public CoverFolderFixture {
 protected:
  // Runs the page in the wizard sheet and hands its window to `check`.
  void RunInSheet(SelectCoverPagePropPage& page, const std::function<void(HWND sheet, HWND page)>& check) {
    CVendrixWizardPropertySheet sheet("Send Fax");
    sheet.AddPage(&page);
    sheet.SetWizardMode();
    // The checks run only from the modal callback. Without this flag a sheet that never reached
    // its modal loop would skip them and the test would still pass.
    bool ran = false;
    onModal = [&](HWND h) {
      // Messages posted while the sheet was created are handled first, so the step number and the
      // page window are read in their settled state.
      PumpMessages();
      EXPECT_EQ(sheet.m_nStep, 1) << "the band shows the cover page step";
      check(h, page.m_hWnd);
      ran = true;
      return IDCANCEL;
    };
    sheet.DoModal();
    EXPECT_TRUE(ran);
  }
};

TEST_F(CoverStep, OpensOnTheStandardTemplateAndTheChoicesEnableTheirControls) {
  SelectCoverPagePropPage page;
  RunInSheet(page, [&](HWND sheet, HWND p) {
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(sheet, ID_WIZBACK)));
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(sheet, ID_WIZNEXT)));
    // The list has four entries and the selection counts from 0, so index 2 is the third entry.
    EXPECT_EQ(::SendDlgItemMessageA(p, 1029, CB_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(::SendDlgItemMessageA(p, 1029, CB_GETCURSEL, 0, 0), 2) << "no stored template: index 2";
    char text[64] = {};
    ::GetDlgItemTextA(p, 1029, text, sizeof text);
    EXPECT_STREQ(text, "Standard");
    EXPECT_EQ(::IsDlgButtonChecked(p, 1027), BST_CHECKED);
    SaveWindowArtefact(sheet, "cover_page_step_136.png");

    struct State {
      int button;
      bool coverControls, note;
    };
    // The page opens with 1027 checked, so clicking 1023 first and 1027 second shows the controls
    // being disabled and then enabled again. The order also leaves the note enabled for the length
    // checks that follow.
    for (const State& s : {State{1023, false, false}, State{1027, true, true}}) {
      SCOPED_TRACE(s.button);
      ::SendMessageA(::GetDlgItem(p, s.button), BM_CLICK, 0, 0);
      PumpMessages();
      for (int id : {1029, 1187, 1028}) EXPECT_EQ(::IsWindowEnabled(::GetDlgItem(p, id)) != 0, s.coverControls) << id;
      EXPECT_EQ(::IsWindowEnabled(::GetDlgItem(p, 1031)) != 0, s.note);
      EXPECT_EQ(page.IsCoverPageChosen(), s.coverControls);
    }

    // The note is printed on the cover page only: without one it cannot be typed.
    // The note takes 512 characters and refuses 513.
    ::SetDlgItemTextA(p, 1031, std::string(512, 'n').c_str());
    // UpdateData(TRUE) copies the controls into the page's members and returns FALSE when
    // validation fails. Setting the text by program is not held to an edit control's typing limit,
    // so the 513 characters do reach that validation.
    EXPECT_TRUE(page.UpdateData(TRUE));
    EXPECT_EQ(page.GetNote().GetLength(), 512);
    // No box so far means that the single one counted below comes from the refused note.
    EXPECT_TRUE(boxes_.empty());
    ::SetDlgItemTextA(p, 1031, std::string(513, 'n').c_str());
    EXPECT_FALSE(page.UpdateData(TRUE));
    EXPECT_EQ(boxes_.size(), 1u) << "the user is told";
  });
}

TEST_F(CoverStep, AStoredTemplateIsSelected) {
  // The value differs from 2, the selection without a stored template, so the fallback cannot
  // satisfy this test. It has to be stored before the page is made.
  app_.WriteProfileInt("Wizard", "CoverTmpl", 3);
  SelectCoverPagePropPage page;
  RunInSheet(page, [&](HWND, HWND p) { EXPECT_EQ(::SendDlgItemMessageA(p, 1029, CB_GETCURSEL, 0, 0), 3); });
}

TEST_F(CoverStep, WithoutALogoEachSubmissionGetsItsOwnCopyOfTheTemplateAndNoLogoFile) {
  SelectCoverPagePropPage page;
  // The stock file is read before any submission, so a submission that altered the stock file
  // itself would also show up in the comparison below.
  const Bytes stock = ReadFileBytes(Stock(2));
  const SCoverPageSettings first = page.PrepareCoverPage(false);
  const SCoverPageSettings second = page.PrepareCoverPage(false);
  EXPECT_EQ(first.templateIndex, 2);
  ASSERT_EQ(HostFilePath(first.templatePath).substr(0, folder_.size()), folder_);
  EXPECT_EQ(first.templatePath.Right(4), ".qvc");
  EXPECT_NE(first.templatePath, second.templatePath);
  EXPECT_TRUE(first.Logo.IsEmpty());
  EXPECT_EQ(FilesWithExtension(".tif"), std::vector<std::string>{}) << "no logo file";
  EXPECT_EQ(LogoNamedBy(HostFilePath(first.templatePath)), "");
  // A template without a logo record is copied unchanged; one with a record keeps its box with an
  // empty path.
  std::string stockLogo;
  if (vx::shared::ReadLogoBox(Stock(2)) == vx::shared::CoverBox{})
    EXPECT_EQ(ReadFileBytes(HostFilePath(first.templatePath)), stock);
  else
    EXPECT_EQ(vx::shared::ReadLogoBox(HostFilePath(first.templatePath)), vx::shared::ReadLogoBox(Stock(2)));
  // With false as the argument the page keeps the result, and the second call has replaced the
  // first. With true, as in the next test, the settings stay empty.
  EXPECT_EQ(page.CoverSettings().templatePath, second.templatePath) << "a submission keeps its result";
}

TEST_F(CoverStep, TheProfileLogoBecomesTheJobsOwnLogoPageEachTime) {
  SLogoSettings logo;
  logo.OriginalLogo = LogoImage("mark.png").c_str();
  // The profile's logo is the composed bitmap alone, fitted to template 2. Only the job's copy is
  // later expected to be a whole logo page.
  std::unique_ptr<LBitmap> composed = BuildLogoBitmap(logo, 2);
  ASSERT_NE(composed, nullptr) << "the standard template has a logo box";
  const std::string profileLogo = folder_ + "profile.tif";
  ASSERT_EQ(composed->Save(profileLogo.c_str(), IMG_FILE_TIF_FAX, 1, 0), IMG_SUCCESS);
  app_.WriteProfileString("Sending", "Logo", profileLogo.c_str());

  SelectCoverPagePropPage page;
  const SCoverPageSettings a = page.PrepareCoverPage(true);
  const SCoverPageSettings b = page.PrepareCoverPage(true);
  EXPECT_NE(a.Logo, b.Logo);
  EXPECT_NE(a.templatePath, b.templatePath);
  // Each cover page file must name the logo of its own job. Naming the other job's file, or the
  // profile's, would fail here.
  for (const SCoverPageSettings* job : {&a, &b}) {
    EXPECT_EQ(job->Logo.Right(4), ".tif");
    EXPECT_TRUE(IsWholeLogoPage(job->Logo)) << "the copy became a logo page";
    EXPECT_EQ(LogoNamedBy(HostFilePath(job->templatePath)), HostFilePath(job->Logo));
  }
  EXPECT_TRUE(page.CoverSettings().templatePath.IsEmpty()) << "a preview leaves the page's settings";
  EXPECT_TRUE(std::filesystem::exists(profileLogo)) << "the profile's logo stays";
}

TEST_F(CoverStep, AReopenedJobKeepsItsOwnLogo) {
  // The job's logo page, and a "custom.tif" composed since for something else.
  SLogoSettings own;
  // The two source images differ in shape, 300 by 200 here and 100 by 300 below, so the byte
  // comparisons can tell which logo was used.
  own.OriginalLogo = LogoImage("own.png", 300, 200).c_str();
  std::unique_ptr<LBitmap> composed = BuildLogoBitmap(own, 2);
  ASSERT_NE(composed, nullptr);
  const std::string jobLogo = folder_ + "job.tif";
  ASSERT_EQ(composed->Save(jobLogo.c_str(), IMG_FILE_TIF_FAX, 1, 0), IMG_SUCCESS);
  // This turns job.tif from the bare composed logo into the logo page a submitted job has, so the
  // result can be compared with it byte for byte.
  ASSERT_TRUE(SaveLogoPage(GetStockTemplatePath(2), jobLogo.c_str()));
  SLogoSettings other;
  other.OriginalLogo = LogoImage("other.png", 100, 300).c_str();
  ASSERT_TRUE(ComposeCustomLogo(other, 0));
  const Bytes custom = ReadFileBytes(HostFilePath(CustomLogoPath()));

  SCoverPageSettings job;
  job.SetLogo(own.OriginalLogo, 1, 1, 0, jobLogo.c_str());
  job.templateIndex = 2;
  // The test writes no file of this name, so the submission has to manage without the job's
  // earlier cover page file.
  job.templatePath = (folder_ + "job.qvc").c_str();
  SelectCoverPagePropPage page;
  page.SetCoverSettings(job);
  const SCoverPageSettings result = page.PrepareCoverPage(false);
  ASSERT_FALSE(result.Logo.IsEmpty());
  EXPECT_NE(HostFilePath(result.Logo), jobLogo) << "a copy of its own";
  EXPECT_EQ(ReadFileBytes(HostFilePath(result.Logo)), ReadFileBytes(jobLogo)) << "the job's logo page, unchanged";
  EXPECT_NE(ReadFileBytes(HostFilePath(result.Logo)), custom);
  EXPECT_EQ(LogoNamedBy(HostFilePath(result.templatePath)), HostFilePath(result.Logo));
}

}  // namespace
}  // namespace vx::client::testing
