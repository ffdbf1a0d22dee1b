/*
 * Moves MH pages into and out of TIFF files as raw coded data, without decoding them. Writing
 * scans each page's bits to learn its row count, sets the tags, then stores the bytes as a single
 * strip. Reading joins a page's strips and turns the bits round where the file's fill order calls
 * for it.
 */
#include "tools/c2sim/FaxTiff.h"

#include <tiffio.h>

#include "tools/c2sim/PhaseC.h"

namespace c2sim {

int CountMhRows(const std::string& page) {
  int eols = 0, zeros = 0, run = 0;  // run: EOLs in a row with no coded bits between them
  for (unsigned char byte : page) {
    for (int bit = 0; bit < 8; ++bit) {
      if (byte & (1u << bit)) {
        // An EOL is at least eleven zeros and then a one. The zero count runs on across bytes, so
        // fill before an EOL does no harm: 0x00 0x80 is fifteen zeros and a one, which is one EOL.
        if (zeros >= 11) {
          ++eols;
          ++run;
        } else {
          run = 0;
        }
        zeros = 0;
      } else {
        ++zeros;
      }
    }
  }
  // An RTC is six EOLs with nothing coded between them, at the end of the page.
  return run >= 6 ? eols - 6 : eols;
}

void SetFaxPageFields(tiff* t, uint32_t rows, int page, int pages, bool fine) {
  TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 1728);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, rows);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
  TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, 0);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  // Raw strips are stored as they are given, so this tag has to state the bit order the page data
  // already has.
  TIFFSetField(t, TIFFTAG_FILLORDER, FILLORDER_LSB2MSB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // One strip holds the whole page, which is why WriteFaxTiff writes strip 0 and no other.
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rows);
  TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  TIFFSetField(t, TIFFTAG_XRESOLUTION, 204.0f);
  TIFFSetField(t, TIFFTAG_YRESOLUTION, fine ? 196.0f : 98.0f);
  TIFFSetField(t, TIFFTAG_PAGENUMBER, uint16_t(page), uint16_t(pages));
}

bool WriteFaxTiff(const std::string& path, const std::vector<std::string>& pages, bool fine) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  if (!t) return false;
  bool ok = true;
  for (size_t i = 0; ok && i < pages.size(); ++i) {
    SetFaxPageFields(t, uint32_t(CountMhRows(pages[i])), int(i), int(pages.size()), fine);
    std::string data = pages[i];
    // TIFFWriteDirectory closes the page and clears its fields, so they are set again for the next
    // one. The first failure ends the loop.
    ok = TIFFWriteRawStrip(t, 0, data.data(), tmsize_t(data.size())) >= 0 && TIFFWriteDirectory(t);
  }
  TIFFClose(t);
  return ok;
}

std::vector<std::string> ReadFaxTiffPages(const std::string& path) {
  std::vector<std::string> pages;
  TIFF* t = TIFFOpen(path.c_str(), "r");
  if (!t) return pages;
  do {
    uint16_t compression = 0, fill = FILLORDER_MSB2LSB;
    uint32_t options = 0;
    TIFFGetField(t, TIFFTAG_COMPRESSION, &compression);
    // A file without this tag is most significant bit first by the TIFF default, and its pages are
    // then reversed below.
    TIFFGetFieldDefaulted(t, TIFFTAG_FILLORDER, &fill);
    TIFFGetField(t, TIFFTAG_GROUP3OPTIONS, &options);
    if (compression != COMPRESSION_CCITTFAX3 || (options & GROUP3OPT_2DENCODING)) return {};
    std::string page;
    for (tstrip_t s = 0; s < TIFFNumberOfStrips(t); ++s) {
      tmsize_t size = TIFFRawStripSize(t, s);
      std::string strip(size_t(size > 0 ? size : 0), '\0');
      if (size > 0 && TIFFReadRawStrip(t, s, strip.data(), size) < 0) return {};
      page += strip;
    }
    pages.push_back(fill == FILLORDER_MSB2LSB ? ReverseBits(page) : page);
  } while (TIFFReadDirectory(t));
  TIFFClose(t);
  return pages;
}

}  // namespace c2sim
