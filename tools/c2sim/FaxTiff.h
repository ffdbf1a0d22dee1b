// Fax pages as TIFF files: the form the spandsp fax terminal reads and writes. Page data is T.4
// one-dimensional (MH) in line order, least significant bit first, each row starting with EOL.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct tiff;  // libtiff's TIFF

namespace c2sim {

// Sets the fields of a 1728-pixel-wide MH fax page of `rows` rows in one strip, page `page` of
// `pages`.
void SetFaxPageFields(tiff* t, uint32_t rows, int page, int pages, bool fine);

// Counts the coded rows of an MH page: one per EOL, less the six EOLs of a closing RTC.
int CountMhRows(const std::string& page);
// Writes the pages as one TIFF, 1728 pixels wide; false on failure.
bool WriteFaxTiff(const std::string& path, const std::vector<std::string>& pages, bool fine);
// The coded data of each page of a TIFF written by the fax terminal (MH, least significant bit
// first). An empty list when the file cannot be read or is not coded that way.
std::vector<std::string> ReadFaxTiffPages(const std::string& path);

}  // namespace c2sim
