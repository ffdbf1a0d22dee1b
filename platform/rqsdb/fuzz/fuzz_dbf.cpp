// The table header and record reader on arbitrary bytes, with a small valid memo file beside it.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/rqsdb/bytes.h"
#include "platform/rqsdb/dbf_format.h"
#include "platform/rqsdb/fuzz/fuzz_support.h"
#include "platform/rqsdb/memo_file.h"
#include "platform/rqsdb/table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vx::rqsdb;
  DbfHeader header;
  std::string error;
  ParseDbfHeader(data, size, header, error);
  // The index has its own target; here the rows and their memo pointers matter.
  std::vector<uint8_t> table(data, data + size);
  if (table.size() > 28) table[28] &= uint8_t(~kDbfHasIndex);
  std::string path = fuzz::WriteFile("t.dbf", table.data(), table.size());
  std::vector<uint8_t> memo(kMemoHeader + 2 * kMemoBlockSize, 0);
  PutBe32(memo.data(), uint32_t(memo.size() / kMemoBlockSize));
  PutBe16(memo.data() + 6, uint16_t(kMemoBlockSize));
  PutBe32(memo.data() + kMemoHeader, 1);
  PutBe32(memo.data() + kMemoHeader + 4, 5);
  fuzz::WriteFile("t.fpt", memo.data(), memo.size());
  TableOptions options;
  options.read_only = true;
  int code = 0;
  auto t = Table::Open(path, options, code, error);
  if (!t) return 0;
  int steps = 0;
  for (int r = t->Top(); r == 0 && steps < 2000; r = t->Skip(1), ++steps) {
    for (size_t f = 0; f < t->schema().fields.size(); ++f) {
      const std::string* m = nullptr;
      if (t->schema().fields[f].type == 'M') t->MemoGet(f, m);
    }
  }
  t->Go(t->RecordCount());
  t->Skip(-3);
  t.reset();
  // A writer rewrites a table of the old 0x30 mark in place: that pass meets the same bytes.
  options.read_only = false;
  Table::Open(path, options, code, error);
  return 0;
}
