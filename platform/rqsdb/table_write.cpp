// Changing a table: rows, deletion flags, memos and the index that follows them.
#include <algorithm>
#include <cstring>
#include <ctime>

#include "platform/rqsdb/bytes.h"
#include "platform/rqsdb/dates.h"
#include "platform/rqsdb/numtext.h"
#include "platform/rqsdb/table.h"
#include "platform/rqsdb/table_internal.h"

namespace vx::rqsdb {

using namespace detail;

namespace {

// The block a row's memo column points at (0: no memo). A column holding no block number at all
// (damage) points past every memo file, so reading it reports the damage.
uint32_t MemoBlockOf(const FieldDef& fd, const char* record) {
  if (fd.len == 4) return Le32(reinterpret_cast<const uint8_t*>(record + fd.offset));
  double n = NumberOfText(std::string_view(record + fd.offset, size_t(fd.len)));
  return n >= 0 && n < 4294967295.0 ? uint32_t(n) : UINT32_MAX;
}

}  // namespace

bool Table::WriteRecord(int32_t recno, const char* data, bool append) {
  size_t len = size_t(schema_.record_len);
  uint64_t at = header_len_ + uint64_t(recno - 1) * len;
  if (!append) return dbf_.WriteAt(at, data, len);
  std::vector<char> buf(data, data + len);
  buf.push_back(0x1A);
  return dbf_.WriteAt(at, buf.data(), buf.size());
}

// Memos go to free space first; the row then points at them (in the record buffer); the blocks
// the old row used are listed to be freed once the row is written.
int Table::WriteChangedMemos(const char* old_row, std::vector<std::pair<uint32_t, uint32_t>>* released) {
  std::string err;
  for (size_t f = 0; f < schema_.fields.size(); ++f) {
    if (!memo_changed_[f]) continue;
    const FieldDef& fd = schema_.fields[f];
    uint32_t old_block = old_row ? MemoBlockOf(fd, old_row) : 0;
    if (old_block) {
      std::string prev;
      if (memo_.Read(old_block, prev, err)) released->emplace_back(old_block, uint32_t(prev.size()));
    }
    const std::string& data = memos_[f] ? *memos_[f] : std::string();
    std::string ref(size_t(fd.len), ' ');
    if (!data.empty()) {
      uint32_t block = 0;
      if (!memo_.Write(data, block, err)) return Fail(kErrWrite, err);
      ref = NumberText(block, fd.len, 0);
    }
    std::memcpy(record_.data() + fd.offset, ref.data(), size_t(fd.len));
  }
  return 0;
}

int Table::Flush() {
  if (!changed_ || recno_ < 1 || eof_) {
    changed_ = false;
    return 0;
  }
  if (append_pending_) return AppendPending();
  Guard g(*this, true);
  if (g.code() != 0) return g.code();
  if (recno_ > record_count_) return Fail(kErrWrite, "current row no longer exists");
  std::vector<char> old;
  if (!ReadRecord(recno_, old)) return Fail(kErrRead, "table row unreadable");
  std::string err;
  // Refuse a duplicate key in a unique tag before anything is written.
  std::vector<std::pair<bool, std::string>> old_keys(tags_.size()), new_keys(tags_.size());
  for (size_t t = 0; t < tags_.size(); ++t) {
    old_keys[t].first = TagKey(t, old.data(), recno_, old_keys[t].second);
    new_keys[t].first = TagKey(t, record_.data(), recno_, new_keys[t].second);
    if (new_keys[t].first && index_.tags()[tags_[t].slot].unique &&
        (!old_keys[t].first || old_keys[t].second != new_keys[t].second)) {
      bool found = false;
      if (!index_.HasOtherRow(tags_[t].slot, new_keys[t].second, uint32_t(recno_), found, err))
        return Fail(kErrIndex, err);
      if (found) {
        int32_t r = recno_;
        Position(r);  // the refused change is dropped; the row reads as stored
        return Fail(kUnique, "tag " + index_.tags()[tags_[t].slot].name + " already holds this key");
      }
    }
  }
  int code = Touch();
  if (code != 0) return code;
  std::vector<std::pair<uint32_t, uint32_t>> released;
  code = WriteChangedMemos(old.data(), &released);
  if (code != 0) return code;
  // The old image goes to the journal first: a kill in the middle of the rewrite rolls back.
  if (!journal_.is_open() && !journal_.Open(dbf_path_, err)) return Fail(kErrWrite, "row journal: " + err);
  if (!journal_.Write(new_stamp_, recno_, old.data(), old.size())) return Fail(kErrWrite, "row journal not written");
  if (!WriteRecord(recno_, record_.data(), false)) return Fail(kErrWrite, dbf_.error());
  for (size_t t = 0; t < tags_.size(); ++t) {
    if (old_keys[t] == new_keys[t]) continue;
    size_t slot = tags_[t].slot;
    if (old_keys[t].first && !index_.Remove(slot, old_keys[t].second, uint32_t(recno_), err))
      return Fail(kErrIndex, err);
    if (new_keys[t].first && !index_.Insert(slot, new_keys[t].second, uint32_t(recno_), err))
      return Fail(kErrIndex, err);
  }
  changed_ = false;
  std::fill(memo_changed_.begin(), memo_changed_.end(), false);
  for (auto& [block, len] : released) memo_.Release(block, len);
  record_stamp_ = new_stamp_;
  return Commit();
}

namespace {
void (*g_append_hook)() = nullptr;
}  // namespace

void SetAppendHookForTesting(void (*hook)()) { g_append_hook = hook; }

// The new row lives only in the record buffer until it is flushed with what it holds: a row is
// never counted before its columns are written, so no kill shows a reader a blank row.
int Table::AppendBlank() {
  int code = Flush();
  if (code < 0) return code;
  if (options_.read_only || !writable_) return Fail(kErrWrite, "table is open read-only");
  Guard g(*this, false);
  if (g.code() != 0) return g.code();
  record_.assign(size_t(schema_.record_len), ' ');
  recno_ = record_count_ + 1;  // the number it gets when no other writer appends first
  eof_ = bof_ = false;
  changed_ = true;
  append_pending_ = true;
  for (auto& m : memos_) m.reset();
  std::fill(memo_changed_.begin(), memo_changed_.end(), false);
  record_stamp_ = stamp_;
  return 0;
}

// Writes the pending row: its memos, the row (with the end-of-file mark after it), then the count
// that makes it part of the table, then its keys. A kill before the count leaves bytes past the
// counted rows, which readers skip and the next writer's open trims.
int Table::AppendPending() {
  Guard g(*this, true);
  if (g.code() != 0) return g.code();
  const int32_t recno = record_count_ + 1;
  if (recno != recno_ && locked_.count(recno_)) {
    // Another writer appended meanwhile: the lock moves with the row's number.
    int code = LockRecord(recno);
    if (code != 0) return code;
    dbf_.UnlockRange(kRecordLockBase + uint64_t(recno_), 1);
    locked_.erase(recno_);
  }
  recno_ = recno;
  std::string err;
  std::vector<std::pair<bool, std::string>> keys(tags_.size());
  for (size_t t = 0; t < tags_.size(); ++t) {
    keys[t].first = TagKey(t, record_.data(), recno, keys[t].second);
    if (keys[t].first && index_.tags()[tags_[t].slot].unique) {
      bool found = false;
      if (!index_.HasOtherRow(tags_[t].slot, keys[t].second, uint32_t(recno), found, err))
        return Fail(kErrIndex, err);
      if (found) {
        // The refused row is dropped: nothing of it was written.
        append_pending_ = changed_ = false;
        PositionEof();
        return Fail(kUnique, "tag " + index_.tags()[tags_[t].slot].name + " already holds this key");
      }
    }
  }
  int code = Touch();
  if (code != 0) return code;
  std::vector<std::pair<uint32_t, uint32_t>> released;
  code = WriteChangedMemos(nullptr, &released);
  if (code != 0) return code;
  if (!WriteRecord(recno, record_.data(), true)) return Fail(kErrWrite, dbf_.error());
  if (g_append_hook) g_append_hook();
  uint8_t head[8];
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  head[0] = uint8_t(tm.tm_year % 100);
  head[1] = uint8_t(tm.tm_mon + 1);
  head[2] = uint8_t(tm.tm_mday);
  PutLe32(head + 3, uint32_t(recno));
  if (!dbf_.WriteAt(1, head, 7)) return Fail(kErrWrite, dbf_.error());
  record_count_ = recno;
  append_pending_ = false;
  for (size_t t = 0; t < tags_.size(); ++t)
    if (keys[t].first && !index_.Insert(tags_[t].slot, keys[t].second, uint32_t(recno), err))
      return Fail(kErrIndex, err);
  changed_ = false;
  std::fill(memo_changed_.begin(), memo_changed_.end(), false);
  record_stamp_ = new_stamp_;
  return Commit();
}

void Table::SetDeleted(bool deleted) {
  if (eof_ || recno_ < 1 || record_.empty()) return;
  char flag = deleted ? '*' : ' ';
  if (record_[0] != flag) {
    record_[0] = flag;
    changed_ = true;
  }
}

int Table::MemoGet(size_t field, const std::string*& out) {
  static const std::string kEmpty;
  out = &kEmpty;
  if (field >= schema_.fields.size() || schema_.fields[field].type != 'M')
    return Fail(kErrParm, "not a memo column");
  if (memos_[field]) {
    out = &*memos_[field];
    return 0;
  }
  if (eof_ || recno_ < 1) return 0;
  Guard g(*this, false);
  if (g.code() != 0) return g.code();
  if (record_stamp_ != stamp_ && !changed_) {
    // The row may point at other memo blocks by now.
    int code = Position(recno_);
    if (code < 0) return code;
  }
  const FieldDef& fd = schema_.fields[field];
  uint32_t block = MemoBlockOf(fd, record_.data());
  std::string data;
  std::string err;
  if (block && !memo_.Read(block, data, err)) return Fail(kErrData, "memo of row " + std::to_string(recno_) + ": " + err);
  memos_[field] = std::move(data);
  out = &*memos_[field];
  return 0;
}

int Table::MemoSet(size_t field, std::string data) {
  if (field >= schema_.fields.size() || schema_.fields[field].type != 'M')
    return Fail(kErrParm, "not a memo column");
  if (eof_ || recno_ < 1) return Fail(kErrParm, "no current row");
  memos_[field] = std::move(data);
  memo_changed_[field] = true;
  changed_ = true;
  return 0;
}

int Table::Reindex() {
  int code = Flush();
  if (code < 0) return code;
  if (!has_index_) return 0;
  Guard g(*this, true);
  if (g.code() != 0) return g.code();
  code = Touch();
  if (code != 0) return code;
  stamp_ = new_stamp_;
  code = Rebuild();
  touched_ = false;
  return code;
}

}  // namespace vx::rqsdb
