#include "server/ClientOutbox.h"

#include "platform/user/user.h"
#include "shared/ChannelEndpoint.h"

namespace vx::server {

void ClientOutbox::State::Clear() {
  queue.clear();
  queued_bytes = 0;
}

void ClientOutbox::State::TakeBatch(std::vector<uint8_t>* batch) {
  batch->clear();
  while (!queue.empty() && (batch->empty() || batch->size() + queue.front().size() <= kClientBatchBytes)) {
    const std::vector<uint8_t>& frame = queue.front();
    batch->insert(batch->end(), frame.begin(), frame.end());
    queued_bytes -= frame.size();
    queue.pop_front();
  }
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
    if (s.closed || s.ending != Ending::kNone) return;
    if (s.queued_bytes + frame.size() > kClientQueueCapBytes) {
      s.ending = Ending::kFellBehind;  // the writer tells the client once its write is done
      s.Clear();
    } else {
      s.queued_bytes += frame.size();
      s.queue.push_back(std::move(frame));
    }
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

ClientOutbox::Ending ClientOutbox::Ended() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->ending;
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
  std::vector<uint8_t> batch;
  for (;;) {
    s.wake.wait(lock, [&s] { return s.closed || s.ending != Ending::kNone || !s.queue.empty(); });
    // An outbox that ended is told even when its owner has closed it meanwhile.
    if (s.ending != Ending::kNone || s.closed) break;
    s.TakeBatch(&batch);
    s.writing = true;
    lock.unlock();
    bool timed_out = false;
    const bool taken = shared::SendChannelMessage(s.own_window, s.peer_window, s.remote_id, batch.data(),
                                                  DWORD(batch.size()), s.timeout_ms, &timed_out) != 0;
    const bool gone = !taken && !timed_out && !IsWindow(s.peer_window);
    lock.lock();
    s.writing = false;
    if (s.ending == Ending::kNone) {
      if (timed_out) s.ending = Ending::kStopped;
      else if (gone) s.ending = Ending::kPeerGone;
    }
    // Writes the client refused for another reason are lost to it alone, as a direct write's.
  }
  const bool tell = s.ending == Ending::kStopped || s.ending == Ending::kFellBehind;
  s.closed = true;
  s.Clear();
  if (tell) {
    // From this thread, so the notice follows the last write on the same way; it waits for no
    // answer (a stopped client reads it when it runs again).
    lock.unlock();
    shared::NoticeStalledPeer(s.own_window, s.peer_window, s.remote_id);
    lock.lock();
  }
  s.finished = true;
}

}  // namespace vx::server
