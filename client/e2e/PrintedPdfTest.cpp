// A PDF printed from outside the client while faxdesk runs (lp -d VendrixFax): the port monitor
// hands the pages to faxdesk, whose send wizard opens in print-job mode with the printed
// document listed; sent to one typed recipient, the far machine receives every page whole, and
// the user's own default printer is what it was.
#include <gtest/gtest.h>

#include "client/e2e/ClientSuite.h"
#include "client/e2e/FaxPages.h"
#include "platform/mfc/propsheet.h"
#include "tools/testmain/vx_test.h"

namespace vx::client::e2e {
namespace {

namespace ui = vx::uidrive;

// The wizard's pages.
constexpr int kNameEdit = 1014, kCompanyEdit = 1015, kFaxEdit = 1016;
constexpr int kNoCoverButton = 1023, kDocumentList = 1034;

using PrintedPdf = ClientSuite;

TEST_F(PrintedPdf, OpensTheWizardInPrintJobModeAndIsReceivedWhole) {
  const std::string pdf = PdfDocument();
  AddLines(1);
  ASSERT_TRUE(StartServer()) << Transcript();
  StartPrinting();
  ASSERT_FALSE(HasFatalFailure());
  const std::string lpoptions = Run("lpoptions");
  const ui::TopWindow main = StartFaxdeskFirstTime({"Sam Ortiz", "Ortiz Freight", "5550199"});
  ASSERT_TRUE(main.hwnd);

  int status = 0;
  const std::string printed = Run("lp -d VendrixFax '" + pdf + "'", &status);
  ASSERT_EQ(status, 0) << printed;
  const HWND sheet = WaitModal(nullptr, 180000);
  ASSERT_TRUE(sheet) << "no wizard for the printed document\n" << CupsErrorLog();
  ASSERT_TRUE(WaitPage(sheet, "SelectRecipientsPropPage"));
  ASSERT_TRUE(ui::SetText(sheet, kNameEdit, "Dee Park"));
  ASSERT_TRUE(ui::SetText(sheet, kCompanyEdit, "Park Printing"));
  ASSERT_TRUE(ui::SetText(sheet, kFaxEdit, "5550104"));
  KeepPicture(sheet, "print-row-recipient");
  ASSERT_TRUE(ui::Click(sheet, ID_WIZNEXT));
  ASSERT_TRUE(WaitPage(sheet, "SelectCoverPagePropPage"));
  ASSERT_TRUE(ui::Click(sheet, kNoCoverButton));
  KeepPicture(sheet, "print-row-cover-page");
  ASSERT_TRUE(ui::Click(sheet, ID_WIZNEXT));
  // The printed document is the job's, listed as printed.
  ASSERT_TRUE(WaitPage(sheet, "AttachDocumentsPropPage"));
  EXPECT_EQ(ui::Rows(sheet, kDocumentList), std::vector<std::string>{"Printed document"});
  KeepPicture(sheet, "print-row-documents");
  ASSERT_TRUE(ui::Click(sheet, ID_WIZNEXT));
  ASSERT_TRUE(WaitPage(sheet, "SendOptionsPropPage", 240000));
  KeepPicture(sheet, "print-row-options");
  ASSERT_TRUE(ui::Click(sheet, ID_WIZFINISH));
  ASSERT_TRUE(WaitNoModal(300000));

  std::map<std::string, Job> jobs = WaitJobsEnded(1, 300);
  ASSERT_EQ(jobs.size(), 1u) << Transcript();
  Job& job = jobs.begin()->second;
  EXPECT_EQ(job["LOG"], "4") << "not completed\n" << Transcript();
  EXPECT_EQ(job["DESTFAX"], "5550104");
  const std::string file = JobFaxFile(jobs.begin()->first);
  const std::vector<Page> sent = DecodePages(file), received = DecodePages(Received(1));
  ASSERT_EQ(sent.size(), 2u) << file;
  ASSERT_EQ(received.size(), sent.size());
  for (size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(SameBelowHeader(received[i], sent[i]), "") << "page " << i + 1;
    SavePagePng(received[i], ArtefactPath("print-row-far-machine-page" + std::to_string(i + 1) + ".png"));
  }
  const std::vector<std::string> sentRows = WaitSentRows(1);
  ASSERT_EQ(sentRows.size(), 1u);
  EXPECT_EQ(sentRows[0].rfind("Sent\t", 0), 0u) << sentRows[0];
  KeepPicture(main.hwnd, "print-row-main-window-sent");
  // The user's printer settings are as they were.
  EXPECT_EQ(UserDefaultDestination(), DefaultBefore());
  EXPECT_EQ(Run("lpoptions"), lpoptions);
}

}  // namespace
}  // namespace vx::client::e2e
