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

  // How the connection stands. The server ends a connection two ways: it drops a client that
  // took no data in time or fell too far behind, and tells it so (a disconnect arrives, read
  // with the messages before it); or it ends, and its window goes without a word.
  enum class Link { kOpen, kDropped, kServerGone };
  // Asks the window system whether the server's window is still there while the connection is
  // open; call it after TakeMessages, so that what came before a drop has been read.
  Link CheckLink();

  ChannelEndpoint& Endpoint() { return endpoint_; }

  // One request in one frame; false when the server did not take it.
  bool Send(uint16_t command, int32_t argument, const void* body = nullptr, size_t body_size = 0);
  // Bytes as they are, without a frame header (for tests of malformed frames).
  bool SendRaw(const std::vector<uint8_t>& bytes);
  // Every whole message that has arrived (after serving this thread's pending messages), those a
  // wait for a reply took in and kept first.
  std::vector<channel::DecodedReply> TakeMessages();
  // Waits until something is sent to this thread (posted too, with Pump::kAll) or `timeout_ms`
  // has passed; a reader that waits here takes each write as it comes.
  void WaitForMessages(int timeout_ms);
  // Sends a request and waits for the reply to it; the other messages that arrive meanwhile
  // (events, replies to later requests) go to `others` when given, else stay for TakeMessages
  // and the next wait. False on time-out, or at once when the server's window is gone. Replies and events share their shape, so a subscribed client can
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
  std::vector<channel::DecodedReply> kept_;  // taken in by a wait for another reply
};

}  // namespace vx::shared
