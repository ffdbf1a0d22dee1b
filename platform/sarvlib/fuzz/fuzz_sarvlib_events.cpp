// Reply and event frames from the server as the library reads them: told apart, checked and
// re-based. Whatever the bytes, a notification that comes out holds what its operation promises.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/sarvlib/ServerEvents.h"
#include "shared/FaxSendRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint16_t mask = uint16_t(data[0] | (data[1] << 8));
  vx::shared::channel::DecodedReply message;
  if (!vx::shared::channel::DecodeReply(data + 2, size - 2, &message)) return 0;
  vx::sarvlib::IsServerEvent(message);
  auto event = vx::sarvlib::TranslateEvent(message, mask);
  if (!event) return 0;
  switch (event->operation) {
    case 0: case 3: case 4:
      if (vx::shared::ValidatePackedRecord(event->data.data(), event->data.size()) != vx::shared::RecordError::kOk)
        abort();
      if ((event->list & mask) == 0) abort();
      break;
    case 6:
      if (event->data.size() != 264) abort();
      break;
    case 7:
      if (event->data.empty() || event->data.back() != 0) abort();
      break;
    case 8:
      if (event->has_data) abort();
      break;
    default:
      abort();
  }
  return 0;
}
