// The window endpoint of a channel stream: a hidden window that receives the peer's WM_COPYDATA
// messages into the receive queue, and sends its own writes to the peer window with one
// synchronous WM_COPYDATA each.
//
// Identifiers: an endpoint is named by a 32-bit identifier from this process's table; its window
// keeps that identifier (never an address) in its extra bytes. A message naming an identifier that
// is unknown, belongs to another window, or comes from a window that is not the peer is ignored.
#pragma once

#include <cstdint>
#include <string>

#include "platform/kernel/types.h"
#include "shared/ChannelStream.h"

namespace vx::shared {

class ChannelListener;

// One data or control message (tag 0) from the window `from` to the peer window `to`, bounded by
// `timeout_ms` when that is non-zero; what the peer's window answered, 0 when it took nothing.
// `timed_out` tells a send the peer did not answer in time. Any thread may call it: a writer that
// runs beside its endpoint's thread uses it with the endpoint's windows and identifiers.
LRESULT SendChannelMessage(HWND from, HWND to, ULONG_PTR tag, const void* data, DWORD size, UINT timeout_ms,
                           bool* timed_out);
// Tells a peer that did not take a write in time that its stream is gone, without waiting for it:
// a stopped peer reads the notice when it runs again.
void NoticeStalledPeer(HWND from, HWND peer, uint32_t remote_id);

class ChannelEndpoint : public ChannelStream {
 public:
  // An endpoint with its own WS_POPUP window of `class_name` and `title`. With `register_class`
  // the class is registered for it (shared by endpoints of the same class in this process, and
  // unregistered with the last of them); when that fails no window is made and the endpoint
  // cannot connect.
  ChannelEndpoint(HINSTANCE instance, const std::string& class_name, const std::string& title,
                  bool register_class);
  // The same with UTF-16 names (the wide build of the print monitor); the window system sees the
  // same names, and the bytes on the wire are the same.
  ChannelEndpoint(HINSTANCE instance, const std::u16string& class_name, const std::u16string& title,
                  bool register_class);
  // An endpoint that uses a window it did not create (a listener's); it never destroys or
  // unregisters anything.
  ChannelEndpoint(HINSTANCE instance, HWND existing_window);
  ~ChannelEndpoint() override;

  BOOL Connect(const char* target) override;
  BOOL Connect(const char16_t* target);
  BOOL Disconnect() override;
  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override;

  // Bounds each write (and the disconnect notice) to `ms`; 0, the default, waits for ever. A
  // write the peer does not take in time drops the connection, as if the peer had ended: its
  // owner never waits twice on a stopped peer, and the peer finds the stream closed when it runs
  // again.
  void SetWriteTimeout(UINT ms) { write_timeout_ms_ = ms; }
  UINT WriteTimeout() const { return write_timeout_ms_; }

  // This endpoint's identifier: what the peer puts in dwData of its data messages.
  uint32_t Id() const { return id_; }
  bool HasWindow() const { return own_window_ != nullptr; }
  bool WrapsExistingWindow() const { return wraps_existing_; }
  // True once a write found the peer window gone (its process ended or it was destroyed); the
  // endpoint is then disconnected, and its owner can drop it.
  bool PeerLost() const { return peer_lost_; }
  // True once a bounded write found the peer not taking its data (the endpoint is then
  // disconnected and its peer counts as lost).
  bool PeerStalled() const { return peer_stalled_; }
  // Asks the window system whether the peer window still exists; marks the endpoint disconnected
  // and its peer lost when it does not. Returns whether the endpoint is still connected.
  bool CheckPeer();
  // A writer of the endpoint's own found the peer not taking its data and told it so: the
  // endpoint is disconnected and its peer counts as stalled.
  void MarkPeerStalled();

  // The endpoint named by `id` in this process, or nullptr.
  static ChannelEndpoint* FromId(uint32_t id);

 private:
  friend class ChannelListener;

  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

  // Records a peer that connected to this endpoint.
  void Accept(HWND peer, uint32_t remote_id);
  // Appends a data message when it is addressed to this endpoint on `window` by its peer.
  LRESULT ReceiveData(HWND window, HWND sender, const void* data, size_t size);
  void LosePeer();
  LRESULT SendCopyData(HWND to, ULONG_PTR tag, const void* data, DWORD size, UINT timeout_ms, bool* timed_out) {
    return SendChannelMessage(own_window_, to, tag, data, size, timeout_ms, timed_out);
  }
  // The peer did not take a write in time: the connection is dropped, and the peer is told
  // without waiting.
  void DropStalledPeer();

  uint32_t id_ = 0;
  bool wraps_existing_ = false;
  bool peer_lost_ = false;
  bool peer_stalled_ = false;
  UINT write_timeout_ms_ = 0;
  HINSTANCE instance_ = nullptr;
  std::string class_name_;
  bool class_acquired_ = false;
};

}  // namespace vx::shared
