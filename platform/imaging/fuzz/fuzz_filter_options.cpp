// Any bytes as an option block: read its text, look keys up, set and remove entries; the block
// must stay readable and hold what was set.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/imaging/filter_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vx::imaging;
  std::vector<uint8_t> block(data, data + size);
  auto text = OptionBlockText(block.data(), block.size());
  if (!text) {
    // Also parse the bytes as plain option text.
    std::string plain(reinterpret_cast<const char*>(data), size);
    for (const auto& e : ParseOptionText(plain)) FindOption(plain, e.key);
    return 0;
  }
  for (const auto& e : ParseOptionText(*text)) FindOption(*text, e.key);
  if (!SetOptionInBlock(block, "TIFF_COMPRESS", "GROUP4")) abort();
  auto after = OptionBlockText(block.data(), block.size());
  if (!after || FindOption(*after, "tiff_compress") != std::string("GROUP4")) abort();
  if (!RemoveOptionFromBlock(block, "COMPRESS")) abort();
  after = OptionBlockText(block.data(), block.size());
  if (!after || FindOption(*after, "COMPRESS").has_value()) abort();
  return 0;
}
