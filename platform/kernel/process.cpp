// Processes: CreateProcess without a shell, what a child inherits, exit codes, waiting on a
// process, OpenProcess.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/kernel/command_line.h"
#include "platform/kernel/kernel_internal.h"
#include "platform/kernel/null_stream.h"
#include "platform/kernel/desktop_applets.h"
#include "platform/kernel/process_launch.h"
#include "platform/kernel/text.h"
#include "platform/kernel/this_program.h"

// Starts programs with fork and exec and follows them through waitable handles. Both CreateProcess
// forms end in Spawn, which settles program, arguments, environment and descriptors in the parent,
// forks, and learns over a pipe whether the exec worked. A detached reaper thread per child then
// collects the exit status and hands it to the ProcessObject behind the handles. A map under its
// own mutex lets OpenProcess find that same object again; a process that is not our child gets an
// object that goes by whether its id is still alive.
extern char** environ;

namespace vx::kernel {
namespace {

// A process behind a handle, in two kinds. For a child the reaper reports the end through Exited,
// so its state lives in the fields; for any other process nothing reports, and each question is
// answered by looking at the id.
class ProcessObject : public WaitableObject {
 public:
  ProcessObject(pid_t pid, bool child) : pid_(pid), child_(child) {}

  bool IsSignalledLocked(DWORD) override { return child_ ? exited_ : !ProcessAlive(pid_); }
  // A child needs no watching, since its reaper wakes the waiters. For another process nothing
  // here calls WakeWaitersLocked, so its id is given out instead.
  int WatchedProcessLocked() override { return child_ || exited_ ? 0 : pid_; }

  // Turns a waitpid status into the exit code. A code given to Terminate wins, as the status would
  // only show SIGKILL; otherwise a normal exit gives its own code and a signal gives 128 plus its
  // number, so SIGSEGV (11) reads as 139.
  void Exited(int status) {
    std::lock_guard<std::mutex> lock(state_mutex_);
    if (terminated_)
      exit_code_ = terminate_code_;
    else if (WIFEXITED(status))
      exit_code_ = static_cast<DWORD>(WEXITSTATUS(status));
    else if (WIFSIGNALED(status))
      exit_code_ = 128u + static_cast<DWORD>(WTERMSIG(status));
    // Set after the code and under the same lock, so whoever sees the process as ended also sees
    // its final code.
    exited_ = true;
    WakeWaitersLocked();
  }

  DWORD ExitCode() {
    std::lock_guard<std::mutex> lock(state_mutex_);
    if (child_) return exited_ ? exit_code_ : STILL_ACTIVE;
    // Another program's code is not ours to read: 0 once it has ended.
    return ProcessAlive(pid_) ? STILL_ACTIVE : 0;
  }

  // Kills the process without waiting for it: a child counts as ended once the reaper has run
  // Exited. A process that is already gone counts as success.
  bool Terminate(UINT code) {
    {
      std::lock_guard<std::mutex> lock(state_mutex_);
      // A collected child keeps the code it ended with, and its id, which the system may have
      // given to another process, gets no signal.
      if (exited_) return true;
      if (child_) {
        // Recorded before the kill, because the reaper may run Exited as soon as the signal lands
        // and must find the code there.
        terminated_ = true;
        terminate_code_ = code;
      }
    }
    return kill(pid_, SIGKILL) == 0 || errno == ESRCH;
  }

  pid_t pid() const { return pid_; }

 private:
  const pid_t pid_;
  const bool child_;
  // Set once by the reaper; stays false for a process that is not our child.
  bool exited_ = false;
  bool terminated_ = false;
  DWORD exit_code_ = STILL_ACTIVE;
  // Kept whole, where a wait status would hold just the low 8 bits of an exit code.
  DWORD terminate_code_ = 0;
};

// Our children by id, so OpenProcess on one of them shares the object that knows its exit code.
std::mutex g_children_mutex;
// Allocated once and not freed, so a detached reaper that is still running while the program exits
// does not meet a destroyed map. Callers hold g_children_mutex. The pointers are weak: the
// reaper's own reference keeps the object alive while the child runs.
std::map<pid_t, std::weak_ptr<ProcessObject>>& Children() {
  static auto* children = new std::map<pid_t, std::weak_ptr<ProcessObject>>;
  return *children;
}

// The main thread of a child: ends with it. A waitable of its own, so that a wait for all on the
// process and its thread locks two different objects.
class ThreadOfProcess : public WaitableObject {
 public:
  bool IsSignalledLocked(DWORD) override { return ended_; }
  void Ended() {
    std::lock_guard<std::mutex> lock(state_mutex_);
    ended_ = true;
    WakeWaitersLocked();
  }

 private:
  bool ended_ = false;
};

// Folders usually carry the execute bit too, so access alone would accept them; the regular-file
// test keeps them out.
bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The file to run for a program name: as given when it holds a '/', else from the program's
// folder, then PATH. A ".exe" ending is dropped when only the plain name exists.
std::string ResolveProgram(const std::string& name) {
  std::vector<std::string> candidates{name};
  // The shortened name comes second, so "tool.exe" is looked for in every folder before "tool" is
  // tried in any of them.
  if (name.size() > 4 && EqualsNoCase(name.substr(name.size() - 4), ".exe"))
    candidates.push_back(name.substr(0, name.size() - 4));
  for (const std::string& c : candidates) {
    if (c.find('/') != std::string::npos) {
      if (IsExecutableFile(c)) return c;
      continue;
    }
    std::vector<std::string> dirs{ThisProgramFolder()};
    const char* path = std::getenv("PATH");
    std::string p = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // Running while start <= size takes in the last piece, which has no ':' after it: "/a:/b"
    // gives "/a", then "/b", and start becomes 6, past the size of 5.
    while (start <= p.size()) {
      size_t end = p.find(':', start);
      if (end == std::string::npos) end = p.size();
      dirs.push_back(p.substr(start, end - start));
      start = end + 1;
    }
    for (const std::string& d : dirs) {
      if (d.empty()) continue;
      std::string full = d + "/" + c;
      if (IsExecutableFile(full)) return full;
    }
  }
  return std::string();
}

// Splits a block of NUL-terminated strings that ends with an empty one: "A=1", NUL, "B=2", NUL,
// NUL gives two entries, each step moving 3 + 1 units. A block that starts with NUL gives none,
// and the child then gets an empty environment rather than ours.
std::vector<std::string> EnvironmentBlock(LPVOID environment, bool wide) {
  std::vector<std::string> vars;
  if (wide) {
    for (const char16_t* p = static_cast<const char16_t*>(environment); *p;) {
      std::u16string_view var(p);
      vars.push_back(Utf16ToUtf8(var));
      p += var.size() + 1;
    }
  } else {
    for (const char* p = static_cast<const char*>(environment); *p;) {
      vars.emplace_back(p);
      p += vars.back().size() + 1;
    }
  }
  return vars;
}

// What the child's descriptors become, worked out before the fork: between fork and exec the
// child makes only async-signal-safe calls.
struct ChildPlan {
  int standard[3] = {-1, -1, -1};  // the descriptors that become the child's 0, 1 and 2
  std::vector<int> kept;           // inheritable descriptors (3 and up)
  std::vector<int> left_open;      // those and the report pipe, sorted: the rest is closed
  const ProcessCredentials* credentials = nullptr;
  std::string directory;
};

// The descriptor behind a file handle, or -1 when the handle leads to no file object; Spawn then
// uses the null stream.
int DescriptorOf(HANDLE handle) {
  auto file = LookupHandleAs<FileObject>(handle);
  return file ? file->Descriptor() : -1;
}

bool IsOpen(int fd) { return fcntl(fd, F_GETFD) >= 0; }

// Closes [low, high]; close_range where the kernel has it, else one at a time up to `limit`.
void CloseRange(int low, int high, int limit) {
  if (low > high) return;
  if (syscall(SYS_close_range, static_cast<unsigned>(low), static_cast<unsigned>(high), 0u) == 0) return;
  for (int fd = low; fd <= high && fd < limit; ++fd) close(fd);
}

// Sends errno up the pipe, where Spawn reads it as the reason for failure. Uses _exit because exit
// would run the parent's exit handlers and flush its copied stdio buffers a second time.
[[noreturn]] void ChildFails(int report_fd) {
  const int err = errno;
  ssize_t ignored = write(report_fd, &err, sizeof err);
  (void)ignored;
  _exit(127);
}

// In the child: standard streams, inherited descriptors, nothing else open, the account, the
// folder, the program. Any failure goes to `report_fd` (close-on-exec, so exec closes it).
[[noreturn]] void RunChild(const ChildPlan& plan, int report_fd, int limit, const char* program,
                           char* const* argv, char* const* envp) {
  // A signal mask and ignored signals survive exec, so without this reset the new program would
  // start with the forking thread's mask and perhaps with SIGPIPE ignored.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction dfl = {};
  dfl.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &dfl, nullptr);

  int moved[3];
  // All three are first copied to 3 or above, so that filling one slot cannot overwrite the source
  // of another. With 0 and 1 swapped, dup2(1, 0) done directly would destroy the old 0 before it
  // reached slot 1. The copies are closed again below or by exec.
  for (int i = 0; i < 3; ++i)
    if ((moved[i] = fcntl(plan.standard[i], F_DUPFD_CLOEXEC, 3)) < 0) ChildFails(report_fd);
  for (int i = 0; i < 3; ++i)
    if (dup2(moved[i], i) < 0) ChildFails(report_fd);
  // Clears close-on-exec, so these descriptors stay open in the new program.
  for (int fd : plan.kept) fcntl(fd, F_SETFD, 0);
  int low = 3;
  // Closes the gaps between the sorted descriptors. With 5, 7 and 9 to keep it closes 3 to 4, 6
  // and 8, and the call after the loop closes 10 and up. Neighbours leave an empty range, which
  // CloseRange skips.
  for (int keep : plan.left_open) {
    CloseRange(low, keep - 1, limit);
    low = keep + 1;
  }
  CloseRange(low, INT_MAX, limit);

  if (const ProcessCredentials* c = plan.credentials) {
    // The user id goes last: once it is given up, the process may no longer change its groups.
    if (setgroups(c->groups.size(), c->groups.data()) != 0 || setgid(c->gid) != 0 || setuid(c->uid) != 0)
      ChildFails(report_fd);
  }
  // Comes after the change of account, so access to the folder is checked for the new user.
  if (!plan.directory.empty() && chdir(plan.directory.c_str()) != 0) ChildFails(report_fd);
  execve(program, argv, envp);
  ChildFails(report_fd);
}

// Shared by all forms of CreateProcess. Returns only after the child has either reached its
// program or reported an error, so a failed exec or a bad folder shows up here as a failed call
// and not as a child that exits at once.
BOOL Spawn(const std::string* application, const std::string& command_line, LPVOID environment,
           bool wide_environment, const std::string* current_directory, bool inherit_handles,
           const STARTUPINFOW* startup, const ProcessCredentials* credentials, PROCESS_INFORMATION* info) {
  std::vector<std::string> args = SplitCommandLine(command_line);
  if (!application) {
    // A control-panel applet runs as the desktop's program for the same settings.
    auto desktop = DesktopAppletFor(args, [](const std::string& name) { return !ResolveProgram(name).empty(); });
    // An empty command means the applet is known but has no program to run it.
    if (desktop && desktop->empty()) return Fail(ERROR_FILE_NOT_FOUND);
    if (desktop) args = std::move(*desktop);
  }
  std::string program_name = application ? NormalizePath(*application) : std::string();
  if (program_name.empty()) {
    if (args.empty()) return Fail(ERROR_INVALID_PARAMETER);
    program_name = NormalizePath(args[0]);
  }
  // An application given with a blank command line still gets its name as argv[0].
  if (args.empty()) args.push_back(program_name);
  std::string program = ResolveProgram(program_name);
  if (program.empty()) return Fail(ERROR_FILE_NOT_FOUND);

  std::vector<char*> argv;
  // These pointers lead into the strings of args, so args must not change from here until the
  // fork.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_strings;
  std::vector<char*> envp;
  char** env = environ;
  if (environment) {
    env_strings = EnvironmentBlock(environment, wide_environment);
    for (auto& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);
    env = envp.data();
  }

  // Opened before the fork, so the child has a stand-by for each standard stream it is not given.
  const int null_fd = OpenNullStream();
  if (null_fd < 0) return FailWithErrno();
  ChildPlan plan;
  plan.credentials = credentials;
  if (current_directory) plan.directory = NormalizePath(*current_directory);
  const bool given_streams = inherit_handles && startup && (startup->dwFlags & STARTF_USESTDHANDLES);
  const HANDLE given[3] = {given_streams ? startup->hStdInput : nullptr,
                           given_streams ? startup->hStdOutput : nullptr,
                           given_streams ? startup->hStdError : nullptr};
  for (int i = 0; i < 3; ++i) {
    int fd = -1;
    // Without given handles, our own stream passes on when handles are inherited or when it is a
    // terminal. A redirected file or pipe is otherwise replaced by the null stream.
    if (given_streams) fd = DescriptorOf(given[i]);
    else if ((inherit_handles || isatty(i)) && IsOpen(i)) fd = i;
    plan.standard[i] = fd >= 0 ? fd : null_fd;
  }
  if (inherit_handles)
    for (int fd : InheritableDescriptors())
      if (fd > 2) plan.kept.push_back(fd);
  std::sort(plan.kept.begin(), plan.kept.end());
  plan.kept.erase(std::unique(plan.kept.begin(), plan.kept.end()), plan.kept.end());
  const int limit = static_cast<int>(sysconf(_SC_OPEN_MAX));

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    const int err = errno;
    close(null_fd);
    return FailWithErrno(err);
  }
  // The report pipe must outlive the closing in RunChild, or a later failure could not be told. It
  // is not in kept, so it stays close-on-exec.
  plan.left_open = plan.kept;
  plan.left_open.push_back(report[1]);
  std::sort(plan.left_open.begin(), plan.left_open.end());
  const pid_t pid = fork();
  if (pid == 0) RunChild(plan, report[1], limit, program.c_str(), argv.data(), env);
  // Saved at once, since the close calls below may change errno.
  const int fork_error = errno;
  // Our copy of the write end must go before the read, which would otherwise never see the end of
  // the pipe.
  close(report[1]);
  close(null_fd);
  if (pid < 0) {
    close(report[0]);
    return FailWithErrno(fork_error);
  }
  int child_error = 0;
  ssize_t got;
  // A successful exec closes the child's end and read gives 0; a failure delivers the errno value.
  while ((got = read(report[0], &child_error, sizeof child_error)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  if (got > 0) {
    // This child gets no reaper, so it is collected here and leaves no zombie.
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return FailWithErrno(child_error);
  }

  auto process = std::make_shared<ProcessObject>(pid, true);
  auto main_thread = std::make_shared<ThreadOfProcess>();
  {
    // Entered before the reaper starts, so the reaper's erase cannot come ahead of the insertion.
    std::lock_guard<std::mutex> lock(g_children_mutex);
    Children()[pid] = process;
  }
  // One reaper per child collects its exit status and signals the handle.
  std::thread([process, main_thread, pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // The thread is marked first: whoever is woken by the end of the process finds its thread
    // handle signalled as well.
    main_thread->Ended();
    process->Exited(status);
    std::lock_guard<std::mutex> lock(g_children_mutex);
    Children().erase(pid);
  }).detach();

  if (info) {
    info->hProcess = AddHandle(process);
    info->hThread = AddHandle(main_thread);
    info->dwProcessId = static_cast<DWORD>(pid);
    info->dwThreadId = static_cast<DWORD>(pid);  // the main thread's id is the process id
  }
  return TRUE;
}

}  // namespace
}  // namespace vx::kernel

using namespace vx::kernel;

namespace vx::kernel {

BOOL CreateProcessWithCredentials(const ProcessCredentials* credentials, LPCWSTR application,
                                  LPWSTR command_line, BOOL inherit_handles, DWORD flags,
                                  LPVOID environment, LPCWSTR current_directory,
                                  LPSTARTUPINFOW startup, LPPROCESS_INFORMATION info) {
  // One of the two must name the program; with just an application, its name also serves as the
  // command line.
  if (!application && !command_line) return Fail(ERROR_INVALID_PARAMETER);
  std::string app = Narrow(application);
  std::string dir = Narrow(current_directory);
  std::string line = command_line ? Narrow(command_line) : app;
  return Spawn(application ? &app : nullptr, line, environment, (flags & CREATE_UNICODE_ENVIRONMENT) != 0,
               current_directory ? &dir : nullptr, inherit_handles, startup, credentials, info);
}

}  // namespace vx::kernel

BOOL CreateProcessA(LPCSTR application, LPSTR command_line, LPSECURITY_ATTRIBUTES,
                    LPSECURITY_ATTRIBUTES, BOOL inherit_handles, DWORD flags, LPVOID environment,
                    LPCSTR current_directory, LPSTARTUPINFOA startup, LPPROCESS_INFORMATION info) {
  if (!application && !command_line) return Fail(ERROR_INVALID_PARAMETER);
  std::string app = application ? application : "";
  std::string dir = current_directory ? current_directory : "";
  std::string line = command_line ? command_line : app;
  // Only the flags and the standard handles of the startup record matter here; they sit at the
  // same places in both forms.
  STARTUPINFOW streams{};
  if (startup) {
    streams.dwFlags = startup->dwFlags;
    streams.hStdInput = startup->hStdInput;
    streams.hStdOutput = startup->hStdOutput;
    streams.hStdError = startup->hStdError;
  }
  return Spawn(application ? &app : nullptr, line, environment, (flags & CREATE_UNICODE_ENVIRONMENT) != 0,
               current_directory ? &dir : nullptr, inherit_handles, startup ? &streams : nullptr, nullptr,
               info);
}

BOOL CreateProcessW(LPCWSTR application, LPWSTR command_line, LPSECURITY_ATTRIBUTES,
                    LPSECURITY_ATTRIBUTES, BOOL inherit_handles, DWORD flags, LPVOID environment,
                    LPCWSTR current_directory, LPSTARTUPINFOW startup, LPPROCESS_INFORMATION info) {
  return CreateProcessWithCredentials(nullptr, application, command_line, inherit_handles, flags, environment,
                                      current_directory, startup, info);
}

// The mask picks which flags to change. Just the inherit flag is kept; other bits are accepted
// without effect.
BOOL SetHandleInformation(HANDLE object, DWORD mask, DWORD flags) {
  auto file = LookupHandleAs<FileObject>(object);
  if (!file) return FALSE;
  if (mask & HANDLE_FLAG_INHERIT) file->inheritable = (flags & HANDLE_FLAG_INHERIT) != 0;
  return TRUE;
}

BOOL GetHandleInformation(HANDLE object, LPDWORD flags) {
  if (!flags) return Fail(ERROR_INVALID_PARAMETER);
  auto file = LookupHandleAs<FileObject>(object);
  if (!file) return FALSE;
  *flags = file->inheritable ? HANDLE_FLAG_INHERIT : 0;
  return TRUE;
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exit_code) {
  if (!exit_code) return Fail(ERROR_INVALID_PARAMETER);
  std::shared_ptr<KernelObject> object = LookupHandle(process);
  // Must come before the ProcessObject lookup, because our own process is held by an object of
  // another type.
  if (object && object == CurrentProcessObject()) {
    *exit_code = STILL_ACTIVE;
    return TRUE;
  }
  auto p = LookupHandleAs<ProcessObject>(process);
  if (!p) return FALSE;
  *exit_code = p->ExitCode();
  return TRUE;
}

BOOL TerminateProcess(HANDLE process, UINT exit_code) {
  if (process == GetCurrentProcess()) {
    // _exit skips exit handlers and does not flush stdio, so buffered output is written out first.
    std::fflush(nullptr);
    _exit(static_cast<int>(exit_code));
  }
  auto p = LookupHandleAs<ProcessObject>(process);
  if (!p) return FALSE;
  if (!p->Terminate(exit_code)) return FailWithErrno();
  return TRUE;
}

HANDLE OpenProcess(DWORD, BOOL, DWORD process_id) {
  pid_t pid = static_cast<pid_t>(process_id);
  if (pid == getpid()) return AddHandle(CurrentProcessObject());
  {
    std::lock_guard<std::mutex> lock(g_children_mutex);
    auto it = Children().find(pid);
    // The entry may have lost its object already; the id is then treated like that of any other
    // process.
    if (it != Children().end())
      if (auto child = it->second.lock()) return AddHandle(child);
  }
  if (!ProcessAlive(pid)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return AddHandle(std::make_shared<ProcessObject>(pid, false));
}

DWORD GetProcessId(HANDLE process) {
  if (process == GetCurrentProcess()) return static_cast<DWORD>(getpid());
  // OpenProcess on our own id hands out the current process's object, which is no ProcessObject.
  if (auto object = LookupHandle(process); object && object == CurrentProcessObject())
    return static_cast<DWORD>(getpid());
  auto p = LookupHandleAs<ProcessObject>(process);
  return p ? static_cast<DWORD>(p->pid()) : 0;
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

// Unlike TerminateProcess on ourselves, this runs exit handlers and static destructors.
void ExitProcess(UINT exit_code) {
  std::fflush(nullptr);
  std::exit(static_cast<int>(exit_code));
}

// Reports success at once, without waiting or looking at the handle.
DWORD WaitForInputIdle(HANDLE, DWORD) { return 0; }
