// The table header and record reader on arbitrary bytes.
#include <cstdio>
#include <string>

#include "platform/rqsdb/dbf_format.h"
#include "platform/rqsdb/fuzz/fuzz_support.h"
#include "platform/rqsdb/table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vx::rqsdb;
  DbfHeader header;
  std::string error;
  ParseDbfHeader(data, size, header, error);
  std::string path = fuzz::WriteFile("t.dbf", data, size);
  std::remove((fuzz::Folder() + "/t.fpt").c_str());
  std::remove((fuzz::Folder() + "/t.cdx").c_str());
  TableOptions options;
  options.read_only = true;
  int code = 0;
  auto table = Table::Open(path, options, code, error);
  if (!table) return 0;
  int steps = 0;
  for (int r = table->Top(); r == 0 && steps < 2000; r = table->Skip(1), ++steps) {
    table->deleted();
  }
  table->Go(table->RecordCount());
  return 0;
}
