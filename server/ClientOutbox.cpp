#include "server/ClientOutbox.h"

#include <algorithm>

#include "platform/kernel/clock.h"
#include "platform/user/user.h"
#include "shared/ChannelEndpoint.h"

namespace vx::server {

ClientOutbox::ClientOutbox(HWND own_window, HWND peer_window, uint32_t remote_id, uint32_t timeout_ms)
    : own_window_(own_window), peer_window_(peer_window), remote_id_(remote_id), timeout_ms_(timeout_ms) {
  writer_ = std::thread([this] { Run(); });
}

ClientOutbox::~ClientOutbox() {
  Close();
  writer_.join();
}

void ClientOutbox::Push(std::vector<uint8_t> message) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_ || finished_) return;
    queued_bytes_ += message.size();
    queue_.push_back(std::move(message));
    if (queued_bytes_ > kClientQueueBoundBytes && over_bound_since_ms_ == 0)
      over_bound_since_ms_ = kernel::NowMonotonicMs();
  }
  wake_.notify_one();
}

void ClientOutbox::Close() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    queue_.clear();
    queued_bytes_ = 0;
    over_bound_since_ms_ = 0;
  }
  wake_.notify_one();
}

bool ClientOutbox::Stalled(uint64_t now_ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!stalled_ && over_bound_since_ms_ != 0 && now_ms - over_bound_since_ms_ >= timeout_ms_) {
    // Told while the writer may still be busy with one write: the notice needs no answer.
    stalled_ = true;
    closed_ = true;
    queue_.clear();
    queued_bytes_ = 0;
    shared::NoticeStalledPeer(own_window_, peer_window_, remote_id_);
    wake_.notify_one();
  }
  return stalled_;
}

bool ClientOutbox::PeerGone() {
  std::lock_guard<std::mutex> lock(mutex_);
  return peer_gone_;
}

bool ClientOutbox::Finished() {
  std::lock_guard<std::mutex> lock(mutex_);
  return finished_;
}

size_t ClientOutbox::QueuedBytes() {
  std::lock_guard<std::mutex> lock(mutex_);
  return queued_bytes_;
}

void ClientOutbox::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return closed_ || !queue_.empty(); });
    if (closed_) break;
    std::vector<uint8_t> message = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    bool timed_out = false;
    const bool taken = shared::SendChannelMessage(own_window_, peer_window_, remote_id_, message.data(),
                                                  DWORD(message.size()), timeout_ms_, &timed_out) != 0;
    const bool gone = !taken && !timed_out && !IsWindow(peer_window_);
    if (timed_out) shared::NoticeStalledPeer(own_window_, peer_window_, remote_id_);
    lock.lock();
    queued_bytes_ -= std::min(queued_bytes_, message.size());
    if (queued_bytes_ <= kClientQueueBoundBytes) over_bound_since_ms_ = 0;
    if (timed_out) stalled_ = true;
    if (gone) peer_gone_ = true;
    if (timed_out || gone) break;
    // A message the client refused for another reason is lost to it alone, as a direct write's.
  }
  closed_ = true;
  queue_.clear();
  queued_bytes_ = 0;
  finished_ = true;
}

}  // namespace vx::server
