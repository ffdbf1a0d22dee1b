// A one-slot journal beside the table (".rqj"): the stored image of a row about to be rewritten
// in place, with the stamp of the change. When that change dies half done, the repair puts the
// old image back, so a kill can never leave a row half old and half new.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/rqsdb/file.h"

namespace vx::rqsdb {

class RowJournal {
 public:
  struct Entry {
    uint32_t stamp = 0;
    int32_t recno = 0;
    std::vector<char> row;
  };

  // Opens or makes the journal for a table path.
  bool Open(const std::string& table_path, std::string& error);
  bool is_open() const { return file_.is_open(); }
  bool Write(uint32_t stamp, int32_t recno, const char* row, size_t len);
  // The entry, when there is a whole one.
  bool Read(Entry& entry, size_t row_len);
  void Clear();

  static std::string PathFor(const std::string& table_path);

 private:
  File file_;
};

}  // namespace vx::rqsdb
