// The server's events as the client library hands them on: told apart from replies, checked,
// filtered by the subscribed states and turned into the notification the client's window gets.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "shared/ChannelMessages.h"

namespace vx::sarvlib {

// One notification for the client's window: wParam `operation`, lParam the bytes of `data`
// (a copy the library owns), or NULL when `has_data` is false.
struct ClientEvent {
  int16_t list = 0;
  int16_t operation = 0;
  bool has_data = false;
  std::vector<uint8_t> data;
};

// Replies and events share their shape, and the lists 1, 2, 4, 8 and 16 share their numbers with
// commands. An event of those lists always carries a whole send record, which no reply to those
// commands does (they answer with a header, or a setting of at most 100 bytes), so a frame is an
// event when its list is 64 or 128, or when it carries a packed record under a state's number.
bool IsServerEvent(const shared::channel::DecodedReply& message);

// The notification an event gives, or nothing when it is dropped: a record state outside `mask`,
// a list or operation the client does not know, a length field that disagrees with the data, a
// record that is not a whole packed record (its pointers are re-based on the copy), a device
// record under 264 bytes, or a setting that is not two terminated texts.
std::optional<ClientEvent> TranslateEvent(const shared::channel::DecodedReply& message, uint16_t mask);

}  // namespace vx::sarvlib
