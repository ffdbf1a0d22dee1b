// The engine's core: one open table with its memo file and compound index, shared with other
// processes. Every read runs under a shared table lock and every change under an exclusive one;
// a stamp in the table header (bumped first) and in the index (written last) shows whether the
// index is whole, and an index that does not match is rebuilt.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/rqsdb/expr.h"
#include "platform/rqsdb/file.h"
#include "platform/rqsdb/index_file.h"
#include "platform/rqsdb/memo_file.h"
#include "platform/rqsdb/row_journal.h"
#include "platform/rqsdb/schema.h"

namespace vx::rqsdb {

// Results of moves and writes, as the call interface gives them.
enum Result : int {
  kSuccess = 0,
  kAfter = 2,      // seek: no exact match, placed on the next key
  kEof = 3,
  kBof = 4,
  kEntry = 5,      // no such record
  kUnique = 20,    // a unique tag already holds the key
  kLocked = 50,    // locked by someone else
  kNoTag = 80,
};

// Negative codes are errors.
enum ErrorCode : int {
  kErrCreate = -20,
  kErrNotLocked = -50,
  kErrOpen = -60,
  kErrRead = -70,
  kErrWrite = -80,
  kErrData = -90,   // a damaged or foreign file
  kErrIndex = -100,
  kErrExpr = -400,
  kErrParm = -930,
  kErrNull = -935,
};

struct TableOptions {
  bool read_only = false;
  bool fsync_on_flush = false;
  bool safety = true;  // create refuses to replace an existing table
  int lock_wait_ms = 10000;
  std::string date_picture = "MM/DD/YY";
};

struct TagDef {
  std::string name;
  std::string key_expr;
  std::string for_expr;
  bool unique = false;
  bool descending = false;
};

// Called after an appended row is written and before the header counts it (tests stop or kill a
// writer there).
void SetAppendHookForTesting(void (*hook)());

class Table {
 public:
  static std::unique_ptr<Table> Open(const std::string& path, const TableOptions& options,
                                     int& code, std::string& error);
  static std::unique_ptr<Table> Create(const std::string& path, std::vector<FieldDef> fields,
                                       const std::vector<TagDef>& tags, const TableOptions& options,
                                       int& code, std::string& error);
  ~Table();

  const Schema& schema() const { return schema_; }
  const std::string& path() const { return dbf_path_; }
  const std::string& error() const { return error_; }
  TableOptions& options() { return options_; }

  size_t tag_count() const { return tags_.size(); }
  const TagSpec& tag(size_t i) const { return index_.tags()[tags_[i].slot]; }
  int FindTag(std::string_view name) const;
  void SelectTag(int tag) { selected_ = tag; }
  int selected_tag() const { return selected_; }

  int Top();
  int Bottom();
  int Skip(long n);
  int Go(int32_t recno);
  int SeekDouble(double value);
  int SeekText(std::string_view text);
  int32_t recno() const { return recno_; }
  bool eof() const { return eof_; }
  bool bof() const { return bof_; }
  int32_t RecordCount();

  // The current record buffer; change it through the column helpers, then MarkChanged.
  char* record() { return record_.data(); }
  void MarkChanged() { changed_ = true; }
  bool changed() const { return changed_; }
  int Flush();
  // Starts a new row in the record buffer; the next Flush (or move, or unlock) appends it with
  // what it then holds.
  int AppendBlank();
  void SetDeleted(bool deleted);
  bool deleted() const { return !record_.empty() && record_[0] == '*'; }

  // Memo of the current row (loaded on first use).
  int MemoGet(size_t field, const std::string*& out);
  int MemoSet(size_t field, std::string data);

  int LockRecord(int32_t recno);
  int UnlockAll();
  // Holds the table's shared lock until ReleaseRead, so a pass of many reads pays for the lock
  // (and the check for other writers' changes) once instead of on every call. Writers wait
  // meanwhile: hold it for a bounded pass only. Holds do not nest.
  int HoldRead();
  void ReleaseRead();
  bool IsLocked(int32_t recno) const { return locked_.count(recno) != 0; }

  // Queries over the selected order.
  Expression Parse(std::string_view text) const { return Expression::Parse(text, schema_); }
  int QueryFirst(const Expression& query);
  int QueryNext(const Expression& query);  // forward from the current row

  int Reindex();
  RowContext Context(const char* record, int32_t recno) const;

 private:
  struct TagRuntime {
    size_t slot = 0;  // in the index file's tag list
    std::unique_ptr<Expression> key;
    std::unique_ptr<Expression> filter;
    ValueType key_type = ValueType::Char;
  };
  class Guard;
  Table() = default;
  bool OpenFiles(const std::string& path, int& code);
  bool BindTags(int& code);
  int Enter(bool write);
  void Leave();
  int Sync();
  int Rebuild();
  // Marks a table of the old 0x30 layout with the FoxPro 2 version, in place.
  int RewriteOldLayout();
  // Puts back a row whose rewrite died half done (under the exclusive lock).
  int RollBackTornRow();
  int Touch();
  int AppendPending();
  int WriteChangedMemos(const char* old_row, std::vector<std::pair<uint32_t, uint32_t>>* released);
  // Cuts bytes a killed append left past the counted rows (under the exclusive lock).
  int TrimTornTail();
  // Writes a table of the earlier layout (with the 263-byte area after its columns) anew without it.
  int DropBacklinkArea();
  // Ends a change: the index and its stamp follow the rows (and everything reaches the disk when
  // asked). Returns the first error.
  int Commit();
  int Fail(int code, const std::string& message);

  bool ReadRecord(int32_t recno, std::vector<char>& out);
  // The stored bytes of a row, straight from the table's mapping (valid under the table lock).
  const char* PeekRecord(int32_t recno);
  // Row `recno` for a pass in record order: rows are read in runs through read calls into one
  // buffer, kept while the table is unchanged. Touching tens of thousands of rows through the
  // mapping cost a miss of the address cache for nearly every row; a read call copies a run of
  // them at once.
  const char* ScanRecord(int32_t recno);
  bool EnsureMapped(uint64_t length);
  bool WriteRecord(int32_t recno, const char* data, bool append);
  bool TagKey(size_t tag, const char* record, int32_t recno, std::string& key) const;
  std::string EncodeKey(size_t tag, const Value& v) const;
  int SeekKey(std::string key);
  int Position(int32_t recno);
  int PositionAt(int32_t recno, const char* row);
  void PositionEof();
  bool Forward(size_t tag, IndexPos& pos);
  bool Backward(size_t tag, IndexPos& pos);
  bool Start(size_t tag, IndexPos& pos, bool from_top);
  int LocateCurrent(size_t tag, IndexPos& pos, bool& exact);
  int QueryScan(const Expression& query, bool from_top);

  TableOptions options_;
  std::string dbf_path_;
  File dbf_;
  MemoFile memo_;
  IndexFile index_;
  RowJournal journal_;
  bool writable_ = false;  // the files could be opened for writing
  bool has_memo_ = false;
  bool has_index_ = false;
  Schema schema_;
  uint16_t header_len_ = 0;
  int32_t record_count_ = 0;
  uint32_t stamp_ = 0;
  bool synced_ = false;
  std::vector<TagRuntime> tags_;
  int selected_ = -1;

  int depth_ = 0;
  bool write_locked_ = false;
  bool touched_ = false;
  uint32_t new_stamp_ = 0;

  int32_t recno_ = 0;
  bool eof_ = true;
  bool bof_ = true;
  std::vector<char> record_;
  bool changed_ = false;
  bool append_pending_ = false;  // the current row is new and not yet in the file
  bool read_held_ = false;
  std::vector<std::optional<std::string>> memos_;
  std::vector<bool> memo_changed_;
  uint32_t record_stamp_ = 0;
  std::vector<char> scan_;  // rows scan_first_ .. scan_first_ + scan_rows_ - 1, as of scan_stamp_
  int32_t scan_first_ = 0;
  int32_t scan_rows_ = 0;
  uint32_t scan_stamp_ = 0;
  std::set<int32_t> locked_;

  // The table file mapped read-only: the header stamp and rows are read from it without calls.
  const uint8_t* map_ = nullptr;

  std::string error_;
};

}  // namespace vx::rqsdb
