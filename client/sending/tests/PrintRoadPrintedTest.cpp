// Documents printed to the fax queue through the shell's "print" verb, the user's default printer
// switched and put back.
#include "client/sending/tests/PrintRoadFixture.h"

// The loaded monitor and server library carry their own copies of the tables this test links.
extern "C" const char* __asan_default_options() { return "detect_odr_violation=0"; }

namespace vx::client::testing {
namespace {

TEST_F(PrintRoad, APdfIsPrintedToItsFaxFileAndTheUsersDefaultComesBack) {
  std::ofstream(tmp_ + "job.ps") << kTwoPages;
  ASSERT_EQ(Shell("ps2pdf " + tmp_ + "job.ps " + tmp_ + "job.pdf"), 0);
  ASSERT_EQ(Convert(tmp_ + "job.pdf"), IDOK) << Slurp(cups_.ErrorLog());
  EXPECT_EQ(doc_.kind, kDocPrinted);
  ExpectFaxFile("pdf", 2);
  EXPECT_EQ(DefaultPrinter(), "Office");
  EXPECT_TRUE(shown_.empty()) << shown_.front().text;
}

}  // namespace
}  // namespace vx::client::testing
