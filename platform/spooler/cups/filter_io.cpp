/*
 * Reads a job's document through one buffer, writes whole blocks, and turns the outcome into a
 * line on standard error and an exit status. FilterInput keeps its unread bytes between at_ and
 * end_: Head adds to them without moving at_ and Read takes from them, so a look at the first
 * bytes loses nothing. That look belongs before the first Read, while there is room behind end_.
 */
#include "platform/spooler/cups/filter_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/spooler/cups/pdf_rasteriser.h"

namespace vx::spooler {

bool FilterInput::StartsWithPdf() { return LooksLikePdf(Head(), HeadSize()); }
bool FilterInput::StartsWithRaster() { return LooksLikeCupsRaster(Head(), HeadSize()); }

long FilterInput::Read(uint8_t* to, size_t size) {
  // Only an empty buffer is refilled, so a call can give less than asked: with 1000 bytes
  // buffered, two calls for 600 give 600 and 400.
  if (at_ == end_) {
    const long got = ReadSome(buffer_.get(), kReadBytes);
    if (got <= 0) return got;
    at_ = 0;
    end_ = size_t(got);
  }
  const size_t n = std::min(size, end_ - at_);
  std::memcpy(to, buffer_.get() + at_, n);
  at_ += n;
  handed_out_ += n;
  return long(n);
}

const uint8_t* FilterInput::Head() {
  // A pipe may deliver fewer than kHead bytes at a time, so one read is not enough.
  while (end_ - at_ < kHead) {
    const long got = ReadSome(buffer_.get() + end_, kReadBytes - end_);
    if (got <= 0) break;
    end_ += size_t(got);
  }
  return buffer_.get() + at_;
}

size_t FilterInput::HeadSize() {
  Head();
  return end_ - at_;
}

long FilterInput::ReadSome(uint8_t* to, size_t size) {
  for (;;) {
    const ssize_t n = read(fd_, to, size);
    if (n >= 0 || errno != EINTR) return long(n);
  }
}

int OpenJobInput(int argc, char** argv) {
  if (argc < 6 || argc > 7) {
    std::fprintf(stderr, "Usage: %s job-id user title copies options [file]\n", argv[0]);
    return -1;
  }
  if (argc == 6) return 0;
  const int in = open(argv[6], O_RDONLY | O_CLOEXEC);
  if (in < 0) FailJob("the document could not be opened");
  return in;
}

bool ReadText(FilterInput& input, std::string& text, std::string& error) {
  const ReadBuffer chunk = NewReadBuffer();
  for (long got; (got = input.Read(chunk.get(), kReadBytes)) != 0;) {
    if (got < 0) {
      error = std::string("the text could not be read (") + std::strerror(errno) + ")";
      return false;
    }
    // Tested before the append, so no piece takes text past kMaxText; exactly that much still
    // passes.
    if (text.size() + size_t(got) > kMaxText) {
      error = "the text is too long for a fax";
      return false;
    }
    text.append(reinterpret_cast<const char*>(chunk.get()), size_t(got));
  }
  return true;
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    // A write that takes nothing counts as failed, or the loop might never end.
    if (n <= 0) return false;
    data += n;
    size -= size_t(n);
  }
  return true;
}

int FailJob(const std::string& why) {
  std::fprintf(stderr, "ERROR: The fax pages could not be made: %s.\n", why.c_str());
  return 1;
}

// unwritten is tested before ok, so that this failure stays a DEBUG line.
int FinishJob(const FilterOutcome& out) {
  // The backend stopped reading: it says why itself, and its reason is the one to show.
  if (out.unwritten) {
    std::fprintf(stderr, "DEBUG: %s\n", out.error.c_str());
    return 1;
  }
  if (!out.ok) return FailJob(out.error);
  std::fprintf(stderr, "DEBUG: %d fax pages\n", out.pages);
  return 0;
}

}  // namespace vx::spooler
