// What the server has to say to one client (its replies and events, in order, as whole frames),
// written by a thread of the client's own. The serving thread only queues: a client that stops
// taking its messages holds up its own writer, never the server or the other clients.
//
// Each write carries every frame queued by then, up to kClientBatchBytes. A client takes what
// one write carries each time it serves its queue, so a client that looks only now and then
// gets all that piled up meanwhile; with one write a frame, such a client took one frame a look
// and fell behind any flood of events.
//
// The outbox ends, and its owner drops the connection, when the client
// - stopped: one write was not taken within the time limit. A client that takes its writes,
//   however slowly, is never stopped; one that takes nothing for the limit is, whatever its
//   queue holds. Meanwhile it costs only its own writer thread and its queue.
// - fell behind: its queue would pass kClientQueueCapBytes. Only a client that takes data, but
//   far slower than it comes, gets there (a stopped one is dropped first, unless a flood is
//   faster than the cap over the time limit).
// - is gone: a write found its window gone.
// A stopped client or one that fell behind is told its stream is gone, after the data it was
// sent, and finds out when it runs again.
//
// Memory per client: the queue, at most kClientQueueCapBytes, and the write in progress, at most
// kClientBatchBytes or one frame (a frame is at most a megabyte, the framer's limit).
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

// The most one write carries (whole frames; a larger frame goes alone): some 850 events of a
// send record (about 300 bytes framed) a write.
inline constexpr size_t kClientBatchBytes = 256 << 10;
// The most a client may have waiting. A client that is slow but not stopped takes at least one
// write of kClientBatchBytes every time limit; a flood such as two clients scheduling jobs as fast
// as the server takes them (some 11,100 events, 3.3 MB) fits the cap two and a half times, so a
// slow reader rides out such a flood whole. The cap bounds the server: its 100 connections hold
// 800 MiB at most, and only when every client reads and every one falls that far behind.
inline constexpr size_t kClientQueueCapBytes = 8 << 20;

class ClientOutbox {
 public:
  enum class Ending { kNone, kStopped, kFellBehind, kPeerGone };

  // Writes from `own_window` to the client's `peer_window`, to its endpoint `remote_id`; a write
  // the client does not take within `timeout_ms` stops the outbox.
  ClientOutbox(HWND own_window, HWND peer_window, uint32_t remote_id, uint32_t timeout_ms);
  // Closes; a writer still inside a write is left to end by itself (the client's thread may be
  // the one destroying the outbox, and cannot take the write meanwhile).
  ~ClientOutbox();
  ClientOutbox(const ClientOutbox&) = delete;
  ClientOutbox& operator=(const ClientOutbox&) = delete;

  // Queues one whole frame; ignored once the outbox has ended or closed. A frame that would take
  // the queue past its cap ends the outbox (fell behind) and frees the queue.
  void Push(std::vector<uint8_t> frame);
  // The writer stops after the write in progress; what is still queued is dropped.
  void Close();

  // Why the outbox ended (kNone while it runs, or once closed by its owner).
  Ending Ended();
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
    Ending ending = Ending::kNone;
    bool closed = false;
    bool finished = false;
    bool writing = false;
    void Clear();
    // Moves the oldest frames, up to kClientBatchBytes (at least one), into `batch`.
    void TakeBatch(std::vector<uint8_t>* batch);
  };
  static void Run(const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_;
  std::thread writer_;
};

}  // namespace vx::server
