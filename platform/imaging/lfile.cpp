/*
 * Reports an image's depth, size and page count by reading the whole file into memory, then
 * answering from the directories for a TIFF or by decoding page 1 for other formats.
 */
#include "platform/imaging/lfile.h"

#include "platform/imaging/fax_import.h"
#include "platform/imaging/lbitmap.h"
#include "platform/imaging/tiff_pages.h"
#include "platform/kernel/kernel_internal.h"

INT LFile::GetInfo(FILEINFO& info, UINT flags) const {
  info = FILEINFO();
  std::vector<uint8_t> bytes;
  if (!vx::imaging::ReadWholeFile(vx::kernel::NormalizePath(file_), bytes, nullptr)) return IMG_ERROR_FILE_OPEN;
  if (vx::imaging::LooksLikeTiff(bytes.data(), bytes.size())) {
    // A TIFF's directories say all of it: no page is decoded (a long fax is listed page by page).
    auto reader = vx::imaging::TiffReader::Open(std::move(bytes), nullptr);
    if (!reader) return IMG_ERROR_FILE_FORMAT;
    if (!reader->SelectPage(0)) return IMG_ERROR_PAGE_NOT_FOUND;
    info.BitsPerPixel = reader->info().bilevel() ? 1 : 24;
    info.Width = reader->info().width;
    info.Height = reader->info().height;
    info.TotalPageNumber = 1;
    // Pages are numbered from 0 here, so the count so far is the next index to try: with three
    // pages, selecting 3 fails and the count stays 3. Without the flag it stays 1.
    if (flags & IMG_FILEINFO_TOTALPAGES)
      while (reader->SelectPage(info.TotalPageNumber)) ++info.TotalPageNumber;
    return IMG_SUCCESS;
  }
  LBitmapBase first;
  const INT loaded = first.LoadMemory(bytes, 0, 1);
  if (loaded != IMG_SUCCESS) return loaded;
  info.BitsPerPixel = first.GetBitsPerPixel();
  info.Width = first.GetWidth();
  info.Height = first.GetHeight();
  info.TotalPageNumber = 1;
  return IMG_SUCCESS;
}
