#include "server/ClientOutbox.h"

#include <algorithm>

#include "platform/kernel/clock.h"
#include "platform/user/user.h"
#include "shared/ChannelEndpoint.h"

namespace vx::server {

void ClientOutbox::State::Clear() {
  queue.clear();
  queued_bytes = 0;
  over_bound_since_ms = 0;
}

ClientOutbox::ClientOutbox(HWND own_window, HWND peer_window, uint32_t remote_id, uint32_t timeout_ms)
    : state_(std::make_shared<State>()) {
  state_->own_window = own_window;
  state_->peer_window = peer_window;
  state_->remote_id = remote_id;
  state_->timeout_ms = timeout_ms;
  writer_ = std::thread([state = state_] { Run(state); });
}

ClientOutbox::~ClientOutbox() {
  Close();
  if (Finished()) writer_.join();
  else writer_.detach();
}

void ClientOutbox::Push(std::vector<uint8_t> frame) {
  State& s = *state_;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.closed || s.finished) return;
    s.queued_bytes += frame.size();
    s.queue.push_back(std::move(frame));
    if (s.queued_bytes > kClientQueueBoundBytes && s.over_bound_since_ms == 0)
      s.over_bound_since_ms = kernel::NowMonotonicMs();
  }
  s.wake.notify_one();
}

void ClientOutbox::Close() {
  State& s = *state_;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.closed = true;
    s.Clear();
  }
  s.wake.notify_one();
}

bool ClientOutbox::Stalled(uint64_t now_ms) {
  State& s = *state_;
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.stalled && s.over_bound_since_ms != 0 && now_ms - s.over_bound_since_ms >= s.timeout_ms) {
    // Told while the writer may still be inside one write: the notice waits for no answer.
    s.stalled = s.closed = true;
    s.Clear();
    shared::NoticeStalledPeer(s.own_window, s.peer_window, s.remote_id);
    s.wake.notify_one();
  }
  return s.stalled;
}

bool ClientOutbox::PeerGone() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->peer_gone;
}

bool ClientOutbox::Finished() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->finished;
}

bool ClientOutbox::Idle() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->queue.empty() && !state_->writing;
}

void ClientOutbox::Run(const std::shared_ptr<State>& state) {
  State& s = *state;
  std::unique_lock<std::mutex> lock(s.mutex);
  for (;;) {
    s.wake.wait(lock, [&s] { return s.closed || !s.queue.empty(); });
    if (s.closed) break;
    std::vector<uint8_t> frame = std::move(s.queue.front());
    s.queue.pop_front();
    s.writing = true;
    lock.unlock();
    bool timed_out = false;
    const bool taken = shared::SendChannelMessage(s.own_window, s.peer_window, s.remote_id, frame.data(),
                                                  DWORD(frame.size()), s.timeout_ms, &timed_out) != 0;
    const bool gone = !taken && !timed_out && !IsWindow(s.peer_window);
    if (timed_out) shared::NoticeStalledPeer(s.own_window, s.peer_window, s.remote_id);
    lock.lock();
    s.writing = false;
    s.queued_bytes -= std::min(s.queued_bytes, frame.size());
    if (s.queued_bytes <= kClientQueueBoundBytes) s.over_bound_since_ms = 0;
    if (timed_out) s.stalled = true;
    if (gone) s.peer_gone = true;
    if (timed_out || gone) break;
    // A frame the client refused for another reason is lost to it alone, as a direct write's.
  }
  s.closed = true;
  s.Clear();
  s.finished = true;
}

}  // namespace vx::server
