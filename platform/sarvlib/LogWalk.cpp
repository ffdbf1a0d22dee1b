#include "platform/sarvlib/LogWalk.h"

#include <algorithm>

#include "platform/rqsdb/rqsdb.h"
#include "shared/FaxLogRow.h"

namespace vx::sarvlib {

namespace faxlog = shared::faxlog;

namespace {

// The table open for one walk, closed with the object.
class OpenTable {
 public:
  explicit OpenTable(const std::string& path) {
    if (code4init(&cb_) != 0) return;
    ready_ = true;
    code4dateFormatSet(&cb_, "MM/DD/YYYY");  // as the filters' CTOD texts are written
    cb_.errOpen = 0;
    cb_.errOff = 1;
    cb_.readOnly = 1;
    data_ = d4open(&cb_, path.c_str());
  }
  ~OpenTable() {
    if (relate_) relate4free(relate_, 0);
    if (ready_) {
      code4close(&cb_);
      code4initUndo(&cb_);
    }
  }
  OpenTable(const OpenTable&) = delete;
  OpenTable& operator=(const OpenTable&) = delete;

  CODE4* cb() { return &cb_; }
  DATA4* data() { return data_; }
  RELATE4* Relate() {
    if (!relate_ && data_) relate_ = relate4init(data_);
    return relate_;
  }

 private:
  CODE4 cb_{};
  bool ready_ = false;
  DATA4* data_ = nullptr;
  RELATE4* relate_ = nullptr;
};

}  // namespace

WalkStart LogWalk::Start(const std::string& table_path, const std::string& filter, uint16_t mask) {
  Clear();
  OpenTable table(table_path);
  faxlog::FaxLogFields fields;
  if (!table.data() || !faxlog::BindFaxLogFields(table.cb(), table.data(), &fields)) return WalkStart::kNoTable;
  // Record order reads the table front to back (an order by tag would jump about the file); the
  // matches are put in ID order below.
  d4tagSelect(table.data(), nullptr);
  RELATE4* relate = table.Relate();
  if (!relate) return WalkStart::kNoTable;
  if (!filter.empty() && relate4querySet(relate, filter.c_str()) != 0) return WalkStart::kBadFilter;
  // The table's read lock is held across a run of rows rather than taken for every move and memo:
  // that was two lock calls and two releases per match. It is let go now and then, so the
  // server's writes wait for one run at most.
  constexpr size_t kRowsPerHold = 2048;
  shared::DbReadHold hold(table.data());
  if (hold.code() != 0) return WalkStart::kNoTable;
  size_t held_rows = 0;
  // Room for every row to match: unused room is never touched, so it costs no memory.
  matches_.reserve(size_t(std::max<LONG>(d4recCount(table.data()), 0)));
  int r = relate4top(relate);
  for (; r == 0; r = relate4skip(relate, 1)) {
    if (++held_rows == kRowsPerHold) {
      held_rows = 0;
      if ((r = hold.Renew()) != 0) break;
    }
    if (d4deleted(table.data())) continue;
    if (fields[faxlog::kColID].AsLong() <= 0) continue;  // the counter row
    if ((fields[faxlog::kColLog].AsLong() & mask) == 0) continue;
    const shared::FaxSendRecord record = faxlog::ReadFaxLogRow(fields);
    matches_.push_back({record.Get(shared::fsr::kID), uint32_t(record.Size()), bytes_.size()});
    if (!bytes_.Append(record.Data(), record.Size())) {
      r = -1;  // no memory for the records: the walk cannot start
      break;
    }
  }
  if (r < 0) {
    Clear();
    return WalkStart::kNoTable;
  }
  // Rows are mostly appended in ID order already; a re-used deleted row puts one out of place.
  auto by_id = [](const Match& a, const Match& b) { return a.id < b.id; };
  if (!std::is_sorted(matches_.begin(), matches_.end(), by_id)) std::sort(matches_.begin(), matches_.end(), by_id);
  return matches_.empty() ? WalkStart::kNoMatch : WalkStart::kStarted;
}

std::span<const uint8_t> LogWalk::Next() {
  if (next_ >= matches_.size()) {
    Clear();
    return {};
  }
  const Match& m = matches_[next_++];
  return {bytes_.data() + m.offset, m.size};
}

void LogWalk::Clear() {
  bytes_.Clear();
  matches_.clear();
  next_ = 0;
}

}  // namespace vx::sarvlib
