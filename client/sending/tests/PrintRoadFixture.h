// The print road as a user's machine has it, for making documents into fax files: a cupsd of the
// test's own with the "VendrixFax" queue and another queue the user's own default (in lpoptions
// under the test's HOME), the real PELTRANE behind the queue's backend, the server library
// registered with this client's event window, and the generation dialog driven until it ends.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <thread>

#include "client/core/DataFolders.h"
#include "client/core/EventHandler.h"
#include "client/core/ServerLink.h"
#include "client/core/VendrixMessageBox.h"
#include "client/core/tests/ClientFixture.h"
#include "client/core/tests/RootProgramFolder.h"
#include "client/sending/GenerateFaxFiles.h"
#include "client/sending/HostFilePath.h"
#include "platform/gdi/print.h"
#include "platform/kernel/kernel.h"
#include "platform/spooler/monitor_host.h"
#include "platform/spooler/tests/cups_server.h"
#include "portmonitor/MonitorMessages.h"
#include "shared/ChannelMessages.h"
#include "tools/testmain/vx_test.h"

namespace vx::client::testing {

using Clock = std::chrono::steady_clock;
using spooler::testing::Slurp;

inline int Shell(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string DefaultPrinter() {
  char name[128];
  DWORD size = sizeof name;
  return GetDefaultPrinterA(name, &size) ? name : "<none>";
}

// Two letter pages: a bar and a disc; then a frame of 1-pt lines and a bar.
constexpr char kTwoPages[] = R"(%!PS
<< /PageSize [612 792] >> setpagedevice
0 setgray 72 600 300 60 rectfill 300 400 80 0 360 arc fill showpage
0 setgray 1 setlinewidth 100 100 400 500 rectstroke 72 200 400 40 rectfill showpage
)";
constexpr char kColourPage[] = R"(%!PS
<< /PageSize [612 792] >> setpagedevice
1 0 0 setrgbcolor 72 500 400 200 rectfill 0 0 1 setrgbcolor 72 200 400 200 rectfill showpage
)";

struct FaxFile {
  int width = 0, bits = 0, xres = 0, yres = 0, pages = 0;
};

// What tiffinfo says of every page of a file.
inline FaxFile Inspect(const std::string& file, std::string& out) {
  int status = 0;
  out = vx::test::RunCommand("tiffinfo '" + file + "' 2>&1", status);
  FaxFile f;
  std::smatch m;
  std::string rest = out;
  while (std::regex_search(rest, m, std::regex("Image Width: (\\d+)"))) {
    f.width = std::stoi(m[1]);
    ++f.pages;
    rest = m.suffix();
  }
  if (std::regex_search(out, m, std::regex("Bits/Sample: (\\d+)"))) f.bits = std::stoi(m[1]);
  if (std::regex_search(out, m, std::regex("Resolution: (\\d+), (\\d+)"))) {
    f.xres = std::stoi(m[1]);
    f.yres = std::stoi(m[2]);
  }
  return f;
}

class PrintRoad : public ClientFixture {
 protected:
  void SetUp() override {
    // The user's own lpoptions live in the test's root, never in the real home.
    setenv("HOME", vx::test::Root().c_str(), 1);
    vx::test::SeedOfficeProfile(vx::test::Root() + "/.config/libreoffice/4");
    tmp_ = vx::test::Root() + "/tmp/";
    std::filesystem::create_directories(tmp_);

    ASSERT_TRUE(cups_.Start(vx::test::ProgramPath("peltrane"))) << Slurp(cups_.ErrorLog());
    ASSERT_TRUE(host_.Load("PELTRANE")) << host_.error();
    ASSERT_EQ(host_.Xcv(u"", SERVER_ALL_ACCESS, u"AddPort", spooler::WideInput(u"FAX1"), 0).code, 0u);
    ASSERT_EQ(host_.Xcv(u"FAX1", SERVER_ALL_ACCESS, u"SetPortApplication", spooler::WideInput(u"/bin/true"), 4).code, 0u);
    ASSERT_EQ(Shell(vx::test::SourcePath("tools/faxqueue/install-queue") + " " +
                    vx::test::ProgramPath("peltrane-filter") + " FAX1 > " + tmp_ + "install.log 2>&1"),
              0)
        << Slurp(tmp_ + "install.log");
    // The user's default: another queue, chosen in the user's own lpoptions.
    ASSERT_EQ(Shell("lpadmin -p Office -E -v file:///dev/null > /dev/null 2>&1 && lpoptions -d Office > /dev/null"), 0);
    ASSERT_EQ(DefaultPrinter(), "Office");

    // The client's data folders, where the monitor takes the names the client gives it.
    ASSERT_TRUE(PrepareRootDataFolders());

    // A job-done notice that never comes fails the case well inside its time limit.
    waits_.jobDoneMs = 180000;
    SetPrintWaitsForTesting(&waits_);

    ASSERT_TRUE(handler_.Create());
    SetEventHandler(&handler_);
    ASSERT_TRUE(LoadFaxServerLibrary("Corvane", handler_.GetSafeHwnd()));
    vx::user::SetModalTestHook([this](const vx::user::ModalRequest& r) -> std::optional<int> {
      HWND dlg = vx::user::CurrentModalDialog();
      if (r.kind != vx::user::ModalRequest::Kind::Dialog || !GetDlgItem(dlg, kGenerateStatusText)) {
        char text[512] = {};
        if (dlg) GetDlgItemTextA(dlg, kMessageBoxText, text, sizeof text);
        shown_.push_back({"", r.kind == vx::user::ModalRequest::Kind::Dialog ? text : r.text});
        return IDOK;
      }
      const auto until = Clock::now() + std::chrono::seconds(240);
      // Opened once the monitor has made it, then kept: opened by name a hundred times a second,
      // it cost more processor time than anything else in this thread.
      HANDLE foreground = nullptr;
      while (IsWindowVisible(dlg) && Clock::now() < until) {
        // The client comes forward when the monitor asks it to.
        if (!foreground) foreground = OpenEventW(EVENT_MODIFY_STATE, FALSE, shared::monitor::kForeGroundEvent);
        if (foreground) SetEvent(foreground);
        if (whileConverting_) whileConverting_(dlg);
        vx::user::PumpPendingMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (foreground) CloseHandle(foreground);
      return 0;
    });
  }
  void TearDown() override {
    SetPrintWaitsForTesting(nullptr);
    UnloadFaxServerLibrary();
    SetEventHandler(nullptr);
    handler_.DestroyWindow();
    HWND server = FindWindowA(shared::channel::kServerCommClass, shared::channel::kServerCommTitle);
    DWORD pid = 0;
    if (server && GetWindowThreadProcessId(server, &pid) && pid > 0) {
      kill(pid_t(pid), SIGKILL);
      waitpid(pid_t(pid), nullptr, 0);
    }
  }

  INT_PTR Convert(const std::string& path, int kind = kDocUserFile) {
    GenerateFaxFiles dialog;
    dialog.SetDocument(AttachDoc(path.c_str(), kind));
    const INT_PTR result = dialog.DoModal();
    doc_ = dialog.GetDocument();
    return result;
  }

  void ExpectFaxFile(const std::string& what, int pages) {
    std::string info;
    const FaxFile f = Inspect(HostFilePath(doc_.workPath), info);
    std::error_code ec;
    info += " size " + std::to_string(std::filesystem::file_size(HostFilePath(doc_.workPath), ec)) + " head " +
            Slurp(HostFilePath(doc_.workPath)).substr(0, 8);
    EXPECT_EQ(f.pages, pages) << what << "\n" << info;
    EXPECT_EQ(f.width, 1728) << what << "\n" << info;
    EXPECT_EQ(f.bits, 1) << what << "\n" << info;
    EXPECT_EQ(f.xres, 204) << what << "\n" << info;
    EXPECT_EQ(f.yres, 196) << what << "\n" << info;
  }

  // Called while the generation dialog runs, on its thread, about every 10 ms.
  std::function<void(HWND dialog)> whileConverting_;
  PrintWaits waits_;  // the generation dialog's waits, set again after a change
  spooler::testing::CupsServer cups_;
  spooler::MonitorHost host_;
  EventHandler handler_;
  std::string tmp_;
  AttachDoc doc_;
};

}  // namespace vx::client::testing
