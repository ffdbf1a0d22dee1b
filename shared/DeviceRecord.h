// The device record: one fax port as the server keeps it and as it crosses the client channel
// (replies and events). A packed 264-byte little-endian block.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "shared/FaxStatus.h"

namespace vx::shared {

inline constexpr size_t kDeviceRecordSize = 264;
inline constexpr size_t kDeviceTextWidth = 128;
inline constexpr int kFirstFaxPort = 1;
inline constexpr int kLastFaxPort = 66;

// Flags of a device.
enum DeviceFlags : uint16_t {
  kDeviceSendEnabled = 0x01,
  kDeviceReceiveEnabled = 0x02,
  kDeviceBusySending = 0x04,
  kDeviceBusyReceiving = 0x08,
  kDeviceClass1 = 0x10,
  kDeviceClass2 = 0x20,
  kDeviceClass20 = 0x40,
  kDeviceClass10 = 0x100,
};
inline constexpr uint16_t kDeviceBusyFlags = kDeviceBusySending | kDeviceBusyReceiving;

// The fax class a port's flags select: Class 1.0 before Class 1, then Class 2, then Class 2.0.
FaxClass FaxClassOfFlags(uint16_t flags);

class DeviceRecord {
 public:
  DeviceRecord() { bytes_.fill(0); }

  // A block from outside: at least 264 bytes (only the first 264 are taken).
  static bool FromBytes(const uint8_t* data, size_t size, DeviceRecord* out);

  const uint8_t* Data() const { return bytes_.data(); }
  static constexpr size_t Size() { return kDeviceRecordSize; }

  int32_t Port() const;
  void SetPort(int32_t port);
  int16_t Queue() const;
  void SetQueue(int16_t queue);
  uint16_t Flags() const;
  void SetFlags(uint16_t flags);

  // The command texts: up to their NUL, at most 128 bytes even when a peer sent no NUL.
  std::string InitText() const;
  std::string ResetText() const;
  // Stored cut to 127 bytes at a character boundary, so the field always ends with a NUL.
  void SetInitText(std::string_view text);
  void SetResetText(std::string_view text);

  friend bool operator==(const DeviceRecord& a, const DeviceRecord& b) { return a.bytes_ == b.bytes_; }

 private:
  std::array<uint8_t, kDeviceRecordSize> bytes_;
};

}  // namespace vx::shared
