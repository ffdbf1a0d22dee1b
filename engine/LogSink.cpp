/*
 * Measures the formatted text first, then prints it into a buffer that fits.
 */
#include "engine/LogSink.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace vx::engine {

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  // Measuring uses up its va_list, and the printing pass still needs args.
  va_copy(copy, args);
  int n = vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out;
  // A formatting error makes n negative and yields an empty string.
  if (n > 0) {
    std::vector<char> buf(size_t(n) + 1);
    vsnprintf(buf.data(), buf.size(), format, args);
    out.assign(buf.data(), size_t(n));
  }
  va_end(args);
  return out;
}

}  // namespace vx::engine
