// The communication library's exports over a transport. Handles are handed out per port name
// and stay the same for a port while the library is loaded. Callbacks run without the library's
// lock held, so a callback may call the library again.
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/hid/nqs_api.h"
#include "platform/hid/transport.h"

namespace vx::hid {
namespace {

constexpr int kInvalidParameter = 87;
constexpr int kNotReady = 21;
constexpr int kNotFound = 1168;
constexpr int kOpenFailed = 31;
constexpr int kMoreData = 234;

// `open` says that the channel was opened and not yet closed. `state` is separate: a successful
// Open sets it to 1, Close to 0, and a failed open or a failure notice to kStateFailed, the last
// while `open` stays true.
struct Device {
  DeviceInfo info;
  int handle = 0;
  int scanner = 0;
  bool open = false;
  int state = 0;
  NqsReportCallback report = nullptr;
  int report_value = 0;
  NqsNotificationCallback notify = nullptr;
  bool scanner_open = false;
};

class Library : public TransportSink {
 public:
  // Several clients of one process share the library: it stops with the last of them.
  int Initialize() {
    std::lock_guard<std::mutex> hold(lock_);
    // Only the first client starts a transport. A later one just adds to users_, so each
    // successful Initialize needs its own Uninitialize.
    if (transport_) {
      ++users_;
      return 0;
    }
    auto transport = MakeTransport();
    // The transport is kept only once it has started, so after a failure transport_ is still null
    // and the next call tries again.
    if (!transport->Start(this)) return kNotReady;
    transport_ = std::move(transport);
    users_ = 1;
    return 0;
  }

  int Uninitialize() {
    std::unique_ptr<Transport> transport;
    {
      std::lock_guard<std::mutex> hold(lock_);
      // With two clients the first call brings users_ from 2 to 1 and returns; the second brings
      // it to 0 and goes on to unload. A call with users_ already 0 finds no transport and also
      // returns 0.
      if (users_ > 0 && --users_ > 0) return 0;
      transport.swap(transport_);
      devices_.clear();
    }
    // Outside the lock, since Stop joins reader threads that may be waiting for lock_ in Report or
    // Notify.
    if (transport) transport->Stop();
    return 0;
  }

  int ClientId(int* id) {
    if (!id) return kInvalidParameter;
    std::lock_guard<std::mutex> hold(lock_);
    if (!transport_) return kNotReady;
    *id = ++last_client_;
    return 0;
  }

  // Lists the devices afresh; `local` and `network` pick the transports reported.
  int Enumerate(const char* which, NqsEnumHidCallback callback) {
    if (!which || !callback) return kInvalidParameter;
    std::string kind = which;
    bool local = kind == "ALL_TRANSPORT" || kind == "LOCAL_TRANSPORT";
    bool network = kind == "ALL_TRANSPORT" || kind == "NETWORK_TRANSPORT";
    if (!local && !network) return kInvalidParameter;
    std::vector<DeviceInfo> listed;
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (!transport_) return kNotReady;
      listed = transport_->List();
      // Devices that the filter below leaves out are remembered too, so a later lookup by port
      // finds them without another listing.
      for (const auto& info : listed) Remember(info);
    }
    // Walks the copy, so a callback that calls the library and changes devices_ does not disturb
    // the loop.
    for (const auto& info : listed) {
      bool is_local = info.transport == kTransportUsb;
      if ((is_local && local) || (!is_local && network))
        callback(0, info.printer.c_str(), info.port.c_str());
    }
    return 0;
  }

  int SpecificHandle(const char* port, int* handle, bool scanner) {
    if (!port || !handle) return kInvalidParameter;
    std::lock_guard<std::mutex> hold(lock_);
    if (!transport_) return kNotReady;
    Device* device = ByPort(port);
    if (!device) {
      // An unknown port may belong to a device plugged in since the last listing, so the transport
      // is asked once more before giving up.
      for (const auto& info : transport_->List()) Remember(info);
      device = ByPort(port);
    }
    if (!device) return kNotFound;
    *handle = scanner ? device->scanner : device->handle;
    return 0;
  }

  int TransportText(int handle, const char* property, char* buffer, int size, int* length) {
    if (!property || !buffer || size <= 0) return kInvalidParameter;
    std::lock_guard<std::mutex> hold(lock_);
    Device* device = ByHandle(handle);
    if (!device) return kNotFound;
    if (std::strcmp(property, kTransportProperty) != 0) return kInvalidParameter;
    const std::string& text = device->info.transport;
    // Equality fails too, as the terminating zero needs a byte: "USB1" fits a size of 5, while a
    // size of 4 returns kMoreData and writes neither buffer nor length.
    if (static_cast<int>(text.size()) >= size) return kMoreData;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    if (length) *length = static_cast<int>(text.size());
    return 0;
  }

  int Open(int handle) {
    std::lock_guard<std::mutex> hold(lock_);
    Device* device = ByHandle(handle);
    // ByHandle also matches scanner handles; the second test turns those away.
    if (!device || device->handle != handle || !transport_) return kNotFound;
    if (device->open) return 0;
    // The lock stays held while the channel opens. A reader started by the transport then waits in
    // Report or Notify until `open` and `state` are set; otherwise its first report could be
    // dropped and its failure overwritten with state 1.
    if (!transport_->Open(device->info)) {
      device->state = kStateFailed;
      return kOpenFailed;
    }
    device->open = true;
    device->state = 1;
    return 0;
  }

  int Close(int handle) {
    vx::hid::Transport* transport = nullptr;
    std::string port;
    {
      std::lock_guard<std::mutex> hold(lock_);
      Device* device = ByHandle(handle);
      if (!device || device->handle != handle || !transport_) return kNotFound;
      if (device->open) {
        transport = transport_.get();
        port = device->info.port;
      }
      device->open = false;
      device->state = 0;
      // Cleared before the channel closes, so a report that arrives meanwhile calls nobody. A
      // callback that Report has already copied may still be running.
      device->report = nullptr;
      device->notify = nullptr;
    }
    // Outside the lock: closing waits for the channel's reader, which may be delivering a report.
    if (transport) transport->Close(port);
    return 0;
  }

  int RegisterReports(int value, int handle, NqsReportCallback callback) {
    std::lock_guard<std::mutex> hold(lock_);
    Device* device = ByHandle(handle);
    if (!device || !device->open) return kNotFound;
    device->report = callback;
    device->report_value = value;
    // transport_ is not tested: a device can be open only while a transport is loaded, since
    // Uninitialize drops both under one lock.
    transport_->Journal(std::string(callback ? "register-reports " : "unregister-reports ") + device->info.port);
    return 0;
  }

  int RegisterNotifications(int handle, NqsNotificationCallback callback) {
    std::lock_guard<std::mutex> hold(lock_);
    Device* device = ByHandle(handle);
    if (!device || !device->open) return kNotFound;
    device->notify = callback;
    transport_->Journal(std::string(callback ? "register-notifications " : "unregister-notifications ") +
                        device->info.port);
    return 0;
  }

  int State(int handle, int* state) {
    if (!state) return kInvalidParameter;
    std::lock_guard<std::mutex> hold(lock_);
    Device* device = ByHandle(handle);
    if (!device) return kNotFound;
    *state = device->state;
    return 0;
  }

  int Scanner(int handle, bool open) {
    std::lock_guard<std::mutex> hold(lock_);
    Device* device = ByHandle(handle);
    if (!device || device->scanner != handle || !transport_) return kNotFound;
    if (open) {
      // Opens are not counted: opening twice reaches the transport once, and the first close ends
      // it, so a second close returns kNotFound.
      if (!device->scanner_open && !transport_->OpenScanner(device->info.port)) return kOpenFailed;
      device->scanner_open = true;
    } else {
      if (!device->scanner_open) return kNotFound;
      transport_->CloseScanner(device->info.port);
      device->scanner_open = false;
    }
    return 0;
  }

  void Report(const std::string& port, const uint8_t* bytes, size_t length) override {
    NqsReportCallback callback = nullptr;
    int value = 0, handle = 0;
    {
      std::lock_guard<std::mutex> hold(lock_);
      Device* device = ByPort(port);
      if (!device || !device->open) return;
      callback = device->report;
      value = device->report_value;
      handle = device->handle;
    }
    if (callback) callback(value, handle, bytes, static_cast<int>(length));
  }

  void Notify(const std::string& port, int code) override {
    NqsNotificationCallback callback = nullptr;
    int handle = 0;
    {
      std::lock_guard<std::mutex> hold(lock_);
      Device* device = ByPort(port);
      if (!device) return;
      // Stored before the callback runs, so a State call from inside it sees the new value. `open`
      // is left alone: after a failure, Open reaches the transport again only once Close has been
      // called.
      device->state = code == kNotifyOpenError ? kStateFailed : 1;
      callback = device->notify;
      handle = device->handle;
    }
    if (callback) callback(handle, kNotifyHid, code);
  }

 private:
  void Remember(const DeviceInfo& info) {
    if (Device* known = ByPort(info.port)) {
      // Only `info` is refreshed; handles, open flags and callbacks stay. A port first listed with
      // number 2 keeps handle 102 even if a later listing numbers it 1.
      known->info = info;
      return;
    }
    Device device;
    device.info = info;
    // ByHandle searches both kinds of handle at once, so the two ranges must not meet; they stay
    // apart for numbers below 4900.
    device.handle = 100 + info.number;
    device.scanner = 5000 + info.number;
    devices_.push_back(device);
  }
  // The pointer is good only while lock_ is held and until the next Remember, which may grow
  // devices_ and move its elements.
  Device* ByPort(const std::string& port) {
    for (auto& device : devices_)
      if (device.info.port == port) return &device;
    return nullptr;
  }
  // A handle handed out before the library was last loaded is found by listing again.
  Device* ByHandle(int handle) {
    // A handle that matches nothing costs a full listing on each call, made with the lock held.
    for (int pass = 0; pass < 2; ++pass) {
      for (auto& device : devices_)
        if (device.handle == handle || device.scanner == handle) return &device;
      if (pass == 0 && transport_)
        for (const auto& info : transport_->List()) Remember(info);
    }
    return nullptr;
  }

  std::mutex lock_;
  std::unique_ptr<vx::hid::Transport> transport_;
  std::vector<Device> devices_;
  int last_client_ = 0;
  int users_ = 0;
};

Library& TheLibrary() {
  // Built on first use and shared by the whole process; C++ runs this initialisation once even
  // when threads race to it.
  static Library library;
  return library;
}

}  // namespace
}  // namespace vx::hid

using vx::hid::TheLibrary;

#define NQS_EXPORT extern "C" __attribute__((visibility("default")))

NQS_EXPORT int NqsInitialize() { return TheLibrary().Initialize(); }
NQS_EXPORT int NqsUninitialize() { return TheLibrary().Uninitialize(); }
NQS_EXPORT int NqsGetClientId(int* id, const char*) { return TheLibrary().ClientId(id); }
NQS_EXPORT int NqsEnumWindowsHids(int, const char* transport, NqsEnumHidCallback callback) {
  return TheLibrary().Enumerate(transport, callback);
}
NQS_EXPORT int NqsEnumSpecificHid(int, const char* port, int* handle) {
  return TheLibrary().SpecificHandle(port, handle, false);
}
NQS_EXPORT int NqsEnumSpecificScanner(int, const char* port, int* handle) {
  return TheLibrary().SpecificHandle(port, handle, true);
}
NQS_EXPORT int NqsGetStringHid(int, int handle, const char* property, char* buffer, int size, int* length) {
  return TheLibrary().TransportText(handle, property, buffer, size, length);
}
NQS_EXPORT int NqsGetStringScanner(int, int handle, const char* property, char* buffer, int size, int* length) {
  return TheLibrary().TransportText(handle, property, buffer, size, length);
}
NQS_EXPORT int NqsOpenHid(int, int handle) { return TheLibrary().Open(handle); }
NQS_EXPORT int NqsCloseHid(int, int handle) { return TheLibrary().Close(handle); }
NQS_EXPORT int NqsRegisterForReportsHid(int id, int handle, NqsReportCallback callback) {
  // Null is refused here because RegisterReports takes it to mean unregister; 87 is
  // kInvalidParameter.
  if (!callback) return 87;
  return TheLibrary().RegisterReports(id, handle, callback);
}
NQS_EXPORT int NqsUnregisterForReportsHid(int id, int handle) {
  return TheLibrary().RegisterReports(id, handle, nullptr);
}
NQS_EXPORT int NqsRegisterForNotificationsHid(int, int handle, NqsNotificationCallback callback) {
  if (!callback) return 87;
  return TheLibrary().RegisterNotifications(handle, callback);
}
NQS_EXPORT int NqsUnregisterForNotificationsHid(int, int handle) {
  return TheLibrary().RegisterNotifications(handle, nullptr);
}
NQS_EXPORT int NqsGetCurrentStateHid(int, int handle, int* state) { return TheLibrary().State(handle, state); }
NQS_EXPORT int NqsOpenScanner(int, int handle) { return TheLibrary().Scanner(handle, true); }
NQS_EXPORT int NqsCloseScanner(int, int handle) { return TheLibrary().Scanner(handle, false); }
