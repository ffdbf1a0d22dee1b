// Messages between processes: each process serves its windows on one Unix-domain socket; a thread
// reads the packets and hands each message to the target window's thread queue, so it is handled
// on that thread. A sending thread keeps its own connection to each process it talks to and reads
// its replies there, serving messages sent to it while it waits.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

#include "platform/user/crossproc/directory.h"
#include "platform/user/crossproc/packet.h"
#include "platform/user/internal.h"

namespace vx::user {
namespace {

void LogDropped(const std::string& why) {
  fprintf(stderr, "window transport: dropped a malformed packet (%s)\n", why.c_str());
}

// Writes all bytes, waiting when the socket is full.
bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n > 0) {
      data += n;
      size -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p = {fd, POLLOUT, 0};
      if (poll(&p, 1, 5000) <= 0) return false;
      continue;
    }
    return false;
  }
  return true;
}

bool ReadAll(int fd, uint8_t* data, size_t size) {
  while (size > 0) {
    ssize_t n = read(fd, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p = {fd, POLLIN, 0};
      if (poll(&p, 1, 5000) <= 0) return false;
      continue;
    }
    return false;
  }
  return true;
}

// ---- The serving side -----------------------------------------------------------------------
struct Connection {
  std::mutex write_mu;
  int fd = -1;
  std::vector<uint8_t> in;
};

void SendReply(const std::shared_ptr<Connection>& c, uint32_t seq, LRESULT result, uint32_t status,
               uint32_t error) {
  wire::Packet r;
  r.kind = wire::Kind::Reply;
  r.seq = seq;
  r.result = static_cast<int64_t>(result);
  r.status = status;
  r.error = error;
  std::vector<uint8_t> bytes = wire::Encode(r);
  std::lock_guard<std::mutex> lock(c->write_mu);
  if (c->fd >= 0) WriteAll(c->fd, bytes.data(), bytes.size());
}

void Deliver(wire::Packet&& p, const std::shared_ptr<Connection>& c) {
  HWND hwnd = VxUlongToHandle<HWND>(p.hwnd);
  auto w = FindWindowObject(hwnd);
  if (p.kind == wire::Kind::Post) {
    if (wire::CarriesPointer(p.msg) || p.msg == WM_COPYDATA)
      LogDropped("a posted message that carries a pointer");
    else if (w)
      PostToQueue(*w->queue, hwnd, p.msg, static_cast<WPARAM>(p.wparam), static_cast<LPARAM>(p.lparam));
    return;
  }
  if (!w) {
    SendReply(c, p.seq, 0, wire::kNoSuchWindow, ERROR_INVALID_WINDOW_HANDLE);
    return;
  }
  if (wire::CarriesPointer(p.msg)) {
    // Its lParam would be an address in the sender's memory.
    LogDropped("a message that carries a pointer");
    SendReply(c, p.seq, 0, wire::kDelivered, ERROR_INVALID_PARAMETER);
    return;
  }
  auto sm = std::make_shared<SentMessage>();
  sm->hwnd = hwnd;
  sm->msg = p.msg;
  sm->wparam = static_cast<WPARAM>(p.wparam);
  sm->lparam = static_cast<LPARAM>(p.lparam);
  sm->sender_pid = p.sender_pid;
  sm->sender_tid = p.sender_tid;
  if (p.has_copydata) {
    sm->payload = std::move(p.payload);
    sm->copydata.dwData = static_cast<ULONG_PTR>(p.copydata_data);
    sm->copydata.cbData = static_cast<DWORD>(sm->payload.size());
    sm->copydata.lpData = sm->payload.empty() ? nullptr : sm->payload.data();
    sm->lparam = reinterpret_cast<LPARAM>(&sm->copydata);
  } else if (p.msg == WM_COPYDATA) {
    sm->lparam = 0;  // no bytes came with it: never a foreign address
  }
  uint32_t seq = p.seq;
  std::weak_ptr<Connection> weak = c;
  sm->on_reply = [weak, seq](LRESULT result) {
    if (auto conn = weak.lock()) SendReply(conn, seq, result, wire::kDelivered, 0);
  };
  {
    std::lock_guard<std::mutex> lock(w->queue->mu);
    if (!w->queue->alive) {
      sm->on_reply(0);
      return;
    }
    w->queue->incoming.push_back(sm);
  }
  w->queue->Wake();
}

// Takes every whole packet from the connection's buffer; false when the stream is broken.
bool Consume(const std::shared_ptr<Connection>& c) {
  size_t pos = 0;
  bool ok = true;
  while (c->in.size() - pos >= wire::kHeaderSize) {
    uint32_t length;
    std::string why;
    if (!wire::DecodeHeader(c->in.data() + pos, c->in.size() - pos, &length, &why)) {
      LogDropped(why);
      ok = false;
      break;
    }
    if (c->in.size() - pos < length) break;
    wire::Packet p;
    if (!wire::Decode(c->in.data() + pos, length, &p, &why)) {
      // The header was sound, so the stream stays in step: only this packet goes.
      LogDropped(why);
    } else if (p.kind == wire::Kind::Reply) {
      LogDropped("reply on a serving connection");
    } else {
      Deliver(std::move(p), c);
    }
    pos += length;
  }
  c->in.erase(c->in.begin(), c->in.begin() + static_cast<std::ptrdiff_t>(pos));
  return ok;
}

void Close(const std::shared_ptr<Connection>& c) {
  std::lock_guard<std::mutex> lock(c->write_mu);
  if (c->fd >= 0) close(c->fd);
  c->fd = -1;
}

void Serve(int listen_fd) {
  std::map<int, std::shared_ptr<Connection>> conns;
  std::vector<pollfd> fds;
  for (;;) {
    fds.clear();
    fds.push_back({listen_fd, POLLIN, 0});
    for (auto& [fd, c] : conns) fds.push_back({fd, POLLIN, 0});
    int r = poll(fds.data(), fds.size(), -1);
    if (r < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents & POLLIN) {
      int fd = accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd >= 0) {
        auto c = std::make_shared<Connection>();
        c->fd = fd;
        conns[fd] = c;
      }
    }
    for (size_t i = 1; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      auto it = conns.find(fds[i].fd);
      if (it == conns.end()) continue;
      auto c = it->second;
      bool alive = true;
      uint8_t buf[65536];
      for (;;) {
        ssize_t n = read(fds[i].fd, buf, sizeof buf);
        if (n > 0) {
          c->in.insert(c->in.end(), buf, buf + n);
          // A peer that sends an endless packet is cut off rather than buffered for ever.
          if (c->in.size() > wire::kMaxPacket + wire::kHeaderSize) {
            LogDropped("oversized stream");
            alive = false;
            break;
          }
          // A short read took all there was; poll tells when more comes.
          if (static_cast<size_t>(n) < sizeof buf) break;
          continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        alive = false;  // end of stream or error
        break;
      }
      if (alive && !Consume(c)) alive = false;
      if (!alive) {
        conns.erase(it);
        Close(c);
      }
    }
  }
}

std::string& ServedSocket() {
  static std::string* path = new std::string;
  return *path;
}

void CleanupAtExit() {
  RemoveOwnEntries();
  if (!ServedSocket().empty()) unlink(ServedSocket().c_str());
}

// ---- The sending side -----------------------------------------------------------------------
struct Outgoing {
  std::map<std::pair<DWORD, uint64_t>, int> conns;
  std::map<uint32_t, wire::Packet> early_replies;  // replies to sends further out on the stack
  // Sends that timed out, with the process they went to: their late replies are dropped.
  std::map<uint32_t, std::pair<DWORD, uint64_t>> abandoned;
  // The process of each foreign window this thread sent to. A window never changes process, so
  // the directory is read again only when a send through a route finds no window there.
  std::map<DWORD, DirectoryEntry> routes;
  uint32_t seq = 0;
  ~Outgoing() {
    for (auto& [key, fd] : conns) close(fd);
  }
};
thread_local Outgoing t_out;

int ConnectTo(const DirectoryEntry& e) {
  auto key = std::make_pair(e.pid, e.start_time);
  if (auto it = t_out.conns.find(key); it != t_out.conns.end()) return it->second;
  std::string path = SocketPath(e.pid, e.start_time);
  sockaddr_un addr = {};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return -1;
  memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  t_out.conns[key] = fd;
  return fd;
}

void Disconnect(const DirectoryEntry& e) {
  auto key = std::make_pair(e.pid, e.start_time);
  if (auto it = t_out.conns.find(key); it != t_out.conns.end()) {
    close(it->second);
    t_out.conns.erase(it);
  }
  // No late reply can come on a closed connection.
  std::erase_if(t_out.abandoned, [&](const auto& a) { return a.second == key; });
}

bool Transmit(const DirectoryEntry& e, const wire::Packet& p, int* fd_out) {
  std::vector<uint8_t> bytes = wire::Encode(p);
  // A connection cached from before may have gone stale; one fresh attempt decides.
  for (int attempt = 0; attempt < 2; ++attempt) {
    int fd = ConnectTo(e);
    if (fd < 0) return false;
    if (WriteAll(fd, bytes.data(), bytes.size())) {
      *fd_out = fd;
      return true;
    }
    Disconnect(e);
  }
  return false;
}

// Reads one reply from a sending connection; false when the peer is gone or broke the protocol.
bool ReadReply(int fd, wire::Packet* out) {
  // Only replies come back on a sending connection, and they all have one size.
  uint8_t all[wire::kHeaderSize + wire::kReplyBodySize];
  if (!ReadAll(fd, all, sizeof all)) return false;
  std::string why;
  if (!wire::Decode(all, sizeof all, out, &why) || out->kind != wire::Kind::Reply) {
    LogDropped(why.empty() ? "not a reply" : why);
    return false;
  }
  return true;
}

// `undelivered` tells that the message surely did not reach a window procedure (nothing could be
// sent, or the process has no such window), so another route may be tried.
LRESULT SendThrough(const DirectoryEntry& target, UINT msg, WPARAM wp, LPARAM lp, UINT timeout_ms,
                    bool* ok, bool* undelivered) {
  *ok = false;
  *undelivered = false;
  if (wire::CarriesPointer(msg)) {
    SetError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  wire::Packet p;
  p.kind = wire::Kind::Send;
  p.seq = ++t_out.seq;
  p.hwnd = target.hwnd;
  p.msg = msg;
  p.wparam = wp;
  p.lparam = static_cast<uint64_t>(lp);
  p.sender_pid = ProcessId();
  p.sender_tid = CurrentThreadId();
  if (msg == WM_COPYDATA && lp) {
    auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lp);
    if (cds->cbData > wire::kMaxPayload || (cds->cbData && !cds->lpData)) {
      SetError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    p.has_copydata = true;
    p.copydata_data = cds->dwData;
    const uint8_t* bytes = static_cast<const uint8_t*>(cds->lpData);
    if (cds->cbData) p.payload.assign(bytes, bytes + cds->cbData);
    p.lparam = 0;
  }
  int fd;
  if (!Transmit(target, p, &fd)) {
    *undelivered = true;
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  ThreadQueue& q = CurrentQueue();
  uint64_t deadline = DeadlineAfter(timeout_ms);
  for (;;) {
    if (auto it = t_out.early_replies.find(p.seq); it != t_out.early_replies.end()) {
      wire::Packet r = std::move(it->second);
      t_out.early_replies.erase(it);
      if (r.status != wire::kDelivered) {
        *undelivered = true;
        SetError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
      }
      *ok = true;
      return static_cast<LRESULT>(r.result);
    }
    q.DrainWake();
    ServeIncoming(q);
    if (t_out.early_replies.count(p.seq)) continue;
    int timeout = TimeoutUntil(deadline);
    if (timeout == 0) {
      t_out.abandoned[p.seq] = {target.pid, target.start_time};
      SetError(ERROR_TIMEOUT);
      return 0;
    }
    short events = WaitWithQueue(q, fd, timeout);
    if (!events) continue;
    wire::Packet r;
    if (!(events & POLLIN) || !ReadReply(fd, &r)) {
      // The peer ended (or broke the protocol) while we waited.
      Disconnect(target);
      SetError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    if (t_out.abandoned.erase(r.seq) == 0) t_out.early_replies[r.seq] = std::move(r);
  }
}

}  // namespace

void EnsureServing() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::string path = SocketPath(ProcessId(), OwnStartTime());
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) {
      fprintf(stderr, "window transport: socket path too long: %s\n", path.c_str());
      return;
    }
    memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    unlink(path.c_str());
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 64) != 0) {
      fprintf(stderr, "window transport: cannot serve %s: %s\n", path.c_str(), strerror(errno));
      close(fd);
      return;
    }
    ServedSocket() = path;
    atexit(CleanupAtExit);
    std::thread(Serve, fd).detach();
  });
}

LRESULT SendToForeignWindow(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT timeout_ms, bool* ok) {
  DWORD handle = VxHandleToUlong(hwnd);
  bool undelivered = false;
  if (auto it = t_out.routes.find(handle); it != t_out.routes.end()) {
    DirectoryEntry route = it->second;
    LRESULT r = SendThrough(route, msg, wp, lp, timeout_ms, ok, &undelivered);
    if (!undelivered) return r;
    // The window or its process is gone: ask the directory, which also cleans stale entries.
    t_out.routes.erase(handle);
  }
  DirectoryEntry e;
  if (!IsForeignWindow(handle, &e)) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    *ok = false;
    return 0;
  }
  LRESULT r = SendThrough(e, msg, wp, lp, timeout_ms, ok, &undelivered);
  if (!undelivered) {
    if (t_out.routes.size() >= 256) t_out.routes.clear();  // a bound for threads that roam
    t_out.routes[handle] = e;
  }
  return r;
}

bool PostToProcess(const DirectoryEntry& target, UINT msg, WPARAM wp, LPARAM lp) {
  if (wire::CarriesPointer(msg)) {
    SetError(ERROR_MESSAGE_SYNC_ONLY);
    return false;
  }
  wire::Packet p;
  p.kind = wire::Kind::Post;
  p.seq = ++t_out.seq;
  p.hwnd = target.hwnd;
  p.msg = msg;
  p.wparam = wp;
  p.lparam = static_cast<uint64_t>(lp);
  p.sender_pid = ProcessId();
  p.sender_tid = CurrentThreadId();
  int fd;
  if (!Transmit(target, p, &fd)) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  return true;
}

}  // namespace vx::user
