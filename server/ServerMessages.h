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

#include "shared/DeviceRecord.h"
#include "shared/FaxSendRecord.h"

namespace vx::server {

enum ServerCommand : uint16_t {
  kCmdDetect = 1,          // detect the modem on port arg (0 all)
  kCmdCancel = 2,          // cancel the running session of record ID arg
  kCmdConfigure = 3,       // body: DeviceRecord
  kCmdGetSetting = 4,      // body: key, min(arg, 100) bytes
  kCmdListDevices = 5,
  kCmdDelete = 6,          // body: i32 record ID, 4 bytes ignored
  kCmdFind = 7,            // record ID arg
  kCmdRemoveDevice = 8,    // port arg
  kCmdSchedule = 9,        // body: FaxSendRecord of arg bytes
  kCmdSetSetting = 10,     // body: "key\0value\0", arg - 6 bytes
  kCmdSubscribe = 11,      // mask arg (0 unsubscribes)
  kCmdClose = 14,
  kCmdCount = 16,          // records in state arg
  kCmdCountAndPath = 17,
  kCmdLogUpdate = 18,      // body: FaxSendRecord of arg bytes
};

bool IsServerCommand(uint16_t command);

inline constexpr size_t kRequestHeaderSize = 6;
inline constexpr size_t kReplyHeaderSize = 8;
inline constexpr size_t kEventHeaderSize = 8;
inline constexpr size_t kSettingKeyBuffer = 100;  // a key or value holds at most 99 characters
inline constexpr size_t kSettingTextLimit = kSettingKeyBuffer - 1;

// Event lists and operations.
inline constexpr int16_t kEventListDevices = 64;
inline constexpr int16_t kEventListSettings = 128;
enum EventOperation : int16_t {
  kEventRecordChanged = 0,
  kEventAdded = 3,
  kEventRemoved = 4,
  kEventDeviceChanged = 6,
  kEventSettingChanged = 7,
  kEventDetectionFinished = 8,
};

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

// A reply whose length field is 8 + the payload.
std::vector<uint8_t> EncodeReply(int16_t command, int16_t result, const void* payload = nullptr,
                                 size_t payload_size = 0);
// A header-only reply with a length field of the caller's (command 9 puts the new ID there).
std::vector<uint8_t> EncodeReplyWithLength(int16_t command, int16_t result, int32_t length);
std::vector<uint8_t> EncodeEvent(int16_t list, int16_t operation, const void* data, size_t size);

// A request frame as a client writes it (the channel client and tests).
std::vector<uint8_t> EncodeRequest(uint16_t command, int32_t argument, const void* body = nullptr,
                                   size_t body_size = 0);

struct DecodedReply {
  int16_t command = 0;
  int16_t result = 0;
  int32_t length = 0;
  std::vector<uint8_t> payload;  // the bytes after the header
};
// Reads a reply or event frame (the same 8-byte shape); false when under 8 bytes.
bool DecodeReply(const uint8_t* data, size_t size, DecodedReply* out);

}  // namespace vx::server
