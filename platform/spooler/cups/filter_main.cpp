// peltrane-filter: the fax queue's last filter, in place of a fax printer driver: CUPS raster on
// standard input (or in the file argument), the monitor's raster stream on standard output.
//
//   peltrane-filter job user title copies options [file]
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/spooler/cups/raster_to_stream.h"

namespace {

// The rasteriser before us writes its raster a row at a time (a couple of hundred bytes at fax
// density) and is the slowest stage of the job. Woken for every row, this filter took the
// rasteriser's processor from it thousands of times a job, more so on a busy machine where the
// two share one. So the filter leaves it alone: the pipe holds a page or two, every read takes
// all that is there, and the filter runs as a batch task, which waits for its turn instead of
// preempting the task that woke it.
constexpr int kPipeBytes = 1 << 20;
constexpr size_t kReadBytes = 1 << 20;

void StayBehindTheRasteriser(int in) {
  fcntl(in, F_SETPIPE_SZ, kPipeBytes);  // not a pipe, or over the user's pipe allowance: as it is
  sched_param none{};
  sched_setscheduler(0, SCHED_BATCH, &none);
}

// The input in large reads, handed out in the pieces the raster reader asks for.
class Input {
 public:
  explicit Input(int fd) : fd_(fd), buffer_(kReadBytes) {}
  long Read(uint8_t* to, size_t size) {
    if (at_ == end_) {
      const long got = ReadSome(buffer_.data(), buffer_.size());
      if (got <= 0) return got;
      at_ = 0;
      end_ = size_t(got);
    }
    const size_t n = std::min(size, end_ - at_);
    std::memcpy(to, buffer_.data() + at_, n);
    at_ += n;
    return long(n);
  }

 private:
  long ReadSome(uint8_t* to, size_t size) {
    for (;;) {
      const ssize_t n = read(fd_, to, size);
      if (n >= 0 || errno != EINTR) return long(n);
    }
  }
  int fd_;
  std::vector<uint8_t> buffer_;
  size_t at_ = 0, end_ = 0;
};

}  // namespace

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
  StayBehindTheRasteriser(in);
  Input input(in);
  auto read_in = [&input](uint8_t* buffer, size_t size) { return input.Read(buffer, size); };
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
