// A multi-page TIFF written a page at a time. Each page goes to the file as it is added and is not
// held; pages already in the file are neither re-read nor copied, so adding the thousandth page
// costs what adding the first did (apart from following the file's chain of pages, a few bytes a
// page).
//
// Nothing changes what the file holds until Commit. A new file is built beside the target and
// renamed over it. Pages added to an existing file go after its end, and the one link that makes
// them part of it (a few bytes inside the old pages) is written last: a failure, or the process
// dying at any instant, leaves the file's pages exactly as they were.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/imaging/tiff_pages.h"

struct tiff;  // libtiff's file

namespace vx::imaging {

class TiffPageFile {
 public:
  // Append: the pages go after those of the file at `path` (a new file when there is none); a
  // file that exists but is not a readable TIFF is refused, as is one too big for our readers.
  // Replace: a new file of the pages added. Null (with `error`) when the file cannot be opened.
  static std::unique_ptr<TiffPageFile> Open(const std::string& path, TiffWriteMode mode, std::string* error);
  // Without a Commit the file stays as it was.
  ~TiffPageFile();
  TiffPageFile(const TiffPageFile&) = delete;
  TiffPageFile& operator=(const TiffPageFile&) = delete;

  // A 1-bit fax page, coded as `spec` says.
  bool AddPage(const BilevelRows& page, const TiffPageSpec& spec, std::string* error);
  // An 8-bit RGB page, deflate-coded, at the given density.
  bool AddRgbPage(const RgbPage& page, float xdpi, float ydpi, std::string* error);
  int pages_added() const { return pages_added_; }

  // Makes the added pages part of the file. False (with `error`) when a page failed or the file
  // could not be finished; the file is then as it was. A new file needs at least one page.
  bool Commit(std::string* error);

  struct Io;  // the descriptor libtiff reads and writes through

 private:
  TiffPageFile() = default;
  // One page: `tags` sets its fields, then `height` rows of `stride` bytes, row y at `row_at(y)`.
  bool AddRows(const std::function<void(tiff*)>& tags, int height, size_t stride,
               const std::function<const uint8_t*(int)>& row_at, std::string* error);
  std::string WhyFailed() const;
  // Leaves the file as it was: the new file removed, or the appended bytes cut off.
  void Abandon();
  std::string path_;
  std::string temp_;  // the new file's name beside the target; empty when appending in place
  std::unique_ptr<Io> io_;
  tiff* tiff_ = nullptr;
  std::string tiff_error_;  // libtiff's first error
  std::string failure_;     // why an added page failed
  int pages_added_ = 0;
};

}  // namespace vx::imaging
