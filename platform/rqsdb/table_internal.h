// What the table's source files share: lock places, key encoding and the lock guard.
#pragma once

#include <cstdint>
#include <string>

#include "platform/rqsdb/expr.h"
#include "platform/rqsdb/table.h"

namespace vx::rqsdb::detail {

// Lock bytes lie far beyond any real file size, so readers of the data never meet them.
inline constexpr uint64_t kTableLock = 0x7FFFFFFEull;
inline constexpr uint64_t kRecordLockBase = 0x40000000ull;

// Numbers in keys: IEEE big-endian with the sign bit set for positives and every bit inverted
// for negatives, so bytewise order is numeric order.
std::string NumericKey(double v);

// Trailing compression in the index leaves out blanks of character keys and zeros of numbers.
inline char FillFor(ValueType t) { return t == ValueType::Char || t == ValueType::Logic ? ' ' : '\0'; }

}  // namespace vx::rqsdb::detail

namespace vx::rqsdb {

// Holds the table lock for one operation (nested calls share the outer lock).
class Table::Guard {
 public:
  Guard(Table& t, bool write) : t_(t) { code_ = t_.Enter(write); }
  ~Guard() {
    if (code_ == 0) t_.Leave();
  }
  int code() const { return code_; }

 private:
  Table& t_;
  int code_;
};

}  // namespace vx::rqsdb
