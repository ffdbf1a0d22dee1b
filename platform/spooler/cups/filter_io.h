// What the fax queue's two filter programs share: their input read in large pieces, writes that
// take everything, and how a job's end is said to cupsd (peltrane-filter for PDF and CUPS raster,
// peltrane-text for plain text).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/spooler/cups/raster_to_stream.h"

namespace vx::spooler {

constexpr size_t kReadBytes = 1 << 20;

// A text larger than this is no fax: about four thousand full pages.
constexpr size_t kMaxText = 16u << 20;

// A read buffer left as the system gives it: a page of it costs a fault only once a read has
// reached it. Zeroed, the filter's three buffers cost some 700 faults before Ghostscript was told
// of its document, a good part of a job's time where a fault is dear (a virtual machine).
using ReadBuffer = std::unique_ptr<uint8_t[]>;
inline ReadBuffer NewReadBuffer() { return ReadBuffer(new uint8_t[kReadBytes]); }

// The input in large reads, handed out in the pieces the reader asks for.
class FilterInput {
 public:
  explicit FilterInput(int fd) : fd_(fd), buffer_(NewReadBuffer()) {}
  // Reads the input's first bytes ahead (Read still hands them out) to tell a PDF and CUPS raster
  // from a text.
  bool StartsWithPdf();
  bool StartsWithRaster();
  // Up to `size` bytes: the count, 0 at the end, negative on an error (errno says which).
  long Read(uint8_t* to, size_t size);
  size_t handed_out() const { return handed_out_; }

 private:
  static constexpr size_t kHead = 5;
  const uint8_t* Head();
  size_t HeadSize();
  long ReadSome(uint8_t* to, size_t size);
  int fd_;
  ReadBuffer buffer_;
  size_t at_ = 0, end_ = 0, handed_out_ = 0;
};

// The job's document as a filter's arguments give it ("job user title copies options [file]"):
// standard input, or the named file opened. -1, having said why, when the arguments are wrong or
// the file cannot be opened (the filter then exits with 1).
int OpenJobInput(int argc, char** argv);

// All of a text job from `input` into `text`: false, with `error` in words for the user who
// printed, when it cannot be read or is longer than kMaxText.
bool ReadText(FilterInput& input, std::string& text, std::string& error);

bool WriteAll(int fd, const uint8_t* data, size_t size);

// The job failed: why, on the queue's status line; the filter's exit status.
int FailJob(const std::string& why);

// How the stream went, in the job's log (or on the status line when it failed); the exit status.
int FinishJob(const FilterOutcome& out);

}  // namespace vx::spooler
