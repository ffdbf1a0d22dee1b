// A document printed to the "VendrixFax" CUPS queue reaches the client through the library's peer
// window: cupsd of the test's own, the queue's filter, the peltrane backend hosting the real
// PELTRANE, and this process as the client, registered with the real sarvane.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/imaging/tiff_pages.h"
#include "platform/kernel/text.h"
#include "platform/sarvlib/tests/SarvlibFixture.h"
#include "platform/spooler/monitor_host.h"
#include "platform/spooler/tests/cups_server.h"
#include "portmonitor/ClientAnswer.h"
#include "portmonitor/MonitorMessages.h"
#include "shared/ByteOrder.h"
#include "shared/ChannelMessages.h"
#include "tools/testmain/vx_test.h"

namespace vx::sarvlib::testing {
namespace {

using spooler::testing::Slurp;

constexpr char kJob[] = R"(%!PS
<< /PageSize [612 792] >> setpagedevice
0 setgray 72 600 300 60 rectfill showpage
0 setgray 1 setlinewidth 100 100 400 500 rectstroke showpage
)";

int Shell(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class PrintToPeer : public ::testing::Test {
 protected:
  void TearDown() override {
    if (app_) x_.UnregisterApp(app_);
    HWND server = FindWindowA(shared::channel::kServerCommClass, shared::channel::kServerCommTitle);
    DWORD pid = 0;
    if (server && GetWindowThreadProcessId(server, &pid) && pid > 0) {
      kill(pid_t(pid), SIGKILL);
      waitpid(pid_t(pid), nullptr, 0);
    }
  }
  spooler::testing::CupsServer cups_;
  EventWindow events_;
  Exports x_{};
  HANDLE app_ = nullptr;
};

TEST_F(PrintToPeer, APrintedDocumentIsNamedByTheClientAndAnnouncedWithItsPages) {
  ASSERT_TRUE(cups_.Start(vx::test::ProgramPath("peltrane"))) << Slurp(cups_.ErrorLog());
  spooler::MonitorHost host;
  ASSERT_TRUE(host.Load("PELTRANE")) << host.error();
  ASSERT_EQ(host.Xcv(u"", SERVER_ALL_ACCESS, u"AddPort", spooler::WideInput(u"FAX1"), 0).code, 0u);
  ASSERT_EQ(host.Xcv(u"FAX1", SERVER_ALL_ACCESS, u"SetPortApplication", spooler::WideInput(u"/bin/true"), 4).code, 0u);
  const std::string tmp = vx::test::Root() + "/tmp/";
  ASSERT_EQ(Shell(vx::test::SourcePath("tools/faxqueue/install-queue") + " " +
                  vx::test::ProgramPath("peltrane-filter") + " FAX1 > " + tmp + "install.log 2>&1"),
            0)
      << Slurp(tmp + "install.log");

  ASSERT_NE(LoadSarvlib(&x_), nullptr);
  app_ = x_.RegisterApp("Corvane", events_.hwnd());
  ASSERT_NE(app_, nullptr);

  // The client names the document in its printer folder, as it does with MakeUniqueFileName.
  const std::string folder = peltrane::ClientDataFolder() + "/printer";
  std::filesystem::create_directories(folder);
  const std::string target = folder + "/Corvane0001.tif";
  events_.on_event = [&](WPARAM op, LPARAM buffer) {
    if (op == 2) std::strcpy(reinterpret_cast<char*>(buffer), target.c_str());
  };

  std::ofstream(tmp + "job.ps") << kJob;
  ASSERT_EQ(Shell("ps2pdf " + tmp + "job.ps " + tmp + "job.pdf"), 0);
  ASSERT_EQ(Shell("lp -d VendrixFax " + tmp + "job.pdf > /dev/null"), 0);
  auto job_done = [&] {
    // The client brings itself to the front when the monitor asks it to.
    if (HANDLE e = OpenEventW(EVENT_MODIFY_STATE, FALSE, peltrane::kForeGroundEvent)) {
      SetEvent(e);
      CloseHandle(e);
    }
    for (const auto& n : events_.got())
      if (n.operation == 1) return true;
    return false;
  };
  ASSERT_TRUE(events_.PumpUntil(job_done, 120000)) << Slurp(cups_.ErrorLog());
  // The monitor still talks to this window as the job ends: keep serving it meanwhile.
  EXPECT_TRUE(events_.PumpUntil([&] { return cups_.FirstJobCompleted(0); }, 30000)) << Slurp(cups_.ErrorLog());

  const auto& got = events_.got();
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[0].operation, 2u);
  const Notification& done = got.back();
  ASSERT_EQ(done.operation, 1u);
  ASSERT_EQ(done.data.size(), 132u);
  EXPECT_EQ(shared::LoadU16(done.data.data()), 2) << "pages";
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(done.data.data() + 2)), target);
  EXPECT_EQ(shared::LoadU16(done.data.data() + 130), 0) << "flags";
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(imaging::ReadWholeFile(target, bytes, &error)) << error;
  auto reader = imaging::TiffReader::Open(bytes, &error);
  ASSERT_TRUE(reader) << error;
  EXPECT_EQ(reader->page_count(), 2);
}

}  // namespace
}  // namespace vx::sarvlib::testing
