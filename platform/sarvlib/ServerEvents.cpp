/*
 * Sorts the server's messages into events and replies, and turns an event into the notification
 * for the client's window. IsServerEvent only classifies; TranslateEvent makes the stricter checks
 * and copies out just the bytes that belong to the event. Neither keeps state, so the subscribed
 * mask is passed in on each call.
 */
#include "platform/sarvlib/ServerEvents.h"

#include <cstring>

#include "shared/DeviceRecord.h"
#include "shared/FaxSendRecord.h"
#include "shared/FaxStatus.h"

namespace vx::sarvlib {

using shared::channel::DecodedReply;
namespace channel = shared::channel;

namespace {

bool HoldsPackedRecord(const std::vector<uint8_t>& payload, size_t* packed_size) {
  return shared::ValidatePackedRecord(payload.data(), payload.size(), packed_size) == shared::RecordError::kOk;
}

}  // namespace

bool IsServerEvent(const DecodedReply& message) {
  // These two lists are events by number alone, so a malformed one still counts as an event here
  // and is dropped in TranslateEvent.
  if (message.command == channel::kEventListDevices || message.command == channel::kEventListSettings) return true;
  size_t packed = 0;
  return shared::IsLogState(message.command) && HoldsPackedRecord(message.payload, &packed);
}

std::optional<ClientEvent> TranslateEvent(const DecodedReply& message, uint16_t mask) {
  if (message.length < 0 || size_t(message.length) != channel::kEventHeaderSize + message.payload.size())
    return std::nullopt;
  ClientEvent event;
  event.list = message.command;
  event.operation = message.result;
  const std::vector<uint8_t>& payload = message.payload;
  if (shared::IsLogState(message.command)) {
    // States are single bits: with mask 5, an event of list 4 passes and one of list 2 is dropped.
    if ((message.command & mask) == 0) return std::nullopt;
    if (message.result != channel::kEventRecordChanged && message.result != channel::kEventAdded &&
        message.result != channel::kEventRemoved)
      return std::nullopt;
    size_t packed = 0;
    if (!HoldsPackedRecord(payload, &packed)) return std::nullopt;
    event.has_data = true;
    // Only the packed size is copied, so bytes after the record do not reach the client.
    event.data.assign(payload.begin(), payload.begin() + ptrdiff_t(packed));
    shared::FaxResetInternalPointers(event.data.data(), event.data.size());
    return event;
  }
  if (message.command == channel::kEventListDevices) {
    // The end of detection carries no record, so has_data stays false and the window gets a NULL
    // lParam.
    if (message.result == channel::kEventDetectionFinished) return event;
    if (message.result != channel::kEventDeviceChanged || payload.size() < shared::kDeviceRecordSize)
      return std::nullopt;
    event.has_data = true;
    event.data.assign(payload.begin(), payload.begin() + ptrdiff_t(shared::kDeviceRecordSize));
    return event;
  }
  if (message.command == channel::kEventListSettings && message.result == channel::kEventSettingChanged) {
    if (payload.empty()) return std::nullopt;
    const void* first = std::memchr(payload.data(), 0, payload.size());
    if (!first) return std::nullopt;
    // For the bytes "ab", NUL, "cd", NUL, the first NUL is at 2, the second text starts at 3, its
    // NUL is at 5 and `end` is 6. When nothing follows the first NUL, the second search covers no
    // bytes and the event is dropped.
    size_t after_key = size_t(static_cast<const uint8_t*>(first) - payload.data()) + 1;
    const void* second = std::memchr(payload.data() + after_key, 0, payload.size() - after_key);
    if (!second) return std::nullopt;
    size_t end = size_t(static_cast<const uint8_t*>(second) - payload.data()) + 1;
    event.has_data = true;
    event.data.assign(payload.begin(), payload.begin() + ptrdiff_t(end));
    return event;
  }
  return std::nullopt;
}

}  // namespace vx::sarvlib
