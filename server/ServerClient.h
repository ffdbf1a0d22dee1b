// A client of the server's channel: connects to the server's listening window, sends requests
// and reads back replies and events whole. Used by the channel tool and by tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "server/ServerMessages.h"
#include "shared/ChannelEndpoint.h"

namespace vx::server {

class ServerClient {
 public:
  // Makes the client's window; `title` names it for the window system.
  explicit ServerClient(const std::string& title = "Tolvex channel client");
  ~ServerClient();

  bool Connect();
  bool IsConnected() const { return endpoint_.IsConnected(); }
  shared::ChannelEndpoint& Endpoint() { return endpoint_; }

  // One request in one frame; false when the server did not take it.
  bool Send(uint16_t command, int32_t argument, const void* body = nullptr, size_t body_size = 0);
  // Bytes as they are, without a frame header (for tests of malformed frames).
  bool SendRaw(const std::vector<uint8_t>& bytes);
  // Every whole message that has arrived (after serving this thread's pending messages).
  std::vector<DecodedReply> TakeMessages();
  // Sends a request and waits for the reply to it; messages of other commands that arrive
  // meanwhile (events) are kept in `others` when given. False on time-out. Replies and events
  // share their shape, so a subscribed client can take an event of list 1, 2, 4, 8 or 16 for the
  // reply to the command of that number: ask such commands while not subscribed.
  bool Ask(uint16_t command, int32_t argument, const void* body, size_t body_size, DecodedReply* reply,
           int timeout_ms = 10000, std::vector<DecodedReply>* others = nullptr);

 private:
  shared::ChannelEndpoint endpoint_;
};

}  // namespace vx::server
