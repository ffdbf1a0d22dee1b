// Page files read through the imaging layer's import side: fax TIFFs opened, counted and handed
// out page by page as coded lines.
#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "engine/FaxModem.h"

struct FaxImportImage;

namespace vx::engine {

class ImportPageSource : public PageImageSource {
 public:
  ImportPageSource();
  ~ImportPageSource() override;
  int Open(const std::string& path, int* handle) override;
  int GetInfo(int handle, Info* info) override;
  void Close(int handle) override;
  bool PageData(int handle, int page, std::vector<uint8_t>* coded, int* lines_per_inch) override;

 private:
  std::mutex mutex_;
  std::map<int, std::unique_ptr<FaxImportImage>> images_;
  int next_ = 1;
};

}  // namespace vx::engine
