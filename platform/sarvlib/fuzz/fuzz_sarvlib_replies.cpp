// The server's replies as the client library reads their payloads: the log table's path, the
// device list, a record found in the log and a setting's text. The first byte sizes the caller's
// setting buffer; the rest is the reply frame. What comes out lies within the payload, a record
// handed to the caller is a whole one whose pointers point into its own block, and a setting
// never overruns the caller's buffer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/sarvlib/ReplyPayloads.h"
#include "shared/ChannelMessages.h"
#include "shared/DeviceRecord.h"
#include "shared/FaxSendRecord.h"

using namespace vx::sarvlib;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  vx::shared::channel::DecodedReply reply;
  if (!vx::shared::channel::DecodeReply(data + 1, size - 1, &reply)) return 0;
  const std::vector<uint8_t>& payload = reply.payload;

  std::string path;
  if (LogPathOfReply(payload, &path) &&
      (path.empty() || path.size() >= payload.size() || std::memcmp(path.data(), payload.data(), path.size()) != 0 ||
       payload[path.size()] != 0))
    abort();

  const auto devices = DevicesOfReply(payload);
  if (devices.size() * vx::shared::kDeviceRecordSize > payload.size()) abort();
  for (const auto& d : devices)
    if (d.size() != vx::shared::kDeviceRecordSize) abort();

  if (LPVOID record = RecordOfReply(payload)) {
    HGLOBAL handle = GlobalHandle(record);
    const size_t block = handle ? size_t(GlobalSize(handle)) : 0;
    vx::shared::FaxSendRecord copy;
    if (block == 0 || block > payload.size() ||
        vx::shared::FaxSendRecord::FromBlock(static_cast<const uint8_t*>(record), block, &copy) !=
            vx::shared::RecordError::kOk)
      abort();
    GlobalUnlock(handle);
    GlobalFree(handle);
  }

  const DWORD buffer_size = DWORD(data[0] % 64) + 1;
  std::vector<char> buffer(buffer_size, 'x');
  SettingOfReply(payload, buffer.data(), buffer_size);
  if (std::strlen(buffer.data()) >= buffer_size) abort();
  return 0;
}
