// The suite as a machine gets it: installed with cmake --install into a scratch prefix, printing
// set up with the installed set-up command on a cupsd of the test's own whose backends are the
// installed ones and whose environment holds nothing of ours, and a PDF printed by an ordinary
// user with a desktop session and no fax client running. The client's stand-in (faxpeer, installed
// beside the programs) must be started as that user and hold none of the spooler's pipes, CUPS
// must finish each job while the client runs on, and the pages must be the user's and whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dist/tests/installed_suite.h"
#include "platform/imaging/tests/tiff_oracle.h"
#include "platform/spooler/tests/private_cupsd.h"
#include "tools/testmain/vx_test.h"

namespace {

namespace fs = std::filesystem;
using vx::spooler::testing::Slurp;
using vx::spooler::testing::WaitFor;
using vx::dist::testing::ProcessesRunning;
using vx::dist::testing::Shell;

// "N target" for each open descriptor of a process.
std::map<int, std::string> Descriptors(pid_t pid) {
  std::map<int, std::string> fds;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    std::error_code link_error;
    const auto target = fs::read_symlink(entry.path(), link_error);
    if (!link_error) fds[std::stoi(entry.path().filename().string())] = target.string();
  }
  return fds;
}

std::string StatusField(pid_t pid, const std::string& field) {
  std::istringstream in(Slurp("/proc/" + std::to_string(pid) + "/status"));
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field + ":", 0) == 0) return line.substr(field.size() + 1);
  return "";
}

bool Running(pid_t pid) {
  const std::string state = StatusField(pid, "State");
  return !state.empty() && state.find('Z') == std::string::npos;
}

using InstalledPrinting = vx::dist::testing::InstalledSuite;

TEST_F(InstalledPrinting, AUsersPdfBecomesTheUsersFaxPagesWithTheClientStartedAsThatUser) {
  StartCups(prefix_ + "/lib/cups/backend");
  std::string out;
  ASSERT_EQ(Shell(Setup() + " --application " + prefix_ + "/bin/faxpeer", &out), 0) << out;
  EXPECT_NE(out.find("Created the print queue VendrixFax"), std::string::npos) << out;

  const vx::dist::testing::User account = AddUser();
  ASSERT_FALSE(account.name.empty());
  const std::string home = account.home;
  const uid_t uid = account.uid;
  RecordDesktopOf(account);
  ASSERT_FALSE(HasFatalFailure());
  const std::string pdf = scratch_ + "/letter.pdf";
  std::ofstream(scratch_ + "/letter.ps") << vx::spooler::testing::kTwoLetterPages;
  ASSERT_EQ(Shell("ps2pdf " + scratch_ + "/letter.ps " + pdf, &out), 0) << out;
  chmod(pdf.c_str(), 0644);
  const std::string lp = "runuser -u " + user_ + " -- env -i " + Cups() + "/usr/bin/lp -d VendrixFax " + pdf;

  // The first job starts the client. Watch the backend's descriptors while it runs, to know what
  // the client must not have.
  ASSERT_EQ(Shell(lp, &out), 0) << out;
  const std::string backend = prefix_ + "/lib/cups/backend/peltrane";
  std::set<std::string> spooler_ends;
  pid_t client = 0;
  ASSERT_TRUE(WaitFor([&] {
    for (pid_t pid : ProcessesRunning(backend))
      for (const auto& [fd, target] : Descriptors(pid)) spooler_ends.insert(target);
    const auto clients = ProcessesRunning(prefix_ + "/bin/faxpeer");
    if (!clients.empty()) client = clients[0];
    // A job that ended without the client is over too: waiting on would only delay the failure.
    return !JobEnd(1).empty();
  }, 120000)) << "client " << client << ", job: " << JobEnd(1) << "\n" << Slurp(ErrorLog());
  ASSERT_NE(client, 0) << "the client never started; job: " << JobEnd(1) << "\n" << Slurp(ErrorLog());
  EXPECT_EQ(JobEnd(1), "completed") << Slurp(ErrorLog());
  ASSERT_TRUE(Running(client)) << "the client runs on after the job";
  EXPECT_FALSE(spooler_ends.empty()) << "the backend was never seen running";

  // The client is the user's, wholly, and holds nothing of the spooler's.
  const std::string id = std::to_string(uid);
  EXPECT_EQ(StatusField(client, "Uid"), "\t" + id + "\t" + id + "\t" + id + "\t" + id);
  for (const auto& [fd, target] : Descriptors(client)) {
    // The null device, or the empty sealed stand-in on a machine whose /dev/null is broken.
    if (fd <= 2)
      EXPECT_TRUE(target == "/dev/null" || target.rfind("/memfd:null", 0) == 0) << "descriptor " << fd << " is " << target;
    if (target.rfind("pipe:", 0) == 0 || target.rfind("socket:", 0) == 0)
      EXPECT_EQ(spooler_ends.count(target), 0u) << "descriptor " << fd << " is the backend's " << target;
  }
  for (const auto& [fd, target] : Descriptors(cupsd_->pid()))
    if (target.rfind("pipe:", 0) == 0)
      for (const auto& [client_fd, client_target] : Descriptors(client))
        EXPECT_NE(client_target, target) << "the client shares cupsd's pipe on descriptor " << client_fd;

  // A second job right after reaches the running client and ends too.
  ASSERT_EQ(Shell(lp, &out), 0) << out;
  ASSERT_TRUE(WaitFor([&] { return !JobEnd(2).empty(); }, 120000)) << Slurp(ErrorLog());
  EXPECT_EQ(JobEnd(2), "completed") << Slurp(ErrorLog());
  EXPECT_TRUE(Running(client));
  EXPECT_EQ(ProcessesRunning(prefix_ + "/bin/faxpeer").size(), 1u) << "one client serves both jobs";

  // Each job is a two-page TIFF in the user's printer folder, the user's own.
  const std::string printer = home + "/.config/vendrix/Application Data/Halvyn/printer";
  std::vector<std::string> faxes;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(printer, ec)) faxes.push_back(entry.path().string());
  ASSERT_EQ(faxes.size(), 2u) << printer;
  for (const std::string& fax : faxes) {
    struct stat st;
    ASSERT_EQ(stat(fax.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, uid) << fax;
    EXPECT_EQ(vx::imaging::testing::LibtiffReadPages(fax).size(), 2u) << fax;
  }
}

TEST_F(InstalledPrinting, SetUpTwiceChangesNothingMoreAndUninstallLeavesWhatWasThere) {
  StartCups("");  // a backend folder of CUPS's own: the set-up links ours into it
  const std::string backends = cupsd_->BackendDir();
  std::string out;
  ASSERT_EQ(Shell(Cups() + "lpadmin -p Other -v file:///dev/null -E", &out), 0) << out;
  ASSERT_EQ(Shell(PortAdmin() + " add OTHER", &out), 0) << out;
  auto state = [&] {
    std::string queues, ports, linked;
    Shell(Cups() + "lpstat -v", &queues);
    Shell(PortAdmin() + " list", &ports);
    Shell("ls -l " + backends + " | tail -n +2 | awk '{print $1, $9, $10, $11}'", &linked);
    return queues + "--\n" + ports + "--\n" + linked;
  };
  const std::string before = state();

  ASSERT_EQ(Shell(Setup(), &out), 0) << out;
  EXPECT_NE(out.find("Added the fax port FAX1"), std::string::npos) << out;
  EXPECT_NE(out.find("Linked the fax backend"), std::string::npos) << out;
  const std::string set_up = state();
  EXPECT_NE(set_up.find("device for VendrixFax: peltrane:/FAX1"), std::string::npos) << set_up;
  EXPECT_NE(set_up.find("FAX1\t" + prefix_ + "/bin/faxdesk"), std::string::npos) << set_up;

  ASSERT_EQ(Shell(Setup(), &out), 0) << out;
  EXPECT_NE(out.find("nothing changed"), std::string::npos) << out;
  EXPECT_EQ(state(), set_up);

  ASSERT_EQ(Shell(Setup() + " --uninstall", &out), 0) << out;
  EXPECT_NE(out.find("Removed the print queue VendrixFax"), std::string::npos) << out;
  EXPECT_EQ(state(), before);
  ASSERT_EQ(Shell(Setup() + " --uninstall", &out), 0) << out;
  EXPECT_NE(out.find("nothing to remove"), std::string::npos) << out;
}

}  // namespace
