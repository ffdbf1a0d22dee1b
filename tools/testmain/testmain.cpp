#include "tools/testmain/vx_test.h"

#include "platform/provision/provision.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vx::test {
namespace {

std::map<std::string, ChildBody>& Children() {
  static std::map<std::string, ChildBody> children;
  return children;
}

std::string& RootStorage() {
  static std::string root;
  return root;
}

void MakeRoot() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vxroot.XXXXXX").string();
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) {
    perror("mkdtemp");
    std::exit(2);
  }
  RootStorage() = buf.data();
  for (const char* sub : {"machine", "user", "run", "tmp"})
    std::filesystem::create_directories(std::filesystem::path(RootStorage()) / sub);
  setenv("VENDRIX_ROOT", RootStorage().c_str(), 1);
  std::string error;
  if (!vx::provision::ProvisionRoot(&error)) {
    fprintf(stderr, "provisioning the test root: %s\n", error.c_str());
    std::exit(2);
  }
}

// Programs a test started in its root (a server that faxdesk or the client library brought up, a
// modem emulator) can outlive the test that forgot them; they would run on in a root that is about
// to be removed. Every process of this user whose environment names this root is ended.
void EndProgramsOfRoot(const std::string& root) {
  const std::string marker = "VENDRIX_ROOT=" + root;
  const pid_t self = getpid();
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    if (pid == self) continue;
    std::ifstream in(entry.path() / "environ", std::ios::binary);
    const std::string environ_text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t at = 0; at < environ_text.size();) {
      const size_t end = std::min(environ_text.find('\0', at), environ_text.size());
      if (environ_text.compare(at, end - at, marker) == 0) {
        kill(pid, SIGKILL);
        break;
      }
      at = end + 1;
    }
  }
}

}  // namespace

const std::string& Root() { return RootStorage(); }

int ExitCode(int wait_status) { return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1; }

bool RegisterChild(const char* name, ChildBody body) {
  Children()[name] = body;
  return true;
}

pid_t SpawnChild(const std::string& name, const std::vector<std::string>& args) {
  std::vector<std::string> argv_s{"/proc/self/exe", "--vx-child", name};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (auto& s : argv_s) argv.push_back(s.data());
    argv.push_back(nullptr);
    execv("/proc/self/exe", argv.data());
    _exit(127);
  }
  return pid;
}

int WaitChild(pid_t pid, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
      return -1;
    }
    if (r < 0) return -1;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::string SourcePath(const std::string& relative) {
  const char* src = getenv("VX_SOURCE_DIR");
  return std::string(src ? src : ".") + "/" + relative;
}

std::string BuildPath(const std::string& relative) {
  const char* build = getenv("VX_BUILD_DIR");
  return std::string(build ? build : ".") + "/" + relative;
}

std::string ProgramPath(const std::string& name) { return BuildPath("bin/" + name); }

std::string RunCommand(const std::string& command, int& status) {
  std::string out;
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) {
    status = -1;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  status = ::pclose(p);
  return out;
}

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

void SeedOfficeProfile(const std::string& folder) {
  int status = 0;
  const std::string out = RunCommand(SourcePath("tools/testmain/seed-office-profile") + " '" + folder + "'", status);
  // A profile left unseeded costs time, never a result: the conversion still runs.
  if (ExitCode(status) != 0) fprintf(stderr, "seed-office-profile %s: %s\n", folder.c_str(), out.c_str());
}

}  // namespace vx::test

int main(int argc, char** argv) {
  setenv("TZ", "UTC", 0);
  setenv("LANG", "C.UTF-8", 0);
  // The tests' windows, and those of the programs they start, are headless unless a test asks for
  // its own X server (tools/xtest/test_display.h): a run on a desktop must not show them there.
  setenv("VX_DISPLAY", "none", 0);
  if (argc >= 3 && std::strcmp(argv[1], "--vx-child") == 0) {
    // A child shares its parent's system root (inherited through the environment).
    auto& children = vx::test::Children();
    auto it = children.find(argv[2]);
    if (it == children.end()) {
      fprintf(stderr, "no child body named %s\n", argv[2]);
      return 127;
    }
    if (const char* root = getenv("VENDRIX_ROOT")) vx::test::RootStorage() = root;
    return it->second(std::vector<std::string>(argv + 3, argv + argc));
  }
  // A death test runs its statement in a fresh run of the program, not in a fork: a fork copies
  // only the forking thread, and a lock another thread held (the window system's, the
  // allocator's) stays locked in the child for ever.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testing::InitGoogleTest(&argc, argv);
  bool listing = testing::GTEST_FLAG(list_tests);
  // That run works in its parent's system root, which the parent removes.
  const bool death_child = !GTEST_FLAG_GET(internal_run_death_test).empty();
  const char* inherited = getenv("VENDRIX_ROOT");
  if (death_child && inherited) {
    vx::test::RootStorage() = inherited;
  } else if (!listing) {
    vx::test::MakeRoot();
  }
  int rc = RUN_ALL_TESTS();
  if (!listing && !death_child && !getenv("VX_KEEP_ROOT")) {
    vx::test::EndProgramsOfRoot(vx::test::Root());
    std::error_code ec;
    std::filesystem::remove_all(vx::test::Root(), ec);
  }
  return rc;
}
