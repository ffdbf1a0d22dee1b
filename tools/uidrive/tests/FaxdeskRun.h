// faxdesk started as a separate process in the test's own system root with the uidrive agent
// awake (unless `agent` is false: a test that drives it as a person does), on the headless desktop
// or on the test's X server; killed when the object goes if it is still running, and when the
// test process dies before that.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "tools/testmain/vx_test.h"

extern char** environ;

namespace vx::uidrive::testing {

class FaxdeskRun {
 public:
  FaxdeskRun(const std::vector<std::string>& args, bool onX = false, bool agent = true) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "VX_UIDRIVE=", 11) != 0 && std::strncmp(*e, "VX_DISPLAY=", 11) != 0) env.push_back(*e);
    if (agent) env.push_back("VX_UIDRIVE=1");
    env.push_back(onX ? "VX_DISPLAY=x11" : "VX_DISPLAY=none");
    std::vector<std::string> argv{vx::test::ProgramPath("faxdesk")};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> a, e;
    for (std::string& s : argv) a.push_back(s.data());
    for (std::string& s : env) e.push_back(s.data());
    a.push_back(nullptr);
    e.push_back(nullptr);
    const pid_t parent = getpid();
    // vfork: the child only sets its death signal and execs, so it borrows the test's memory.
    // fork copied the page tables of the test's sanitized address space and left every page the
    // test wrote next to be copied once more, for each of the hundreds of runs a test makes.
    pid_ = vfork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(127);
      execve(a[0], a.data(), e.data());
      _exit(127);
    }
  }
  FaxdeskRun(const FaxdeskRun&) = delete;
  FaxdeskRun& operator=(const FaxdeskRun&) = delete;
  ~FaxdeskRun() {
    if (Wait(0) == kStillRunning) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  static constexpr int kStillRunning = -1000;
  DWORD pid() const { return DWORD(pid_); }
  // The exit code once the process ended within `timeoutMs`; kStillRunning otherwise.
  int Wait(int timeoutMs) {
    if (exited_) return code_;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
      int status = 0;
      if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return code_;
      }
      if (timeoutMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < end);
    return kStillRunning;
  }

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
  int code_ = 0;
};

}  // namespace vx::uidrive::testing
