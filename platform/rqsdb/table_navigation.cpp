// Moving through a table: record order, tag order, seeks and queries.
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

// Moves the current row through record order or the selected tag's order, for plain moves, seeks
// and queries. Each public move first flushes a pending change, then takes the shared table lock,
// finds a target row and ends in PositionAt, which loads the record buffer, or in PositionEof,
// which blanks it. Forward, Backward and Start hide a tag's direction, so the code above them
// thinks only in tag order. PositionEof leaves bof_ as it was while PositionAt clears it, so
// callers that report the beginning set bof_ after either call.
void Table::PositionEof() {
  // One past the last row: with 10 rows the end is number 11, the place from which Skip counts
  // back in record order.
  recno_ = record_count_ + 1;
  eof_ = true;
  std::fill(record_.begin(), record_.end(), ' ');
  for (auto& m : memos_) m.reset();
  changed_ = false;
}

int Table::Position(int32_t recno) { return PositionAt(recno, PeekRecord(recno)); }

// Makes an already located row current. The bytes at row are copied, so the pointer need only hold
// for this call; a null row is reported as a read error and leaves the current row as it was.
int Table::PositionAt(int32_t recno, const char* row) {
  if (!row) return Fail(kErrRead, "table row " + std::to_string(recno) + " unreadable");
  // Straight into the record buffer: a walk moves row by row, and a new buffer for each row cost
  // an allocation per move.
  record_.assign(row, row + schema_.record_len);
  recno_ = recno;
  eof_ = bof_ = false;
  changed_ = false;
  // Cached memos belong to the row being left; dropping them makes MemoGet load the new row's memo
  // on first use.
  for (auto& m : memos_) m.reset();
  std::fill(memo_changed_.begin(), memo_changed_.end(), false);
  // MemoGet compares this with the table's stamp to notice that the row may have been rewritten
  // since it was loaded.
  record_stamp_ = stamp_;
  return 0;
}

// A descending tag is walked backwards through the index, so its forward step is Prev. Running off
// the end is no failure: the call succeeds and pos becomes invalid.
bool Table::Forward(size_t tag, IndexPos& pos) {
  std::string err;
  bool ok = index_.tags()[tags_[tag].slot].descending ? index_.Prev(tags_[tag].slot, pos, err)
                                                      : index_.Next(tags_[tag].slot, pos, err);
  if (!ok) error_ = err;
  return ok;
}

bool Table::Backward(size_t tag, IndexPos& pos) {
  std::string err;
  bool ok = index_.tags()[tags_[tag].slot].descending ? index_.Next(tags_[tag].slot, pos, err)
                                                      : index_.Prev(tags_[tag].slot, pos, err);
  if (!ok) error_ = err;
  return ok;
}

bool Table::Start(size_t tag, IndexPos& pos, bool from_top) {
  std::string err;
  // The index's first entry is the top of an ascending tag and the bottom of a descending one; the
  // other two cases start at the last entry.
  bool first = from_top != index_.tags()[tags_[tag].slot].descending;
  bool ok = first ? index_.First(tags_[tag].slot, pos, err) : index_.Last(tags_[tag].slot, pos, err);
  if (!ok) error_ = err;
  return ok;
}

int Table::Top() {
  // Flush needs the exclusive lock when there is a change to write, so it runs before the shared
  // guard is taken. It can also add a row or move a key, which the move must then see.
  int code = Flush();
  if (code < 0) return code;
  Guard g(*this, false);
  if (g.code() != 0) return g.code();
  bof_ = false;
  if (selected_ < 0) {
    if (record_count_ == 0) {
      PositionEof();
      bof_ = true;
      return kEof;
    }
    return Position(1);
  }
  IndexPos pos;
  if (!Start(size_t(selected_), pos, true)) return kErrIndex;
  std::string err;
  const CdxEntry* e = index_.At(tags_[size_t(selected_)].slot, pos, err);
  if (!e) {
    // No entry with an error text is a failed index read; no entry without one means that the tag
    // is empty.
    if (!err.empty()) return Fail(kErrIndex, err);
    PositionEof();
    bof_ = true;
    return kEof;
  }
  return Position(int32_t(e->recno));
}

int Table::Bottom() {
  int code = Flush();
  if (code < 0) return code;
  Guard g(*this, false);
  if (g.code() != 0) return g.code();
  if (selected_ < 0) {
    if (record_count_ == 0) {
      PositionEof();
      bof_ = true;
      return kEof;
    }
    return Position(record_count_);
  }
  IndexPos pos;
  if (!Start(size_t(selected_), pos, false)) return kErrIndex;
  std::string err;
  const CdxEntry* e = index_.At(tags_[size_t(selected_)].slot, pos, err);
  if (!e) {
    if (!err.empty()) return Fail(kErrIndex, err);
    PositionEof();
    bof_ = true;
    return kEof;
  }
  return Position(int32_t(e->recno));
}

// When exact comes back false, pos is the entry that follows the row's place in tag order, or
// invalid if none does. Skip and QueryScan count on that to avoid stepping over a row.
int Table::LocateCurrent(size_t tag, IndexPos& pos, bool& exact) {
  // Finds the current row's place in a tag from its stored contents.
  exact = false;
  std::vector<char> rec;
  std::string err;
  std::string key;
  size_t slot = tags_[tag].slot;
  if (!ReadRecord(recno_, rec)) return Fail(kErrRead, "table row unreadable");
  bool in = TagKey(tag, rec.data(), recno_, key);
  if (!in) {
    // Not in the tag: place it where its key would be.
    key = EncodeKey(tag, tags_[tag].key->Evaluate(Context(rec.data(), recno_)));
  }
  // The record number is part of the search, so among rows with equal keys this finds the current
  // row itself and not the first of them.
  if (!index_.LowerBound(slot, key, uint32_t(recno_), pos, err)) return Fail(kErrIndex, err);
  if (pos.valid) {
    const CdxEntry* e = index_.At(slot, pos, err);
    if (!e) return Fail(kErrIndex, err);
    exact = e->recno == uint32_t(recno_) && e->key == key;
  }
  // With keys 10, 20, 30 in a descending tag and a row whose key would be 25, the search lands on
  // 30; one step back gives 20, the row that follows 25 in that order.
  if (index_.tags()[slot].descending && !exact) {
    // In reverse order the row lies just after the entry before its place.
    if (!pos.valid) {
      // Every key sorts below the row's, so the largest one comes next in descending order.
      if (!index_.Last(slot, pos, err)) return Fail(kErrIndex, err);
    } else if (!index_.Prev(slot, pos, err)) {
      return Fail(kErrIndex, err);
    }
  }
  return 0;
}

int Table::Skip(long n) {
  int code = Flush();
  if (code < 0) return code;
  Guard g(*this, false);
  if (g.code() != 0) return g.code();
  if (eof_ && n >= 0) return kEof;
  if (selected_ < 0) {
    // With 10 rows, skipping -1 from the end gives 11 - 1 = 10, the last row.
    int64_t target = int64_t(eof_ ? record_count_ + 1 : recno_) + n;
    if (target > record_count_) {
      PositionEof();
      return kEof;
    }
    if (target < 1) {
      if (record_count_ == 0) {
        PositionEof();
        bof_ = true;
        return kBof;
      }
      // A move past the front stays on row 1 and reports kBof. Position clears bof_, so the flag
      // is set after it.
      code = Position(1);
      bof_ = true;
      return code < 0 ? code : kBof;
    }
    return Position(int32_t(target));
  }
  size_t tag = size_t(selected_);
  size_t slot = tags_[tag].slot;
  std::string err;
  IndexPos pos;
  long steps = n;
  if (eof_) {
    if (!Start(tag, pos, false)) return kErrIndex;
    // Here n is negative, since other values returned above: -1 takes no steps and stays on the
    // bottom row, -3 takes two steps back.
    steps = n + 1;  // the bottom row is one step back from the end
  } else {
    bool exact = false;
    code = LocateCurrent(tag, pos, exact);
    if (code < 0) return code;
    // Going back needs no such correction: one step back from the following entry is already the
    // previous row.
    if (!exact && n > 0) --steps;  // the next entry is already one step forward
  }
  for (long i = 0; pos.valid && i < steps; ++i)
    if (!Forward(tag, pos)) return kErrIndex;
  for (long i = 0; pos.valid && i > steps; --i) {
    // Kept because stepping off the front invalidates pos; the row to stay on is then read from
    // this copy.
    IndexPos before = pos;
    if (!Backward(tag, pos)) return kErrIndex;
    if (!pos.valid) {
      const CdxEntry* e = index_.At(slot, before, err);
      if (!e) return Fail(kErrIndex, err);
      code = Position(int32_t(e->recno));
      bof_ = true;
      return code < 0 ? code : kBof;
    }
  }
  if (!pos.valid) {
    // There was no entry to step back from, as when skipping back from the end of an empty tag.
    if (n < 0) {
      PositionEof();
      bof_ = true;
      return kBof;
    }
    PositionEof();
    return kEof;
  }
  const CdxEntry* e = index_.At(slot, pos, err);
  if (!e) return Fail(kErrIndex, err);
  return Position(int32_t(e->recno));
}

int Table::Go(int32_t recno) {
  int code = Flush();
  if (code < 0) return code;
  Guard g(*this, false);
  if (g.code() != 0) return g.code();
  if (recno < 1 || recno > record_count_) {
    PositionEof();
    return Fail(kEntry, "no record " + std::to_string(recno));
  }
  return Position(recno);
}

// Turns the text into the form the tag's keys have: numbers and dates become eight-byte style
// numeric keys, other types are searched with the text as given.
int Table::SeekText(std::string_view text) {
  if (selected_ < 0) return Fail(kNoTag, "seek needs a selected tag");
  switch (tags_[size_t(selected_)].key_type) {
    case ValueType::Num: return SeekKey(NumericKey(NumberOfText(text)));
    case ValueType::Date:  // "CCYYMMDD", as stored
      return SeekKey(NumericKey(DayNumberOfStored(text)));
    default: return SeekKey(std::string(text));
  }
}

int Table::SeekDouble(double value) {
  if (selected_ < 0) return Fail(kNoTag, "seek needs a selected tag");
  if (tags_[size_t(selected_)].key_type == ValueType::Char) {
    // A character tag is searched with the number's text.
    return SeekKey(NumberText(value, index_.tags()[tags_[size_t(selected_)].slot].key_len, 0));
  }
  return SeekKey(NumericKey(value));
}

int Table::SeekKey(std::string key) {
  int code = Flush();
  if (code < 0) return code;
  Guard g(*this, false);
  if (g.code() != 0) return g.code();
  size_t tag = size_t(selected_);
  size_t slot = tags_[tag].slot;
  // A key longer than the tag's could not match in the comparison below, so only the part the tag
  // can hold is searched.
  if (key.size() > size_t(index_.tags()[slot].key_len)) key.resize(size_t(index_.tags()[slot].key_len));
  IndexPos pos;
  std::string err;
  // Record number 0 sorts before any real row, so the search stops at the first entry in the index
  // that holds this key.
  if (!index_.LowerBound(slot, key, 0, pos, err)) return Fail(kErrIndex, err);
  const CdxEntry* e = pos.valid ? index_.At(slot, pos, err) : nullptr;
  if (!e) {
    if (!err.empty()) return Fail(kErrIndex, err);
    PositionEof();
    return kEof;
  }
  // Only the length of the searched key is compared, so "SM" matches "SMITH" and gives kSuccess;
  // landing on "SNOW" instead gives kAfter, with that row made current.
  bool match = e->key.compare(0, key.size(), key) == 0;
  code = Position(int32_t(e->recno));
  if (code < 0) return code;
  return match ? kSuccess : kAfter;
}

int Table::QueryFirst(const Expression& query) { return QueryScan(query, true); }

int Table::QueryNext(const Expression& query) { return QueryScan(query, false); }

// One pass under one table lock, reading rows straight from the mapping: a row that the query
// refuses costs one evaluation, not a whole move.
int Table::QueryScan(const Expression& query, bool from_top) {
  int code = Flush();
  if (code < 0) return code;
  Guard g(*this, false);
  if (g.code() != 0) return g.code();
  // A query that ran out leaves the table at the end, so asking for the next match again ends here
  // without a scan.
  if (!from_top && eof_) return kEof;
  RowContext ctx = Context(nullptr, 0);  // one DATE() and TIME() for the whole pass
  auto matches = [&](int32_t r) {
    const char* rec = PeekRecord(r);
    // A row that cannot be read counts as no match and the pass goes on.
    if (!rec) return false;
    ctx.record = rec;
    ctx.recno = r;
    return query.IsTrue(ctx);
  };
  if (selected_ < 0) {
    // recno_ is read after the flush, which may have given a newly appended row another number.
    for (int32_t r = from_top ? 1 : recno_ + 1; r <= record_count_; ++r) {
      const char* rec = ScanRecord(r);
      if (!rec) continue;
      ctx.record = rec;
      ctx.recno = r;
      // The row is already at hand in the scan buffer, so it is handed over instead of being
      // looked up again.
      if (query.IsTrue(ctx)) return PositionAt(r, rec);
    }
    PositionEof();
    return kEof;
  }
  size_t tag = size_t(selected_);
  size_t slot = tags_[tag].slot;
  IndexPos pos;
  if (from_top) {
    if (!Start(tag, pos, true)) return kErrIndex;
  } else {
    bool exact = false;
    code = LocateCurrent(tag, pos, exact);
    if (code < 0) return code;
    // Off its place (the row left the tag), the entry found is already the next one.
    if (exact && pos.valid && !Forward(tag, pos)) return kErrIndex;
  }
  std::string err;
  while (pos.valid) {
    const CdxEntry* e = index_.At(slot, pos, err);
    if (!e) return Fail(kErrIndex, err);
    int32_t r = int32_t(e->recno);
    if (matches(r)) return Position(r);
    if (!Forward(tag, pos)) return kErrIndex;
  }
  PositionEof();
  return kEof;
}

}  // namespace vx::rqsdb
