/*
 * Sends requests over the channel and collects the decoded replies for a caller that may wait.
 * Ask() builds on Send() and TakeMessages(): it sends once, then takes messages in turns until one
 * carries its command or the time is up. Messages are pumped on the calling thread, which must
 * therefore keep calling in to receive anything.
 */
#include "server/ServerClient.h"

#include <algorithm>
#include <memory>

#include "platform/kernel/clock.h"
#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "server/ServerComm.h"
#include "shared/MessageFramer.h"

namespace vx::server {

ServerClient::ServerClient(const std::string& title)
    : endpoint_(GetModuleHandleA(nullptr), "Tolvex Channel Client", title, true) {
  endpoint_.AttachFramer(std::make_unique<shared::MessageFramer>(&endpoint_));
}

ServerClient::~ServerClient() {
  if (endpoint_.IsConnected()) endpoint_.Disconnect();
}

bool ServerClient::Connect() { return endpoint_.Connect(kServerCommTarget) != 0; }

bool ServerClient::Send(uint16_t command, int32_t argument, const void* body, size_t body_size) {
  std::vector<uint8_t> request = EncodeRequest(command, argument, body, body_size);
  return endpoint_.FilteredWrite(request.data(), int32_t(request.size())) > 0;
}

// Writes the bytes as given, without EncodeRequest() or the filtered write that Send() uses, so
// the caller supplies the header too.
bool ServerClient::SendRaw(const std::vector<uint8_t>& bytes) {
  return endpoint_.Write(bytes.data(), int32_t(bytes.size())) == int32_t(bytes.size());
}

std::vector<DecodedReply> ServerClient::TakeMessages() {
  vx::user::PumpPendingMessages();
  std::vector<DecodedReply> out;
  auto* framer = static_cast<shared::MessageFramer*>(endpoint_.Framer());
  for (;;) {
    if (!framer->InPayload()) {
      // A header is taken only when all its bytes are there; a partial one waits for a later call.
      if (endpoint_.Read(nullptr, 0) < int32_t(shared::kFrameHeaderSize)) return out;
      framer->Read(nullptr, 0);
      continue;
    }
    std::vector<uint8_t> body(framer->Expected());
    if (framer->Read(body.data(), int32_t(body.size())) != int32_t(body.size())) return out;
    DecodedReply message;
    // A payload that does not decode is dropped, and the loop goes on with the next frame.
    if (DecodeReply(body.data(), body.size(), &message)) out.push_back(std::move(message));
  }
}

bool ServerClient::Ask(uint16_t command, int32_t argument, const void* body, size_t body_size, DecodedReply* reply,
                       int timeout_ms, std::vector<DecodedReply>* others) {
  if (!Send(command, argument, body, body_size)) return false;
  const uint64_t deadline = kernel::NowMonotonicMs() + uint64_t(timeout_ms);
  for (;;) {
    for (DecodedReply& m : TakeMessages()) {
      // Replies are matched by command alone, so a late answer to an earlier request with the same
      // command would be taken for this one.
      if (m.command == int16_t(command)) {
        *reply = std::move(m);
        return true;
      }
      if (others) others->push_back(std::move(m));
    }
    const uint64_t now = kernel::NowMonotonicMs();
    // Tested after the messages were taken, so even a timeout of 0 looks once at what is waiting.
    // With 30 ms left the wait below lasts at most 30 ms, with 500 left at most 50.
    if (now >= deadline) return false;
    // The reply arrives as a message sent to this thread: wait for it, not for a fixed time.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(std::min<uint64_t>(deadline - now, 50)), QS_ALLINPUT);
  }
}

}  // namespace vx::server
