// The export filter module "px32xfax.del": its entry points, bound by ordinal. Pages are kept
// under small integer handles until they are committed or dropped.
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/imaging/fax_export.h"

// Lets a caller build fax pages through plain integer handles. Opening a page stores it in a
// shared, locked map; rows or lines are then added by handle, and a final call either commits the
// page or drops it. Both final calls take the page out of the map first, so a handle can be
// finished only once.
#define VX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using vx::imaging::FaxExportPage;

struct Pages {
  std::mutex lock;
  std::map<INT, std::unique_ptr<FaxExportPage>> open;
  // Handles start at 1 because the open call returns 0 for failure.
  INT next = 1;
};
Pages& pages() {
  static Pages p;
  return p;
}

// The lock covers the lookup only; the map still owns the page, so the pointer lasts until Take
// removes that handle.
FaxExportPage* Find(INT handle) {
  std::lock_guard g(pages().lock);
  auto it = pages().open.find(handle);
  return it == pages().open.end() ? nullptr : it->second.get();
}

// Moves ownership to the caller, so committing or destroying the page happens without holding the
// lock.
std::unique_ptr<FaxExportPage> Take(INT handle) {
  std::lock_guard g(pages().lock);
  auto it = pages().open.find(handle);
  if (it == pages().open.end()) return nullptr;
  auto page = std::move(it->second);
  pages().open.erase(it);
  return page;
}

}  // namespace

VX_EXPORT INT vx_ordinal_2(LPCSTR path, const FAXFILEIO*, LPCSTR, const BITMAPINFO* info,
                           const void* options, FAXEXPORTRECORD*) {
  if (!path) return 0;
  auto page = FaxExportPage::Begin(path, info, options, nullptr);
  if (!page) return 0;
  std::lock_guard g(pages().lock);
  INT handle = pages().next++;
  if (pages().next <= 0) pages().next = 1;
  pages().open[handle] = std::move(page);
  return handle;
}

VX_EXPORT INT vx_ordinal_3(INT handle, INT rows, INT bytes_per_row, const BYTE* bits, FAXEXPORTRECORD*) {
  FaxExportPage* page = Find(handle);
  return page && page->WriteRows(rows, bytes_per_row, bits) ? 1 : 0;
}

VX_EXPORT INT vx_ordinal_6(INT handle, const BYTE* data, INT count, INT flags) {
  FaxExportPage* page = Find(handle);
  return page && count >= 0 && page->WriteLines(data, static_cast<size_t>(count), flags) ? 1 : 0;
}

VX_EXPORT INT vx_ordinal_4(INT handle, FAXEXPORTRECORD* record) {
  auto page = Take(handle);
  if (!page) return 0;
  std::string error;
  return page->Commit(&error, record ? record->status : nullptr) ? 1 : 0;
}

// The page taken out is a temporary, destroyed at the end of this statement without a Commit.
VX_EXPORT INT vx_ordinal_1(INT handle) { return Take(handle) ? 1 : 0; }
