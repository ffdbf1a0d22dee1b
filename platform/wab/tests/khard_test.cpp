// khard, a vdir address-book tool, as the independent reader and writer of the card folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/wab/tests/wab_support.h"
#include "tools/testmain/vx_test.h"

namespace vx::wab::test {
namespace {

class Khard : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = vx::test::Root() + "/user/book";
    std::filesystem::create_directories(folder_);
    config_ = vx::test::Root() + "/khard.conf";
    std::ofstream(config_) << "[addressbooks]\n[[book]]\npath = " << folder_
                           << "\n[general]\neditor = /bin/false\nmerge_editor = /bin/false\n";
  }
  std::string Run(const std::string& args, const std::string& input = "") {
    std::string command = "HOME=" + vx::test::Root() + " khard -c " + config_ + " " + args;
    if (!input.empty()) {
      std::string file = vx::test::Root() + "/khard-input.yaml";
      std::ofstream(file) << input;
      command += " < " + file;
    }
    int status = 0;
    std::string out = vx::test::RunCommand(command + " 2>&1", status);
    EXPECT_EQ(status, 0) << command << "\n" << out;
    return out;
  }
  std::string folder_, config_;
};

TEST_F(Khard, ListsAContactWrittenThroughTheAddressBook) {
  OpenedBook b(folder_);
  b.CreateContact("Ada Lovelace", "Analytical, Engines; Ltd", "+44 20 7946 0000");
  b.CreateContact("Bo", "", "");
  std::string list = Run("list");
  EXPECT_NE(list.find("Ada Lovelace"), std::string::npos) << list;
  EXPECT_NE(list.find("Bo"), std::string::npos) << list;
  std::string shown = Run("show --format yaml Ada");
  EXPECT_NE(shown.find("Formatted name: Ada Lovelace"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Analytical, Engines; Ltd"), std::string::npos) << shown;
  EXPECT_NE(shown.find("home, fax: +44 20 7946 0000"), std::string::npos) << shown;
}

TEST_F(Khard, AContactKhardMadeIsReadBack) {
  Run("new -a book", "Formatted name: Grace Hopper\nOrganisation: Navy, Reserve\nPhone:\n    home, fax: +1 555 0100\n    work: +1 555 0199\n");
  OpenedBook b(folder_);
  std::vector<Entry> rows = b.RootRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].name, "Grace Hopper");
  EXPECT_EQ(rows[0].type, MAPI_MAILUSER);
  IUnknown* object = b.Open(rows[0].id);
  auto* user = static_cast<IMAPIProp*>(object);
  EXPECT_EQ(b.Text(user, PR_COMPANY_NAME), "Navy, Reserve");
  EXPECT_EQ(b.Text(user, PR_HOME_FAX_NUMBER), "+1 555 0100");
  // Our edit of khard's card is still khard's card.
  EXPECT_EQ(b.SetText(user, PR_HOME_FAX_NUMBER, "+1 555 0111"), S_OK);
  object->Release();
  std::string shown = Run("show --format yaml Grace");
  EXPECT_NE(shown.find("home, fax: +1 555 0111"), std::string::npos) << shown;
  EXPECT_NE(shown.find("work: +1 555 0199"), std::string::npos) << shown;
}

}  // namespace
}  // namespace vx::wab::test
