// GlobalAlloc and LocalAlloc blocks.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/kernel/kernel.h"

namespace {

TEST(MemoryBlocks, MovableBlocksLockZeroFillAndKeepTheirHandle) {
  HGLOBAL h = GlobalAlloc(GHND | GMEM_SHARE, 100);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalSize(h), 100u);
  auto* p = static_cast<unsigned char*>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  EXPECT_NE(static_cast<void*>(p), h);  // a movable handle is not the address
  for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], 0);
  EXPECT_EQ(GlobalHandle(p), h);
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 1u);
  std::memset(p, 0xAB, 100);
  EXPECT_TRUE(GlobalLock(h) != nullptr);
  EXPECT_TRUE(GlobalUnlock(h));    // still locked once
  EXPECT_FALSE(GlobalUnlock(h));   // now unlocked...
  EXPECT_EQ(GetLastError(), 0u);   // ...which is not an error

  // Growing keeps the contents and the handle, and zero-fills the new part when asked.
  HGLOBAL grown = GlobalReAlloc(h, 300, GMEM_MOVEABLE | GMEM_ZEROINIT);
  ASSERT_EQ(grown, h);
  EXPECT_EQ(GlobalSize(h), 300u);
  p = static_cast<unsigned char*>(GlobalLock(h));
  EXPECT_EQ(p[99], 0xAB);
  EXPECT_EQ(p[100], 0);
  EXPECT_EQ(p[299], 0);
  GlobalUnlock(h);
  EXPECT_EQ(GlobalFree(h), nullptr);
  // A freed handle is refused, not used.
  EXPECT_EQ(GlobalSize(h), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  EXPECT_EQ(GlobalFree(h), h);
  EXPECT_EQ(GlobalLock(h), nullptr);
  EXPECT_EQ(GlobalFlags(h), (UINT)GMEM_INVALID_HANDLE);
}

TEST(MemoryBlocks, FixedBlocksAreTheirAddress) {
  HLOCAL h = LocalAlloc(LPTR, 16);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(LocalLock(h), h);
  EXPECT_EQ(LocalHandle(h), h);
  EXPECT_EQ(static_cast<char*>(h)[15], 0);
  // Shrinking in place keeps the address; growing without leave to move fails.
  EXPECT_EQ(LocalReAlloc(h, 8, 0), h);
  EXPECT_EQ(LocalSize(h), 8u);
  EXPECT_EQ(LocalReAlloc(h, 64, 0), nullptr);
  HLOCAL moved = LocalReAlloc(h, 64, LMEM_MOVEABLE);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(LocalSize(moved), 64u);
  EXPECT_EQ(LocalFree(moved), nullptr);
  EXPECT_EQ(LocalFree(nullptr), nullptr);
}

TEST(MemoryBlocks, EmptyMovableBlockIsDiscarded) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalLock(h), nullptr);
  EXPECT_TRUE(GlobalFlags(h) & GMEM_DISCARDED);
  HGLOBAL again = GlobalReAlloc(h, 10, GMEM_MOVEABLE | GMEM_ZEROINIT);
  ASSERT_EQ(again, h);
  auto* p = static_cast<char*>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[9], 0);
  GlobalUnlock(h);
  GlobalFree(h);
}

}  // namespace
