// peltrane-filter: the fax queue's last filter, in place of a fax printer driver: CUPS raster on
// standard input (or in the file argument), the monitor's raster stream on standard output.
//
//   peltrane-filter job user title copies options [file]
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/spooler/cups/raster_to_stream.h"

int main(int argc, char** argv) {
  if (argc < 6 || argc > 7) {
    std::fprintf(stderr, "Usage: %s job-id user title copies options [file]\n", argv[0]);
    return 1;
  }
  int in = 0;
  if (argc == 7 && (in = open(argv[6], O_RDONLY | O_CLOEXEC)) < 0) {
    std::fprintf(stderr, "ERROR: cannot open %s\n", argv[6]);
    return 1;
  }
  auto read_in = [in](uint8_t* buffer, size_t size) -> long {
    for (;;) {
      ssize_t n = read(in, buffer, size);
      if (n >= 0 || errno != EINTR) return long(n);
    }
  };
  auto write_out = [](const uint8_t* data, size_t size) {
    while (size > 0) {
      ssize_t n = write(1, data, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      data += n;
      size -= size_t(n);
    }
    return true;
  };
  const vx::spooler::FilterOutcome out = vx::spooler::RasterToStream(read_in, write_out);
  if (!out.ok) {
    std::fprintf(stderr, "ERROR: %s\n", out.error.c_str());
    return 1;
  }
  std::fprintf(stderr, "INFO: %d fax pages\n", out.pages);
  return 0;
}
