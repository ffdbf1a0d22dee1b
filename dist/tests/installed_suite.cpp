#include "dist/tests/installed_suite.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tools/testmain/vx_test.h"

namespace vx::dist::testing {

namespace fs = std::filesystem;
using vx::spooler::testing::PrivateCupsd;
using vx::spooler::testing::Slurp;
using vx::spooler::testing::WaitFor;

int Shell(const std::string& command, std::string* out) {
  const std::string clean = "env -u VENDRIX_ROOT -u VX_MODULE_PATH -u VX_SOURCE_DIR -u VX_BUILD_DIR " + command;
  int status = 0;
  const std::string text = vx::test::RunCommand(clean + " 2>&1", status);
  if (out) *out = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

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

void InstalledSuite::SetUp() {
  if (geteuid() != 0)
    GTEST_SKIP() << "the installed print path needs root: CUPS runs the installed backend as root, and the "
                    "test creates an ordinary user to print with";
  for (const char* tool : {"/usr/sbin/cupsd", "/usr/sbin/useradd", "/usr/sbin/runuser", "/usr/bin/lp"})
    if (access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is missing";
  char pattern[] = "/tmp/vxinstall.XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  scratch_ = pattern;
  chmod(scratch_.c_str(), 0755);
  prefix_ = scratch_ + "/prefix";
  std::string out;
  for (const char* component : {"", " --component test-peers"})
    ASSERT_EQ(Shell(std::string(CMAKE_COMMAND) + " --install " + vx::test::BuildPath(".") + " --prefix " + prefix_ +
                        component,
                    &out),
              0)
        << out;
}

// A cupsd of our own with a clean environment. Its filters are the system's (the queue names
// ours by path).
void InstalledSuite::StartCups(const std::string& backends) {
  cupsd_ = std::make_unique<PrivateCupsd>(scratch_ + "/cups", backends);
  ASSERT_TRUE(cupsd_->Start("FileDevice Yes\n", true)) << Slurp(cupsd_->ErrorLog());
}

uid_t InstalledSuite::AddUser() {
  user_ = "vxfax" + std::to_string(getpid());
  home_ = scratch_ + "/home";
  std::string out;
  EXPECT_EQ(Shell("useradd --create-home --home-dir " + home_ + " --shell /bin/sh --user-group " + user_, &out), 0)
      << out;
  int status = 0;
  return static_cast<uid_t>(std::stoul("0" + vx::test::RunCommand("id -u " + user_ + " 2>/dev/null", status)));
}

std::string InstalledSuite::Setup() const {
  return Cups() + prefix_ + "/sbin/vendrix-print-setup --cups-serverbin " + scratch_ + "/cups/bin";
}

std::string InstalledSuite::LpAsUser(const std::string& arguments) const {
  return "runuser -u " + user_ + " -- env -i " + Cups() + "/usr/bin/lp " + arguments;
}

void InstalledSuite::TearDown() {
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

}  // namespace vx::dist::testing
