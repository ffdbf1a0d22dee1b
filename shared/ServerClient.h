// A client of the server's channel: connects to the server's listening window, sends requests
// and reads back replies and events whole. The client library, the channel tool and tests use it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/ChannelEndpoint.h"
#include "shared/ChannelMessages.h"

namespace vx::shared {

class ServerClient {
 public:
  // How a waiting client serves its thread's queue: every pending message (a tool or a test that
  // has no message loop of its own), or only messages sent to the thread (a library inside
  // someone else's loop: their posted messages stay for them).
  enum class Pump { kAll, kSentOnly };

  // Makes the client's window of `window_class`; `title` names it for the window system.
  explicit ServerClient(const std::string& title = "Tolvex channel client",
                        const std::string& window_class = "Tolvex Channel Client", Pump pump = Pump::kAll);
  ~ServerClient();

  bool Connect();
  bool IsConnected() const { return endpoint_.IsConnected(); }
  ChannelEndpoint& Endpoint() { return endpoint_; }

  // One request in one frame; false when the server did not take it.
  bool Send(uint16_t command, int32_t argument, const void* body = nullptr, size_t body_size = 0);
  // Bytes as they are, without a frame header (for tests of malformed frames).
  bool SendRaw(const std::vector<uint8_t>& bytes);
  // Every whole message that has arrived (after serving this thread's pending messages).
  std::vector<channel::DecodedReply> TakeMessages();
  // Sends a request and waits for the reply to it; messages of other commands that arrive
  // meanwhile (events) are kept in `others` when given. False on time-out, or at once when the
  // server's window is gone. Replies and events share their shape, so a subscribed client can
  // take an event of list 1, 2, 4, 8 or 16 for the reply to the command of that number unless
  // `is_event` tells them apart (or such commands are asked while not subscribed).
  bool Ask(uint16_t command, int32_t argument, const void* body, size_t body_size, channel::DecodedReply* reply,
           int timeout_ms = 10000, std::vector<channel::DecodedReply>* others = nullptr,
           bool (*is_event)(const channel::DecodedReply&) = nullptr);
  // The waiting half of Ask, for a request already sent.
  bool Await(uint16_t command, channel::DecodedReply* reply, int timeout_ms,
             std::vector<channel::DecodedReply>* others = nullptr,
             bool (*is_event)(const channel::DecodedReply&) = nullptr);

 private:
  void ServeQueue();

  ChannelEndpoint endpoint_;
  Pump pump_;
};

}  // namespace vx::shared
