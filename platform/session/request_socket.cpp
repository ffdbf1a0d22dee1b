// The request socket: one request per connection, answered on the server's own thread.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/session/session.h"

namespace vx::session {
namespace {

// The path must be shorter than sun_path, so the zeroed buffer still ends it with a null byte;
// empty paths are refused.
bool FillAddress(const std::string& path, sockaddr_un* address) {
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address->sun_path) return false;
  std::memcpy(address->sun_path, path.data(), path.size());
  return true;
}

// Succeeds only with the full size: 8 bytes arriving as 3 and 5 take two rounds, while an early
// end of stream fails. The five-second limit applies to each wait, not to the whole read.
bool ReadAll(int fd, void* data, size_t size) {
  auto* p = static_cast<char*>(data);
  while (size) {
    pollfd one = {fd, POLLIN, 0};
    if (poll(&one, 1, 5000) <= 0) return false;  // a silent peer does not hold the server
    ssize_t n = read(fd, p, size);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, const void* data, size_t size) {
  auto* p = static_cast<const char*>(data);
  while (size) {
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that could end
    // the process.
    ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

int Connect(const std::string& path) {
  sockaddr_un address;
  if (!FillAddress(path, &address)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    // close may change errno, so the connect error is saved for the caller.
    int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

}  // namespace

RequestServer::~RequestServer() { Stop(); }

// Returns 0 or an errno value. The handler runs on the thread started here, one request at a time,
// while further connections wait in the listen queue.
int RequestServer::Start(const std::string& path, Handler handler) {
  if (fd_ >= 0) return EBUSY;
  sockaddr_un address;
  if (!FillAddress(path, &address)) return ENAMETOOLONG;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return errno;
  unlink(path.c_str());  // a server that died left its socket behind
  // bind creates the socket file under this mask, leaving access to the owner alone. The mask is
  // process-wide, so it is restored at once.
  mode_t old = umask(077);
  int rc = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  umask(old);
  if (rc != 0 || listen(fd, 16) != 0 || pipe2(wake_, O_CLOEXEC) != 0) {
    int error = errno;
    close(fd);
    return error;
  }
  // Set before the thread starts, because the thread polls it; a non-negative value also marks the
  // server as running.
  fd_ = fd;
  path_ = path;
  thread_ = std::thread([this, handler = std::move(handler)] {
    for (;;) {
      pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) continue;
      // Checked before accept, so a stop takes precedence over a waiting connection.
      if (fds[1].revents) return;
      int peer = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (peer < 0) continue;
      uint32_t request[2];
      if (ReadAll(peer, request, sizeof request)) {
        // The parameter crosses as raw 32 bits in host byte order: -1 is sent as 0xFFFFFFFF and
        // becomes -1 again here.
        int32_t answer = handler(request[0], static_cast<int32_t>(request[1]));
        WriteAll(peer, &answer, sizeof answer);
      }
      close(peer);
    }
  });
  return 0;
}

// A request being handled finishes before join returns, and the descriptors are closed after that.
// Calling this from the handler would make the thread join itself.
void RequestServer::Stop() {
  if (fd_ < 0) return;
  char one = 1;
  (void)!write(wake_[1], &one, 1);
  thread_.join();
  close(fd_);
  close(wake_[0]);
  close(wake_[1]);
  fd_ = -1;
  unlink(path_.c_str());
}

int SendRequest(const std::string& path, uint32_t message, int32_t parameter, int32_t* answer) {
  int fd = Connect(path);
  if (fd < 0) return errno;
  uint32_t request[2] = {message, static_cast<uint32_t>(parameter)};
  int32_t reply = 0;
  // A failure after connecting is reported as EPIPE whatever its cause, and the caller's answer is
  // left unchanged.
  int rc = WriteAll(fd, request, sizeof request) && ReadAll(fd, &reply, sizeof reply) ? 0 : EPIPE;
  close(fd);
  if (rc == 0 && answer) *answer = reply;
  return rc;
}

// Connects and hangs up without sending, so the server's ReadAll meets the end of the stream and
// the handler is not called.
bool RequestServerListening(const std::string& path) {
  int fd = Connect(path);
  if (fd < 0) return false;
  close(fd);
  return true;
}

}  // namespace vx::session
