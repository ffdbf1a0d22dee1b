// Column layout of a table: what an expression or a record buffer needs to find a field.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vx::rqsdb {

struct FieldDef {
  std::string name;  // upper case, at most 10 characters
  char type = 'C';   // C N F D L M
  int len = 0;
  int dec = 0;
  int offset = 0;    // from the start of the record (byte 0 is the deletion flag)
};

struct Schema {
  std::vector<FieldDef> fields;
  int record_len = 1;
  // Index of a column by name, any case; -1 when absent.
  int Find(std::string_view name) const;
};

}  // namespace vx::rqsdb
