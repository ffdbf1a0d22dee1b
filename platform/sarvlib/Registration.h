// One registration of a client application: its channel to the server, the window its
// notifications go to, the states it subscribed to, the server's events waiting to be handed on,
// its log walk and the print monitor's peer window.
//
// Events are never handed on from inside the channel window's message handling, where the
// server's thread is still blocked in its send: they are queued, a drain message is posted to the
// channel window, and the drain sends them to the client's window one by one. A call that waits
// for its reply serves only the messages sent to the thread meanwhile, so a client that calls the
// library while it handles a notification gets its reply.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/types.h"
#include "platform/user/user_types.h"
#include "platform/sarvlib/LogWalk.h"
#include "platform/sarvlib/ServerEvents.h"
#include "shared/ServerClient.h"

namespace vx::sarvlib {

class MonitorPeer;

// How long a call waits for the server's reply, and how long registration waits for a server it
// started to open its window.
inline constexpr int kReplyTimeoutMs = 15000;
inline constexpr int kServerStartTimeoutMs = 30000;
// The server program, started from the client's program folder when it does not run.
inline constexpr char kServerProgram[] = "sarvane";

class Registration {
 public:
  // Connects to the server (starting it when its window is absent) and registers; the new
  // registration's handle, or null.
  static HANDLE Create(const char* app_name, HWND event_window);
  // The registration of a handle, or nullptr (null, stale or forged handles).
  static Registration* Find(HANDLE app);
  // Unsubscribes, disconnects and ends the registration; false for an unknown handle.
  static bool Destroy(HANDLE app);

  ~Registration();

  // Sends a request and waits for its reply; false when the server did not take the request or
  // did not answer in time. A client the server dropped joins it again for the request. Events
  // that arrive meanwhile are queued for the drain.
  bool Ask(uint16_t command, int32_t argument, const void* body, size_t body_size,
           shared::channel::DecodedReply* reply);

  void SetMask(uint16_t mask) { mask_ = mask; }
  uint16_t Mask() const { return mask_; }
  HWND EventWindow() const { return event_window_; }
  const std::string& AppName() const { return app_name_; }
  LogWalk& Walk() { return walk_; }

  // Sends one notification to the client's window now, on a locked global block holding a copy
  // of `data` (freed after the send); lParam NULL when `data` is null. With `read_back`, what
  // the window left in the block is copied there (`size` bytes) before it is freed.
  LRESULT Notify(WPARAM operation, const void* data, size_t size, void* read_back = nullptr);
  // Posts the drain message (at most one waits at a time).
  void PostDrain();

 private:
  Registration(const std::string& app_name, HWND event_window);
  bool Connect();
  // Connects again to a running server that dropped this client, subscribed as before.
  bool Rejoin();
  // Waits for the reply to a request sent; events that arrive meanwhile are queued for the drain.
  bool AwaitReply(uint16_t command, shared::channel::DecodedReply* reply);
  void QueueEvents(std::vector<shared::channel::DecodedReply>& messages);
  void Drain();
  static LRESULT CALLBACK ChannelProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

  uint32_t id_ = 0;
  std::string app_name_;
  HWND event_window_ = nullptr;
  shared::ServerClient client_;
  WNDPROC endpoint_proc_ = nullptr;
  uint16_t mask_ = 0;
  std::deque<ClientEvent> pending_;
  bool drain_posted_ = false;
  int dispatching_ = 0;   // drains on the stack (a client may call us from a notification)
  bool doomed_ = false;   // unregistered from inside a drain: deleted when the drain ends
  LogWalk walk_;
  std::unique_ptr<MonitorPeer> peer_;
};

}  // namespace vx::sarvlib
