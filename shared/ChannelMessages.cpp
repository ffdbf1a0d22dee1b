/*
 * Builds request frames and splits reply and event frames into header fields and payload.
 */
#include "shared/ChannelMessages.h"

#include "shared/ByteOrder.h"

namespace vx::shared::channel {

std::vector<uint8_t> EncodeRequest(uint16_t command, int32_t argument, const void* body, size_t body_size) {
  std::vector<uint8_t> out(kRequestHeaderSize);
  StoreU16(out.data(), command);
  StoreI32(out.data() + 2, argument);
  if (body_size) out.insert(out.end(), static_cast<const uint8_t*>(body), static_cast<const uint8_t*>(body) + body_size);
  return out;
}

bool DecodeReply(const uint8_t* data, size_t size, DecodedReply* out) {
  if (!data || size < kReplyHeaderSize) return false;
  out->command = LoadI16(data);
  out->result = LoadI16(data + 2);
  out->length = LoadI32(data + 4);
  // The payload runs to the end of the frame, and the length field is only passed on: a 12-byte
  // frame gives 4 bytes whatever that field says.
  out->payload.assign(data + kReplyHeaderSize, data + size);
  return true;
}

}  // namespace vx::shared::channel
