#include "platform/imaging/lfile.h"

#include "platform/imaging/lbitmap.h"
#include "platform/imaging/tiff_pages.h"
#include "platform/kernel/kernel_internal.h"

INT LFile::GetInfo(FILEINFO& info, UINT flags) const {
  info = FILEINFO();
  std::vector<uint8_t> bytes;
  if (!vx::imaging::ReadWholeFile(vx::kernel::NormalizePath(file_), bytes, nullptr)) return IMG_ERROR_FILE_OPEN;
  LBitmapBase first;
  const INT loaded = first.LoadMemory(bytes, 0, 1);
  if (loaded != IMG_SUCCESS) return loaded;
  info.BitsPerPixel = first.GetBitsPerPixel();
  info.Width = first.GetWidth();
  info.Height = first.GetHeight();
  info.TotalPageNumber = 1;
  if ((flags & IMG_FILEINFO_TOTALPAGES) && bytes.size() >= 4 && (bytes[0] == 'I' || bytes[0] == 'M')) {
    auto reader = vx::imaging::TiffReader::Open(std::move(bytes), nullptr);
    if (reader)
      while (reader->SelectPage(info.TotalPageNumber)) ++info.TotalPageNumber;
  }
  return IMG_SUCCESS;
}
