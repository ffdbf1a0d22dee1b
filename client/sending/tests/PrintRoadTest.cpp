// Documents that need no printer made into their fax files on the print road's set-up: plain
// text by the server library, images by the program, fax files taken as they are.
#include "client/core/FaxRecordServices.h"
#include "client/sending/tests/PrintRoadFixture.h"

// The loaded monitor and server library carry their own copies of the tables this test links.
extern "C" const char* __asan_default_options() { return "detect_odr_violation=0"; }

namespace vx::client::testing {
namespace {

TEST_F(PrintRoad, PlainTextIsMadeByTheServerLibrary) {
  std::ofstream(tmp_ + "note.txt") << "Dear reader,\n\nthis note travels as a fax.\n";
  ASSERT_EQ(Convert(tmp_ + "note.txt"), IDOK);
  ExpectFaxFile("text", 1);
  EXPECT_EQ(DefaultPrinter(), "Office");
}

TEST_F(PrintRoad, ImagesAndFaxFilesNeedNoPrinter) {
  std::ofstream(tmp_ + "job.ps") << kTwoPages;
  ASSERT_EQ(Shell("gs -q -sDEVICE=png16m -r100 -dLastPage=1 -o " + tmp_ + "page.png " + tmp_ + "job.ps"), 0);
  ASSERT_EQ(Convert(tmp_ + "page.png"), IDOK);
  ExpectFaxFile("png", 1);
  EXPECT_NE(std::string(doc_.workPath), tmp_ + "page.png");

  ASSERT_EQ(Shell("gs -q -sDEVICE=tiffg3 -r204x196 -g1728x2156 -dFIXEDMEDIA -dPDFFitPage -o " + tmp_ + "ready.txf " +
                  tmp_ + "job.ps"),
            0);
  ASSERT_EQ(Convert(tmp_ + "ready.txf"), IDOK);
  EXPECT_EQ(HostFilePath(doc_.workPath), tmp_ + "ready.txf") << "a fax file is its own work file";
  ExpectFaxFile("txf", 2);
  EXPECT_EQ(DefaultPrinter(), "Office") << "no printing, no switch";
  EXPECT_TRUE(shown_.empty());
}

// A scanned page lies in the scanned data folder under the name the data folders give it, with the
// system's backslashes in it.
TEST_F(PrintRoad, AScannedPageIsFoundUnderItsDataFolderName) {
  const CString scan = MakeUniqueFileName(GetScannedFolder(), "tif");
  ASSERT_NE(scan.Find('\\'), -1) << scan.GetString();
  std::ofstream(tmp_ + "job.ps") << kTwoPages;
  ASSERT_EQ(Shell("gs -q -sDEVICE=tiff24nc -r100 -dLastPage=1 -o '" + HostFilePath(scan) + "' " + tmp_ + "job.ps"), 0);
  ASSERT_EQ(Convert(scan.GetString(), kDocScanned), IDOK);
  ExpectFaxFile("scanned page", 1);
  EXPECT_TRUE(shown_.empty()) << shown_.front().text;
}

}  // namespace
}  // namespace vx::client::testing
