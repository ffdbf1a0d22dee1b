// The server's import filter ("px32fax.dil") as the page source of send sessions: it opens and
// counts a job's page files and hands out each page as coded lines. Sessions on several ports use
// one filter at once, so every call goes through one lock.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/FaxModem.h"
#include "server/ImagingFilters.h"

namespace vx::server {

class FilterPageSource : public engine::PageImageSource {
 public:
  // `filter` is loaded by the caller and outlives this source.
  explicit FilterPageSource(ImportFilter* filter) : filter_(filter) {}
  ~FilterPageSource() override;
  FilterPageSource(const FilterPageSource&) = delete;
  FilterPageSource& operator=(const FilterPageSource&) = delete;

  // 0 opened; 3 no filter library; 2 the filter refuses the file.
  int Open(const std::string& path, int* handle) override;
  int GetInfo(int handle, Info* info) override;
  void Close(int handle) override;
  bool PageData(int handle, int page, std::vector<uint8_t>* coded, int* lines_per_inch) override;

 private:
  ImportFilter* filter_;
  std::mutex mutex_;
  std::map<int, HFAXIMAGE> images_;
  int next_ = 1;
};

}  // namespace vx::server
