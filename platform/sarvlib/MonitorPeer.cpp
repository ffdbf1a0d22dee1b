/*
 * Puts its own procedure on the endpoint's window and lets the endpoint's procedure handle each
 * message before it. Once a WM_COPYDATA has been taken in, a drain is posted, which moves the
 * gathered bytes into the reader and handles each whole message that comes out. Both kinds of
 * message reach the client's window through the owning registration, and a file-name request is
 * also answered on the same endpoint. The window finds its peer by an id kept in a window
 * property.
 */
#include "platform/sarvlib/MonitorPeer.h"

#include <cstring>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/sarvlib/Registration.h"
#include "platform/user/user.h"
#include "shared/IdTable.h"

namespace vx::sarvlib {

namespace monitor = shared::monitor;

namespace {

constexpr char kPeerProp[] = "SarvlibMonitorPeer";
constexpr UINT kPeerDrainMessage = WM_USER + 0x2A1;
constexpr WPARAM kNotifyJobDone = 1;
constexpr WPARAM kNotifyFileName = 2;

// The table is never destroyed, so a window message that comes late in the process's end can still
// look up an id.
shared::IdTable<MonitorPeer>& Peers() {
  static auto* table = new shared::IdTable<MonitorPeer>;
  return *table;
}

}  // namespace

std::string MonitorAnswer(const char* buffer, size_t buffer_size) {
  size_t length = strnlen(buffer, buffer_size);
  // strnlen gives the full buffer size when there is no NUL. With the 128-byte limit, a path of
  // 127 characters goes out as 128 bytes with its NUL, and one of 128 characters becomes the lone
  // NUL.
  if (length == buffer_size || length >= monitor::kJobDonePathSize) return std::string(1, '\0');
  return std::string(buffer, length + 1);
}

MonitorPeer::MonitorPeer(Registration* owner)
    : owner_(owner),
      endpoint_(GetModuleHandleA(nullptr), "FAXDLL_" + owner->AppName(), "TXClient_" + owner->AppName(), true) {
  id_ = Peers().Add(this);
  HWND window = endpoint_.OwnWindow();
  if (!window) return;
  // The id must be in place before the procedure is swapped, because PeerProc finds the peer
  // through it.
  SetPropA(window, kPeerProp, reinterpret_cast<HANDLE>(uintptr_t(id_)));
  endpoint_proc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MonitorPeer::PeerProc)));
}

MonitorPeer::~MonitorPeer() {
  // The id goes first, so PeerProc no longer finds this object. The endpoint is a member and
  // outlives this body, so its window can still be given its own procedure back.
  Peers().Remove(id_);
  HWND window = endpoint_.OwnWindow();
  if (window && endpoint_proc_) {
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(endpoint_proc_));
    RemovePropA(window, kPeerProp);
  }
}

void MonitorPeer::Drain() {
  // Cleared before any work, so bytes that arrive while a notification is being handled post a
  // drain of their own.
  drain_posted_ = false;
  // A new connection starts a new conversation: bytes a vanished monitor left are dropped.
  if (endpoint_.RemoteId() != reader_peer_) {
    reader_ = monitor::MonitorMessageReader();
    reader_peer_ = endpoint_.RemoteId();
  }
  int32_t pending = endpoint_.Read(nullptr, 0);
  if (pending > 0) {
    std::vector<uint8_t> bytes(size_t(pending), 0);
    int32_t n = endpoint_.Read(bytes.data(), pending);
    reader_.Append(bytes.data(), size_t(n));
  }
  monitor::MonitorMessageReader::Message message;
  while (reader_.Next(message)) Handle(message);
  if (reader_.failed()) {
    // Nothing more on this connection can be trusted: the monitor gives up waiting for us.
    endpoint_.Disconnect();
    reader_ = monitor::MonitorMessageReader();
  }
}

void MonitorPeer::Handle(const monitor::MonitorMessageReader::Message& message) {
  if (message.type == monitor::kFileNameRequest) {
    std::vector<char> buffer(MAX_PATH + 1, 0);
    // The one buffer is both the data sent and the place the window's text is copied back to. With
    // no event window it stays zeroed, and the answer is a lone NUL.
    owner_->Notify(kNotifyFileName, buffer.data(), buffer.size(), buffer.data());
    std::string answer = MonitorAnswer(buffer.data(), buffer.size());
    endpoint_.Write(answer.data(), int32_t(answer.size()));
    return;
  }
  std::vector<uint8_t> record;
  if (!monitor::EncodeJobDoneRecord(message.job_done, record)) return;
  owner_->Notify(kNotifyJobDone, record.data(), record.size());
}

LRESULT CALLBACK MonitorPeer::PeerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  MonitorPeer* self = Peers().Find(uint32_t(reinterpret_cast<uintptr_t>(GetPropA(hwnd, kPeerProp))));
  if (!self) return DefWindowProcA(hwnd, msg, wParam, lParam);
  if (msg == kPeerDrainMessage) {
    self->Drain();
    return 0;
  }
  LRESULT result = CallWindowProcA(self->endpoint_proc_, hwnd, msg, wParam, lParam);
  // The flag is set only when the post succeeds, so after a failed one the next WM_COPYDATA tries
  // again.
  if (msg == WM_COPYDATA && !self->drain_posted_ && PostMessageA(hwnd, kPeerDrainMessage, 0, 0))
    self->drain_posted_ = true;
  return result;
}

}  // namespace vx::sarvlib
