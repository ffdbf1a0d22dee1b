#include "shared/ServerClient.h"

#include <algorithm>
#include <memory>

#include "platform/kernel/clock.h"
#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "shared/MessageFramer.h"

namespace vx::shared {

using channel::DecodedReply;

ServerClient::ServerClient(const std::string& title, const std::string& window_class, Pump pump)
    : endpoint_(GetModuleHandleA(nullptr), window_class, title, true), pump_(pump) {
  endpoint_.AttachFramer(std::make_unique<MessageFramer>(&endpoint_));
}

ServerClient::~ServerClient() {
  if (endpoint_.IsConnected()) endpoint_.Disconnect();
}

bool ServerClient::Connect() { return endpoint_.Connect(channel::kServerCommTarget) != 0; }

ServerClient::Link ServerClient::CheckLink() {
  if (endpoint_.IsConnected()) return endpoint_.CheckPeer() ? Link::kOpen : Link::kServerGone;
  // Only the server's notice disconnects an endpoint whose peer was not found gone.
  return endpoint_.PeerLost() ? Link::kServerGone : Link::kDropped;
}

bool ServerClient::Send(uint16_t command, int32_t argument, const void* body, size_t body_size) {
  std::vector<uint8_t> request = channel::EncodeRequest(command, argument, body, body_size);
  return endpoint_.FilteredWrite(request.data(), int32_t(request.size())) > 0;
}

bool ServerClient::SendRaw(const std::vector<uint8_t>& bytes) {
  return endpoint_.Write(bytes.data(), int32_t(bytes.size())) == int32_t(bytes.size());
}

void ServerClient::ServeQueue() {
  if (pump_ == Pump::kAll) vx::user::PumpPendingMessages();
  else vx::user::ServeSentMessages();
}

std::vector<DecodedReply> ServerClient::TakeMessages() {
  ServeQueue();
  std::vector<DecodedReply> out = std::move(kept_);
  kept_.clear();
  auto* framer = static_cast<MessageFramer*>(endpoint_.Framer());
  std::vector<uint8_t> body;
  while (framer->TakeMessage(&body)) {
    DecodedReply message;
    if (channel::DecodeReply(body.data(), body.size(), &message)) out.push_back(std::move(message));
  }
  return out;
}

void ServerClient::WaitForMessages(int timeout_ms) {
  const DWORD wake = pump_ == Pump::kAll ? QS_ALLINPUT : QS_SENDMESSAGE;
  MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(std::max(timeout_ms, 0)), wake);
}

bool ServerClient::Ask(uint16_t command, int32_t argument, const void* body, size_t body_size, DecodedReply* reply,
                       int timeout_ms, std::vector<DecodedReply>* others,
                       bool (*is_event)(const DecodedReply&)) {
  return Send(command, argument, body, body_size) && Await(command, reply, timeout_ms, others, is_event);
}

bool ServerClient::Await(uint16_t command, DecodedReply* reply, int timeout_ms, std::vector<DecodedReply>* others,
                         bool (*is_event)(const DecodedReply&)) {
  const uint64_t deadline = kernel::NowMonotonicMs() + uint64_t(timeout_ms);
  uint64_t next_peer_check = 0;
  for (;;) {
    // The reply may come in one read with events sent after it, or replies to later requests (the
    // server's writer sends all it holds at once): they are kept as well as those before it.
    bool answered = false;
    std::vector<DecodedReply> rest;
    for (DecodedReply& m : TakeMessages()) {
      if (!answered && m.command == int16_t(command) && !(is_event && is_event(m))) {
        *reply = std::move(m);
        answered = true;
      } else {
        (others ? *others : rest).push_back(std::move(m));
      }
    }
    kept_ = std::move(rest);
    if (answered) return true;
    const uint64_t now = kernel::NowMonotonicMs();
    if (now >= deadline) return false;
    // A server that ended while we wait never answers: stop at once instead of at the time-out.
    if (now >= next_peer_check) {
      if (!endpoint_.CheckPeer()) return false;
      next_peer_check = now + 250;
    }
    // The reply arrives as a message sent to this thread: wait for it, not for a fixed time.
    WaitForMessages(int(std::min<uint64_t>(deadline - now, 50)));
  }
}

}  // namespace vx::shared
