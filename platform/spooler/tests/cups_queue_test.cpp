// A real print path: cupsd in a server root of its own on a local socket, the "VendrixFax" queue
// installed by tools/faxqueue/install-queue, a two-page PDF printed with lp. CUPS's PDF filter
// prepares it, peltrane-filter rasterises it with Ghostscript and makes the fax stream, the peltrane backend hosts the monitor, and the stand-in
// client gets the job-done notice; the fax pages are compared with poppler's own 200-dpi
// rendering of the PDF.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/spooler/tests/fax_queue_server.h"
#include "platform/spooler/tests/private_cupsd.h"
#include "tools/testmain/vx_test.h"

namespace vx::spooler {
namespace {

int Shell(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class CupsQueueTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(server_.Start(), ""); }
  testing::FaxQueueServer server_{vx::test::ProgramPath("peltrane"), vx::test::ProgramPath("peltrane-filter"),
                                  vx::test::ProgramPath("faxpeer")};
};

TEST_F(CupsQueueTest, APdfPrintedToTheFaxQueueReachesTheClientAsFaxPages) {
  const std::string tmp = vx::test::Root() + "/tmp/";
  ASSERT_EQ(server_.InstallQueue(), "");
  std::ofstream(tmp + "job.ps") << testing::kTwoLetterPages;
  ASSERT_EQ(Shell("ps2pdf " + tmp + "job.ps " + tmp + "job.pdf"), 0);
  ASSERT_EQ(Shell("lp -d VendrixFax " + tmp + "job.pdf > /dev/null"), 0);

  EXPECT_TRUE(server_.WaitForJob(1, 90000)) << server_.ErrorLog();

  std::vector<testing::FaxNotice> notices = server_.Notices();
  ASSERT_EQ(notices.size(), 1u) << server_.PeerLog();
  EXPECT_EQ(notices[0].pages, 2);
  EXPECT_EQ(notices[0].flags, 0);
  testing::ExpectPagesLike(notices[0].path, tmp + "job.pdf", 2);
}

}  // namespace
}  // namespace vx::spooler
