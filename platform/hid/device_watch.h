// Devices coming and going: udev's hidraw and usb add/remove events, or, with the fake transport
// (VX_NQS_FAKE), every rewrite of its device list file. The handler runs on the watch's thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace vx::hid {

class DeviceWatch {
 public:
  DeviceWatch() = default;
  ~DeviceWatch();
  DeviceWatch(const DeviceWatch&) = delete;
  DeviceWatch& operator=(const DeviceWatch&) = delete;
  // False, with the reason, when no watch can be set up.
  bool Start(std::function<void()> changed, std::string* why);
  void Stop();

 private:
  int fd_ = -1;
  int wake_[2] = {-1, -1};
  void* udev_ = nullptr;
  void* monitor_ = nullptr;
  std::thread thread_;
};

}  // namespace vx::hid
