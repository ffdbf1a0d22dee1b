// The real transport: USB all-in-one devices are the hidraw nodes whose USB device also carries
// a printer-class interface. Each open channel has a reader thread that hands input reports on;
// a read error reports the channel as failed. Network devices are not discovered.
#include <hidapi/hidapi.h>
#include <libudev.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include "platform/hid/transport.h"

namespace vx::hid {
namespace {

std::string Attribute(udev_device* device, const char* name) {
  const char* value = device ? udev_device_get_sysattr_value(device, name) : nullptr;
  return value ? value : "";
}

// The search covers the USB device and the nodes below it, and both conditions must hold, so one
// interface of class 07 is enough. The value is compared as text, hence the leading zero.
bool HasPrinterInterface(udev* context, udev_device* usb_device) {
  udev_enumerate* walk = udev_enumerate_new(context);
  udev_enumerate_add_match_parent(walk, usb_device);
  udev_enumerate_add_match_sysattr(walk, "bInterfaceClass", "07");
  udev_enumerate_scan_devices(walk);
  bool found = udev_enumerate_get_list_entry(walk) != nullptr;
  udev_enumerate_unref(walk);
  return found;
}

// Held by pointer because the reader keeps its address: moving the unique_ptr into and out of the
// map leaves the Channel where it is.
struct Channel {
  hid_device* device = nullptr;
  std::atomic<bool> stop{false};
  std::thread reader;
};

class HidrawTransport : public Transport {
 public:
  ~HidrawTransport() override { Stop(); }

  bool Start(TransportSink* sink) override {
    sink_ = sink;
    return hid_init() == 0;
  }

  void Stop() override {
    std::map<std::string, std::unique_ptr<Channel>> channels;
    {
      std::lock_guard<std::mutex> hold(lock_);
      channels.swap(channels_);
    }
    // Joined outside the lock, since a reader may be inside a callback that opens or closes a
    // channel and needs lock_. When the destructor calls Stop again, the map is already empty.
    for (auto& [port, channel] : channels) Finish(*channel);
    hid_exit();
  }

  std::vector<DeviceInfo> List() override {
    std::vector<DeviceInfo> devices;
    udev* context = udev_new();
    if (!context) return devices;
    udev_enumerate* walk = udev_enumerate_new(context);
    udev_enumerate_add_match_subsystem(walk, "hidraw");
    udev_enumerate_scan_devices(walk);
    for (udev_list_entry* entry = udev_enumerate_get_list_entry(walk); entry;
         entry = udev_list_entry_get_next(entry)) {
      udev_device* node = udev_device_new_from_syspath(context, udev_list_entry_get_name(entry));
      if (!node) continue;
      // The parent belongs to `node` and gets no unref of its own; it goes when `node` is
      // released, so its attributes are read before that.
      udev_device* usb = udev_device_get_parent_with_subsystem_devtype(node, "usb", "usb_device");
      const char* path = udev_device_get_devnode(node);
      if (usb && path && HasPrinterInterface(context, usb)) {
        std::string name = Attribute(usb, "manufacturer") + " " + Attribute(usb, "product");
        DeviceInfo device{path, name, "USB1"};
        // For hidraw3 this is 3, from which the library makes handle 103 and scanner handle 5003.
        device.number = std::atoi(udev_device_get_sysnum(node) ? udev_device_get_sysnum(node) : "0");
        devices.push_back(device);
      }
      udev_device_unref(node);
    }
    udev_enumerate_unref(walk);
    udev_unref(context);
    return devices;
  }

  bool Open(const DeviceInfo& device) override {
    hid_device* handle = hid_open_path(device.port.c_str());
    if (!handle) return false;
    auto channel = std::make_unique<Channel>();
    channel->device = handle;
    Channel* raw = channel.get();
    std::string port = device.port;
    channel->reader = std::thread([this, raw, port] {
      unsigned char report[64];
      while (!raw->stop) {
        // Returns 0 when 200 ms pass without a report, so the loop looks at `stop` regularly and
        // Finish does not wait long on a silent device.
        int n = hid_read_timeout(raw->device, report, sizeof report, 200);
        if (n < 0) {
          // Code 2 is kNotifyOpenError. The thread ends here, but the channel stays in the map
          // until Close or Stop joins it and closes the device.
          sink_->Notify(port, 2);
          return;
        }
        if (n > 0) sink_->Report(port, report, static_cast<size_t>(n));
      }
    });
    std::lock_guard<std::mutex> hold(lock_);
    // Expects no channel under this port: replacing one would destroy a std::thread that is still
    // joinable, which terminates the program.
    channels_[device.port] = std::move(channel);
    return true;
  }

  void Close(const std::string& port) override {
    std::unique_ptr<Channel> channel;
    {
      std::lock_guard<std::mutex> hold(lock_);
      auto it = channels_.find(port);
      if (it == channels_.end()) return;
      channel = std::move(it->second);
      channels_.erase(it);
    }
    Finish(*channel);
  }

  // The scanner channel belongs to the scanning program (SANE); keeping it "open" is a count.
  bool OpenScanner(const std::string&) override { return true; }
  void CloseScanner(const std::string&) override {}
  void Journal(const std::string&) override {}

 private:
  static void Finish(Channel& channel) {
    channel.stop = true;
    // The reader uses the device handle, so it must have ended before hid_close frees it.
    if (channel.reader.joinable()) channel.reader.join();
    hid_close(channel.device);
  }

  TransportSink* sink_ = nullptr;
  std::mutex lock_;
  std::map<std::string, std::unique_ptr<Channel>> channels_;
};

}  // namespace

std::unique_ptr<Transport> MakeHidrawTransport() { return std::make_unique<HidrawTransport>(); }

}  // namespace vx::hid
