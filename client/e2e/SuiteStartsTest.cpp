// The suite itself: everything a row needs comes up in the test's root, and the phone book it
// writes is one that another tool (khard) reads.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "client/e2e/ClientSuite.h"

namespace vx::client::e2e {
namespace {

using SuiteStarts = ClientSuite;

TEST_F(SuiteStarts, ServerPrintRoadPhoneBookAndFaxdeskComeUp) {
  const std::string ada = AddContact({"Ada Reyes", "Reyes Shipping", "555-0101"});
  const std::string bo = AddContact({"Bo Lind", "Lind Tools", "555-0102"});
  AddGroup("Branch offices", {ada, bo});
  const std::string listed = Khard("list");
  EXPECT_NE(listed.find("Ada Reyes"), std::string::npos) << listed;
  EXPECT_NE(listed.find("Bo Lind"), std::string::npos) << listed;

  AddLines(2);
  ASSERT_TRUE(StartServer()) << Transcript();
  StartPrinting();
  ASSERT_FALSE(HasFatalFailure());
  // A printer of the user's own that prints into a file: what is printed on it arrives whole.
  const std::string paper = AddFilePrinter("Paper");
  int status = 0;
  const std::string printed = Run("lp -d Paper '" + PdfDocument() + "'", &status);
  ASSERT_EQ(status, 0) << printed;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::error_code ec;
  auto size = [&] { return std::filesystem::exists(paper) ? std::filesystem::file_size(paper, ec) : 0; };
  while (size() == 0 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const std::string info = Run("pdfinfo '" + paper + "'");
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info << CupsErrorLog();
  StartFaxdesk();
  const vx::uidrive::TopWindow main = MainWindow();
  ASSERT_TRUE(main.hwnd) << "faxdesk's main window did not appear";
  KeepPicture(main.hwnd, "suite-main-window");
  EXPECT_EQ(UserDefaultDestination(), DefaultBefore());
}

}  // namespace
}  // namespace vx::client::e2e
