// Feeds arbitrary bytes to the send record's readers: a block from another process (packed, to be
// re-based) and a block in memory form (pointers to follow, to be copied).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "shared/FaxSendRecord.h"

using namespace vx::shared;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> block(data, data + size);  // exact size, so ASan sees any overread

  FaxSendRecord rec;
  if (FaxSendRecord::FromPacked(block.data(), block.size(), &rec) == RecordError::kOk) {
    if (ValidatePackedRecord(rec.Data(), rec.Size()) != RecordError::kOk) abort();
    for (int i = 0; i < 13; ++i) (void)rec.Text(FaxText(i));
    (void)rec.GetChars(fsr::kLocalID);
  }

  std::vector<uint8_t> copy;
  if (FaxCopy(block.data(), block.size(), &copy) == RecordError::kOk) {
    if (ValidatePackedRecord(copy.data(), copy.size()) != RecordError::kOk) abort();
    // A copy of a copy is the same bytes.
    std::vector<uint8_t> again;
    if (FaxCopy(copy.data(), copy.size(), &again) != RecordError::kOk || again != copy) abort();
  }

  std::vector<uint8_t> rebased = block;
  if (FaxResetInternalPointers(rebased.data(), rebased.size()) == RecordError::kOk) {
    std::vector<uint8_t> packed;
    if (FaxCopy(rebased.data(), rebased.size(), &packed) != RecordError::kOk) abort();
  } else if (rebased != block) {
    abort();  // a refused block must be left unchanged
  }
  return 0;
}
