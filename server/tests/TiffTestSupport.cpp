/*
 * Writes and reads one-bit fax TIFFs through libtiff and supplies a filled-in job record for
 * tests. WrapMhLines stores already coded lines under the tags from SetFaxPageTags, and ReadTiff
 * can then decode that file back into packed rows.
 */
#include "server/tests/TiffTestSupport.h"

#include <tiffio.h>

namespace vx::server::test {

bool ReadTiff(const std::string& path, TiffPage* page) {
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (!tif) return false;
  uint32_t w = 0, h = 0;
  uint16_t compression = 0, fill = 0, photometric = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &fill);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  page->width = int(w), page->height = int(h);
  page->compression = compression, page->fill_order = fill;
  // Rows are packed to whole bytes, so a width of 1728 takes 216 bytes and 1729 takes 217.
  size_t stride = (w + 7) / 8;
  page->rows.assign(stride * h, 0);
  bool ok = true;
  // Decoding stops at the first failed row; the rows after it stay zero, and the page is still
  // filled in when the result is false.
  for (uint32_t y = 0; y < h && ok; ++y) ok = TIFFReadScanline(tif, page->rows.data() + y * stride, y, 0) >= 0;
  // Here a set bit means white, so every byte is flipped to keep ink = 1, padding bits included.
  if (photometric == PHOTOMETRIC_MINISBLACK)
    for (uint8_t& b : page->rows) b = uint8_t(~b);
  page->pages = TIFFNumberOfDirectories(tif);
  TIFFClose(tif);
  return ok;
}

shared::FaxSendRecord SampleJobRecord() {
  using shared::FaxText;
  shared::FaxSendRecord r;
  r.SetText(FaxText::kDestName, "Alice");
  r.SetText(FaxText::kDestFax, "555-0100");
  r.SetText(FaxText::kSubject, "Quote");
  r.SetText(FaxText::kFromLine, "Bob");
  r.SetText(FaxText::kCoverText, "Second");
  r.SetText(FaxText::kFromComp, "Bob Ltd");
  r.SetText(FaxText::kToCompany, "Alice Inc");
  r.SetText(FaxText::kFromFax, "555-0199");
  r.SetText(FaxText::kFromPhon, "555-0198");
  r.SetText(FaxText::kOptionText, "opt");
  r.SetChars(shared::fsr::kLocalID, "+1 555 0100");
  r.Set(shared::fsr::kCurrentPage, 2);
  r.Set(shared::fsr::kTotalPages, 5);
  return r;
}

void SetFaxPageTags(TIFF* tif, int width, int rows) {
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(rows));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
  // The whole page goes in strip 0, the only strip WrapMhLines writes.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(rows));
}

bool WrapMhLines(const std::string& path, const std::vector<uint8_t>& coded, int width, int rows) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return false;
  SetFaxPageTags(tif, width, rows);
  // libtiff knows this tag only once the Group 3 compression is set, so SetFaxPageTags must run
  // first.
  TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, GROUP3OPT_FILLBITS);
  TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
  // The raw write stores the bytes as they are, without encoding them again.
  bool ok = TIFFWriteRawStrip(tif, 0, const_cast<uint8_t*>(coded.data()), tmsize_t(coded.size())) >= 0;
  TIFFClose(tif);
  return ok;
}

}  // namespace vx::server::test
