// The listening window of a channel: peers connect to it by class and title, and each connection
// gets its own endpoint that shares the listening window. The owner walks the connections to read
// and write them; endpoints that are no longer connected (the peer disconnected, or its process
// ended) are dropped on the way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/kernel/types.h"
#include "shared/ChannelEndpoint.h"

namespace vx::shared {

// The list of connections a listener fills. An owner may give its own (to keep data per
// connection); the listener calls Add for each new endpoint and Remove before it deletes one.
class ConnectionList {
 public:
  virtual ~ConnectionList() = default;
  virtual void Add(ChannelEndpoint* endpoint) = 0;
  virtual void Remove(ChannelEndpoint* endpoint) = 0;
  virtual size_t Count() const = 0;
  virtual ChannelEndpoint* Get(size_t index) const = 0;
};

// The plain list a listener uses when its owner gives none.
class PlainConnectionList : public ConnectionList {
 public:
  void Add(ChannelEndpoint* endpoint) override { endpoints_.push_back(endpoint); }
  void Remove(ChannelEndpoint* endpoint) override;
  size_t Count() const override { return endpoints_.size(); }
  ChannelEndpoint* Get(size_t index) const override { return endpoints_[index]; }

 private:
  std::vector<ChannelEndpoint*> endpoints_;
};

inline constexpr size_t kDefaultMaxConnections = 100;

class ChannelListener {
 public:
  // Registers the class and creates the listening WS_POPUP window. `connections` stays the
  // owner's (the listener never frees it); without one the listener keeps its own.
  ChannelListener(HINSTANCE instance, const std::string& class_name, const std::string& title,
                  ConnectionList* connections = nullptr);
  ChannelListener(const ChannelListener&) = delete;
  ChannelListener& operator=(const ChannelListener&) = delete;
  // Deletes every endpoint in the list (without telling the peers) and destroys the window.
  virtual ~ChannelListener();

  bool HasWindow() const { return window_ != nullptr; }
  HWND Window() const { return window_; }
  void SetMaxConnections(size_t max) { max_connections_ = max; }
  size_t MaxConnections() const { return max_connections_; }

  // The listener's lock: held while a connection is added, and by the owner while it walks.
  void Lock() { mutex_.lock(); }
  void Unlock() { mutex_.unlock(); }

  // The first and next connected endpoints. Endpoints found disconnected, or whose peer window
  // no longer exists (asked of the window system at most once a second), are removed,
  // disconnected and deleted on the way. Call under the lock; nullptr at the end.
  ChannelEndpoint* First();
  ChannelEndpoint* Next();

  // Disconnects an endpoint, removes it from the list and deletes it.
  virtual void RemoveEndpoint(ChannelEndpoint* endpoint);

  // Connections that count toward the limit: the connected endpoints.
  size_t ConnectedCount() const;

 protected:
  // Makes the endpoint of a new connection (one that wraps the listening window).
  virtual ChannelEndpoint* CreateEndpoint();

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnCopyData(HWND sender, const void* data, size_t size, uintptr_t tag);
  ChannelEndpoint* Walk();
  bool StillConnected(ChannelEndpoint* endpoint);

  HINSTANCE instance_ = nullptr;
  std::string class_name_;
  bool class_acquired_ = false;
  HWND window_ = nullptr;
  uint32_t id_ = 0;
  std::unique_ptr<ConnectionList> own_list_;
  ConnectionList* connections_;
  size_t max_connections_ = kDefaultMaxConnections;
  size_t cursor_ = 0;
  bool check_peers_ = false;  // this walk asks whether each peer window still exists
  uint64_t last_peer_check_ms_ = 0;
  std::recursive_mutex mutex_;
};

}  // namespace vx::shared
