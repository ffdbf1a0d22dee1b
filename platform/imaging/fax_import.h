// The import side of the fax filters: a fax TIFF (G3 1-D or 2-D, G4, uncompressed; our ".TXF"
// page files are the same files under another name) opened from memory, its pages counted and
// described, each page given as transmission-ready coded data or as DIB rows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/imaging/fax_filters.h"
#include "platform/imaging/tiff_pages.h"

// The image behind an HFAXIMAGE.
struct FaxImportImage {
  FaxImportImage() = default;
  ~FaxImportImage();
  FaxImportImage(const FaxImportImage&) = delete;
  FaxImportImage& operator=(const FaxImportImage&) = delete;

  std::unique_ptr<vx::imaging::TiffReader> reader;
  int page = 0;
  BITMAPINFOHEADER header{};
  std::vector<uint8_t> coded;         // the last page data handed out
  vx::imaging::BilevelPage bilevel;   // the selected page, once decoded
  bool decoded = false;
  int rows_served = 0;                // DIB rows handed out, from the bottom
  // The lent file, closed with the image.
  void* file = nullptr;
  const FAXFILEIO* io = nullptr;
};

namespace vx::imaging {

// Fax pages go out 1728 pixels wide.
constexpr int kFaxLineWidth = 1728;

// True for the first bytes of a TIFF file (either byte order, classic or big).
bool LooksLikeTiff(const uint8_t* header, size_t size);

// Null (with `error`) when the bytes are not a TIFF whose first page can be read.
std::unique_ptr<FaxImportImage> OpenImportImage(std::vector<uint8_t> bytes, std::string* error);
bool SelectImportPage(FaxImportImage& image, int page);
void DescribeImportImage(const FaxImportImage& image, FAXIMAGEINFO& info);
// The selected page as Modified Huffman lines (see FAXIMPORT_READPAGEDATA); null on failure.
const uint8_t* ImportPageData(FaxImportImage& image, uint32_t* size);
bool ReadImportRows(FaxImportImage& image, uint8_t* buffer, int rows, int bytes_per_row);

// The lines per inch a page of `ydpi` goes out at: fax resolutions (and the 200 of printed pages)
// as they are, any other at the nearer of 98 and 196, so that a page keeps its length on paper;
// 0 when the file states none.
int TransmittedLinesPerInch(float ydpi);

// A bilevel page scaled across to `width` pixels (nearest pixel), rows unchanged.
BilevelPage ScaleAcross(const BilevelPage& page, int width);

}  // namespace vx::imaging
