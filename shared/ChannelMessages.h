// The messages of the server's client channel, one per frame, little-endian and packed:
//   request (client to server): u16 command, i32 argument, then the command's body;
//   reply (server to client):   i16 command, i16 result, i32 length (8 + payload), payload;
//   event (server to client):   i16 list, i16 operation, i32 length (8 + data), data.
//
// What both ends need: the server's window, the command and event numbers, and the client's side
// of the encoding (requests out, replies and events in).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vx::shared::channel {

// The server's listening window, as a connect target "class,title".
inline constexpr char kServerCommClass[] = "Tolvex 3 Server Class";
inline constexpr char kServerCommTitle[] = "Tolvex Comm Window";
inline constexpr char kServerCommTarget[] = "Tolvex 3 Server Class,Tolvex Comm Window";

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

// A request frame as a client writes it.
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

}  // namespace vx::shared::channel
