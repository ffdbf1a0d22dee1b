/*
 * Decodes and checks the requests of the client channel and encodes its replies and events.
 * DecodeRequest reads the header, rejects unknown commands, then checks the body by the rules of
 * its command and fills only the fields that command uses. The encoders all end in EncodeHeader,
 * which writes the shared 8-byte header and appends the data. Nothing here keeps state between
 * calls.
 */
#include "server/ServerMessages.h"

#include <algorithm>

#include "shared/ByteOrder.h"
#include "shared/FaxStatus.h"

namespace vx::server {

using shared::LoadI32;
using shared::LoadU16;

// A number added inside either range is accepted without a change here and, unless DecodeRequest
// gets a case for it, passes with its body unchecked.
bool IsServerCommand(uint16_t command) {
  return (command >= kCmdDetect && command <= kCmdSubscribe) || command == kCmdClose ||
         (command >= kCmdCount && command <= kCmdLogUpdate);
}

namespace {

// Printable text only: a setting ends up as a line of the profile.
bool IsSettingText(const std::string& text) {
  // The cast matters where char is signed: bytes from 0x80 up would otherwise be negative and fail
  // the test. Empty text passes, so callers check for an empty key themselves.
  return std::all_of(text.begin(), text.end(), [](char c) { return uint8_t(c) >= 0x20 && c != 0x7F; });
}

// A job to schedule is taken whatever its signature: it is stored, and fails with 20 when its
// session would start, so its client sees a Failed row. A log update must be one of ours.
RequestStatus DecodeRecord(const uint8_t* body, size_t body_size, int32_t argument, bool signed_only,
                           ChannelRequest* out) {
  // The argument is the packed record's size. The sign is tested before the cast, which would turn
  // -1 into a huge size; body bytes beyond the argument are ignored.
  if (argument < 0 || size_t(argument) > body_size) return RequestStatus::kBadBody;
  if (shared::FaxSendRecord::FromPacked(body, size_t(argument), &out->record) != shared::RecordError::kOk)
    return RequestStatus::kBadBody;
  if (signed_only && !out->record.HasValidSignature()) return RequestStatus::kBadBody;
  return RequestStatus::kOk;
}

}  // namespace

RequestStatus DecodeRequest(const uint8_t* data, size_t size, ChannelRequest* out) {
  *out = ChannelRequest();
  if (!data || size < kRequestHeaderSize) return RequestStatus::kTooShort;
  out->command = LoadU16(data);
  out->argument = LoadI32(data + 2);
  if (!IsServerCommand(out->command)) return RequestStatus::kUnknownCommand;
  const uint8_t* body = data + kRequestHeaderSize;
  const size_t body_size = size - kRequestHeaderSize;
  switch (out->command) {
    case kCmdConfigure: {
      if (!shared::DeviceRecord::FromBytes(body, body_size, &out->device)) return RequestStatus::kBadBody;
      return RequestStatus::kOk;
    }
    case kCmdGetSetting: {
      if (out->argument <= 0) return RequestStatus::kBadBody;
      // The argument is the number of key bytes, capped at the key buffer. The key ends at the
      // first NUL or after n bytes, and one over the text limit is cut here, whereas
      // kCmdSetSetting refuses it.
      size_t n = std::min<size_t>(size_t(out->argument), kSettingKeyBuffer);
      if (n > body_size) return RequestStatus::kBadBody;
      out->key.assign(reinterpret_cast<const char*>(body), shared::BoundedLength(body, n));
      if (out->key.size() > kSettingTextLimit) out->key.resize(kSettingTextLimit);
      if (out->key.empty() || !IsSettingText(out->key)) return RequestStatus::kBadBody;
      return RequestStatus::kOk;
    }
    case kCmdDelete: {
      if (body_size < 4) return RequestStatus::kBadBody;
      // The record ID is taken from the body; the argument is not looked at.
      out->record_id = LoadI32(body);
      return RequestStatus::kOk;
    }
    case kCmdSchedule:
      return DecodeRecord(body, body_size, out->argument, false, out);
    case kCmdLogUpdate: {
      RequestStatus status = DecodeRecord(body, body_size, out->argument, true, out);
      if (status != RequestStatus::kOk) return status;
      // A valid signature does not vouch for the state, so a record outside the log states is
      // refused before it can be stored.
      if (!shared::IsLogState(out->record.Get(shared::fsr::kLog))) return RequestStatus::kBadBody;
      return RequestStatus::kOk;
    }
    case kCmdSetSetting: {
      // The argument counts the 6-byte request header as well.
      if (out->argument < int32_t(kRequestHeaderSize)) return RequestStatus::kBadBody;
      // The body is the key and the value, each ending in a NUL. For "abc" and "12" that is 7
      // bytes, so the argument is 13, n is 7, key_length 3 and value_length 2.
      size_t n = size_t(out->argument) - kRequestHeaderSize;
      if (n > body_size) return RequestStatus::kBadBody;
      const char* text = reinterpret_cast<const char*>(body);
      size_t key_length = shared::BoundedLength(body, n);
      // No NUL within n bytes means no value follows. Without this test, n - key_length - 1 below
      // would wrap around.
      if (key_length == n) return RequestStatus::kBadBody;
      size_t value_length = shared::BoundedLength(body + key_length + 1, n - key_length - 1);
      // The value needs its NUL too: in the example 3 + 1 + 2 = 6 is under 7, but with the last
      // byte left out n is 6 and the request is refused.
      if (key_length + 1 + value_length == n) return RequestStatus::kBadBody;
      out->key.assign(text, key_length);
      out->value.assign(text + key_length + 1, value_length);
      if (out->key.empty() || out->key.size() > kSettingTextLimit || out->value.size() > kSettingTextLimit)
        return RequestStatus::kBadBody;
      // "=" or a bracket in the key would change how the profile line is read; in the value they
      // are allowed.
      if (!IsSettingText(out->key) || !IsSettingText(out->value) || out->key.find_first_of("=[]") != std::string::npos)
        return RequestStatus::kBadBody;
      return RequestStatus::kOk;
    }
    default:
      return RequestStatus::kOk;
  }
}

namespace {
// Replies and events share one header layout: two i16 and the i32 length.
std::vector<uint8_t> EncodeHeader(int16_t first, int16_t second, int32_t length, const void* data, size_t size) {
  std::vector<uint8_t> out(kReplyHeaderSize);
  shared::StoreI16(out.data(), first);
  shared::StoreI16(out.data() + 2, second);
  shared::StoreI32(out.data() + 4, length);
  if (size) out.insert(out.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
  return out;
}
}  // namespace

std::vector<uint8_t> ChannelReply::Encode() const { return EncodeHeader(command, result, length, nullptr, 0); }

std::vector<uint8_t> ServerEvent::Encode(const void* data, size_t size) const {
  return EncodeHeader(list, operation, length, data, size);
}

std::vector<uint8_t> EncodeReplyWithLength(int16_t command, int16_t result, int32_t length) {
  return ChannelReply{command, result, length}.Encode();
}

std::vector<uint8_t> EncodeReply(int16_t command, int16_t result, const void* payload, size_t payload_size) {
  // A payload of 12 bytes gives a length field of 20. The sum must fit an int32_t.
  return EncodeHeader(command, result, int32_t(kReplyHeaderSize + payload_size), payload, payload_size);
}

std::vector<uint8_t> EncodeEvent(int16_t list, int16_t operation, const void* data, size_t size) {
  return ServerEvent{list, operation, int32_t(kReplyHeaderSize + size)}.Encode(data, size);
}

}  // namespace vx::server
