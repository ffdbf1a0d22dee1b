// The row-to-record builder over damaged rows: every column of a fax log row and its memo set to
// arbitrary bytes (as a damaged table or a foreign writer leaves them), then read back as the
// server and the client library read a row. The record that comes out is always a whole one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/rqsdb/rqsdb.h"
#include "shared/FaxLogRow.h"
#include "tools/fuzzsupport/scratch_folder.h"

namespace faxlog = vx::shared::faxlog;

namespace {

struct Table {
  CODE4 cb{};
  DATA4* data = nullptr;
  faxlog::FaxLogFields fields;
  Table() {
    code4init(&cb);
    cb.errOff = 1;
    cb.safety = 0;
    // The table's files live in the target's scratch folder, removed when it exits.
    const std::string stem = vx::fuzz::ScratchFolder() + "/fuzz_log_row";
    data = d4create(&cb, (stem + ".dbf").c_str(), faxlog::kFaxLogColumns, nullptr);
    if (!data || !faxlog::BindFaxLogFields(&cb, data, &fields) || d4appendBlank(data) != 0) abort();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Table* table = new Table;
  // Each column takes the next bytes, as many as it is wide (fewer at the end); the memo takes
  // what is left.
  size_t at = 0;
  for (int i = 0; i < faxlog::kFaxLogColumnCount; ++i) {
    if (i == faxlog::kColExtra) continue;
    FIELD4* field = d4field(table->data, faxlog::kFaxLogColumns[i].name);
    const size_t width = f4len(field);
    const size_t n = std::min(width, size - at);
    f4assignN(field, reinterpret_cast<const char*>(data + at), unsigned(n));
    at += n;
  }
  table->fields[faxlog::kColExtra].AssignBytes(
      std::string_view(reinterpret_cast<const char*>(data + at), size - at));
  vx::shared::FaxSendRecord record = faxlog::ReadFaxLogRow(table->fields);
  if (vx::shared::ValidatePackedRecord(record.Data(), record.Size()) != vx::shared::RecordError::kOk) abort();
  return 0;
}
