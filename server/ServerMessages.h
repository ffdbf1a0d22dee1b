// The messages of the server's client channel, one per frame, little-endian and packed:
//   request (client to server): u16 command, i32 argument, then the command's body;
//   reply (server to client):   i16 command, i16 result, i32 length (8 + payload), payload;
//   event (server to client):   i16 list, i16 operation, i32 length (8 + data), data.
//
// A request is decoded from its whole frame, and every length and text a client sends is
// checked here, before anything acts on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shared/ChannelMessages.h"
#include "shared/DeviceRecord.h"
#include "shared/FaxSendRecord.h"

namespace vx::server {

// The numbers and the client side of the encoding are shared with the client library.
using namespace shared::channel;

bool IsServerCommand(uint16_t command);

enum class RequestStatus {
  kOk,
  kTooShort,        // under the 6-byte header
  kUnknownCommand,  // not a command of the server: no reply
  kBadBody,         // a command whose body or argument does not hold what it must: error reply
};

struct ChannelRequest {
  uint16_t command = 0;
  int32_t argument = 0;
  shared::DeviceRecord device;   // 3
  std::string key;               // 4, 10
  std::string value;             // 10
  int32_t record_id = 0;         // 6
  shared::FaxSendRecord record;  // 9, 18
};

// Decodes one request frame. Command and argument are set whenever the header is there, so a
// refused request can still be answered.
RequestStatus DecodeRequest(const uint8_t* data, size_t size, ChannelRequest* out);

// The 8-byte header of a reply (server to client); the payload follows it.
struct ChannelReply {
  int16_t command = 0;
  int16_t result = 0;
  int32_t length = 0;  // the header and the payload, unless the command says otherwise
  std::vector<uint8_t> Encode() const;
};

// The 8-byte header of an event (server to subscribed clients); the data follows it.
struct ServerEvent {
  int16_t list = 0;
  int16_t operation = 0;
  int32_t length = 0;  // the header and the data
  std::vector<uint8_t> Encode(const void* data, size_t size) const;
};

// A reply whose length field is 8 + the payload.
std::vector<uint8_t> EncodeReply(int16_t command, int16_t result, const void* payload = nullptr,
                                 size_t payload_size = 0);
// A header-only reply with a length field of the caller's (command 9 puts the new ID there).
std::vector<uint8_t> EncodeReplyWithLength(int16_t command, int16_t result, int32_t length);
std::vector<uint8_t> EncodeEvent(int16_t list, int16_t operation, const void* data, size_t size);

}  // namespace vx::server
