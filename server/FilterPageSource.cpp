/*
 * Serves page files to send sessions through one import filter, with each open image kept under a
 * small integer handle. Open gives the filter's image a new handle, GetInfo and PageData look it
 * up, and Close or the destructor gives the image back. The filter must therefore stay loaded
 * until the last image is closed.
 */
#include "server/FilterPageSource.h"

namespace vx::server {

FilterPageSource::~FilterPageSource() {
  for (auto& [handle, image] : images_) filter_->CloseImage(image);
}

int FilterPageSource::Open(const std::string& path, int* handle) {
  if (!filter_ || !filter_->Library()) return 3;
  std::lock_guard<std::mutex> lock(mutex_);
  HFAXIMAGE image = nullptr;
  if (filter_->OpenImage(path.c_str(), &image) != 1) return 2;
  *handle = next_++;
  images_[*handle] = image;
  return 0;
}

int FilterPageSource::GetInfo(int handle, Info* info) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = images_.find(handle);
  FAXIMAGEINFO fi{};
  // An unknown handle and a failing filter give the same result, 1.
  if (it == images_.end() || filter_->GetImageInfo(it->second, &fi) != 1) return 1;
  info->fax_type = fi.type == FAXIMAGE_TYPE_FAX;
  info->pages = fi.use_stated_pages ? fi.pages_stated : fi.pages;
  return 0;
}

void FilterPageSource::Close(int handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = images_.find(handle);
  if (it == images_.end()) return;
  filter_->CloseImage(it->second);
  images_.erase(it);
}

bool FilterPageSource::PageData(int handle, int page, std::vector<uint8_t>* coded, int* lines_per_inch) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = images_.find(handle);
  FAXIMAGEINFO fi{};
  // The page is selected first because ReadPageData takes no page number.
  if (it == images_.end() || filter_->SelectPage(it->second, page) != 1 ||
      filter_->GetImageInfo(it->second, &fi) != 1)
    return false;
  DWORD size = 0;
  // The filter keeps the data only until its next call on the image: copied under the lock.
  const BYTE* data = filter_->ReadPageData(it->second, &size);
  if (!data) return false;
  coded->assign(data, data + size);
  *lines_per_inch = fi.y_resolution;
  return true;
}

}  // namespace vx::server
