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

#include "dist/tests/installed_users.h"
#include "platform/imaging/tests/tiff_oracle.h"
#include "platform/spooler/tests/private_cupsd.h"
#include "tools/testmain/vx_test.h"
#include "tools/xtest/xvfb.h"

namespace {

namespace fs = std::filesystem;
using vx::spooler::testing::PrivateCupsd;
using vx::spooler::testing::Slurp;
using vx::spooler::testing::WaitFor;
using vx::dist::testing::Shell;

std::vector<pid_t> ProcessesRunning(const std::string& program) {
  std::vector<pid_t> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code ec;
    if (fs::read_symlink(entry.path() / "exe", ec) == program && !ec) found.push_back(std::stoi(name));
  }
  return found;
}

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

class InstalledPrinting : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0)
      GTEST_SKIP() << "the installed print path needs root: CUPS runs the installed backend as root, and the "
                      "test creates an ordinary user to print with";
    for (const char* tool : {"/usr/sbin/cupsd", "/usr/sbin/useradd", "/usr/sbin/runuser", "/usr/bin/lp"})
      if (access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is missing";
    std::string why;
    scratch_ = vx::dist::testing::ScratchWithInstallation("vxinstall", {"test-peers"}, &why);
    ASSERT_FALSE(scratch_.empty()) << why;
    prefix_ = scratch_ + "/prefix";
  }

  // A cupsd of our own with a clean environment. Its backend folder is `backends` (a folder of its
  // own when empty); its filters are the system's (the queue names ours by path).
  void StartCups(const std::string& backends) {
    cupsd_ = std::make_unique<PrivateCupsd>(scratch_ + "/cups", backends);
    ASSERT_TRUE(cupsd_->Start("FileDevice Yes\n", true)) << Slurp(cupsd_->ErrorLog());
  }

  void TearDown() override {
    if (!prefix_.empty()) {
      // The clients this test's jobs started; the account goes only once they are gone.
      for (pid_t pid : ProcessesRunning(prefix_ + "/bin/faxpeer")) kill(pid, SIGKILL);
      WaitFor([&] { return ProcessesRunning(prefix_ + "/bin/faxpeer").empty(); }, 10000);
    }
    cupsd_.reset();
    if (!user_.empty()) Shell("userdel --remove " + user_);
    std::error_code ec;
    if (!scratch_.empty()) fs::remove_all(scratch_, ec);
  }

  std::string ErrorLog() const { return cupsd_->ErrorLog(); }
  std::string Cups() const { return "CUPS_SERVER=" + cupsd_->Socket() + " "; }
  std::string Setup() const { return Cups() + prefix_ + "/sbin/vendrix-print-setup --cups-serverbin " + scratch_ + "/cups/bin"; }
  std::string PortAdmin() const { return prefix_ + "/bin/portadmin"; }

  std::string JobEnd(int job) const { return cupsd_->JobEnd(job); }

  std::string scratch_, prefix_, user_;
  std::unique_ptr<PrivateCupsd> cupsd_;
};

TEST_F(InstalledPrinting, AUsersPdfBecomesTheUsersFaxPagesWithTheClientStartedAsThatUser) {
  StartCups(prefix_ + "/lib/cups/backend");
  std::string out;
  ASSERT_EQ(Shell(Setup() + " --application " + prefix_ + "/bin/faxpeer", &out), 0) << out;
  EXPECT_NE(out.find("Created the print queue VendrixFax"), std::string::npos) << out;

  const vx::dist::testing::User account = vx::dist::testing::MakeUser("fax", scratch_ + "/home");
  ASSERT_FALSE(account.name.empty());
  user_ = account.name;
  const std::string home = account.home;
  const uid_t uid = account.uid;
  // The user's desktop session, which the client is started in: an X server, recorded by the
  // user's own programs as they record it at their start (no systemd-logind knows it here).
  vx::xtest::Xvfb xvfb;
  std::string why;
  ASSERT_TRUE(xvfb.Start(&why)) << why;
  std::vector<std::string> session = vx::dist::testing::LoginEnvironment(account);
  session.push_back("DISPLAY=" + xvfb.display());
  ASSERT_EQ(vx::dist::testing::RunChildAs(account, session, "desktop_session_recorded", scratch_), 0);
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
