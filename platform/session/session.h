// The desktop session a program runs in: its id, whether it is the active one, one instance of a
// program per session, the system's sleep notices, starting programs from argument vectors, and a
// small request socket for services that other processes of the session call.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vx::session {

// The login session of this process (sd-login), else $XDG_SESSION_ID, else "u" and the user id.
std::string SessionId();
// False only when the login manager says the session is not the active one.
bool SessionActive();

// An exclusive hold on "<run>/<name>.lock", released when the object goes or the process dies.
class InstanceLock {
 public:
  // nullptr when another process holds the name (`*taken` true) or the file cannot be made.
  static std::unique_ptr<InstanceLock> Acquire(const std::string& name, bool* taken);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

 private:
  explicit InstanceLock(int fd) : fd_(fd) {}
  int fd_;
};

// The login manager's PrepareForSleep signal on the system bus, under a delay inhibitor: the
// handler runs on the watch's thread with true before the system sleeps (the inhibitor is
// released once it returns) and false after it woke (the inhibitor is taken again).
class PowerWatch {
 public:
  PowerWatch() = default;
  ~PowerWatch();
  PowerWatch(const PowerWatch&) = delete;
  PowerWatch& operator=(const PowerWatch&) = delete;
  // False, with the reason, when there is no system bus or no login manager on it.
  bool Start(const std::string& who, std::function<void(bool sleeping)> handler, std::string* why);
  void Stop();

 private:
  struct State;
  struct StateDeleter {
    void operator()(State* state) const;
  };
  std::unique_ptr<State, StateDeleter> state_;
  std::thread thread_;
};

struct SpawnOptions {
  bool search_path = false;  // look the program up in PATH when it has no '/'
  bool wait = false;         // wait for it and give its exit code
  std::string directory;     // the child's working folder ("" = ours)
};
// Starts argv[0] with exactly these arguments; no shell is involved. A program not waited for
// runs in a session of its own and is reaped in the background. False when it cannot start.
bool Spawn(const std::vector<std::string>& argv, const SpawnOptions& options, int* exit_code = nullptr);

// Fixed-size requests over a Unix stream socket: a 32-bit message and a 32-bit parameter in,
// a 32-bit answer out, one request per connection.
class RequestServer {
 public:
  using Handler = std::function<int32_t(uint32_t message, int32_t parameter)>;
  RequestServer() = default;
  ~RequestServer();
  RequestServer(const RequestServer&) = delete;
  RequestServer& operator=(const RequestServer&) = delete;
  // Listens at `path` (made owner-only). 0, or the errno of the failure.
  int Start(const std::string& path, Handler handler);
  void Stop();
  bool running() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  int wake_[2] = {-1, -1};
  std::string path_;
  std::thread thread_;
};
// 0 with the answer; else the errno (ENOENT or ECONNREFUSED when no server listens), having sent
// nothing.
int SendRequest(const std::string& path, uint32_t message, int32_t parameter, int32_t* answer);
// Whether a server listens at `path`.
bool RequestServerListening(const std::string& path);

}  // namespace vx::session
