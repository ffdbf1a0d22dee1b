// Frames off the line: the handler must read any bytes without going past them, and keep what
// it records within bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/T30Frames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vx::engine::FrameSession session;
  vx::engine::LineSpeeds speeds;
  vx::engine::T30Frames frames(session, speeds, nullptr);
  frames.HandleFrame(data, size);
  if (session.remote_id.size() > 20) abort();
  for (char c : session.remote_id)
    if (static_cast<unsigned char>(c) < 0x20) abort();
  if (speeds.Index() < 0 || speeds.Index() >= vx::engine::LineSpeeds::kEntries) abort();
  // What we would answer with is built from what was recorded.
  (void)frames.Build(193, true);
  return 0;
}
