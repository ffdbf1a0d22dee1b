// What the library takes out of the server's replies: the server is another process, and its
// payloads are read as any bytes could be.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/kernel/types.h"

namespace vx::sarvlib {

// A new locked movable global block holding the bytes (the caller's to free), or null.
LPVOID LockedCopy(const uint8_t* bytes, size_t size);
// Command 17's payload: the log table's path up to its NUL; false when it has none or is empty.
bool LogPathOfReply(const std::vector<uint8_t>& payload, std::string* path);
// Command 9's payload: the device records (kDeviceRecordSize bytes each) before the all-zero one
// that ends the list, or before the end of the payload.
std::vector<std::vector<uint8_t>> DevicesOfReply(const std::vector<uint8_t>& payload);
// Command 11's payload: the record found, as a locked global block (the caller's to free) with its
// internal pointers set; null when the payload holds no whole record.
LPVOID RecordOfReply(const std::vector<uint8_t>& payload);
// Command 15's payload: the setting's text, up to its NUL or the payload's end, cut to fit
// `buffer` with its NUL (size at least 1).
void SettingOfReply(const std::vector<uint8_t>& payload, LPSTR buffer, DWORD size);

}  // namespace vx::sarvlib
