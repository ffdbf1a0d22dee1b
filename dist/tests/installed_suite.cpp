#include "dist/tests/installed_suite.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "tools/testmain/vx_test.h"

namespace vx::dist::testing {

namespace fs = std::filesystem;
using vx::spooler::testing::PrivateCupsd;
using vx::spooler::testing::Slurp;
using vx::spooler::testing::WaitFor;

void InstalledSuite::SetUp() {
  if (geteuid() != 0)
    GTEST_SKIP() << "the installed print path needs root: CUPS runs the installed backend as root, and the "
                    "test creates the ordinary users who print";
  for (const char* tool : {"/usr/sbin/cupsd", "/usr/sbin/useradd", "/usr/sbin/runuser", "/usr/bin/lp"})
    if (access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is missing";
  std::string why;
  scratch_ = ScratchWithInstallation("vxinstall", {"test-peers"}, &why);
  ASSERT_FALSE(scratch_.empty()) << why;
  prefix_ = scratch_ + "/prefix";
}

// A cupsd of our own with a clean environment. Its filters are the system's (the queue names
// ours by path).
void InstalledSuite::StartCups(const std::string& backends) {
  cupsd_ = std::make_unique<PrivateCupsd>(scratch_ + "/cups", backends);
  ASSERT_TRUE(cupsd_->Start("FileDevice Yes\n", true)) << Slurp(cupsd_->ErrorLog());
}

User InstalledSuite::AddUser(const std::string& tag) {
  const User user = MakeUser(tag, scratch_ + "/home-" + tag);
  EXPECT_FALSE(user.name.empty()) << "no account for " << tag;
  if (user.name.empty()) return user;
  users_.push_back(user);
  user_ = user.name;
  home_ = user.home;
  return user;
}

void InstalledSuite::RecordDesktopOf(const User& user) {
  desktop_ = std::make_unique<vx::xtest::Xvfb>();
  std::string why;
  ASSERT_TRUE(desktop_->Start(&why)) << why;
  std::vector<std::string> session = LoginEnvironment(user);
  session.push_back("DISPLAY=" + desktop_->display());
  ASSERT_EQ(RunChildAs(user, session, "desktop_session_recorded", scratch_), 0)
      << Slurp(scratch_ + "/desktop_session_recorded.log");
}

std::string InstalledSuite::Setup() const {
  return Cups() + prefix_ + "/sbin/vendrix-print-setup --cups-serverbin " + scratch_ + "/cups/bin";
}

std::string InstalledSuite::LpAsUser(const std::string& arguments) const {
  return "runuser -u " + user_ + " -- env -i " + Cups() + "/usr/bin/lp " + arguments;
}

void InstalledSuite::TearDown() {
  if (!prefix_.empty()) {
    // The clients this test's jobs started; the accounts go only once they are gone.
    for (pid_t pid : ProcessesRunning(prefix_ + "/bin/faxpeer")) kill(pid, SIGKILL);
    WaitFor([&] { return ProcessesRunning(prefix_ + "/bin/faxpeer").empty(); }, 10000);
  }
  // Whatever the users still run (clients, servers, buses) ends before they go; the test's own
  // children among them are reaped, or they would stay listed.
  for (const User& user : users_)
    for (pid_t pid : ProcessesOf(user.uid)) kill(pid, SIGKILL);
  for (const User& user : users_)
    WaitFor([&] {
      while (waitpid(-1, nullptr, WNOHANG) > 0) {
      }
      return ProcessesOf(user.uid).empty();
    }, 10000);
  cupsd_.reset();
  desktop_.reset();
  for (const User& user : users_) RemoveUser(user);
  std::error_code ec;
  if (!scratch_.empty()) fs::remove_all(scratch_, ec);
}

}  // namespace vx::dist::testing
