/*
 * Accepts channel connections on one hidden window and routes each WM_COPYDATA it receives.
 * WindowProc finds the listener through the identifier kept in the window, then OnCopyData treats
 * tag 0 as a connect or disconnect and another tag as the identifier of the endpoint the data is
 * for. A connect adds an endpoint to the connection list; a disconnect leaves it there, and a
 * later First/Next walk deletes it. The walk and the connect path share the list under a recursive
 * mutex.
 */
#include "shared/ChannelListener.h"

#include <algorithm>

#include "platform/kernel/clock.h"
#include "platform/user/user.h"
#include "shared/ChannelWindowClass.h"
#include "shared/IdTable.h"

namespace vx::shared {
namespace {

IdTable<ChannelListener>& Listeners() {
  static IdTable<ChannelListener> table;
  return table;
}

constexpr uint64_t kPeerCheckIntervalMs = 1000;

}  // namespace

void PlainConnectionList::Remove(ChannelEndpoint* endpoint) {
  // Keeps the order of the remaining entries, which Walk needs to find the next one at the same
  // index.
  endpoints_.erase(std::remove(endpoints_.begin(), endpoints_.end(), endpoint), endpoints_.end());
}

ChannelListener::ChannelListener(HINSTANCE instance, const std::string& class_name, const std::string& title,
                                 ConnectionList* connections)
    : instance_(instance), class_name_(class_name), connections_(connections) {
  if (!connections_) {
    own_list_ = std::make_unique<PlainConnectionList>();
    connections_ = own_list_.get();
  }
  id_ = Listeners().Add(this);
  class_acquired_ = AcquireChannelWindowClass(instance, class_name, &ChannelListener::WindowProc);
  if (!class_acquired_) return;
  window_ = CreateWindowExA(0, class_name.c_str(), title.c_str(), WS_POPUP, 0, 0, CW_USEDEFAULT, CW_USEDEFAULT,
                            nullptr, nullptr, instance, nullptr);
  // WindowProc cannot find the listener before this, which creation messages do not need: they go
  // to DefWindowProcA.
  if (window_) SetChannelWindowId(window_, id_);
}

ChannelListener::~ChannelListener() {
  // The identifier goes first, so WindowProc no longer finds this listener while its endpoints are
  // deleted.
  Listeners().Remove(id_);
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  while (connections_->Count() > 0) {
    ChannelEndpoint* endpoint = connections_->Get(connections_->Count() - 1);
    connections_->Remove(endpoint);
    delete endpoint;
  }
  // Windows refuses to unregister a class that still has a window, so the window goes before the
  // class.
  if (window_) DestroyWindow(window_);
  if (class_acquired_) ReleaseChannelWindowClass(instance_, class_name_);
}

ChannelEndpoint* ChannelListener::CreateEndpoint() { return new ChannelEndpoint(instance_, window_); }

void ChannelListener::RemoveEndpoint(ChannelEndpoint* endpoint) {
  // Walk calls this with the lock already held, so the mutex has to be recursive.
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  endpoint->Disconnect();
  connections_->Remove(endpoint);
  delete endpoint;
}

size_t ChannelListener::ConnectedCount() const {
  size_t n = 0;
  for (size_t i = 0; i < connections_->Count(); ++i)
    if (connections_->Get(i)->IsConnected()) ++n;
  return n;
}

bool ChannelListener::StillConnected(ChannelEndpoint* endpoint) {
  if (!endpoint->IsConnected()) return false;
  return check_peers_ ? endpoint->CheckPeer() : true;
}

ChannelEndpoint* ChannelListener::First() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  uint64_t now = vx::kernel::NowMonotonicMs();
  // A last check of 0 means none yet, so the first walk asks. After a check at 5000 ms, a walk at
  // 5999 does not ask and one at 6000 does. Next keeps using the flag set here.
  check_peers_ = last_peer_check_ms_ == 0 || now - last_peer_check_ms_ >= kPeerCheckIntervalMs;
  if (check_peers_) last_peer_check_ms_ = now;
  cursor_ = 0;
  return Walk();
}

ChannelEndpoint* ChannelListener::Next() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // If the caller removes the endpoint it was just given, the following entry slides to the cursor
  // and this step passes over it.
  ++cursor_;
  return Walk();
}

ChannelEndpoint* ChannelListener::Walk() {
  while (cursor_ < connections_->Count()) {
    ChannelEndpoint* endpoint = connections_->Get(cursor_);
    if (StillConnected(endpoint)) return endpoint;
    // The entry at the cursor goes; the next one moves into its place.
    RemoveEndpoint(endpoint);
  }
  return nullptr;
}

LRESULT ChannelListener::OnCopyData(HWND sender, const void* data, size_t size, uintptr_t tag) {
  if (tag != 0) {
    // Data for one of this listener's endpoints; any other identifier is stale or forged.
    ChannelEndpoint* endpoint = ChannelEndpoint::FromId(uint32_t(tag));
    // A tag wider than 32 bits is refused: 0x100000005 would otherwise be cut to 5 and could name
    // a real endpoint.
    if (!endpoint || uintptr_t(uint32_t(tag)) != tag) return 0;
    return endpoint->ReceiveData(window_, sender, data, size);
  }
  ControlMessage control;
  if (!DecodeControlMessage(data, size, &control)) return 0;
  switch (control.code) {
    case kChannelConnect: {
      // Identifier 0 could not serve as a data tag, since tag 0 marks control messages.
      if (control.value == 0 || !sender) return 0;
      std::lock_guard<std::recursive_mutex> lock(mutex_);
      if (ConnectedCount() >= max_connections_) {
        // Full: peers that have ended free their places before a newcomer is refused.
        for (size_t i = 0; i < connections_->Count(); ++i) connections_->Get(i)->CheckPeer();
        if (ConnectedCount() >= max_connections_) return 0;
      }
      ChannelEndpoint* endpoint = CreateEndpoint();
      if (!endpoint) return 0;
      connections_->Add(endpoint);
      endpoint->Accept(sender, control.value);
      // The peer tags its data with this identifier; the refusals above answer 0.
      return LRESULT(endpoint->Id());
    }
    case kChannelDisconnect: {
      ChannelEndpoint* endpoint = ChannelEndpoint::FromId(control.value);
      // Only the peer of one of this listener's endpoints may end it.
      if (endpoint && endpoint->OwnWindow() == window_ && endpoint->PeerWindow() == sender) endpoint->Disconnect();
      return 1;
    }
    default:
      return 0;
  }
}

LRESULT CALLBACK ChannelListener::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_COPYDATA) return DefWindowProcA(hwnd, msg, wParam, lParam);
  const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
  ChannelListener* self = Listeners().Find(ChannelWindowId(hwnd));
  if (!cds || !self || self->window_ != hwnd) return 0;
  return self->OnCopyData(reinterpret_cast<HWND>(wParam), cds->lpData, cds->cbData, cds->dwData);
}

}  // namespace vx::shared
