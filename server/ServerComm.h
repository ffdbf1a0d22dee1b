// The server's side of the client channel. Clients find its listening window by class and title,
// connect, and send requests (one per frame) that are answered on the GUI thread's poll; any
// thread may queue events, which the poll hands to every subscribed connection.
//
// The poll never writes to a client: each connection's replies and events go to its outbox, which
// a thread of its own writes. A client that takes nothing for the time limit, or falls too far
// behind, is dropped (ClientOutbox.h), and delays nobody else meanwhile.
//
// Requests are served as soon as their whole frame has arrived, several per connection and poll.
// Two events are followed or preceded by a pause of three seconds, so that a client sees the state
// before the next change (a session that stopped, a job that failed finally); the pause delays the
// later events only: it never blocks the poll, requests or the threads that post events.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/kernel/types.h"
#include "server/ClientOutbox.h"
#include "server/LogSink.h"
#include "server/ServerMessages.h"
#include "server/ServerServices.h"
#include "shared/ChannelListener.h"

namespace vx::server {

inline constexpr size_t kServerMaxConnections = 100;
inline constexpr uint32_t kBroadcastPauseMs = 3000;
// Requests one connection may have served in one poll before the others get their turn.
inline constexpr int kRequestsPerConnectionPerPoll = 32;
// How long a client may take to accept one write before it counts as stopped and is disconnected.
inline constexpr uint32_t kClientWriteTimeoutMs = 3000;

class ServerComm : private shared::ConnectionList {
 public:
  // `close_main_window` runs for command 14 (it posts WM_CLOSE to the main window). `log` and the
  // services may be null (see SetServices).
  ServerComm(HINSTANCE instance, FaxListServices* fax_list, FaxLogServices* fax_log, LogSink* log,
             std::function<void()> close_main_window);
  ~ServerComm() override;
  ServerComm(const ServerComm&) = delete;
  ServerComm& operator=(const ServerComm&) = delete;

  // The services requests are served with; requests wait while either is missing.
  void SetServices(FaxListServices* fax_list, FaxLogServices* fax_log);

  bool HasWindow() const { return listener_->HasWindow(); }
  HWND Window() const { return listener_->Window(); }

  // Queues an event for every subscriber; safe from any thread. -1 when the data cannot be sent
  // (its length does not fit the event's 16-bit count).
  int PostEvent(int16_t list, int16_t operation, const void* data, size_t size);
  // Sends the queued events that are due, then serves the requests that have arrived.
  void ServerPoll();

  size_t ConnectionCount();
  size_t QueuedEvents() const;
  // Some client's outbox still holds or writes a message (tests wait for their clients' mail).
  bool WritesPending();

 private:
  struct QueuedEvent {
    std::vector<uint8_t> bytes;
    bool paused_before = false;  // the pause before it has been started
  };
  struct ServerConnection {
    shared::ChannelEndpoint* endpoint;
    uint16_t mask;
    std::unique_ptr<ClientOutbox> outbox;  // made with the first message
  };

  // ConnectionList, called by the listener.
  void Add(shared::ChannelEndpoint* endpoint) override;
  void Remove(shared::ChannelEndpoint* endpoint) override;
  size_t Count() const override { return connections_.size(); }
  shared::ChannelEndpoint* Get(size_t index) const override { return connections_[index].endpoint; }

  ServerConnection* Find(shared::ChannelEndpoint* endpoint);
  void Broadcast();
  void ServeRequests();
  // The identifiers of the connected endpoints, taken under the locks.
  std::vector<uint32_t> ConnectedIds();
  void QueueForSubscribers(const std::vector<uint8_t>& event);
  void ServeConnection(uint32_t id);
  // Takes the next whole request frame that has arrived on the endpoint.
  static bool TakeFrame(shared::ChannelEndpoint* endpoint, std::vector<uint8_t>* frame);
  // Queues one message for one client.
  void WriteTo(uint32_t id, const std::vector<uint8_t>& message);
  static void Queue(ServerConnection* connection, const std::vector<uint8_t>& message);
  // Disconnects the clients whose outbox ended (the listener's walk then removes them), and
  // frees the outboxes of removed connections whose writers have returned.
  void DropStalledClients();
  // Lets the outboxes write what they hold (the reply to a close request above all) before the
  // connections close, for the write time limit at most.
  void FlushOutboxes();
  // The reply to one request frame; empty for no reply.
  std::vector<uint8_t> Run(const uint8_t* frame, size_t size, shared::ChannelEndpoint* endpoint);
  std::vector<uint8_t> Refuse(const ChannelRequest& request);
  void Log(int category, const std::string& text);

  FaxListServices* fax_list_;
  FaxLogServices* fax_log_;
  LogSink* log_;
  std::function<void()> close_main_window_;
  std::vector<ServerConnection> connections_;
  std::vector<std::unique_ptr<ClientOutbox>> retired_outboxes_;  // closed, their writers ending
  std::unique_ptr<shared::ChannelListener> listener_;
  std::recursive_mutex request_lock_;  // taken before the listener's lock, never across a write
  mutable std::mutex event_lock_;      // only around the queue itself
  std::deque<QueuedEvent> events_;
  uint64_t events_held_until_ms_ = 0;
};

}  // namespace vx::server
