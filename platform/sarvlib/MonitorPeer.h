// The print monitor's peer: the endpoint window the monitor connects to ("FAXDLL_<app>" titled
// "TXClient_<app>"). The monitor writes each message as a 12-byte header and a body in two sends
// and no framer, so the bytes are gathered until a message is whole. Messages are handled from a
// posted drain, never inside the monitor's send:
//   file-name request  -> wParam 2 with a buffer of MAX_PATH + 1 bytes; the path the window wrote
//                         there (and its NUL) goes back to the monitor as bare bytes. A path of
//                         128 bytes or more cannot travel in the monitor's job record, so the
//                         monitor gets an empty answer instead and reports its error;
//   job done           -> wParam 1 with the 132-byte job record.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/kernel/types.h"
#include "platform/user/user_types.h"
#include "shared/ChannelEndpoint.h"
#include "shared/MonitorMessages.h"

namespace vx::sarvlib {

class Registration;

// The answer to a file-name request from what the window wrote into its buffer: the path and its
// NUL, or a lone NUL when the buffer holds no NUL or a path too long for the job record.
std::string MonitorAnswer(const char* buffer, size_t buffer_size);

class MonitorPeer {
 public:
  explicit MonitorPeer(Registration* owner);
  ~MonitorPeer();
  MonitorPeer(const MonitorPeer&) = delete;
  MonitorPeer& operator=(const MonitorPeer&) = delete;

  bool HasWindow() const { return endpoint_.HasWindow(); }

 private:
  static LRESULT CALLBACK PeerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void Drain();
  void Handle(const shared::monitor::MonitorMessageReader::Message& message);

  Registration* owner_;
  uint32_t id_ = 0;
  shared::ChannelEndpoint endpoint_;
  WNDPROC endpoint_proc_ = nullptr;
  shared::monitor::MonitorMessageReader reader_;
  uint32_t reader_peer_ = 0;  // the monitor connection the reader's bytes came from
  bool drain_posted_ = false;
};

}  // namespace vx::sarvlib
