/*
 * Packs and unpacks control messages, and routes filtered reads and writes through the framer when
 * there is one.
 */
#include "shared/ChannelStream.h"

#include "shared/ByteOrder.h"

namespace vx::shared {

std::array<uint8_t, kControlMessageSize> EncodeControlMessage(uint16_t code, uint32_t value) {
  std::array<uint8_t, kControlMessageSize> bytes{};
  StoreU16(bytes.data(), code);
  StoreU32(bytes.data() + 2, value);
  return bytes;
}

bool DecodeControlMessage(const void* data, size_t size, ControlMessage* out) {
  if (!data || size != kControlMessageSize) return false;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  out->code = LoadU16(p);
  out->value = LoadU32(p + 2);
  return true;
}

ChannelStream::~ChannelStream() = default;

int32_t ChannelStream::FilteredRead(void* buffer, int32_t count) {
  // A framer must call the stream's Read, as the base one does; FilteredRead would lead back into
  // the framer.
  return framer_ ? framer_->Read(buffer, count) : Read(buffer, count);
}

int32_t ChannelStream::FilteredWrite(const void* buffer, int32_t count) {
  return framer_ ? framer_->Write(buffer, count) : Write(buffer, count);
}

// The previous framer is destroyed here, so pointers obtained from Framer() become invalid.
void ChannelStream::AttachFramer(std::unique_ptr<ChannelFramer> framer) { framer_ = std::move(framer); }

}  // namespace vx::shared
