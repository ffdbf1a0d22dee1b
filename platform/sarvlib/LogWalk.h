// The client's walk over the fax log. The server's channel has no command that walks the log, so
// the library reads the server's table itself (read-only, shared with the server, which keeps
// writing): every live job row (not deleted, ID above 0) in ID order whose state is in the mask
// and for which the xBase filter holds, each turned into the record the server would read.
//
// The matches are read when the walk starts and the table is closed again at once, so a walk that
// is abandoned half way leaves nothing open, and the server's later changes never tear a walk.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/sarvlib/WalkBuffer.h"
#include "shared/FaxSendRecord.h"

namespace vx::sarvlib {

enum class WalkStart {
  kStarted,      // at least one record matched
  kNoMatch,      // the table was read, nothing matched
  kBadFilter,    // the filter does not parse against the table's columns
  kNoTable,      // the table could not be opened
};

class LogWalk {
 public:
  // Reads the matches of `filter` (empty: every row) among the rows whose Log has a bit of `mask`.
  WalkStart Start(const std::string& table_path, const std::string& filter, uint16_t mask);
  // The next record of the walk, packed, valid until the next call; empty at its end (the walk
  // is then over).
  std::span<const uint8_t> Next();
  void Clear();
  size_t Remaining() const { return matches_.size() - next_; }

 private:
  // The matches' records lie one after another in one buffer, kept from walk to walk: a block of
  // its own for each of tens of thousands of records cost more than reading their rows.
  struct Match {
    int32_t id;
    uint32_t size;  // a packed record's size is 16 bits
    size_t offset;
  };
  WalkBuffer bytes_;
  std::vector<Match> matches_;
  size_t next_ = 0;
};

}  // namespace vx::sarvlib
