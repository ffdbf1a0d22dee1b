// What the server has to say to one client (its replies and events, in order, as whole frames),
// written by a thread of the client's own. The serving thread only queues: a client that stops
// taking its messages holds up its own writer, never the server or the other clients.
//
// A write the client does not take within the time limit ends the outbox (the client is told its
// stream is gone, and finds out when it runs again); so does a queue that stays over its bound for
// the time limit (a client that takes its messages, but slower than they come). The owner drops
// the connection of an ended outbox.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/kernel/types.h"

namespace vx::server {

// Bytes a client may have waiting before its time limit starts to run.
inline constexpr size_t kClientQueueBoundBytes = 1 << 20;

class ClientOutbox {
 public:
  // Writes from `own_window` to the client's `peer_window`, to its endpoint `remote_id`; each
  // write is bounded by `timeout_ms`, as is a queue over its bound.
  ClientOutbox(HWND own_window, HWND peer_window, uint32_t remote_id, uint32_t timeout_ms);
  // Closes; a writer still inside a write is left to end by itself (the client's thread may be
  // the one destroying the outbox, and cannot take the write meanwhile).
  ~ClientOutbox();
  ClientOutbox(const ClientOutbox&) = delete;
  ClientOutbox& operator=(const ClientOutbox&) = delete;

  // Queues one whole frame; ignored once the outbox has ended or closed.
  void Push(std::vector<uint8_t> frame);
  // The writer stops after the write in progress; what is still queued is dropped.
  void Close();

  // The client took no data in time (a write, or the queue over its bound past the limit as of
  // `now_ms`); the outbox has ended.
  bool Stalled(uint64_t now_ms);
  // A write found the client's window gone.
  bool PeerGone();
  // The writer thread has returned (after Close, or once the outbox ended).
  bool Finished();
  // Nothing is queued or being written.
  bool Idle();

 private:
  // What the writer thread shares with the outbox; it outlives the outbox while a write runs.
  struct State {
    HWND own_window;
    HWND peer_window;
    uint32_t remote_id;
    uint32_t timeout_ms;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::vector<uint8_t>> queue;
    size_t queued_bytes = 0;
    uint64_t over_bound_since_ms = 0;  // 0 while the queue is within its bound
    bool closed = false;
    bool stalled = false;
    bool peer_gone = false;
    bool finished = false;
    bool writing = false;
    void Clear();
  };
  static void Run(const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_;
  std::thread writer_;
};

}  // namespace vx::server
