/*
 * Carries byte streams between two windows by WM_COPYDATA. Each endpoint takes an id from one
 * table shared by the whole process, and the window it creates stores that id, so the window
 * procedure can get from a window back to its object. A connect sends the caller's id under tag 0
 * and gets the peer's id as the result; later writes use that id as their tag, and the receiving
 * side queues the bytes until they are read. A write that times out, or finds the peer's window
 * gone, ends the connection on this side.
 */
#include "shared/ChannelEndpoint.h"

#include "platform/kernel/text.h"
#include "platform/user/user.h"
#include "shared/ChannelWindowClass.h"
#include "shared/IdTable.h"

namespace vx::shared {
namespace {

IdTable<ChannelEndpoint>& Endpoints() {
  static IdTable<ChannelEndpoint> table;
  return table;
}

WPARAM AsWParam(HWND window) { return reinterpret_cast<WPARAM>(window); }
HWND AsWindow(WPARAM value) { return reinterpret_cast<HWND>(value); }

// How long a notice to a peer that already missed a write may take: long enough to hand it to
// another process, too short to wait for that process to run.
constexpr UINT kNoticeTimeoutMs = 1;

}  // namespace

ChannelEndpoint::ChannelEndpoint(HINSTANCE instance, const std::string& class_name, const std::string& title,
                                 bool register_class)
    : instance_(instance), class_name_(class_name) {
  // The id comes before the window because the window is given it below. If the class cannot be
  // acquired, the endpoint stays without a window and Connect returns 0.
  id_ = Endpoints().Add(this);
  if (register_class) {
    class_acquired_ = AcquireChannelWindowClass(instance, class_name, &ChannelEndpoint::WindowProc);
    if (!class_acquired_) return;
  }
  own_window_ = CreateWindowExA(0, class_name.c_str(), title.c_str(), WS_POPUP, 0, 0, CW_USEDEFAULT,
                                CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
  if (own_window_) SetChannelWindowId(own_window_, id_);
}

ChannelEndpoint::ChannelEndpoint(HINSTANCE instance, const std::u16string& class_name, const std::u16string& title,
                                 bool register_class)
    : ChannelEndpoint(instance, vx::kernel::Utf16ToUtf8(class_name), vx::kernel::Utf16ToUtf8(title), register_class) {}

// The window remains its owner's: no id is stored on it here, and the destructor neither destroys
// it nor releases a class.
ChannelEndpoint::ChannelEndpoint(HINSTANCE instance, HWND existing_window) : wraps_existing_(true), instance_(instance) {
  own_window_ = existing_window;
  id_ = Endpoints().Add(this);
}

ChannelEndpoint::~ChannelEndpoint() {
  // Out of the table first: nothing that arrives from now on can reach this endpoint.
  Endpoints().Remove(id_);
  if (wraps_existing_) return;
  // The window goes before the class, since a class cannot be unregistered while a window of it
  // exists.
  if (own_window_) DestroyWindow(own_window_);
  if (class_acquired_) ReleaseChannelWindowClass(instance_, class_name_);
}

ChannelEndpoint* ChannelEndpoint::FromId(uint32_t id) { return id ? Endpoints().Find(id) : nullptr; }

// An existing connection is dropped first, so it is gone even when the new target is not found.
BOOL ChannelEndpoint::Connect(const char* target) {
  if (connected_) Disconnect();
  if (!target || !own_window_) return 0;
  ChannelTarget t = ParseChannelTarget(target);
  HWND found = FindWindowA(t.has_class ? t.class_name.c_str() : nullptr, t.title.c_str());
  if (!found) return 0;
  auto control = EncodeControlMessage(kChannelConnect, id_);
  bool timed_out = false;
  LRESULT result = SendCopyData(found, 0, control.data(), DWORD(control.size()), write_timeout_ms_, &timed_out);
  uint32_t remote = uint32_t(result);
  // Zero covers a refusal, a timeout and a failed send alike; the peer fields are set only after a
  // real id came back.
  if (remote == 0) return 0;
  peer_window_ = found;
  remote_id_ = remote;
  connected_ = 1;
  peer_lost_ = false;
  peer_stalled_ = false;
  return 1;
}

BOOL ChannelEndpoint::Connect(const char16_t* target) {
  return target ? Connect(vx::kernel::Utf16ToUtf8(target).c_str()) : 0;
}

// Returns 1 even without a peer. Bytes already queued are left for Read, which does not look at
// the connection.
BOOL ChannelEndpoint::Disconnect() {
  HWND peer = peer_window_;
  uint32_t remote = remote_id_;
  // Forget the peer before telling it, so its answer (a disconnect back) finds nothing to undo.
  peer_window_ = nullptr;
  connected_ = 0;
  if (peer && own_window_) {
    auto control = EncodeControlMessage(kChannelDisconnect, remote);
    bool timed_out = false;
    SendCopyData(peer, 0, control.data(), DWORD(control.size()), write_timeout_ms_, &timed_out);
  }
  return 1;
}

// A count of 0 reads nothing and asks how much is waiting.
int32_t ChannelEndpoint::Read(void* buffer, int32_t count) {
  if (count == 0) return queue_.Pending();
  return queue_.Read(static_cast<uint8_t*>(buffer), count);
}

// Returns the whole count or 0, never a part. If the peer refuses the block but its window still
// exists, the connection stays up.
int32_t ChannelEndpoint::Write(const void* buffer, int32_t count) {
  if (!connected_ || !peer_window_ || count < 0 || (count > 0 && !buffer)) return 0;
  bool timed_out = false;
  LRESULT result = SendCopyData(peer_window_, remote_id_, buffer, DWORD(count), write_timeout_ms_, &timed_out);
  if (result) return count;
  if (timed_out) {
    DropStalledPeer();
    return 0;
  }
  CheckPeer();  // a failed send to a window that is gone means the peer has ended
  return 0;
}

LRESULT SendChannelMessage(HWND from, HWND to, ULONG_PTR tag, const void* data, DWORD size, UINT timeout_ms,
                           bool* timed_out) {
  COPYDATASTRUCT cds;
  cds.dwData = tag;
  cds.cbData = size;
  cds.lpData = const_cast<void*>(data);
  *timed_out = false;
  const LPARAM lparam = reinterpret_cast<LPARAM>(&cds);
  // A timeout of 0 means waiting without limit.
  if (timeout_ms == 0) return SendMessageA(to, WM_COPYDATA, AsWParam(from), lparam);
  DWORD_PTR result = 0;
  // Cleared so that an ERROR_TIMEOUT seen below comes from this send and not an earlier call.
  SetLastError(0);
  if (SendMessageTimeoutA(to, WM_COPYDATA, AsWParam(from), lparam, SMTO_NORMAL, timeout_ms, &result))
    return LRESULT(result);
  *timed_out = GetLastError() == ERROR_TIMEOUT;
  return 0;
}

void NoticeStalledPeer(HWND from, HWND peer, uint32_t remote_id) {
  auto control = EncodeControlMessage(kChannelDisconnect, remote_id);
  bool timed_out = false;
  SendChannelMessage(from, peer, 0, control.data(), DWORD(control.size()), kNoticeTimeoutMs, &timed_out);
}

void ChannelEndpoint::DropStalledPeer() {
  // Both values are copied first because marking the peer stalled clears the window handle the
  // notice needs.
  HWND peer = peer_window_;
  uint32_t remote = remote_id_;
  MarkPeerStalled();
  NoticeStalledPeer(own_window_, peer, remote);
}

// A stalled peer also counts as lost; Accept or a successful Connect clears both flags.
void ChannelEndpoint::MarkPeerStalled() {
  LosePeer();
  peer_stalled_ = true;
}

bool ChannelEndpoint::CheckPeer() {
  if (connected_ && peer_window_ && !IsWindow(peer_window_)) LosePeer();
  return connected_ != 0;
}

void ChannelEndpoint::LosePeer() {
  peer_lost_ = true;
  peer_window_ = nullptr;
  connected_ = 0;
}

void ChannelEndpoint::Accept(HWND peer, uint32_t remote_id) {
  peer_window_ = peer;
  remote_id_ = remote_id;
  connected_ = 1;
  peer_lost_ = false;
  peer_stalled_ = false;
}

LRESULT ChannelEndpoint::ReceiveData(HWND window, HWND sender, const void* data, size_t size) {
  // Knowing the id is not enough: data is taken only from the connected peer's window.
  if (window != own_window_ || !connected_ || sender != peer_window_) return 0;
  return queue_.Append(static_cast<const uint8_t*>(data), size) ? 1 : 0;
}

LRESULT CALLBACK ChannelEndpoint::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_COPYDATA) return DefWindowProcA(hwnd, msg, wParam, lParam);
  const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
  if (!cds) return 0;
  HWND sender = AsWindow(wParam);
  uint32_t own_id = ChannelWindowId(hwnd);
  ChannelEndpoint* self = FromId(own_id);
  if (!self) return 0;
  if (cds->dwData != 0) {
    if (cds->dwData != own_id) return 0;  // addressed to another endpoint
    return self->ReceiveData(hwnd, sender, cds->lpData, cds->cbData);
  }
  // Tag 0 is a control message. If endpoint 7 connects to endpoint 12, it sends value 7, receives
  // 12 as the result, and tags its data with 12.
  ControlMessage control;
  if (!DecodeControlMessage(cds->lpData, cds->cbData, &control)) return 0;
  switch (control.code) {
    case kChannelConnect:
      if (control.value == 0 || !sender) return 0;
      self->Accept(sender, control.value);
      return LRESULT(own_id);
    // Here the value is the receiver's id, whereas a connect carries the sender's. A mismatch
    // changes nothing but is still answered with 1.
    case kChannelDisconnect:
      // The peer ends the stream: this side stops writing to it.
      if (control.value == own_id && sender == self->peer_window_) {
        self->peer_window_ = nullptr;
        self->connected_ = 0;
      }
      return 1;
    default:
      return 0;
  }
}

}  // namespace vx::shared
