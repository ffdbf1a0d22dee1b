/*
 * Asks sd-login about the login session, holds named locks through flock, and starts programs with
 * posix_spawn. The parts share no state: an InstanceLock owns one descriptor from Acquire to its
 * destructor, and Spawn either waits for the child itself or leaves its pid to a detached thread.
 */
#include "platform/session/session.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <systemd/sd-login.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/kernel/system_root.h"

extern char** environ;

namespace vx::session {

std::string SessionId() {
  char* id = nullptr;
  if (sd_pid_get_session(0, &id) >= 0 && id) {
    std::string session = id;
    free(id);
    return session;
  }
  const char* env = getenv("XDG_SESSION_ID");
  // An empty variable counts as unset; user 1000 then gets "u1000".
  if (env && *env) return env;
  return "u" + std::to_string(getuid());
}

bool SessionActive() {
  char* id = nullptr;
  if (sd_pid_get_session(0, &id) < 0 || !id) return true;
  int active = sd_session_is_active(id);
  free(id);
  // A negative result is an error, not a "no", so it counts as active too.
  return active != 0;
}

std::unique_ptr<InstanceLock> InstanceLock::Acquire(const std::string& name, bool* taken) {
  if (taken) *taken = false;
  std::string path = vx::kernel::RootPath(vx::kernel::RootArea::Run, name + ".lock");
  // Without O_CLOEXEC a program started from here would inherit the descriptor and keep the lock
  // held after this process ended.
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // errno is read before close(), which may change it.
    if (taken) *taken = errno == EWOULDBLOCK;
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<InstanceLock>(new InstanceLock(fd));
}

InstanceLock::~InstanceLock() { close(fd_); }

bool Spawn(const std::vector<std::string>& argv, const SpawnOptions& options, int* exit_code) {
  if (argv.empty() || argv[0].empty()) return false;
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!options.directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.directory.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (!options.wait) posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  int rc = options.search_path
               ? posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ)
               : posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  if (!options.wait) {
    // The pid is captured by value because Spawn returns while the thread still waits; without the
    // waitpid the ended child would stay a zombie.
    std::thread([pid] {
      int status = 0;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
    return true;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  // A child ended by a signal gives 128 plus its number, so SIGKILL (9) gives 137.
  if (exit_code) *exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return true;
}

}  // namespace vx::session
