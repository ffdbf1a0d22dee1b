// The memo file reader on arbitrary bytes.
#include <string>

#include "platform/rqsdb/fuzz/fuzz_support.h"
#include "platform/rqsdb/memo_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vx::rqsdb;
  uint32_t next_free = 0, block_size = 0, length = 0;
  std::string error;
  ParseMemoHeader(data, size, next_free, block_size, error);
  // The input is presented as a block starting at kMemoHeader, so the end passed along shifts by
  // the same amount.
  if (size >= 8) ParseMemoBlock(data, kMemoHeader, size + kMemoHeader, length, error);
  std::string path = fuzz::WriteFile("m.fpt", data, size);
  MemoFile memo;
  if (!memo.Open(path, true, error)) return 0;
  std::string out;
  for (uint32_t block = 0; block < 64; ++block) memo.Read(block, out, error);
  // The largest 32-bit block number tries an offset far beyond what the loop's 64 low blocks
  // reach.
  memo.Read(0xFFFFFFFFu, out, error);
  return 0;
}
