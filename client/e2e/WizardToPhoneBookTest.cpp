// The send wizard as a user goes through it in faxdesk: the logo chosen in the configure logo
// dialog, two recipients from the phone book (a contact and a group), the stock cover page with a
// note, and an office document that takes the real print road. Both far machines receive the
// cover and the document whole: the pages libtiff decodes are the client's own fax files and the
// cover as the server draws it, below the header line, and the logo is on the cover.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "client/e2e/ClientSuite.h"
#include "client/e2e/FaxPages.h"
#include "platform/mfc/propsheet.h"
#include "tools/testmain/vx_test.h"

namespace vx::client::e2e {
namespace {

using vx::uidrive::TopWindow;
namespace ui = vx::uidrive;

// The main window's commands.
constexpr int kCoverPagesCommand = 45204, kNewFaxCommand = 45214;
// The cover pages dialog and the logo dialog.
constexpr int kChangeLogoButton = 1109, kLogoBrowseButton = 1109, kLogoPathEdit = 1091;
// The phone book picker.
constexpr int kPickerBook = 1083, kPickerAdd = 1084, kPickerChosen = 1020;
// The wizard's pages.
constexpr int kLookUpLink = 1180, kRecipientList = 1020, kNoteEdit = 1031, kAddDocumentLink = 1188, kDocumentList = 1034;

using WizardToPhoneBook = ClientSuite;

TEST_F(WizardToPhoneBook, AContactAndAGroupGetTheCoverWithLogoAndTheOfficeDocument) {
  const std::string ada = AddContact({"Ada Reyes", "Reyes Shipping", "5550101"});
  const std::string bo = AddContact({"Bo Lind", "Lind Tools", "5550102"});
  AddContact({"Cy Moss", "Moss and Sons", "5550103"});
  AddGroup("Lind branch", {bo});
  const std::string book = Khard("list");
  ASSERT_NE(book.find("Bo Lind"), std::string::npos) << book;
  const std::string logo = LogoFile(), odt = OdtDocument();
  ASSERT_FALSE(HasFailure());

  // The user's first start was with the one modem the machine had then; a second one was added
  // since, so that two recipients are sent at once.
  AddLines(1);
  ASSERT_TRUE(StartServer()) << Transcript();
  StartPrinting();
  ASSERT_FALSE(HasFatalFailure());
  const TopWindow main = StartFaxdeskFirstTime({"Sam Ortiz", "Ortiz Freight", "5550199"});
  ASSERT_TRUE(main.hwnd);
  ASSERT_TRUE(AttachLine(2)) << Transcript();
  KeepPicture(main.hwnd, "wizard-row-main-window");
  const DWORD pid = faxdesk_->pid();

  // The logo, chosen in the configure logo dialog of the cover pages dialog.
  ASSERT_TRUE(ui::Command(main.hwnd, kCoverPagesCommand));
  const HWND covers = WaitModal(nullptr);
  ASSERT_TRUE(covers);
  ASSERT_TRUE(ui::Click(covers, kChangeLogoButton));
  const HWND logoDialog = WaitModal(covers);
  ASSERT_TRUE(logoDialog);
  ASSERT_TRUE(ui::ChooseFile(pid, logo));
  ASSERT_TRUE(ui::Click(logoDialog, kLogoBrowseButton));
  ASSERT_TRUE(FaxdeskIdle());
  EXPECT_EQ(ui::FileDialogsShown(pid).size(), 1u);
  EXPECT_EQ(ui::GetText(logoDialog, kLogoPathEdit), logo);
  KeepPicture(logoDialog, "wizard-row-configure-logo");
  ASSERT_TRUE(ui::Click(logoDialog, IDOK));
  ASSERT_EQ(WaitModal(logoDialog), covers);
  KeepPicture(covers, "wizard-row-cover-pages");
  ASSERT_TRUE(ui::Click(covers, IDOK));
  ASSERT_TRUE(WaitNoModal()) << DescribeFaxdesk("wizard-row-cover-pages-closing");

  // The wizard: two recipients from the phone book.
  ASSERT_TRUE(ui::Command(main.hwnd, kNewFaxCommand));
  const HWND sheet = WaitModal(nullptr);
  ASSERT_TRUE(sheet);
  ASSERT_TRUE(WaitPage(sheet, "SelectRecipientsPropPage"));
  KeepPicture(sheet, "wizard-row-recipients-empty");
  ASSERT_TRUE(ui::Click(sheet, kLookUpLink));
  const HWND picker = WaitModal(sheet);
  ASSERT_TRUE(picker);
  for (const char* entry : {"Ada Reyes", "Lind branch"}) {
    const int row = RowOf(picker, kPickerBook, entry);
    ASSERT_GE(row, 0) << entry << " is not in the phone book's list";
    ASSERT_TRUE(ui::Select(picker, kPickerBook, row));
    ASSERT_TRUE(ui::Click(picker, kPickerAdd));
    ASSERT_TRUE(FaxdeskIdle());
  }
  const std::vector<std::string> chosen = ui::Rows(picker, kPickerChosen);
  ASSERT_EQ(chosen.size(), 2u);
  EXPECT_EQ(chosen[0].rfind("Ada Reyes", 0), 0u) << chosen[0];
  EXPECT_EQ(chosen[1].rfind("Bo Lind", 0), 0u) << "the group gives its member: " << chosen[1];
  KeepPicture(picker, "wizard-row-phone-book");
  ASSERT_TRUE(ui::Click(picker, IDOK));
  ASSERT_EQ(WaitModal(picker), sheet);
  EXPECT_EQ(ui::Rows(sheet, kRecipientList).size(), 2u);
  KeepPicture(sheet, "wizard-row-recipients");
  ASSERT_TRUE(ui::Click(sheet, ID_WIZNEXT));

  // The stock cover page (the one the cover pages dialog left chosen) with a note.
  ASSERT_TRUE(WaitPage(sheet, "SelectCoverPagePropPage"));
  const std::string note = "The figures you asked for.";
  ASSERT_TRUE(ui::SetText(sheet, kNoteEdit, note));
  KeepPicture(sheet, "wizard-row-cover-page");
  ASSERT_TRUE(ui::Click(sheet, ID_WIZNEXT));

  // The office document.
  ASSERT_TRUE(WaitPage(sheet, "AttachDocumentsPropPage"));
  ASSERT_TRUE(ui::ChooseFile(pid, odt));
  ASSERT_TRUE(ui::Click(sheet, kAddDocumentLink));
  ASSERT_TRUE(FaxdeskIdle());
  const std::vector<std::string> documents = ui::Rows(sheet, kDocumentList);
  ASSERT_EQ(documents.size(), 1u);
  EXPECT_NE(documents[0].find("figures.odt"), std::string::npos) << documents[0];
  KeepPicture(sheet, "wizard-row-documents");
  ASSERT_TRUE(ui::Click(sheet, ID_WIZNEXT));

  ASSERT_TRUE(WaitPage(sheet, "SendOptionsPropPage", 240000)) << CupsErrorLog();
  KeepPicture(sheet, "wizard-row-options");
  ASSERT_TRUE(ui::Click(sheet, ID_WIZFINISH));
  ASSERT_TRUE(WaitNoModal(300000)) << CupsErrorLog();
  EXPECT_EQ(UserDefaultDestination(), DefaultBefore()) << "printing the document changed the user's default printer";

  // Both jobs complete, side by side on the two lines.
  std::map<std::string, Job> jobs = WaitJobsEnded(2, 480);
  ASSERT_EQ(jobs.size(), 2u) << Transcript();
  std::set<std::string> numbers, ports;
  for (auto& [id, job] : jobs) {
    SCOPED_TRACE("job " + id + " to " + job["DESTNAME"]);
    EXPECT_EQ(job["LOG"], "4") << "not completed\n" << Transcript();
    numbers.insert(job["DESTFAX"]);
    ports.insert(job["PORT"]);
    // The far machine on the job's line received the cover and then the client's own fax file.
    const int port = std::atoi(job["PORT"].c_str());
    const std::string file = JobFaxFile(id);
    const std::vector<Page> sent = DecodePages(file), received = DecodePages(Received(port));
    ASSERT_FALSE(sent.empty()) << "the client's fax file " << file;
    ASSERT_EQ(received.size(), sent.size() + 1) << "pages on line " << port;
    for (size_t i = 0; i < received.size(); ++i)
      SavePagePng(received[i], ArtefactPath("wizard-row-far-machine" + std::to_string(port) + "-page" + std::to_string(i + 1) + ".png"));
    for (size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(SameBelowHeader(received[i + 1], sent[i]), "") << "page " << i + 2;
    // The cover as the server draws it from the job, and the logo the user chose on it.
    std::string coverFile;
    const Page cover = RenderedCover(id, &coverFile);
    ASSERT_GT(cover.height, 0) << coverFile;
    SavePagePng(cover, ArtefactPath("wizard-row-cover-drawn-" + id + ".png"));
    EXPECT_EQ(SameBelowHeader(received[0], cover, TimeFieldRows(coverFile, cover.height)), "") << "the cover";
    const std::vector<Page> logoPage = DecodePages(CoverLogoPage(coverFile));
    ASSERT_EQ(logoPage.size(), 1u) << "no logo on the cover " << coverFile;
    int shift = -1;
    EXPECT_TRUE(ContainsInk(received[0], logoPage[0], 120, &shift)) << "the logo is not on the received cover";
    EXPECT_EQ(shift, received[0].height - cover.height) << "the logo is not where the cover has it";
  }
  EXPECT_EQ(ports, (std::set<std::string>{"1", "2"})) << "both lines were used";
  // The main window lists both as sent.
  const std::vector<std::string> sentRows = WaitSentRows(2);
  ASSERT_EQ(sentRows.size(), 2u);
  for (const std::string& row : sentRows) EXPECT_EQ(row.rfind("Sent\t", 0), 0u) << row;
  KeepPicture(main.hwnd, "wizard-row-main-window-sent");
  EXPECT_EQ(numbers, (std::set<std::string>{"5550101", "5550102"}));
}

}  // namespace
}  // namespace vx::client::e2e
