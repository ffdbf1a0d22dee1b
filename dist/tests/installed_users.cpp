/*
 * Helpers for tests that need an installed tree and real accounts: they run shell commands,
 * install the build into a scratch folder, create and remove users, start programs as those users
 * and find processes through /proc. The two child entries at the top do not run in the test
 * itself: RunChildAs starts a copy of the test program under the account, with the entry's name as
 * argument, and SpawnAs does the change of user. The account must exist by then, and
 * LoginEnvironment gives the base environment to which a caller adds what its session needs, such
 * as DISPLAY.
 */
#include "dist/tests/installed_users.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/kernel/desktop_session.h"
#include "platform/kernel/system_root.h"
#include "platform/registry/registry.h"
#include "tools/testmain/vx_test.h"

namespace fs = std::filesystem;

// In a process of the user's: the client's settings after its first start (the sender's details
// given, the start done), in the user's own settings store, and its data folder, which the first
// start made by copying the installation's.
VX_CHILD(first_start_done) {
  std::error_code ec;
  fs::create_directories(vx::kernel::RootPath(vx::kernel::RootArea::User, "Application Data/Halvyn"), ec);
  auto write = [](const char* section, const char* name, DWORD type, const void* value, DWORD size) {
    HKEY key = nullptr;
    const std::string path = std::string("Software\\VendrixFax\\Brindle\\") + section;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
      return false;
    const bool ok = RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(value), size) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
  };
  const DWORD done = 0;
  // The string sizes count the closing NUL: "Dana Sender" is 11 characters, so 12. The first write
  // that fails stops the rest and makes the child exit with 1.
  const bool ok = write("Settings", "FirstTime", REG_DWORD, &done, sizeof done) &&
                  write("UserInformation", "Name", REG_SZ, "Dana Sender", 12) &&
                  write("UserInformation", "FaxId", REG_SZ, "5550100", 8);
  return ok ? 0 : 1;
}

// In a process of the user's on the session's display: the record that the user's programs leave
// at their start on a display, by the writer they use.
VX_CHILD(desktop_session_recorded) {
  std::string why;
  return vx::kernel::RecordDesktopSession(&why) ? 0 : 1;
}

namespace vx::dist::testing {

// Because `env` comes first, a command may open with assignments such as CUPS_SERVER=... before
// the program's name. In a pipeline the unsetting reaches just the first program and 2>&1 just the
// last. A command that did not exit normally gives -1.
int Shell(const std::string& command, std::string* out) {
  const std::string clean =
      "env -u VENDRIX_ROOT -u VX_MODULE_PATH -u VX_SOURCE_DIR -u VX_BUILD_DIR -u VX_DISPLAY " + command;
  int status = 0;
  const std::string text = vx::test::RunCommand(clean + " 2>&1", status);
  if (out) *out = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ScratchWithInstallation(const std::string& tag, const std::vector<std::string>& components,
                                    std::string* why) {
  std::string pattern = "/tmp/" + tag + ".XXXXXX";
  if (!mkdtemp(pattern.data())) {
    *why = "no scratch folder";
    return "";
  }
  // mkdtemp makes the folder 0700; the ordinary users must be able to pass through it to the
  // installed programs and their homes.
  chmod(pattern.c_str(), 0755);
  // The empty entry is the default installation, so {"test-peers"} makes two runs into the same
  // prefix. The first run that fails ends the loop with its output in `why`.
  std::vector<std::string> installs{""};
  for (const std::string& component : components) installs.push_back(" --component " + component);
  for (const std::string& component : installs)
    if (Shell(std::string(CMAKE_COMMAND) + " --install " + vx::test::BuildPath(".") + " --prefix " + pattern +
                  "/prefix" + component,
              why) != 0)
      return "";
  return pattern;
}

User MakeUser(const std::string& tag, const std::string& home) {
  User user;
  // With tag "fax", process 1234567 gives vxfax34567. The same tag again in one process gives the
  // same name, which useradd refuses; the caller sees that as a User with an empty name.
  const std::string name = "vx" + tag + std::to_string(getpid() % 100000);
  if (Shell("useradd --create-home --home-dir " + home + " --shell /bin/sh --user-group " + name) != 0) return user;
  int status = 0;
  user.name = name;
  user.home = home;
  user.uid = uid_t(std::stoul(vx::test::RunCommand("id -u " + name, status)));
  user.gid = gid_t(std::stoul(vx::test::RunCommand("id -g " + name, status)));
  return user;
}

void RemoveUser(const User& user) {
  if (!user.name.empty()) Shell("userdel --remove " + user.name);
}

std::vector<std::string> LoginEnvironment(const User& user) {
  std::vector<std::string> env{"HOME=" + user.home, "USER=" + user.name, "LOGNAME=" + user.name, "SHELL=/bin/sh",
                               "PATH=/usr/local/bin:/usr/bin:/bin", "LANG=C.UTF-8", "TZ=UTC"};
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "ASAN_SYMBOLIZER_PATH", "UBSAN_SYMBOLIZER_PATH"})
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  return env;
}

pid_t SpawnAs(const User& user, const std::vector<std::string>& env, std::vector<std::string> argv,
              const std::string& log) {
  // execve wants null-terminated arrays of writable pointers, hence the argv taken by value and
  // the copy of `env`; both must outlive the arrays pointing into them.
  std::vector<char*> a, e;
  for (std::string& s : argv) a.push_back(s.data());
  a.push_back(nullptr);
  std::vector<std::string> copy = env;
  for (std::string& s : copy) e.push_back(s.data());
  e.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // Opened before the change of user, so the log can lie in a folder the user may not write to.
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
    }
    const int null = open("/dev/null", O_RDONLY);
    if (null >= 0) dup2(null, 0);
    const gid_t groups[] = {user.gid};
    // The order matters: after setuid the process may no longer change its groups. Exit code 126
    // means the change of user or folder failed, 127 that the program could not be executed.
    if (setgroups(1, groups) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0 || chdir(user.home.c_str()) != 0)
      _exit(126);
    execve(a[0], a.data(), e.data());
    _exit(127);
  }
  return pid;
}

int RunChildAs(const User& user, const std::vector<std::string>& env, const std::string& child,
               const std::string& scratch) {
  // The user may have no access to the build folder, so the program runs from a copy in the
  // scratch folder, made once and used again by later children.
  const std::string self = scratch + "/test-program";
  std::error_code ec;
  if (!fs::exists(self)) fs::copy_file("/proc/self/exe", self, ec);
  chmod(self.c_str(), 0755);
  const pid_t pid = SpawnAs(user, env, {self, "--vx-child", child}, scratch + "/" + child + ".log");
  return vx::test::WaitChild(pid, 60000);
}

std::vector<pid_t> ProcessesRunning(const std::string& program) {
  std::vector<pid_t> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code link_error;
    // The link holds the resolved absolute path, so `program` must be given that way. Processes
    // whose link cannot be read, zombies among them, are left out.
    if (fs::read_symlink(entry.path() / "exe", link_error) == program && !link_error) found.push_back(std::stoi(name));
  }
  return found;
}

std::vector<pid_t> ProcessesOf(uid_t uid) {
  std::vector<pid_t> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    struct stat st;
    // Zombies still have their folder here and are counted until reaped, unlike in
    // ProcessesRunning.
    if (stat(entry.path().c_str(), &st) == 0 && st.st_uid == uid) found.push_back(std::stoi(name));
  }
  return found;
}

}  // namespace vx::dist::testing
