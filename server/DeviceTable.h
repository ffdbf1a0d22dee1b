// The fax ports the server manages: one device record per configured COM port (1-66), kept in the
// [Port%d] sections of the server's profile, with the busy marks that keep two sessions (or a
// session and a detection) off one port. Every change is posted to the clients as a device event.
//
// The busy bits are the server's own: they are set and cleared only through MarkBusy/ClearBusy.
// Any thread may call; the table locks itself and posts its events outside the lock.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/LogSink.h"
#include "shared/DeviceRecord.h"

namespace vx::server {

inline constexpr char kDefaultResetText[] = "AT";
inline constexpr char kDefaultInitText[] = "AT&FE0V1&C1&D2S0=0";

// A command text as the profile holds it, made ready for the modem: a trailing backslash and 'r'
// become a carriage return, any other text gets one appended.
std::string CommandTextFromProfile(const std::string& text);
// The text with exactly one carriage return at its end, however many it had.
std::string WithOneReturn(const std::string& text);

class DeviceTable {
 public:
  using DevicePoster = std::function<void(const shared::DeviceRecord&)>;
  DeviceTable(std::string profile_path, engine::LogSink* log, DevicePoster post_device);

  // Reads the [Port%d] sections: every port with flags becomes a device (posted and logged).
  void Load();

  std::vector<shared::DeviceRecord> List() const;
  std::optional<shared::DeviceRecord> Find(int port) const;
  // The port's flags, 0 when it has no device.
  uint16_t Flags(int port) const;

  // A client's change of an existing device: flags (other than the busy bits, which are kept),
  // queue and the two command texts (one trailing carriage return removed). False and nothing
  // changed for a port without a device or when no flag a client may set is left.
  bool Configure(const shared::DeviceRecord& device);
  // Removes the device and its section. False when there is none.
  bool Remove(int port);
  // A detected modem: the port gets send and receive on top of the detected classes, queue 0 and
  // the default texts; an existing device is replaced (its busy bits kept).
  void StoreDetected(int port, uint16_t class_flags);

  // Sets `busy` (0x04 or 0x08) when the port has `required` (send or receive enabled) and no busy
  // bit. False when the port cannot be taken.
  bool MarkBusy(int port, uint16_t busy, uint16_t required);
  void ClearBusy(int port, uint16_t busy);

 private:
  shared::DeviceRecord* FindLocked(int port);
  // Applies `change` to the port's device under the lock; when it returns true the device is
  // posted (and copied to `changed`). False when there is no device or nothing changed.
  bool Change(int port, const std::function<bool(shared::DeviceRecord&)>& change,
              shared::DeviceRecord* changed = nullptr);
  void SaveSection(const shared::DeviceRecord& device);
  std::string ProfileText(const std::string& section, const char* key, const char* default_value) const;

  std::string profile_path_;
  engine::LogSink* log_;
  DevicePoster post_device_;
  mutable std::mutex mutex_;
  std::vector<shared::DeviceRecord> devices_;
};

}  // namespace vx::server
