// The peer's side of the print monitor's stream: messages gathered from pieces of any size, and
// the answer built from whatever a window left in its buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/sarvlib/MonitorPeer.h"
#include "shared/MonitorMessages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte picks the piece size; the rest arrives in such pieces.
  const size_t piece = size_t(data[0] % 32) + 1;
  vx::shared::monitor::MonitorMessageReader reader;
  vx::shared::monitor::MonitorMessageReader::Message message;
  for (size_t at = 1; at < size; at += piece) {
    reader.Append(data + at, std::min(piece, size - at));
    while (reader.Next(message)) {
      if (message.type == vx::shared::monitor::kJobDone && message.job_done.path.size() >= 128) abort();
    }
  }
  std::string answer = vx::sarvlib::MonitorAnswer(reinterpret_cast<const char*>(data), size);
  if (answer.empty() || answer.back() != '\0' || answer.size() > 128) abort();
  return 0;
}
