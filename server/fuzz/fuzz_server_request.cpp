// The decoder of client requests: any bytes give a status and never a read outside the frame; an
// accepted log update or setting holds what its command needs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "server/ServerMessages.h"
#include "shared/FaxStatus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vx::server::ChannelRequest request;
  auto status = vx::server::DecodeRequest(data, size, &request);
  if (status != vx::server::RequestStatus::kOk) return 0;
  using vx::server::ServerCommand;
  switch (request.command) {
    case vx::server::kCmdSchedule:
      break;  // taken whatever its signature: stored, then failed when its session would start
    case vx::server::kCmdLogUpdate:
      if (!request.record.HasValidSignature()) std::abort();
      if (!vx::shared::IsLogState(request.record.Get(vx::shared::fsr::kLog))) std::abort();
      break;
    case vx::server::kCmdGetSetting:
    case vx::server::kCmdSetSetting:
      if (request.key.empty() || request.key.size() > vx::server::kSettingTextLimit ||
          request.value.size() > vx::server::kSettingTextLimit)
        std::abort();
      break;
    default:
      break;
  }
  return 0;
}
