// Feeds arbitrary bytes to the cover-page file reader; the records' offsets must lie within the
// bytes, and whatever it accepts must survive a trip through the writer unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "shared/CoverFile.h"

using namespace vx::shared;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);  // exact size, so ASan sees any overread
  CoverPage page;
  std::vector<size_t> offsets;
  const bool parsed = ParseCoverPage(bytes, &page, nullptr, &offsets);
  // One offset a record and one for the end, rising, all within the bytes.
  if (offsets.size() != page.records.size() + 1 || offsets.back() > size) abort();
  for (size_t i = 1; i < offsets.size(); ++i)
    if (offsets[i] <= offsets[i - 1]) abort();
  if (!parsed) return 0;
  std::vector<uint8_t> written;
  if (!SerializeCoverPage(page, &written)) return 0;  // a face name of 20 bytes without its NUL
  CoverPage again;
  if (!ParseCoverPage(written, &again) || !(again == page)) abort();
  return 0;
}
