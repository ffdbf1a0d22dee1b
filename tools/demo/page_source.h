// The page files of a send, read through the fax import filter ("px32fax.dil", loaded by name
// from the module path): the session counts pages with it, and the data path sends each page's
// coded lines as the filter hands them out.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/FaxModem.h"
#include "engine/tests/support/Class1DataPath.h"
#include "server/ImagingFilters.h"

namespace vx::demo {

class FilterPages : public engine::PageImageSource {
 public:
  FilterPages();
  ~FilterPages() override;
  bool Loaded() const { return filter_.Library() != nullptr; }
  int Open(const std::string& path, int* handle) override;
  int GetInfo(int handle, Info* info) override;
  void Close(int handle) override;
  // The coded lines (Modified Huffman, byte-aligned EOLs, least significant bit first) of page
  // `page` (zero-based) of an open file, with the page's size and resolution; empty when the
  // filter refuses.
  std::string PageData(int handle, int page, FAXIMAGEINFO* info);

 private:
  ImportFilter filter_;
  std::map<int, HFAXIMAGE> images_;
  int next_ = 1;
};

// The class 1 data path of the engine's test support, sending the real page data instead of its
// token page: the files' pages in order, each ended with RTC.
class PageDataPath : public engine::testing::Class1DataPath {
 public:
  PageDataPath(engine::FaxModem& modem, FilterPages& pages) : Class1DataPath(modem), modem_(modem), pages_(pages) {}
  int TxPageData() override;
  struct SentPage {
    std::string coded;  // as sent, before RTC and DLE stuffing
    int lines = 0;
    int ydpi = 0;
  };
  const std::vector<SentPage>& Sent() const { return sent_; }

 private:
  engine::FaxModem& modem_;
  FilterPages& pages_;
  size_t file_ = 0;  // the next page to send: its file in the session's list, and the page in it
  int page_ = 0;
  std::vector<SentPage> sent_;
};

// Wraps a page's coded lines, as sent, in a G3 TIFF of their own, so that any TIFF reader can
// decode what went to the modem. False (with `error`) when libtiff refuses.
bool WriteSentPage(const std::string& path, const PageDataPath::SentPage& page, std::string* error);

}  // namespace vx::demo
