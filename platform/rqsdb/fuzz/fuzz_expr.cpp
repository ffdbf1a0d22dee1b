// The expression parser and evaluator on arbitrary text, over the fax log's columns.
#include <cstring>
#include <string>
#include <vector>

#include "platform/rqsdb/dbf_format.h"
#include "platform/rqsdb/expr.h"
#include "platform/rqsdb/tests/faxlog_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vx::rqsdb;
  static Schema schema = [] {
    std::vector<FieldDef> defs;
    for (const FIELD4INFO* f = testing::kFaxLogFields; f->name; ++f)
      defs.push_back({f->name, char(f->type), f->len, f->dec, 0});
    Schema s;
    std::string error;
    MakeSchema(defs, s, error);
    return s;
  }();
  // The text is the input up to a NUL; the bytes after it fill the record.
  const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  size_t text_len = nul ? size_t(nul - data) : size;
  std::string text(reinterpret_cast<const char*>(data), text_len);
  std::vector<char> record(size_t(schema.record_len), ' ');
  if (nul) {
    size_t rest = size - text_len - 1;
    std::memcpy(record.data(), nul + 1, rest < record.size() ? rest : record.size());
  }
  try {
    Expression e = Expression::Parse(text, schema);
    RowContext c;
    c.schema = &schema;
    c.record = record.data();
    c.recno = 3;
    c.date_picture = "MM/DD/YYYY";
    e.Evaluate(c);
  } catch (const ExprError&) {
  }
  return 0;
}
