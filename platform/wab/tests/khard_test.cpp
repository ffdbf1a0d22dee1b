// khard, a vdir address-book tool, as the independent reader and writer of the card folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/wab/tests/wab_support.h"
#include "tools/testmain/vx_test.h"

namespace vx::wab::test {
namespace {

// Gives each test an empty folder and a khard configuration naming it as the address book "book".
// The tests then work on that folder from both sides, through OpenedBook and through Run.
class Khard : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = vx::test::Root() + "/user/book";
    std::filesystem::create_directories(folder_);
    config_ = vx::test::Root() + "/khard.conf";
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before khard reads it. With /bin/false as editor, a khard that tries to open one gets a
    // failure at once and does not wait for a person.
    std::ofstream(config_) << "[addressbooks]\n[[book]]\npath = " << folder_
                           << "\n[general]\neditor = /bin/false\nmerge_editor = /bin/false\n";
  }
  std::string Run(const std::string& args, const std::string& input = "") {
    // HOME is the test's root, which keeps khard away from the user's own files. The arguments
    // reach the shell as they are, so a caller must quote what the shell would split.
    std::string command = "HOME=" + vx::test::Root() + " khard -c " + config_ + " " + args;
    if (!input.empty()) {
      std::string file = vx::test::Root() + "/khard-input.yaml";
      std::ofstream(file) << input;
      command += " < " + file;
    }
    int status = 0;
    // Error output is joined to the text, so a failing command shows its reason in the message
    // below.
    std::string out = vx::test::RunCommand(command + " 2>&1", status);
    // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_EQ(status, 0) << command << "\n" << out;
    return out;
  }
  std::string folder_, config_;
};

TEST_F(Khard, ListsAContactWrittenThroughTheAddressBook) {
  OpenedBook b(folder_);
  // The comma and the semicolon both have a meaning in a vCard's ORG line. khard shows the company
  // whole only if they were written escaped.
  b.CreateContact("Ada Lovelace", "Analytical, Engines; Ltd", "+44 20 7946 0000");
  // A card with nothing but a name must also be one khard accepts.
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
  // The work number is there to be left alone: it must be neither taken for the fax number nor
  // lost in the edit below.
  Run("new -a book", "Formatted name: Grace Hopper\nOrganisation: Navy, Reserve\nPhone:\n    home, fax: +1 555 0100\n    work: +1 555 0199\n");
  OpenedBook b(folder_);
  std::vector<Entry> rows = b.RootRows();
  // Fatal, because rows[0] is read next and an empty list has none.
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

// Every form a contacts program writes a fax number in: read as the fax number, edited in that
// line (no second TEL line), the card's version kept, and khard still reading the number as a fax.
struct FaxForm {
  const char* version;
  const char* tel;  // the TEL line's name and parameters
};
// The forms cover a single type, a comma list, a repeated TYPE, a quoted list, and a lower-case
// name with a further parameter. Only one also says home, so the others show that a fax number is
// found without it.
const FaxForm kFaxForms[] = {
    {"3.0", "TEL;TYPE=FAX"},          {"3.0", "TEL;TYPE=fax"},           {"3.0", "TEL;TYPE=fax,work"},
    {"3.0", "TEL;TYPE=fax,home"},     {"3.0", "TEL;TYPE=WORK;TYPE=FAX"}, {"4.0", "TEL;TYPE=fax"},
    {"4.0", "TEL;TYPE=\"fax,voice\""}, {"4.0", "tel;type=FAX;value=text"},
};

// khard's line for the number, with the number left out: its type as khard shows it.
std::string KhardLineOf(const std::string& shown, const std::string& number) {
  const size_t at = shown.find(": " + number);
  if (at == std::string::npos) return "(no line with " + number + ")";
  // Takes the line from after its newline up to the colon, indentation included. With the newline
  // at 10 and the colon at 24, it is 13 characters from 11, "    home, fax". On the first line
  // rfind gives npos, and the unsigned sums wrap to start 0 and length at.
  return shown.substr(shown.rfind('\n', at) + 1, at - shown.rfind('\n', at) - 1);
}

TEST_F(Khard, EveryFaxFormIsTheFaxNumberAndIsEditedInItsOwnLine) {
  for (const FaxForm& f : kFaxForms) {
    SCOPED_TRACE(std::string(f.version) + " " + f.tel);
    // Every form starts from an empty folder, so the card and anything written for the form before
    // cannot count for this one.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    // The cell number stands before the fax line, so taking simply the first TEL would give the
    // wrong number.
    const std::string card = std::string("BEGIN:VCARD\r\nVERSION:") + f.version +
                             "\r\nFN:Fay Plain\r\nN:Plain;Fay;;;\r\nTEL;TYPE=cell:555 0001\r\n" + f.tel +
                             ":555 7788\r\nUID:fay-1\r\nEND:VCARD\r\n";
    WriteFiles(folder_, {{"fay.vcf", card}});
    // khard's label for the number before the edit, to compare with the one after it.
    const std::string type = KhardLineOf(Run("show --format yaml Fay"), "555 7788");
    {
      OpenedBook b(folder_);
      IUnknown* object = b.Open("fay-1");
      ASSERT_NE(object, nullptr);
      auto* user = static_cast<IMAPIProp*>(object);
      EXPECT_EQ(b.Text(user, PR_HOME_FAX_NUMBER), "555 7788");
      EXPECT_EQ(b.SetText(user, PR_HOME_FAX_NUMBER, "555 9911"), S_OK);
      object->Release();
    }
    const std::string text = ReadFile(folder_ + "/fay.vcf");
    EXPECT_NE(text.find(std::string("VERSION:") + f.version + "\r\n"), std::string::npos) << text;
    size_t tels = 0;
    // Counted in both cases because the last form writes "tel". Two is the cell line and the
    // edited fax line; a third would mean the edit had added a line.
    for (size_t at = text.find("\nTEL"); at != std::string::npos; at = text.find("\nTEL", at + 1)) ++tels;
    for (size_t at = text.find("\ntel"); at != std::string::npos; at = text.find("\ntel", at + 1)) ++tels;
    EXPECT_EQ(tels, 2u) << text;
    EXPECT_EQ(text.find("7788"), std::string::npos) << text;
    const std::string shown = Run("show --format yaml Fay");
    // The fallback text of KhardLineOf holds the number asked for, so a number missing both times
    // cannot compare as equal.
    EXPECT_EQ(KhardLineOf(shown, "555 9911"), type) << shown;
    EXPECT_NE(shown.find("cell: 555 0001"), std::string::npos) << shown;
  }
}

// A card an older program wrote in Latin-1, edited through the book, is one khard reads with its
// accents (khard reads UTF-8 only).
TEST_F(Khard, ALatinOneCardEditedIsReadWithItsAccents) {
  // F6 followed by "r" is not valid UTF-8, so the whole card is read as Latin-1 and F6 becomes
  // U+00F6.
  WriteFiles(folder_, {{"d.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:D\xF6rte Wei\xDF\r\nN:Wei\xDF;D\xF6rte;;;\r\n"
                                 "ORG:Caf\xE9 \xD6ko\r\nUID:d-1\r\nEND:VCARD\r\n"}});
  {
    OpenedBook b(folder_);
    IUnknown* object = b.Open("d-1");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(b.Text(static_cast<IMAPIProp*>(object), PR_DISPLAY_NAME), "Dörte Weiß");
    // Setting the fax number rewrites the whole file, so the name and company, untouched by the
    // edit, turn into UTF-8 as well.
    EXPECT_EQ(b.SetText(static_cast<IMAPIProp*>(object), PR_HOME_FAX_NUMBER, "030 1234"), S_OK);
    object->Release();
  }
  const std::string shown = Run("show --format yaml Weiß");
  EXPECT_NE(shown.find("Formatted name: Dörte Weiß"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Café Öko"), std::string::npos) << shown;
  // The card had no TEL line, so this one was added by the edit.
  EXPECT_NE(shown.find("fax: 030 1234"), std::string::npos) << shown;
}

// "khard new" with a plain fax number, as a person types it.
TEST_F(Khard, AContactMadeWithAPlainFaxNumberHasItAsItsFaxNumber) {
  Run("new -a book", "First name: Fay\nLast name: Plain\nPhone:\n    fax: 555 7788\n");
  OpenedBook b(folder_);
  std::vector<Entry> rows = b.RootRows();
  ASSERT_EQ(rows.size(), 1u);
  IUnknown* object = b.Open(rows[0].id);
  // The type is fax alone, without home, and it still has to answer for the home fax property.
  EXPECT_EQ(b.Text(static_cast<IMAPIProp*>(object), PR_HOME_FAX_NUMBER), "555 7788");
  object->Release();
}

}  // namespace
}  // namespace vx::wab::test
