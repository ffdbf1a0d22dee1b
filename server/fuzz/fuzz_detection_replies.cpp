// What a modem says to the detection's questions: each input line is read as an answer to the
// class query ("AT+FCLASS=?") and as a speed list ("AT+FTM=?"). Class flags name only the four
// classes; a speed list keeps the line speeds in the table, and falling back always ends.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/LineSpeeds.h"
#include "server/ModemDetection.h"
#include "shared/DeviceRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vx;
  std::string input(reinterpret_cast<const char*>(data), size);
  const uint16_t known = shared::kDeviceClass1 | shared::kDeviceClass10 | shared::kDeviceClass2 |
                         shared::kDeviceClass20;
  for (size_t at = 0; at <= input.size();) {
    size_t end = input.find('\n', at);
    if (end == std::string::npos) end = input.size();
    std::string line = input.substr(at, end - at);
    at = end + 1;
    if (server::ClassFlagsOfReply(line) & ~known) abort();
    engine::LineSpeeds speeds;
    speeds.ParseModemSpeeds(line);
    // The remote's DIS fields come from the line's first bytes.
    int rate = line.empty() ? 0 : line[0] & 0x0F;
    int scan = line.size() < 2 ? 0 : line[1] & 0x07;
    speeds.SetSpeedFromDIS(rate, scan, (size & 1) != 0, (size & 2) != 0, (size & 4) != 0, nullptr);
    for (int steps = 0; speeds.FallBack(); ++steps)
      if (steps > engine::LineSpeeds::kEntries) abort();
    if (speeds.Index() < 0 || speeds.Index() >= engine::LineSpeeds::kEntries) abort();
    (void)speeds.Bps();
    (void)speeds.GetModulation(1);
  }
  return 0;
}
