// Logging of drawing calls for recording DCs.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/gdi/dc.h"

namespace vx::gdi {

__attribute__((format(printf, 2, 3))) inline void Log(Dc& dc, const char* fmt, ...) {
  if (!dc.recording) return;
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  dc.log += buf;
  dc.log += '\n';
}

}  // namespace vx::gdi
