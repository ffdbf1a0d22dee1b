/*
 * Turns raw reply payloads into what the library's callers receive: a string, a list of device
 * records, a locked global block or text in a caller's buffer. Each function finds the end of its
 * data within the payload's size before it copies.
 */
#include "platform/sarvlib/ReplyPayloads.h"

#include <cstring>

#include "platform/kernel/kernel.h"
#include "platform/sarvlib/sarvlib.h"
#include "shared/DeviceRecord.h"
#include "shared/FaxSendRecord.h"

namespace vx::sarvlib {

LPVOID LockedCopy(const uint8_t* bytes, size_t size) {
  HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  if (!handle) return nullptr;
  void* p = GlobalLock(handle);
  if (!p) {
    GlobalFree(handle);
    return nullptr;
  }
  std::memcpy(p, bytes, size);
  return p;
}

bool LogPathOfReply(const std::vector<uint8_t>& payload, std::string* path) {
  const void* nul = payload.empty() ? nullptr : std::memchr(payload.data(), 0, payload.size());
  // A NUL in the first byte means an empty path, which is refused like a missing one, and `path`
  // is left as it was.
  if (!nul || nul == payload.data()) return false;
  path->assign(reinterpret_cast<const char*>(payload.data()), static_cast<const uint8_t*>(nul) - payload.data());
  return true;
}

std::vector<std::vector<uint8_t>> DevicesOfReply(const std::vector<uint8_t>& payload) {
  std::vector<std::vector<uint8_t>> devices;
  static const uint8_t kZero[shared::kDeviceRecordSize] = {};
  // Only whole records are taken: with 264-byte records, a payload of 600 bytes gives those at 0
  // and 264, and the last 72 bytes are ignored.
  for (size_t at = 0; at + shared::kDeviceRecordSize <= payload.size(); at += shared::kDeviceRecordSize) {
    const uint8_t* device = payload.data() + at;
    if (std::memcmp(device, kZero, sizeof kZero) == 0) break;
    devices.emplace_back(device, device + shared::kDeviceRecordSize);
  }
  return devices;
}

LPVOID RecordOfReply(const std::vector<uint8_t>& payload) {
  size_t packed = 0;
  if (shared::ValidatePackedRecord(payload.data(), payload.size(), &packed) != shared::RecordError::kOk) return nullptr;
  LPVOID record = LockedCopy(payload.data(), packed);
  // The pointers are set on the copy, since they must refer to the block the caller gets and not
  // to the payload.
  if (record) _FaxResetInternalPointers(record);
  return record;
}

void SettingOfReply(const std::vector<uint8_t>& payload, LPSTR buffer, DWORD size) {
  size_t length = payload.empty() ? 0 : strnlen(reinterpret_cast<const char*>(payload.data()), payload.size());
  // One byte is kept for the NUL: ten characters into a buffer of 8 leave seven and the NUL at
  // index 7.
  if (length >= size) length = size - 1;
  if (length) std::memcpy(buffer, payload.data(), length);
  buffer[length] = '\0';
}

}  // namespace vx::sarvlib
