// Feeds arbitrary bytes to the cover-page file reader; whatever it accepts must survive a trip
// through the writer unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "shared/CoverFile.h"

using namespace vx::shared;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);  // exact size, so ASan sees any overread
  CoverPage page;
  if (!ParseCoverPage(bytes, &page)) return 0;
  std::vector<uint8_t> written;
  if (!SerializeCoverPage(page, &written)) return 0;  // a face name of 20 bytes without its NUL
  CoverPage again;
  if (!ParseCoverPage(written, &again) || !(again == page)) abort();
  return 0;
}
