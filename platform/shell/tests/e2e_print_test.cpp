// Printing a document to fax the way the client does: the fax queue made the user's default
// through win.ini's device entry, the document printed with the shell's "print" verb (CUPS for a
// PDF, the office program for a text document), the fax queue's filter and backend hand the pages
// to PELTRANE, and the stand-in client gets them; the pages match poppler's rendering. The former
// default comes back at the end.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/gdi/print.h"
#include "platform/shell/shellapi.h"
#include "platform/spooler/tests/fax_queue_server.h"
#include "platform/spooler/tests/private_cupsd.h"
#include "platform/user/user.h"
#include "tools/testmain/vx_test.h"

namespace {

using vx::spooler::testing::FaxNotice;
using vx::spooler::testing::FaxQueueServer;

int Shell(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string DefaultPrinter() {
  char name[128];
  DWORD size = sizeof name;
  return GetDefaultPrinterA(name, &size) ? name : "<none>";
}

// A letter-sized text document of two pages in large bold type, as a flat document the office
// program turns into a packaged one.
constexpr char kFlatDocument[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:automatic-styles>
  <style:page-layout style:name="Letter">
   <style:page-layout-properties fo:page-width="8.5in" fo:page-height="11in" fo:margin-top="1in"
    fo:margin-bottom="1in" fo:margin-left="1in" fo:margin-right="1in"/>
  </style:page-layout>
  <style:style style:name="Big" style:family="paragraph">
   <style:text-properties fo:font-size="40pt" fo:font-weight="bold" style:font-name="Liberation Sans"/>
  </style:style>
  <style:style style:name="BigBreak" style:family="paragraph">
   <style:paragraph-properties fo:break-before="page"/>
   <style:text-properties fo:font-size="40pt" fo:font-weight="bold" style:font-name="Liberation Sans"/>
  </style:style>
 </office:automatic-styles>
 <office:master-styles>
  <style:master-page style:name="Standard" style:page-layout-name="Letter"/>
 </office:master-styles>
 <office:body><office:text>
  <text:p text:style-name="Big">FAX PAGE ONE</text:p>
  <text:p text:style-name="Big">XXXXXXXXXX</text:p>
  <text:p text:style-name="BigBreak">SECOND PAGE</text:p>
  <text:p text:style-name="Big">MMMMMMMM</text:p>
 </office:text></office:body>
</office:document>
)";

class PrintToFax : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(server_.Start(), "");
    // The office program's profile is under the HOME the server gave the client side: seeded,
    // each conversion skips the office program's self-test.
    vx::test::SeedOfficeProfile(std::string(std::getenv("HOME")) + "/.config/libreoffice/4");
    ASSERT_EQ(server_.InstallQueue(), "");
    // The user's printer before: another queue, the server's default.
    ASSERT_EQ(Shell("lpadmin -p Desk -E -v file:///dev/null > /dev/null 2>&1 && lpadmin -d Desk"), 0);
    ASSERT_EQ(DefaultPrinter(), "Desk");
    tmp_ = vx::test::Root() + "/tmp/";
  }
  // Prints with the verb and waits for the job and the client's notice.
  FaxNotice Print(const std::string& file, int job) {
    intptr_t r = reinterpret_cast<intptr_t>(ShellExecuteA(nullptr, "print", file.c_str(), nullptr, nullptr, SW_HIDE));
    EXPECT_GT(r, 32) << file;
    EXPECT_TRUE(server_.WaitForJob(job, 180000)) << server_.ErrorLog();
    std::vector<FaxNotice> notices = server_.Notices();
    EXPECT_EQ(notices.size(), size_t(job)) << server_.PeerLog();
    return notices.size() == size_t(job) ? notices.back() : FaxNotice{};
  }

  FaxQueueServer server_{vx::test::ProgramPath("peltrane"), vx::test::ProgramPath("peltrane-filter"),
                         vx::test::ProgramPath("faxpeer")};
  std::string tmp_;
};

TEST_F(PrintToFax, DocumentsPrintedWithTheShellReachTheClientThroughTheDefaultFaxQueue) {
  char former[256];
  GetProfileStringA("windows", "device", "", former, sizeof former);
  ASSERT_EQ(std::string(former).substr(0, 5), "Desk,");
  ASSERT_TRUE(WriteProfileStringA("windows", "device", "VendrixFax,fax,FAX1"));
  EXPECT_EQ(DefaultPrinter(), "VendrixFax");

  std::ofstream(tmp_ + "job.ps") << vx::spooler::testing::kTwoLetterPages;
  ASSERT_EQ(Shell("ps2pdf " + tmp_ + "job.ps " + tmp_ + "job.pdf"), 0);
  FaxNotice pdf = Print(tmp_ + "job.pdf", 1);
  EXPECT_EQ(pdf.pages, 2);
  vx::spooler::testing::ExpectPagesLike(pdf.path, tmp_ + "job.pdf", 2);

  // The text document: made by the office program from its flat form; its own PDF export is the
  // oracle's input.
  std::ofstream(tmp_ + "letter.fodt") << kFlatDocument;
  const std::string office = "soffice --headless --norestore --convert-to ";
  ASSERT_EQ(Shell("cd " + tmp_ + " && " + office + "odt letter.fodt > convert.log 2>&1"), 0);
  ASSERT_EQ(Shell("cd " + tmp_ + " && mkdir -p oracle && " + office + "pdf --outdir oracle letter.odt >> convert.log 2>&1"),
            0);
  FaxNotice odt = Print(tmp_ + "letter.odt", 2);
  EXPECT_EQ(odt.pages, 2);
  vx::spooler::testing::ExpectPagesLike(odt.path, tmp_ + "oracle/letter.pdf", 2);

  // The former default comes back the same way.
  ASSERT_TRUE(WriteProfileStringA("windows", "device", former));
  EXPECT_EQ(DefaultPrinter(), "Desk");
}

}  // namespace
