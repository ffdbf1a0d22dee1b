/*
 * Keeps the list of fax ports in memory, in step with a profile that has one section per port.
 * Load fills the list from the profile; later changes edit a record under the mutex, then use a
 * copy of it to notify the poster and, where the settings are lasting ones, to write the section.
 * Busy flags are changed through MarkBusy and ClearBusy, which never write to the profile. Callers
 * get copies of records, not pointers into the list.
 */
#include "server/DeviceTable.h"

#include <algorithm>

#include "platform/kernel/kernel.h"
#include "server/LogSink.h"

namespace vx::server {

namespace {

using shared::DeviceRecord;

// The profile keys of the flags a port's section holds.
struct FlagKey {
  const char* key;
  uint16_t flag;
};
constexpr FlagKey kFlagKeys[] = {
    {"Send", shared::kDeviceSendEnabled}, {"Receive", shared::kDeviceReceiveEnabled},
    {"Class1", shared::kDeviceClass1},    {"Class10", shared::kDeviceClass10},
    {"Class2", shared::kDeviceClass2},    {"Class20", shared::kDeviceClass20},
};

std::string SectionName(int port) { return engine::Format("Port%d", port); }

std::string WithoutOneReturn(std::string text) {
  if (!text.empty() && text.back() == '\r') text.pop_back();
  return text;
}

}  // namespace

std::string CommandTextFromProfile(const std::string& text) {
  // The profile spells the return as a backslash and an 'r', and this makes it a real one. A text
  // without that ending gets the return as well, so "ATZ" and "ATZ\r" in the file load alike.
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\\r") == 0) return text.substr(0, text.size() - 2) + '\r';
  return text + '\r';
}

std::string WithOneReturn(const std::string& text) {
  // Any number of returns at the end becomes one: "ATZ" with none, one or two gives the same text.
  // An empty text gives a lone return.
  size_t end = text.find_last_not_of('\r');
  return (end == std::string::npos ? std::string() : text.substr(0, end + 1)) + '\r';
}

DeviceTable::DeviceTable(std::string profile_path, engine::LogSink* log, DevicePoster post_device)
    : profile_path_(std::move(profile_path)), log_(log), post_device_(std::move(post_device)) {}

std::string DeviceTable::ProfileText(const std::string& section, const char* key, const char* default_value) const {
  // GetPrivateProfileString cuts a longer value to fit this buffer and always ends it with a zero.
  char value[shared::kDeviceTextWidth + 2] = {};
  GetPrivateProfileStringA(section.c_str(), key, default_value, value, sizeof value, profile_path_.c_str());
  return value;
}

void DeviceTable::Load() {
  // Ports are appended without a search for an existing entry, so this is meant to run once, on an
  // empty table.
  for (int port = shared::kFirstFaxPort; port <= shared::kLastFaxPort; ++port) {
    const std::string section = SectionName(port);
    uint16_t flags = 0;
    for (const FlagKey& k : kFlagKeys)
      if (ProfileText(section, k.key, "0").starts_with('1')) flags |= k.flag;
    // A missing section reads as "0" for each key, so a port without a profile entry is skipped
    // here, as is one with all flags off.
    if (flags == 0) continue;
    DeviceRecord device;
    device.SetPort(port);
    device.SetFlags(flags);
    device.SetQueue(int16_t(std::atoi(ProfileText(section, "Queue", "0").c_str())));
    device.SetResetText(CommandTextFromProfile(ProfileText(section, "Reset", kDefaultResetText)));
    device.SetInitText(CommandTextFromProfile(ProfileText(section, "Init", kDefaultInitText)));
    {
      std::lock_guard lock(mutex_);
      devices_.push_back(device);
    }
    post_device_(device);
    engine::Log(log_, kLogCatFaxlist, engine::Format("Added Port %d\r", port));
  }
}

std::vector<DeviceRecord> DeviceTable::List() const {
  std::lock_guard lock(mutex_);
  return devices_;
}

// The caller must hold the mutex and drop the pointer before releasing it, since adding or erasing
// a device can move the records.
DeviceRecord* DeviceTable::FindLocked(int port) {
  auto it = std::find_if(devices_.begin(), devices_.end(), [port](const DeviceRecord& d) { return d.Port() == port; });
  return it == devices_.end() ? nullptr : &*it;
}

std::optional<DeviceRecord> DeviceTable::Find(int port) const {
  std::lock_guard lock(mutex_);
  // FindLocked is not const because other callers edit through its pointer; here the record is
  // only copied.
  auto* self = const_cast<DeviceTable*>(this);
  if (const DeviceRecord* d = self->FindLocked(port)) return *d;
  return std::nullopt;
}

uint16_t DeviceTable::Flags(int port) const {
  auto device = Find(port);
  return device ? device->Flags() : 0;
}

void DeviceTable::SaveSection(const DeviceRecord& device) {
  const std::string section = SectionName(device.Port());
  const char* path = profile_path_.c_str();
  // No flags means the port is gone: a null key name makes the call delete the whole section.
  if (device.Flags() == 0) {
    WritePrivateProfileStringA(section.c_str(), nullptr, nullptr, path);
    engine::Log(log_, kLogCatFaxlist, engine::Format("Removing Port%d\r", device.Port()));
    return;
  }
  // Just the flags in kFlagKeys reach the file. Reset and Init are left to Configure, which writes
  // them after this call.
  for (const FlagKey& k : kFlagKeys)
    WritePrivateProfileStringA(section.c_str(), k.key, (device.Flags() & k.flag) ? "1" : "0", path);
  WritePrivateProfileStringA(section.c_str(), "Queue", std::to_string(device.Queue()).c_str(), path);
  engine::Log(log_, kLogCatFaxlist, engine::Format("Adding Port%d\r", device.Port()));
}

bool DeviceTable::Change(int port, const std::function<bool(DeviceRecord&)>& change, DeviceRecord* changed) {
  DeviceRecord copy;
  {
    std::lock_guard lock(mutex_);
    DeviceRecord* device = FindLocked(port);
    // The callback edits the record in place under the lock, so its test and its edit are one step
    // to other threads. It must return false before touching anything, because nothing is rolled
    // back.
    if (!device || !change(*device)) return false;
    copy = *device;
  }
  // The poster gets a copy after the lock is released, so it can read the table without waiting
  // for this call.
  post_device_(copy);
  if (changed) *changed = copy;
  return true;
}

bool DeviceTable::Configure(const DeviceRecord& wanted) {
  // Busy flags sent by the client are dropped, and the lambda below keeps the table's own, so new
  // settings cannot free or block a port in use. A request with no other flags is refused.
  const uint16_t client_flags = wanted.Flags() & ~shared::kDeviceBusyFlags;
  if (client_flags == 0) return false;
  DeviceRecord changed;
  const bool found = Change(wanted.Port(), [&](DeviceRecord& device) {
    device.SetFlags(client_flags | (device.Flags() & shared::kDeviceBusyFlags));
    device.SetQueue(wanted.Queue());
    // The text is stored and saved without its final return, which would not survive in a profile
    // line; Load adds it again. "ATZ" plus a return is saved as "ATZ" and comes back with the
    // return.
    device.SetResetText(WithoutOneReturn(wanted.ResetText()));
    device.SetInitText(WithoutOneReturn(wanted.InitText()));
    return true;
  }, &changed);
  if (!found) return false;
  SaveSection(changed);
  const std::string section = SectionName(changed.Port());
  WritePrivateProfileStringA(section.c_str(), "Reset", changed.ResetText().c_str(), profile_path_.c_str());
  WritePrivateProfileStringA(section.c_str(), "Init", changed.InitText().c_str(), profile_path_.c_str());
  return true;
}

bool DeviceTable::Remove(int port) {
  DeviceRecord removed;
  {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(devices_.begin(), devices_.end(), [port](const DeviceRecord& d) { return d.Port() == port; });
    if (it == devices_.end()) return false;
    removed = *it;
    devices_.erase(it);
  }
  // Clearing the flags on the copy makes SaveSection delete the section, and shows the poster a
  // device with no abilities.
  removed.SetFlags(0);
  SaveSection(removed);
  post_device_(removed);
  return true;
}

void DeviceTable::StoreDetected(int port, uint16_t class_flags) {
  DeviceRecord stored;
  {
    std::lock_guard lock(mutex_);
    DeviceRecord* device = FindLocked(port);
    if (!device) {
      devices_.emplace_back();
      device = &devices_.back();
    }
    // The busy flags are read before the record is reset, so detection during a session does not
    // make the port look free. The other settings return to their defaults.
    const uint16_t busy = device->Flags() & shared::kDeviceBusyFlags;
    *device = DeviceRecord();
    device->SetPort(port);
    device->SetFlags(uint16_t(class_flags | shared::kDeviceSendEnabled | shared::kDeviceReceiveEnabled | busy));
    device->SetResetText(std::string(kDefaultResetText) + '\r');
    device->SetInitText(std::string(kDefaultInitText) + '\r');
    stored = *device;
  }
  post_device_(stored);
  SaveSection(stored);
}

bool DeviceTable::MarkBusy(int port, uint16_t busy, uint16_t required) {
  return Change(port, [&](DeviceRecord& device) {
    // One flag out of `required` is enough, but any busy flag refuses the claim. As test and set
    // share one lock, only the first of two sessions claiming a port gets true.
    if (!(device.Flags() & required) || (device.Flags() & shared::kDeviceBusyFlags)) return false;
    device.SetFlags(device.Flags() | busy);
    return true;
  });
}

void DeviceTable::ClearBusy(int port, uint16_t busy) {
  Change(port, [&](DeviceRecord& device) {
    // When none of the given flags is set, nothing changes and the poster is not called.
    if (!(device.Flags() & busy)) return false;
    device.SetFlags(device.Flags() & ~busy);
    return true;
  });
}

}  // namespace vx::server
