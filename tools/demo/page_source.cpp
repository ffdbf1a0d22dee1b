/*
 * Sends fax pages to the modem as the lines the import filter has already coded, and can wrap a
 * sent page in a TIFF. FilterPages hands out integer handles for the filter's open images.
 * PageDataPath walks the modem's file list, fetches one page per call through such a handle, keeps
 * a copy, then adds RTC and stuffing for the wire. WriteSentPage works from that copy alone.
 */
#include "tools/demo/page_source.h"

#include <tiffio.h>

#include "platform/imaging/fax_import.h"

namespace vx::demo {

FilterPages::FilterPages() { filter_.Load("px32fax.dil"); }

// Closes the images still open while filter_ exists, since members are destroyed only after this
// body.
FilterPages::~FilterPages() {
  for (auto& [handle, image] : images_) filter_.CloseImage(image);
}

int FilterPages::Open(const std::string& path, int* handle) {
  HFAXIMAGE image = nullptr;
  if (!Loaded()) return 3;
  if (filter_.OpenImage(path.c_str(), &image) != 1) return 2;
  *handle = next_++;
  images_[*handle] = image;
  return 0;
}

int FilterPages::GetInfo(int handle, Info* info) {
  auto it = images_.find(handle);
  FAXIMAGEINFO fi{};
  if (it == images_.end() || filter_.GetImageInfo(it->second, &fi) != 1) return 1;
  info->fax_type = fi.type == FAXIMAGE_TYPE_FAX;
  info->pages = fi.use_stated_pages ? fi.pages_stated : fi.pages;
  return 0;
}

void FilterPages::Close(int handle) {
  auto it = images_.find(handle);
  if (it == images_.end()) return;
  filter_.CloseImage(it->second);
  images_.erase(it);
}

std::string FilterPages::PageData(int handle, int page, FAXIMAGEINFO* info) {
  auto it = images_.find(handle);
  DWORD size = 0;
  // The page is selected first because the two calls after it take no page number.
  if (it == images_.end() || filter_.SelectPage(it->second, page) != 1 ||
      filter_.GetImageInfo(it->second, info) != 1)
    return {};
  const BYTE* data = filter_.ReadPageData(it->second, &size);
  return data ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
}

int PageDataPath::TxPageData() {
  const auto& files = modem_.Pages();
  // Steps over files that are used up or have no pages: after the page of a one-page file page_ is
  // 1, so the next call starts the following file at page 0.
  while (file_ < files.size() && page_ >= files[file_].pages) {
    ++file_;
    page_ = 0;
  }
  if (file_ >= files.size()) return 5;
  FAXIMAGEINFO info{};
  std::string coded = pages_.PageData(files[file_].image, page_++, &info);
  if (coded.empty()) return 5;
  // Kept before the transmit, so a page that fails to go out is listed too. In the RTC, 00 08 80
  // read from the least significant bit is eleven zeros and a one, twice over; nine bytes make six
  // EOLs.
  sent_.push_back({coded, info.height, info.y_resolution});
  // RTC: six EOLs, the first on a byte boundary like every EOL the filter writes.
  coded += std::string("\x00\x08\x80\x00\x08\x80\x00\x08\x80", 9);
  std::string wire = Stuff(coded);
  return modem_.TransmitLow(reinterpret_cast<const BYTE*>(wire.data()), DWORD(wire.size())) == engine::kPortOk ? 1 : 5;
}

bool WriteSentPage(const std::string& path, const PageDataPath::SentPage& page, std::string* error) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  if (!t) {
    *error = "libtiff cannot create " + path;
    return false;
  }
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(imaging::kFaxLineWidth));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(page.lines));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
  TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, uint32_t(GROUP3OPT_FILLBITS));  // EOLs end on byte boundaries
  TIFFSetField(t, TIFFTAG_FILLORDER, FILLORDER_LSB2MSB);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(page.lines));
  TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  TIFFSetField(t, TIFFTAG_XRESOLUTION, 204.0f);
  TIFFSetField(t, TIFFTAG_YRESOLUTION, float(page.ydpi));
  std::string coded = page.coded;
  // Written raw because the lines are coded already; encoding them again would spoil them.
  bool ok = TIFFWriteRawStrip(t, 0, coded.data(), tmsize_t(coded.size())) == tmsize_t(coded.size());
  TIFFClose(t);
  if (!ok) *error = "libtiff cannot write " + path;
  return ok;
}

}  // namespace vx::demo
