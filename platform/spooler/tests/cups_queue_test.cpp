// A real print path: cupsd in a server root of its own on a local socket, the "VendrixFax" queue
// installed by tools/faxqueue/install-queue, a two-page PDF printed with lp. CUPS rasterises it,
// peltrane-filter makes the fax stream, the peltrane backend hosts the monitor, and the stand-in
// client gets the job-done notice; the fax pages are compared with poppler's own 200-dpi
// rendering of the PDF.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/imaging/tests/tiff_oracle.h"
#include "platform/kernel/text.h"
#include "platform/spooler/monitor_host.h"
#include "platform/spooler/tests/cups_server.h"
#include "platform/spooler/tests/bitmap_compare.h"
#include "tools/testmain/vx_test.h"

namespace vx::spooler {
namespace {

namespace fs = std::filesystem;
using Ms = std::chrono::milliseconds;

// Two letter pages: a bar and a disc; then a frame of 1-pt lines and a bar.
constexpr char kJob[] = R"(%!PS
<< /PageSize [612 792] >> setpagedevice
0 setgray 72 600 300 60 rectfill 300 300 80 0 360 arc fill showpage
0 setgray 1 setlinewidth 100 100 400 500 rectstroke 150 400 200 30 rectfill showpage
)";

int Shell(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

using testing::SlurpFile;
using testing::WaitUntil;

class CupsQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cups_.Start(BACKEND)) << SlurpFile(cups_.ErrorLog());

    MonitorHost host;
    ASSERT_TRUE(host.Load("PELTRANE")) << host.error();
    ASSERT_EQ(host.Xcv(u"", SERVER_ALL_ACCESS, u"AddPort", WideInput(u"FAX1"), 0).code, 0u);
    ASSERT_EQ(host.Xcv(u"FAX1", SERVER_ALL_ACCESS, u"SetPortApplication",
                       WideInput(vx::kernel::Utf8ToUtf16(FAXPEER)), 4).code, 0u);
    log_ = vx::test::Root() + "/tmp/faxpeer.log";
    peer_ = fork();
    if (peer_ == 0) {
      execl(FAXPEER, FAXPEER, "--log", log_.c_str(), "--lifetime", "120000", static_cast<char*>(nullptr));
      _exit(127);
    }
    ASSERT_TRUE(WaitUntil([&] { return SlurpFile(log_).find("ready") != std::string::npos; }, 10000));
  }

  void TearDown() override {
    if (peer_ > 0) {
      kill(peer_, SIGTERM);
      waitpid(peer_, nullptr, 0);
    }
  }

  testing::CupsServer cups_;
  std::string log_;
  pid_t peer_ = -1;
};

TEST_F(CupsQueueTest, APdfPrintedToTheFaxQueueReachesTheClientAsFaxPages) {
  const std::string tmp = vx::test::Root() + "/tmp/";
  ASSERT_EQ(Shell(vx::test::SourcePath("tools/faxqueue/install-queue") + " " + FILTER + " FAX1 > " + tmp +
                  "install.log 2>&1"),
            0)
      << SlurpFile(tmp + "install.log");
  std::ofstream(tmp + "job.ps") << kJob;
  ASSERT_EQ(Shell("ps2pdf " + tmp + "job.ps " + tmp + "job.pdf"), 0);
  ASSERT_EQ(Shell("lp -d VendrixFax " + tmp + "job.pdf > /dev/null"), 0);

  EXPECT_TRUE(cups_.FirstJobCompleted(90000)) << SlurpFile(cups_.ErrorLog());

  const std::string notices = SlurpFile(log_);
  char path[512] = {};
  int pages = 0, flags = -1;
  const size_t at = notices.find("notice ");
  ASSERT_NE(at, std::string::npos) << notices;
  ASSERT_EQ(std::sscanf(notices.c_str() + at, "notice pages=%d flags=%d path=%511[^\n]", &pages, &flags, path), 3);
  EXPECT_EQ(pages, 2);
  EXPECT_EQ(flags, 0);
  auto fax = vx::imaging::testing::LibtiffReadPages(path);
  ASSERT_EQ(fax.size(), 2u);

  ASSERT_EQ(Shell("pdftoppm -r 200 -mono " + tmp + "job.pdf " + tmp + "oracle"), 0);
  for (int p = 0; p < 2; ++p) {
    const testing::Bitmap oracle = testing::ReadPbm(tmp + "oracle-" + std::to_string(p + 1) + ".pbm");
    ASSERT_EQ(fax[p].width, oracle.width);
    ASSERT_EQ(fax[p].height, oracle.height);
    const auto& page = fax[p];
    auto [differ, inked] = testing::CompareBlocks(
        [&](int x, int y) { return bool((page.row(y)[x / 8] >> (7 - x % 8)) & 1); }, oracle);
    EXPECT_GT(inked, 100) << "page " << p;
    EXPECT_LE(differ, inked / 20) << "page " << p << ": " << differ << " of " << inked << " blocks differ";
  }
}

}  // namespace
}  // namespace vx::spooler
