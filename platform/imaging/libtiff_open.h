// How every TIFF of ours is opened through libtiff: its messages go to the caller's texts, never to
// stderr, and no single allocation of libtiff's goes past a page's worth.
#pragma once

#include <tiffio.h>

#include <string>

namespace vx::imaging {

class LibtiffOpenOptions {
 public:
  // libtiff's first error goes to `error_sink`. Warnings are kept only where the caller asks: while
  // decoding, they are how libtiff tells of a damaged line it went past.
  explicit LibtiffOpenOptions(std::string* error_sink, std::string* warning_sink = nullptr);
  ~LibtiffOpenOptions();
  LibtiffOpenOptions(const LibtiffOpenOptions&) = delete;
  LibtiffOpenOptions& operator=(const LibtiffOpenOptions&) = delete;
  TIFFOpenOptions* get() const { return options_; }

 private:
  TIFFOpenOptions* options_;
};

}  // namespace vx::imaging
