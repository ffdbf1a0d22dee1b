// The server's devices as the client library reports them: an enumeration whose device events a
// listener of the event window collects. Unlike a second program asking the server, it serves
// this process's messages while it waits, so a linked test never leaves the server's events
// unread (the server drops a client that does).
#pragma once

#include <map>

#include "client/core/EventHandler.h"
#include "client/core/ServerLink.h"
#include "shared/DeviceRecord.h"

namespace vx::client::testing {

class DeviceReader : public ConfigurationEventsIF {
 public:
  void Subscribe() override { GetEventHandler()->AddConfigurationListener(this); }
  void Unsubscribe() override { GetEventHandler()->RemoveConfigurationListener(this); }
  void OnSettingChanged(LPVOID) override {}
  void OnDeviceListEmpty() override {}
  void OnDeviceChanged(LPVOID device) override {
    shared::DeviceRecord record;
    if (device &&
        shared::DeviceRecord::FromBytes(static_cast<const uint8_t*>(device), shared::DeviceRecord::Size(), &record))
      devices[record.Port()] = record;
  }
  std::map<int, shared::DeviceRecord> devices;
};

// By port; empty when the library could not ask.
inline std::map<int, shared::DeviceRecord> ServerDevices() {
  DeviceReader reader;
  reader.Subscribe();
  const bool asked = CallFaxEnumDevices() != FALSE;
  reader.Unsubscribe();
  return asked ? reader.devices : std::map<int, shared::DeviceRecord>{};
}

// The flags of the device on `port`; -1 without one.
inline int ServerDeviceFlags(int port) {
  const auto devices = ServerDevices();
  return devices.count(port) ? devices.at(port).Flags() : -1;
}

}  // namespace vx::client::testing
