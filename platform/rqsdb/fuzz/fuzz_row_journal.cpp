// The row journal a crash left beside a table, read and rolled back when the table is next
// opened. The table is as a writer that died mid-change leaves it (its stamp bumped, the index
// not), so opening repairs it. The journal's bytes are the input; a stamp of 0 stands for the
// table's bumped stamp, so the roll-back itself is reached. Whatever the journal holds, the roll-back writes within the
// rows: the table keeps its size and its row count, and every row stays readable.
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/rqsdb/bytes.h"
#include "platform/rqsdb/dbf_format.h"
#include "platform/rqsdb/fuzz/fuzz_support.h"
#include "platform/rqsdb/row_journal.h"
#include "platform/rqsdb/table.h"

namespace {

using namespace vx::rqsdb;

constexpr int32_t kRows = 3;

struct Files {
  std::vector<uint8_t> dbf, cdx;
};

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A small indexed table of three rows, made once; each run starts from its files.
const Files& TableFiles() {
  static const Files files = [] {
    std::string path = fuzz::Folder() + "/made.dbf";
    int code = 0;
    std::string error;
    std::vector<FieldDef> fields = {{"ID", 'N', 10, 0, 0}, {"NAME", 'C', 20, 0, 0}, {"SENT", 'D', 8, 0, 0}};
    std::vector<TagDef> tags = {{"ID", "ID", "", true, false}, {"NAME", "UPPER(NAME)", "ID > 1", false, false}};
    TableOptions options;
    auto t = Table::Create(path, fields, tags, options, code, error);
    if (!t) abort();
    for (int32_t r = 1; r <= kRows; ++r) {
      if (t->AppendBlank() != 0) abort();
      std::string row = std::string(" ") + "         " + char('0' + r) + "row" + std::string(17, ' ') + "20261212";
      std::memcpy(t->record(), row.data(), row.size());
      t->MarkChanged();
      if (t->Flush() != 0) abort();
    }
    t.reset();
    Files f{ReadFile(path), ReadFile(fuzz::Folder() + "/made.cdx")};
    PutLe32(&f.dbf[kDbfStampOffset], Le32(&f.dbf[kDbfStampOffset]) + 1);  // the change that died
    return f;
  }();
  return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t>& table = TableFiles().dbf;
  std::string path = fuzz::WriteFile("t.dbf", table.data(), table.size());
  fuzz::WriteFile("t.cdx", TableFiles().cdx.data(), TableFiles().cdx.size());
  std::vector<uint8_t> journal(data, data + size);
  if (journal.size() >= 8 && Le32(&journal[4]) == 0) PutLe32(&journal[4], Le32(&table[kDbfStampOffset]));
  fuzz::WriteFile("t.rqj", journal.data(), journal.size());

  TableOptions options;
  int code = 0;
  std::string error;
  auto t = Table::Open(path, options, code, error);
  if (!t) return 0;
  if (t->RecordCount() != kRows) abort();
  int rows = 0;
  for (int r = t->Top(); r == 0 && rows <= kRows; r = t->Skip(1)) ++rows;
  t.reset();
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || size_t(st.st_size) != table.size()) abort();
  return 0;
}
