/*
 * Runs the record calls on real global memory blocks. The calls receive a bare pointer and no
 * length, so the tests vary the block behind it: exact, roomy, too small, cut short or not global
 * at all. A refusal shows as ERROR_INVALID_DATA or a null copy, and the blocks compared afterwards
 * must be unchanged.
 */
#include "shared/FaxClientCalls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/kernel/kernel.h"
#include "shared/FaxSendRecord.h"

namespace vx::shared {
namespace {

// A locked movable block holding `bytes`, freed at the end of the test.
class Block {
 public:
  explicit Block(size_t size, const std::vector<uint8_t>& bytes = {}) {
    handle_ = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    p_ = static_cast<uint8_t*>(GlobalLock(handle_));
    // Copies no more than the block holds, so a test can pass a smaller size to cut a record
    // short; bytes beyond the data stay zero.
    if (!bytes.empty()) std::memcpy(p_, bytes.data(), std::min(size, bytes.size()));
  }
  ~Block() {
    GlobalUnlock(handle_);
    GlobalFree(handle_);
  }
  uint8_t* get() const { return p_; }
  std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(p_, p_ + GlobalSize(handle_)); }

 private:
  HGLOBAL handle_;
  uint8_t* p_;
};

// Frees a block known only by its locked pointer, as _FaxCopy returns it; the caller owns that
// copy.
void FreeLocked(LPVOID p) {
  HGLOBAL h = GlobalHandle(p);
  GlobalUnlock(h);
  GlobalFree(h);
}

TEST(FaxClientCalls, NewRecordCopiedIntoAPackedBlock) {
  Block rec(214);
  _FaxInitSendStruct(nullptr, rec.get());
  EXPECT_EQ(std::memcmp(rec.get(), "TLVX", 4), 0);
  const auto before = rec.Bytes();

  LPVOID copy = _FaxCopy(rec.get());
  ASSERT_NE(copy, nullptr);
  HGLOBAL handle = GlobalHandle(copy);
  ASSERT_NE(handle, nullptr) << "the copy is a global block of its own";
  // 212 bytes of fixed part plus 13 empty texts of one NUL each.
  ASSERT_EQ(GlobalSize(handle), 225u);
  const uint8_t* c = static_cast<const uint8_t*>(copy);
  EXPECT_EQ(std::vector<uint8_t>(c, c + 225), FaxSendRecord().Bytes());
  EXPECT_EQ(rec.Bytes(), before) << "the argument is unchanged";

  // The copy is packed, so it may be re-based in place.
  SetLastError(0);
  _FaxResetInternalPointers(copy);
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_EQ(std::vector<uint8_t>(c, c + 225), FaxSendRecord().Bytes());
  FreeLocked(copy);
}

TEST(FaxClientCalls, RecordFromAnotherProcessIsRebasedWithinItsBlock) {
  FaxSendRecord original;
  ASSERT_EQ(original.SetText(FaxText::kDestFax, "555-0100"), RecordError::kOk);
  ASSERT_EQ(original.SetText(FaxText::kFileList, "p1.tif+p2.tif"), RecordError::kOk);
  std::vector<uint8_t> wire = original.Bytes();
  for (size_t i = 0; i < 13; ++i) {  // the sender's own addresses
    size_t off = FaxTextPointerOffset(FaxText(i));
    // Stores 0x004F2010, which is no offset in this block, so the right pointers can only come
    // from the order of the texts.
    wire[off] = 0x10, wire[off + 1] = 0x20, wire[off + 2] = 0x4F, wire[off + 3] = 0x00;
  }
  Block rec(wire.size() + 16, wire);
  _FaxResetInternalPointers(rec.get());
  auto bytes = rec.Bytes();
  // Drops the 16 spare bytes, which are not part of the record.
  bytes.resize(wire.size());
  EXPECT_EQ(bytes, original.Bytes());
}

TEST(FaxClientCalls, BlocksThatDoNotHoldARecordAreRefusedUnchanged) {
  SetLastError(0);
  uint8_t not_global[300] = {};
  EXPECT_EQ(_FaxCopy(not_global), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
  EXPECT_EQ(_FaxCopy(nullptr), nullptr);

  Block small(100);
  // Clears the thread's error so that the next check cannot pass on a value left by an earlier
  // call.
  SetLastError(0);
  _FaxInitSendStruct(nullptr, small.get());
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
  EXPECT_EQ(small.Bytes(), std::vector<uint8_t>(100, 0));

  // A new record shares one empty string: never re-based in place.
  Block fresh(214);
  _FaxInitSendStruct(nullptr, fresh.get());
  const auto before = fresh.Bytes();
  SetLastError(0);
  _FaxResetInternalPointers(fresh.get());
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
  EXPECT_EQ(fresh.Bytes(), before);

  // A packed record cut short by its block: the last text is not inside it.
  auto packed = FaxSendRecord().Bytes();
  // Leaves 224 bytes, offsets 0 to 223, while the 13th text starts at 212 + 12 = 224.
  Block cut(packed.size() - 1, packed);
  SetLastError(0);
  _FaxResetInternalPointers(cut.get());
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
  EXPECT_EQ(_FaxCopy(cut.get()), nullptr) << "its last pointer lies beyond the block";
}

}  // namespace
}  // namespace vx::shared
