// The export side of the fax filters: one page collected in memory, from DIB rows or from received
// coded lines, and committed to a multi-page fax TIFF only when it ends, so an abandoned page
// never touches the file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/imaging/fax_filters.h"
#include "platform/imaging/tiff_pages.h"

namespace vx::imaging {

// Coded data one page may bring, and rows it may have.
constexpr size_t kMaxCodedPageBytes = 32u << 20;

class FaxExportPage {
 public:
  // Null (with `error`) for an unsupported bitmap description. `options` is an option block or
  // null; it may set the TIFF coding, fill order, resolution and strips (see tiff_options.h).
  static std::unique_ptr<FaxExportPage> Begin(const std::string& path, const BITMAPINFO* info,
                                              const void* options, std::string* error);

  ~FaxExportPage();
  FaxExportPage(const FaxExportPage&) = delete;
  FaxExportPage& operator=(const FaxExportPage&) = delete;

  bool WriteRows(int rows, int bytes_per_row, const uint8_t* bits);
  bool WriteLines(const uint8_t* data, size_t count, int flags);
  // Writes the page to the file (appended). A page without any row leaves the file as it is.
  bool Commit(std::string* error, FAXSTATUSPROC status = nullptr);

  const TiffPageSpec& spec() const { return spec_; }
  int rows_so_far() const { return rows_; }

 private:
  FaxExportPage() = default;
  std::string path_;
  int width_ = 0;
  int bits_ = 1;
  bool bottom_up_ = true;
  bool index1_is_white_ = true;
  TiffPageSpec spec_;
  std::vector<uint8_t> ink_rows_;  // rows as handed in, ink = 1
  int rows_ = 0;
  std::vector<uint8_t> coded_;
  int line_flags_ = 0;
};

// Fax resolutions: 204 dpi across; 196 lines per inch for fine pages, 98 for standard.
float FaxLinesPerInch(LONG pels_per_metre);

}  // namespace vx::imaging
