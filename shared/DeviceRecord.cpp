/*
 * Keeps a device record as one block of raw bytes and decodes or encodes a field at each call, so
 * no second copy of a value can go stale. FromBytes takes in the whole block and each setter
 * touches only its own field, so bytes that no accessor covers survive a load and an edit.
 */
#include "shared/DeviceRecord.h"

#include <cstring>

#include "platform/kernel/text.h"
#include "shared/ByteOrder.h"

namespace vx::shared {
namespace {

constexpr size_t kPortOffset = 0;
constexpr size_t kQueueOffset = 4;
constexpr size_t kFlagsOffset = 6;
constexpr size_t kInitOffset = 8;
constexpr size_t kResetOffset = 136;

std::string ReadText(const uint8_t* p) {
  return std::string(reinterpret_cast<const char*>(p), BoundedLength(p, kDeviceTextWidth));
}

void WriteText(uint8_t* p, std::string_view text) {
  // One byte of the width is held back for the NUL. Clearing the whole field first supplies it and
  // removes the rest of a longer earlier text.
  size_t n = vx::kernel::Utf8PrefixLength(text, kDeviceTextWidth - 1);
  std::memset(p, 0, kDeviceTextWidth);
  if (n) std::memcpy(p, text.data(), n);
}

}  // namespace

// Order decides when several bits are set: flags with both the class 1 and class 2 bits give
// kFaxClass1.
FaxClass FaxClassOfFlags(uint16_t flags) {
  if (flags & kDeviceClass10) return kFaxClass10;
  if (flags & kDeviceClass1) return kFaxClass1;
  if (flags & kDeviceClass2) return kFaxClass2;
  if (flags & kDeviceClass20) return kFaxClass20;
  return kFaxClassNone;
}

bool DeviceRecord::FromBytes(const uint8_t* data, size_t size, DeviceRecord* out) {
  // Bytes past the record size are ignored, and a refused input leaves the output record
  // unchanged.
  if (!data || size < kDeviceRecordSize) return false;
  std::memcpy(out->bytes_.data(), data, kDeviceRecordSize);
  return true;
}

int32_t DeviceRecord::Port() const { return LoadI32(bytes_.data() + kPortOffset); }
void DeviceRecord::SetPort(int32_t port) { StoreI32(bytes_.data() + kPortOffset, port); }
int16_t DeviceRecord::Queue() const { return LoadI16(bytes_.data() + kQueueOffset); }
void DeviceRecord::SetQueue(int16_t queue) { StoreI16(bytes_.data() + kQueueOffset, queue); }
uint16_t DeviceRecord::Flags() const { return LoadU16(bytes_.data() + kFlagsOffset); }
void DeviceRecord::SetFlags(uint16_t flags) { StoreU16(bytes_.data() + kFlagsOffset, flags); }
std::string DeviceRecord::InitText() const { return ReadText(bytes_.data() + kInitOffset); }
std::string DeviceRecord::ResetText() const { return ReadText(bytes_.data() + kResetOffset); }
void DeviceRecord::SetInitText(std::string_view text) { WriteText(bytes_.data() + kInitOffset, text); }
void DeviceRecord::SetResetText(std::string_view text) { WriteText(bytes_.data() + kResetOffset, text); }

}  // namespace vx::shared
