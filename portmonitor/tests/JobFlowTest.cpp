// Print jobs through the monitor's entry table with the fax client played by the faxpeer tool in
// its own process: the client found or started, the file-name request and answer, the page files
// read back by libtiff and libpng, the job-done notice the client logged, the spooler's job
// control, and every wait ending by its limit.
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/imaging/tests/tiff_oracle.h"
#include "platform/kernel/system_root.h"
#include "platform/kernel/text.h"
#include "platform/spooler/job_control.h"
#include "platform/spooler/monitor_host.h"
#include "platform/spooler/tokens.h"
#include "platform/user/user.h"
#include "portmonitor/ClientAnswer.h"
#include "portmonitor/FaxClientLink.h"
#include "portmonitor/MonitorMessages.h"
#include "portmonitor/PageWriters.h"
#include "portmonitor/tests/MonitorFixture.h"
#include "portmonitor/tests/StreamFixtures.h"
#include "tools/testmain/vx_test.h"

namespace peltrane {
namespace {

namespace fs = std::filesystem;
using Ms = std::chrono::milliseconds;
// The stand-in client, found before any fork.
const std::string kFaxpeer = vx::test::ProgramPath("faxpeer");
using vx::imaging::testing::LibtiffCountPages;
using vx::imaging::testing::LibtiffReadPages;

std::vector<BYTE> Bytes(const testing::Stream& s) { return std::vector<BYTE>(s.data(), s.data() + s.size()); }

// A mono job of `pages` letter pages; page n has ink in its top row at pixel n.
testing::Stream MonoJob(int pages) {
  testing::Stream s;
  s.Token("STDOC");
  for (int n = 0; n < pages; ++n) {
    std::vector<uint8_t> row(216, 0);
    row[0] = uint8_t(0x80 >> n);
    s.Token("LTP").Token("PORT").Block(row).Token("ENDPG");
  }
  s.Token("ENDJB");
  return s;
}

struct Notice {
  int pages = -1;
  int flags = -1;
  std::string path;
};

class JobFlowTest : public testing::MonitorTest {
 protected:
  void SetUp() override {
    MonitorTest::SetUp();
    waits_.start_ms = 10000;
    waits_.foreground_ms = 5000;
    waits_.answer_ms = 1500;
    waits_.poll_ms = 10;
    SetClientWaitsForTesting(&waits_);
    vx::spooler::ClearJobControls();
    log_ = vx::imaging::testing::TempPath("faxpeer.log");
    LaunchedPeerOptions("");
    for (const char16_t* port : {u"FAX1", u"FAX2"}) {
      AddPort(port);
      SetApplication(port, vx::kernel::Utf8ToUtf16(kFaxpeer));
    }
    ASSERT_TRUE(host_.Attach(table, monitor));
    folder_ = ClientDataFolder() + "/printer";
    fs::create_directories(folder_);
  }

  void TearDown() override {
    StopClients();
    SetClientWaitsForTesting(nullptr);
  }

  // Ends every stand-in client, ours and those the monitor started.
  void StopClients() {
    for (pid_t pid : peers_) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    // Clients the monitor started are its children, not ours: found by their window.
    for (int i = 0; i < 500; ++i) {
      HWND client = FindWindowA(kClientWindowClass, kClientWindowTitle);
      if (!client) break;
      DWORD pid = 0;
      GetWindowThreadProcessId(client, &pid);
      if (pid) kill(pid_t(pid), SIGKILL);
      std::this_thread::sleep_for(Ms(10));
    }
    peers_.clear();
  }

  void SetApplication(const std::u16string& port, const std::u16string& path) {
    std::vector<BYTE> out(4);
    HANDLE xcv = OpenXcv(port.c_str(), SERVER_ALL_ACCESS);
    ASSERT_EQ(Xcv(xcv, u"SetPortApplication", testing::WideBytes(path), 4).code, 0u);
    table->pfnXcvClosePort(xcv);
  }

  // Options of a client the monitor starts (it gets only its command word).
  void LaunchedPeerOptions(const std::string& extra) {
    const std::string options = "--log " + log_ + " --lifetime 15000 " + extra;
    setenv("VX_FAXPEER_OPTIONS", options.c_str(), 1);
  }

  // A client that runs before the job, with its window up.
  void StartPeer(std::vector<std::string> args = {}) {
    args.insert(args.begin(), kFaxpeer);
    pid_t pid = fork();
    if (pid == 0) {
      unsetenv("VX_FAXPEER_OPTIONS");
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      for (const char* a : {"--log", log_.c_str(), "--lifetime", "30000"}) argv.push_back(const_cast<char*>(a));
      argv.push_back(nullptr);
      execv(kFaxpeer.c_str(), argv.data());
      _exit(127);
    }
    peers_.push_back(pid);
    // A process start on a loaded machine (sanitizers, a whole suite beside it) takes seconds.
    ASSERT_TRUE(WaitForLog("ready", 1, 30000)) << "the stand-in client did not come up";
  }

  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  std::vector<std::string> LinesStarting(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& line : LogLines())
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
  }

  bool WaitForLog(const std::string& prefix, size_t count, int ms = 10000) const {
    for (auto end = std::chrono::steady_clock::now() + Ms(ms); std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(Ms(10)))
      if (LinesStarting(prefix).size() >= count) return true;
    return false;
  }

  // The notices the client logged. They reach it before EndDocPort returns, but it logs them on
  // its next poll: a test waits for the count it expects (WaitForLog) before it reads them.
  std::vector<Notice> Notices() const {
    std::vector<Notice> out;
    for (const auto& line : LinesStarting("notice ")) {
      Notice n;
      char path[512] = {};
      if (std::sscanf(line.c_str(), "notice pages=%d flags=%d path=%511[^\n]", &n.pages, &n.flags, path) == 3) n.path = path;
      out.push_back(n);
    }
    return out;
  }

  std::vector<DWORD> Controls(DWORD job) const {
    std::vector<DWORD> out;
    for (const auto& c : vx::spooler::JobControls())
      if (c.job_id == job) out.push_back(c.command);
    return out;
  }

  vx::spooler::JobOutcome Print(const char16_t* port, DWORD job, const testing::Stream& stream) {
    return host_.PrintJob(port, u"VendrixFax", job, Bytes(stream), 1000);
  }

  ClientWaits waits_;
  std::string log_;
  std::string folder_;
  std::vector<pid_t> peers_;
  vx::spooler::MonitorHost host_;
};

// The RGB pixel at (x, y) of a PNG, read by libpng.
std::vector<uint8_t> PngPixel(const std::string& path, int x, int y, unsigned* width, unsigned* height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  *width = image.width;
  *height = image.height;
  const size_t at = (size_t(y) * image.width + size_t(x)) * 3;
  return {rgb[at], rgb[at + 1], rgb[at + 2]};
}

TEST_F(JobFlowTest, ARunningClientGetsAMonoJobAsOneTiffAndAColourJobAsPngPages) {
  StartPeer();
  auto mono = Print(u"FAX1", 7, MonoJob(3));
  ASSERT_TRUE(mono.started && mono.written && mono.ended && mono.closed) << "error " << mono.last_error;
  EXPECT_EQ(Controls(7), std::vector<DWORD>{JOB_CONTROL_SENT_TO_PRINTER});
  EXPECT_EQ(LinesStarting("foreground").size(), 1u) << "the running client is asked to the front";
  ASSERT_TRUE(WaitForLog("notice ", 1)) << "the client logs a notice it took";
  ASSERT_EQ(Notices().size(), 1u);
  Notice n = Notices()[0];
  EXPECT_EQ(n.pages, 3);
  EXPECT_EQ(n.flags, 0);
  EXPECT_EQ(n.path.rfind(folder_ + "/", 0), 0u) << n.path;
  auto pages = LibtiffReadPages(n.path);
  ASSERT_EQ(pages.size(), 3u);
  for (int p = 0; p < 3; ++p) {
    EXPECT_EQ(pages[p].width, 1700);
    EXPECT_EQ(pages[p].row(0)[0], 0x80 >> p) << "page " << p << " in print order";
  }
  for (DWORD p = 0; p < 3; ++p) EXPECT_FALSE(fs::exists(MakePageFileName(n.path, p))) << "a mono job keeps no PNGs";

  auto colour = Print(u"FAX1", 8, testing::MixedJob());
  ASSERT_TRUE(colour.started && colour.written && colour.ended) << "error " << colour.last_error;
  EXPECT_EQ(Controls(8), std::vector<DWORD>{JOB_CONTROL_SENT_TO_PRINTER});
  ASSERT_TRUE(WaitForLog("notice ", 2)) << "the client logs a notice it took";
  ASSERT_EQ(Notices().size(), 2u);
  n = Notices()[1];
  EXPECT_EQ(n.pages, 4);
  EXPECT_EQ(n.flags, 4);
  EXPECT_FALSE(fs::exists(n.path)) << "a colour job keeps no TIFF";
  unsigned width = 0, height = 0;
  EXPECT_EQ(PngPixel(MakePageFileName(n.path, 0), 0, 0, &width, &height), (std::vector<uint8_t>{0, 0, 0}));
  EXPECT_EQ(width, 1700u);
  EXPECT_EQ(height, 2200u);
  EXPECT_EQ(PngPixel(MakePageFileName(n.path, 1), 0, 0, &width, &height), (std::vector<uint8_t>{255, 0, 0}))
      << "the first colour pixel is red";
  EXPECT_EQ(width, 1654u);
  for (DWORD p = 2; p < 4; ++p) EXPECT_TRUE(fs::exists(MakePageFileName(n.path, p)));
}

TEST_F(JobFlowTest, AMissingClientIsStartedAsThePrintingUserAndWaitedFor) {
  LaunchedPeerOptions("--ready-delay 300 --quit-after 1");
  auto job = Print(u"FAX2", 11, MonoJob(1));
  ASSERT_TRUE(job.started && job.ended) << "error " << job.last_error;
  EXPECT_EQ(LinesStarting("started "), std::vector<std::string>{"started InvokeAppFromPrnMon"})
      << "started once, and found running at the end of the document";
  ASSERT_TRUE(WaitForLog("notice ", 1)) << "the client logs a notice it took";
  ASSERT_EQ(Notices().size(), 1u);
  EXPECT_EQ(LibtiffCountPages(Notices()[0].path), 1);
  EXPECT_EQ(Controls(11), std::vector<DWORD>{JOB_CONTROL_SENT_TO_PRINTER});
}

// Every wait ends by its limit: the job is deleted, StartDocPort fails with the reason, and the
// port is free for the next job.
TEST_F(JobFlowTest, AClientThatDoesNotComeOrAnswerEndsTheJobByItsLimit) {
  struct Case {
    const char* what;
    bool running;               // a client runs before the job
    std::vector<std::string> running_args;
    std::string launched;       // options of a client the monitor starts
    std::u16string application; // empty: the stand-in
    DWORD error;
  } cases[] = {
      {"never answers", true, {"--never-answer"}, "", u"", ERROR_TIMEOUT},
      {"answers without the NUL", true, {"--answer-hex", "2f746d70"}, "", u"", ERROR_TIMEOUT},
      {"never sets its idle event", false, {}, "--no-idle", u"", ERROR_TIMEOUT},
      {"cannot be started", false, {}, "", u"/nonexistent/faxclient", ERROR_FILE_NOT_FOUND},
      {"ends before it is ready", false, {}, "", u"/bin/true", ERROR_NOT_READY},
  };
  waits_.start_ms = 1500;
  DWORD job = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StopClients();
    fs::remove(log_);
    if (c.running) StartPeer(c.running_args);
    LaunchedPeerOptions(c.launched);
    SetApplication(u"FAX1", c.application.empty() ? vx::kernel::Utf8ToUtf16(kFaxpeer) : c.application);
    const auto begin = std::chrono::steady_clock::now();
    auto out = Print(u"FAX1", ++job, MonoJob(1));
    const auto took = std::chrono::steady_clock::now() - begin;
    EXPECT_FALSE(out.started);
    EXPECT_EQ(out.last_error, c.error);
    EXPECT_TRUE(out.closed) << "the port is not left in a document";
    EXPECT_EQ(Controls(job), std::vector<DWORD>{JOB_CONTROL_DELETE});
    // Ended by the test's limit, not by the minute a real client is given: the margin is a
    // loaded machine's (the refusal itself may start and wait for a process).
    EXPECT_LT(took, Ms(1500 + 10000));
    EXPECT_TRUE(Notices().empty());
  }
  EXPECT_TRUE(fs::is_empty(folder_)) << "no job left a file";
}

TEST_F(JobFlowTest, AClientThatDoesNotComeToTheFrontDelaysTheJobOnlyByItsLimit) {
  waits_.foreground_ms = 700;
  StartPeer();
  LaunchedPeerOptions("--no-foreground");
  auto job = Print(u"FAX1", 30, MonoJob(1));
  EXPECT_TRUE(job.started && job.ended) << "error " << job.last_error;
  ASSERT_TRUE(WaitForLog("notice ", 1)) << "the client logs a notice it took";
  EXPECT_EQ(Notices().size(), 1u);
}

TEST_F(JobFlowTest, HostileAnswersAreRefusedAndNothingIsDeletedOrWritten) {
  const std::string victim = vx::kernel::RootDir(vx::kernel::RootArea::Machine) + "/victim.tif";
  const std::string old = folder_ + "/old.tif";
  for (const std::string& f : {victim, old}) std::ofstream(f) << "keep me";
  // An empty file elsewhere looks like a reservation when reached through a link.
  const std::string empty_victim = vx::kernel::RootDir(vx::kernel::RootArea::Machine) + "/empty.tif";
  const std::string link = folder_ + "/link.tif";
  std::ofstream{empty_victim};
  fs::create_symlink(empty_victim, link);
  const std::string long_name = folder_ + "/" + std::string(128 - folder_.size(), 'x') + ".tif";
  struct Case {
    std::string what;
    std::vector<std::string> answer;
    DWORD error;
  } cases[] = {
      {"another folder", {"--answer", victim}, ERROR_BAD_PATHNAME},
      {"climbs out with ..", {"--answer", folder_ + "/../../../machine/victim.tif"}, ERROR_BAD_PATHNAME},
      {"a relative path", {"--answer", "victim.tif"}, ERROR_BAD_PATHNAME},
      {"an existing file", {"--answer", old}, ERROR_BAD_PATHNAME},
      {"a link to an empty file elsewhere", {"--answer", link}, ERROR_BAD_PATHNAME},
      {"longer than the notice holds", {"--answer", long_name}, ERROR_FILENAME_EXCED_RANGE},
      {"longer than the target field", {"--answer-hex", std::string(600, '6') + "00"}, ERROR_INVALID_DATA},
      {"bytes after the path", {"--answer-hex", "2f6100620000"}, ERROR_INVALID_DATA},
      {"an empty path", {"--answer-hex", "00"}, ERROR_INVALID_DATA},
  };
  DWORD job = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StopClients();
    fs::remove(log_);
    StartPeer(c.answer);
    auto out = Print(u"FAX1", ++job, MonoJob(1));
    EXPECT_FALSE(out.started);
    EXPECT_EQ(out.last_error, c.error);
    EXPECT_EQ(Controls(job), std::vector<DWORD>{JOB_CONTROL_DELETE});
  }
  for (const std::string& f : {victim, old}) {
    std::ifstream in(f);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "keep me") << f;
  }
  EXPECT_FALSE(fs::exists(long_name));
  EXPECT_EQ(fs::file_size(empty_victim), 0u);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(Notices().empty());
}

// The client names its target with '\\' separators and reserves it empty, as its own file calls
// allow: the pages land in that file, and the notice names it as the client did.
TEST_F(JobFlowTest, TheClientsReservedFileInItsOwnSpellingReceivesThePages) {
  std::ofstream{folder_ + "/reserved.tif"};
  const std::string spelled = ClientDataFolder() + "\\printer\\reserved.tif";
  StartPeer({"--answer", spelled});
  auto job = Print(u"FAX1", 70, MonoJob(2));
  ASSERT_TRUE(job.started && job.ended) << "error " << job.last_error;
  ASSERT_TRUE(WaitForLog("notice ", 1));
  EXPECT_EQ(Notices()[0].path, spelled);
  EXPECT_EQ(LibtiffCountPages(folder_ + "/reserved.tif"), 2) << "not a file with '\\' in its name";
}

TEST_F(JobFlowTest, AnAnswerInTwoWritesIsTakenWhole) {
  StartPeer({"--split"});
  auto job = Print(u"FAX1", 50, MonoJob(2));
  ASSERT_TRUE(job.started && job.ended) << "error " << job.last_error;
  ASSERT_TRUE(WaitForLog("notice ", 1)) << "the client logs a notice it took";
  ASSERT_EQ(Notices().size(), 1u);
  EXPECT_EQ(LibtiffCountPages(Notices()[0].path), 2);
}

TEST_F(JobFlowTest, TwoJobsOnTwoPortsAtOnceDoNotCollide) {
  StartPeer({"--answer-delay", "300"});
  vx::spooler::MonitorHost second;
  ASSERT_TRUE(second.Attach(table, monitor));
  vx::spooler::JobOutcome a, b;
  std::thread other([&] { b = second.PrintJob(u"FAX2", u"VendrixFax", 61, Bytes(MonoJob(1)), 500); });
  a = Print(u"FAX1", 60, MonoJob(3));
  other.join();
  EXPECT_TRUE(a.started && a.ended) << "error " << a.last_error;
  EXPECT_TRUE(b.started && b.ended) << "error " << b.last_error;
  EXPECT_EQ(Controls(60), std::vector<DWORD>{JOB_CONTROL_SENT_TO_PRINTER});
  EXPECT_EQ(Controls(61), std::vector<DWORD>{JOB_CONTROL_SENT_TO_PRINTER});
  ASSERT_TRUE(WaitForLog("notice ", 2)) << "the client logs a notice it took";
  auto notices = Notices();
  ASSERT_EQ(notices.size(), 2u);
  std::map<int, std::string> by_pages;
  for (const auto& n : notices) by_pages[n.pages] = n.path;
  ASSERT_EQ(by_pages.size(), 2u);
  EXPECT_NE(by_pages[1], by_pages[3]);
  EXPECT_EQ(LibtiffCountPages(by_pages[3]), 3);
  EXPECT_EQ(LibtiffCountPages(by_pages[1]), 1);
}

// A document that cannot end well is deleted with its files, EndDocPort fails, and the port is
// open again (never stuck in its document).
TEST_F(JobFlowTest, ADocumentThatCannotEndWellIsDeletedAndThePortFreed) {
  StartPeer();
  HANDLE port = nullptr;
  std::u16string name = u"FAX1", printer = u"VendrixFax";
  ASSERT_TRUE(vx::spooler::ImpersonatePrintingUser(vx::spooler::ProcessUserName()));

  // One stream stops inside its second page; one never began (its filter failed before its
  // first page), which is no finished job of no pages.
  testing::Stream cut;
  cut.Token("STDOC").Token("LTP").Token("PORT").Block({0xFF}).Token("ENDPG").Token("LTP").Token("PORT");
  const struct {
    DWORD job;
    std::vector<BYTE> bytes;
  } broken[] = {{70, Bytes(cut)}, {72, {}}};
  ASSERT_TRUE(table->pfnOpenPort(monitor, name.data(), &port));
  DWORD written = 0;
  for (const auto& b : broken) {
    SCOPED_TRACE(b.job);
    ASSERT_TRUE(table->pfnStartDocPort(port, printer.data(), b.job, 1, nullptr));
    if (!b.bytes.empty())
      ASSERT_TRUE(table->pfnWritePort(port, const_cast<BYTE*>(b.bytes.data()), DWORD(b.bytes.size()), &written));
    EXPECT_FALSE(table->pfnEndDocPort(port));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
    EXPECT_EQ(Controls(b.job), std::vector<DWORD>{JOB_CONTROL_DELETE});
  }

  // The client goes away in mid-document and a new one never gets ready.
  waits_.start_ms = 800;
  LaunchedPeerOptions("--no-idle");
  ASSERT_TRUE(table->pfnStartDocPort(port, printer.data(), 71, 1, nullptr));
  std::vector<BYTE> bytes = Bytes(MonoJob(1));
  ASSERT_TRUE(table->pfnWritePort(port, bytes.data(), DWORD(bytes.size()), &written));
  StopClients();
  EXPECT_FALSE(table->pfnEndDocPort(port));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_TIMEOUT)) << ::testing::PrintToString(LogLines());
  EXPECT_EQ(Controls(71), std::vector<DWORD>{JOB_CONTROL_DELETE});
  EXPECT_TRUE(table->pfnClosePort(port)) << "the port left its document";
  RevertToSelf();
  // The client that named the broken documents' files hears that they failed and why, instead
  // of waiting for them; the last one's client was gone.
  const std::vector<Notice> notices = Notices();
  ASSERT_EQ(notices.size(), 2u);
  for (const Notice& n : notices) {
    EXPECT_EQ(n.flags, int(kJobDoneFailed));
    EXPECT_EQ(n.pages, int(ERROR_INVALID_DATA));
    EXPECT_FALSE(n.path.empty());
  }
  // Only the stand-in's own folder is left: every page file and TIFF went with its job.
  EXPECT_TRUE(fs::is_empty(folder_));
}

}  // namespace
}  // namespace peltrane
