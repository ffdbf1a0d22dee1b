/*
 * Keeps opened fax images in a map under integer handles and serves their page counts and coded
 * lines. One mutex guards the map and the images, so calls may come from several threads.
 */
#include "engine/ImportPageSource.h"

#include "platform/imaging/fax_import.h"

namespace vx::engine {

ImportPageSource::ImportPageSource() = default;
// Defined here because the header only forward-declares FaxImportImage, and unique_ptr needs the
// full type to delete it.
ImportPageSource::~ImportPageSource() = default;

int ImportPageSource::Open(const std::string& path, int* handle) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!imaging::ReadWholeFile(path, bytes, &error)) return 2;
  auto image = imaging::OpenImportImage(std::move(bytes), &error);
  if (!image) return 3;
  // Reading and parsing are done before the lock is taken, so a slow file does not hold up other
  // handles.
  std::lock_guard<std::mutex> lock(mutex_);
  *handle = next_++;
  images_[*handle] = std::move(image);
  return 0;
}

int ImportPageSource::GetInfo(int handle, Info* info) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = images_.find(handle);
  if (it == images_.end()) return 6;
  FAXIMAGEINFO fi{};
  imaging::DescribeImportImage(*it->second, fi);
  info->fax_type = fi.type == FAXIMAGE_TYPE_FAX;
  info->pages = fi.use_stated_pages ? fi.pages_stated : fi.pages;
  return 0;
}

void ImportPageSource::Close(int handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  images_.erase(handle);
}

bool ImportPageSource::PageData(int handle, int page, std::vector<uint8_t>* coded, int* lines_per_inch) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = images_.find(handle);
  // The selection is state inside the image, so selecting, describing and copying share one lock;
  // otherwise another caller could switch pages or close the image in between.
  if (it == images_.end() || !imaging::SelectImportPage(*it->second, page)) return false;
  FAXIMAGEINFO fi{};
  imaging::DescribeImportImage(*it->second, fi);
  uint32_t size = 0;
  const uint8_t* data = imaging::ImportPageData(*it->second, &size);
  if (!data) return false;
  coded->assign(data, data + size);
  *lines_per_inch = fi.y_resolution;
  return true;
}

}  // namespace vx::engine
