#include <gtest/gtest.h>

#include <vector>

#include "platform/mfc/archive.h"
#include "platform/mfc/file.h"

namespace {

// A value that straddles the end of the archive's 4096-byte read-ahead has to be completed from
// the next refill, byte order intact.
TEST(ArchiveDword, ReadAcrossABufferRefill) {
  std::vector<BYTE> bytes(4094, 0xAA);
  for (BYTE b : {0x78, 0x56, 0x34, 0x12, 0xEF, 0xBE, 0xAD, 0xDE}) bytes.push_back(b);
  CMemFile file(bytes.data(), UINT(bytes.size()));
  CArchive ar(&file, CArchive::load);
  std::vector<BYTE> head(4094);
  ASSERT_EQ(ar.Read(head.data(), UINT(head.size())), 4094u);
  DWORD first = 0, second = 0;
  ar >> first >> second;
  EXPECT_EQ(first, 0x12345678u);
  EXPECT_EQ(second, 0xDEADBEEFu);
  DWORD past_end = 0;
  int cause = CArchiveException::none;
  try {
    ar >> past_end;
  } catch (CArchiveException* e) {
    cause = e->m_cause;
    e->Delete();
  }
  EXPECT_EQ(cause, CArchiveException::endOfFile);
}

}  // namespace
