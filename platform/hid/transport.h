// Where the communication library meets devices: a transport lists the all-in-one devices and
// opens their report channels. Two exist: hidraw devices found through udev, and a fake one for
// machines without devices (tests), chosen by VX_NQS_FAKE naming its device list file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vx::hid {

struct DeviceInfo {
  std::string port;       // the port name the library hands out
  std::string printer;    // the device's printer name
  std::string transport;  // "USB1" or "HBN3"
  bool fail_open = false;  // fake only: the channel never opens
  int number = 0;  // stable for the device while it is attached; handles derive from it
};

// What a transport reports from its own threads.
class TransportSink {
 public:
  virtual ~TransportSink() = default;
  virtual void Report(const std::string& port, const uint8_t* bytes, size_t length) = 0;
  virtual void Notify(const std::string& port, int code) = 0;
};

class Transport {
 public:
  virtual ~Transport() = default;
  // False when the library cannot work at all (the fake's configuration says so).
  virtual bool Start(TransportSink* sink) = 0;
  virtual void Stop() = 0;
  virtual std::vector<DeviceInfo> List() = 0;
  virtual bool Open(const DeviceInfo& device) = 0;
  virtual void Close(const std::string& port) = 0;
  virtual bool OpenScanner(const std::string& port) = 0;
  virtual void CloseScanner(const std::string& port) = 0;
  // One line of what the library did, for the fake's journal.
  virtual void Journal(const std::string& line) = 0;
};

// The fake when VX_NQS_FAKE is set, else hidraw.
std::unique_ptr<Transport> MakeTransport();
std::unique_ptr<Transport> MakeFakeTransport(const std::string& list_file);
std::unique_ptr<Transport> MakeHidrawTransport();

}  // namespace vx::hid
