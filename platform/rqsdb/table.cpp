#include "platform/rqsdb/table.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

#include "platform/rqsdb/bytes.h"
#include "platform/rqsdb/dates.h"
#include "platform/rqsdb/dbf_format.h"
#include "platform/rqsdb/numtext.h"
#include "platform/rqsdb/table_internal.h"

namespace vx::rqsdb {

using namespace detail;

std::string detail::NumericKey(double v) {
  if (v == 0) v = 0;  // -0 sorts with 0
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  if (bits & 0x8000000000000000ull) {
    bits = ~bits;
  } else {
    bits |= 0x8000000000000000ull;
  }
  std::string out(8, '\0');
  for (int i = 0; i < 8; ++i) out[size_t(i)] = char(uint8_t(bits >> (56 - 8 * i)));
  return out;
}

namespace {

std::string WithExtension(const std::string& path, const char* ext) {
  size_t slash = path.find_last_of('/');
  size_t dot = path.find_last_of('.');
  std::string base = (dot != std::string::npos && (slash == std::string::npos || dot > slash))
                         ? path.substr(0, dot)
                         : path;
  return base + ext;
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

int Table::Fail(int code, const std::string& message) {
  error_ = message;
  return code;
}

RowContext Table::Context(const char* record, int32_t recno) const {
  RowContext c;
  c.schema = &schema_;
  c.record = record;
  c.recno = recno;
  c.date_picture = options_.date_picture;
  return c;
}

std::unique_ptr<Table> Table::Open(const std::string& path, const TableOptions& options, int& code,
                                   std::string& error) {
  std::unique_ptr<Table> t(new Table());
  t->options_ = options;
  if (!t->OpenFiles(path, code)) {
    error = t->error_;
    return nullptr;
  }
  return t;
}

bool Table::OpenFiles(const std::string& path, int& code) {
  dbf_path_ = path;
  // Even a reader opens for writing where it may: exclusive locks need a writable handle, and a
  // reader is the one to repair an index that a dead writer left behind. A read-only table still
  // refuses every change to its rows.
  writable_ = dbf_.Open(path, File::Mode::ReadWrite);
  if (!writable_ && (!options_.read_only || !dbf_.Open(path, File::Mode::ReadOnly))) {
    code = Fail(kErrOpen, dbf_.error());
    return false;
  }
  uint8_t prologue[kDbfPrologue];
  std::string err;
  if (dbf_.ReadSome(0, prologue, sizeof prologue) != sizeof prologue) {
    code = Fail(kErrData, path + ": table header is shorter than 32 bytes");
    return false;
  }
  size_t header_len = DbfHeaderLength(prologue, sizeof prologue, err);
  if (!header_len) {
    code = Fail(kErrData, path + ": " + err);
    return false;
  }
  std::vector<uint8_t> header(header_len);
  DbfHeader h;
  if (dbf_.ReadSome(0, header.data(), header_len) != header_len ||
      !ParseDbfHeader(header.data(), header_len, h, err)) {
    code = Fail(kErrData, path + ": " + (err.empty() ? "table header is truncated" : err));
    return false;
  }
  schema_ = h.schema;
  header_len_ = h.header_len;
  for (const FieldDef& f : schema_.fields) has_memo_ |= f.type == 'M';
  has_index_ = (h.flags & kDbfHasIndex) != 0;
  {
    // The memo and index headers are read under the table lock, never halfway through a change.
    if (!dbf_.LockRange(kTableLock, 1, File::Lock::Shared, true)) {
      code = Fail(kErrRead, "table lock failed: " + dbf_.error());
      return false;
    }
    bool ok = true;
    if (has_memo_ && !memo_.Open(WithExtension(path, ".fpt"), options_.read_only, err)) {
      code = Fail(kErrOpen, "memo file: " + err);
      ok = false;
    }
    if (ok && has_index_) {
      if (!index_.Open(WithExtension(path, ".cdx"), !writable_, err)) {
        code = Fail(kErrIndex, "index file: " + err);
        ok = false;
      } else {
        ok = BindTags(code);
      }
    }
    dbf_.UnlockRange(kTableLock, 1);
    if (!ok) return false;
  }
  record_.assign(size_t(schema_.record_len), ' ');
  memos_.assign(schema_.fields.size(), std::nullopt);
  memo_changed_.assign(schema_.fields.size(), false);
  if (IsOldLayout(h) && writable_ && !options_.read_only) {
    code = RewriteOldLayout();
    if (code != 0) return false;
  }
  if (writable_ && !options_.read_only) {
    code = TrimTornTail();
    if (code == 0 && header_len_ > DbfHeaderLengthFor(schema_)) code = DropBacklinkArea();
    if (code != 0) return false;
  }
  Guard g(*this, false);
  if (g.code() != 0) {
    code = g.code();
    return false;
  }
  recno_ = record_count_ + 1;
  eof_ = bof_ = true;
  code = 0;
  return true;
}

// The old 0x30 mark becomes the FoxPro 2 one, in place: only the version byte and dates that are
// no day change (the rows, memos and their block numbers stay as they are). Unset dates were
// written as "   00000", and a reader that takes the digits for a date refuses the table; every
// date that names no day becomes blank, which is how it read here already. The index is rebuilt
// from the rewritten rows. A rewrite cut short is begun again on the next open: the version byte
// is written last, and each date is rewritten whole.
int Table::RewriteOldLayout() {
  Guard g(*this, true);
  if (g.code() != 0) return g.code();
  int code = Touch();
  if (code != 0) return code;
  const std::string blank(8, ' ');
  for (int32_t r = 1; r <= record_count_; ++r) {
    const char* row = PeekRecord(r);
    if (!row) return Fail(kErrRead, "table row " + std::to_string(r) + " unreadable");
    for (const FieldDef& f : schema_.fields) {
      if (f.type != 'D') continue;
      std::string_view stored(row + f.offset, 8);
      if (stored == blank || DayNumberOfStored(stored) != 0) continue;
      uint64_t at = header_len_ + uint64_t(r - 1) * uint64_t(schema_.record_len) + uint64_t(f.offset);
      if (!dbf_.WriteAt(at, blank.data(), blank.size())) return Fail(kErrWrite, dbf_.error());
    }
  }
  const uint8_t version = kDbfVersionWithMemo;
  if (!dbf_.WriteAt(0, &version, 1)) return Fail(kErrWrite, dbf_.error());
  if (!has_index_) return Commit();
  stamp_ = new_stamp_;
  code = Rebuild();
  touched_ = false;
  return code;
}

// The table is written anew beside itself (the same prologue and stamp, so the index still
// matches; the rows as they are) and put in its place in one step: a kill leaves the old table or
// the new one, never a mix. Readers open the table for each walk, so none keeps the old file long.
int Table::DropBacklinkArea() {
  Guard g(*this, true);
  if (g.code() != 0) return g.code();
  std::vector<uint8_t> old_header(header_len_);
  DbfHeader h;
  std::string err;
  if (!dbf_.ReadAt(0, old_header.data(), old_header.size()) ||
      !ParseDbfHeader(old_header.data(), old_header.size(), h, err))
    return Fail(kErrData, dbf_path_ + ": " + err);
  h.record_count = uint32_t(record_count_);
  std::vector<uint8_t> header = BuildDbfHeader(h);
  const uint64_t rows = uint64_t(record_count_) * uint64_t(schema_.record_len);
  const std::string unfinished = dbf_path_ + ".new";
  File out;
  bool ok = out.Create(unfinished) && out.WriteAt(0, header.data(), header.size());
  std::vector<uint8_t> chunk(1 << 20);
  for (uint64_t done = 0; ok && done < rows;) {
    const size_t n = size_t(std::min<uint64_t>(chunk.size(), rows - done));
    ok = dbf_.ReadAt(header_len_ + done, chunk.data(), n) && out.WriteAt(header.size() + done, chunk.data(), n);
    done += n;
  }
  const uint8_t eof_mark = 0x1A;
  ok = ok && out.WriteAt(header.size() + rows, &eof_mark, 1) && (!options_.fsync_on_flush || out.Sync());
  if (!ok) err = out.error().empty() ? dbf_.error() : out.error();
  out.Close();
  if (!ok || !File::Publish(unfinished, dbf_path_, true, err)) {
    std::remove(unfinished.c_str());
    return Fail(kErrWrite, "table not rewritten: " + err);
  }
  // This table is the new file from here on (the old one's lock goes with it).
  map_ = nullptr;
  dbf_.Close();
  if (!dbf_.Open(dbf_path_, File::Mode::ReadWrite)) return Fail(kErrOpen, dbf_.error());
  if (!dbf_.LockRange(kTableLock, 1, File::Lock::Exclusive, true)) return Fail(kErrRead, dbf_.error());
  header_len_ = uint16_t(header.size());
  return 0;
}

int Table::TrimTornTail() {
  Guard g(*this, true);
  if (g.code() != 0) return g.code();
  const uint64_t end = header_len_ + uint64_t(record_count_) * uint64_t(schema_.record_len);
  if (dbf_.Size() <= end + 1) return 0;
  const uint8_t eof_mark = 0x1A;
  if (!dbf_.Truncate(end) || !dbf_.WriteAt(end, &eof_mark, 1)) return Fail(kErrWrite, dbf_.error());
  return 0;
}

bool Table::BindTags(int& code) {
  std::vector<char> blank(size_t(schema_.record_len), ' ');
  tags_.clear();
  for (size_t i = 0; i < index_.tags().size(); ++i) {
    const TagSpec& spec = index_.tags()[i];
    TagRuntime rt;
    rt.slot = i;
    try {
      rt.key = std::make_unique<Expression>(Expression::Parse(spec.key_expr, schema_));
      if (!spec.for_expr.empty())
        rt.filter = std::make_unique<Expression>(Expression::Parse(spec.for_expr, schema_));
    } catch (const ExprError& e) {
      code = Fail(kErrIndex, "tag " + spec.name + ": " + e.what());
      return false;
    }
    rt.key_type = rt.key->type();
    index_.SetFill(i, FillFor(rt.key_type));
    tags_.push_back(std::move(rt));
  }
  return true;
}

std::unique_ptr<Table> Table::Create(const std::string& path, std::vector<FieldDef> fields,
                                     const std::vector<TagDef>& tag_defs,
                                     const TableOptions& options, int& code, std::string& error) {
  DbfHeader h;
  if (!MakeSchema(std::move(fields), h.schema, error)) {
    code = kErrCreate;
    return nullptr;
  }
  // Work out each tag's key length and fill from its expressions before any file is made.
  std::vector<TagSpec> specs;
  std::vector<char> blank(size_t(h.schema.record_len), ' ');
  for (const TagDef& d : tag_defs) {
    TagSpec s;
    s.name = Upper(d.name);
    if (s.name.empty() || s.name.size() > 10) {
      error = "tag name \"" + d.name + "\" must have 1 to 10 characters";
      code = kErrCreate;
      return nullptr;
    }
    for (const TagSpec& o : specs) {
      if (o.name == s.name) {
        error = "tag " + s.name + " appears twice";
        code = kErrCreate;
        return nullptr;
      }
    }
    try {
      Expression key = Expression::Parse(d.key_expr, h.schema);
      if (!d.for_expr.empty()) {
        Expression filter = Expression::Parse(d.for_expr, h.schema);
        if (filter.type() != ValueType::Logic) throw ExprError("a filter must be logical", 0);
      }
      RowContext c;
      c.schema = &h.schema;
      c.record = blank.data();
      c.recno = 1;
      c.date_picture = options.date_picture;
      s.fill = FillFor(key.type());
      switch (key.type()) {
        case ValueType::Char: s.key_len = int(key.Evaluate(c).str.size()); break;
        case ValueType::Logic: s.key_len = 1; break;
        default: s.key_len = 8; break;
      }
    } catch (const ExprError& e) {
      error = "tag " + s.name + ": " + e.what();
      code = kErrExpr;
      return nullptr;
    }
    if (s.key_len < 1 || s.key_len > kCdxMaxKey) {
      error = "tag " + s.name + ": key must be 1 to 240 bytes long";
      code = kErrCreate;
      return nullptr;
    }
    if (d.key_expr.size() + d.for_expr.size() + 2 > 512) {
      error = "tag " + s.name + ": expressions are too long";
      code = kErrCreate;
      return nullptr;
    }
    s.key_expr = d.key_expr;
    s.for_expr = d.for_expr;
    s.unique = d.unique;
    s.descending = d.descending;
    specs.push_back(s);
  }
  bool memo = false;
  for (const FieldDef& f : h.schema.fields) memo |= f.type == 'M';
  h.flags = uint8_t((memo ? kDbfHasMemo : 0) | (specs.empty() ? 0 : kDbfHasIndex));
  h.version = DbfVersionFor(h.schema);
  h.stamp = 1;
  // The table file is written under another name and appears last, whole: a create killed half
  // way leaves no table, so the next create simply starts again, instead of a table that can
  // neither be opened nor replaced.
  if (options.safety && File::Exists(path)) {
    error = path + " already exists";
    code = kErrCreate;
    return nullptr;
  }
  // A journal left by an earlier table of this name must never roll back rows of this one.
  std::remove(RowJournal::PathFor(path).c_str());
  if (memo) {
    MemoFile m;
    if (!m.Create(WithExtension(path, ".fpt"), error)) {
      code = kErrCreate;
      return nullptr;
    }
  }
  if (!specs.empty()) {
    IndexFile ix;
    if (!ix.Create(WithExtension(path, ".cdx"), specs, h.stamp, error)) {
      code = kErrCreate;
      return nullptr;
    }
  }
  const std::string unfinished = path + ".new";
  File dbf;
  std::vector<uint8_t> header = BuildDbfHeader(h);
  header.push_back(0x1A);
  bool written = dbf.Create(unfinished) && dbf.WriteAt(0, header.data(), header.size()) &&
                 (!options.fsync_on_flush || dbf.Sync());
  if (!written) error = dbf.error();
  dbf.Close();
  if (!written || !File::Publish(unfinished, path, !options.safety, error)) {
    std::remove(unfinished.c_str());
    code = kErrCreate;
    return nullptr;
  }
  return Open(path, options, code, error);
}

Table::~Table() {
  ReleaseRead();
  UnlockAll();
}

int Table::HoldRead() {
  if (read_held_) return Fail(kErrParm, "the table's read lock is held already");
  int code = Flush();
  if (code < 0) return code;
  code = Enter(false);
  if (code != 0) return code;
  read_held_ = true;
  return 0;
}

void Table::ReleaseRead() {
  if (!read_held_) return;
  read_held_ = false;
  Leave();
}

int Table::Enter(bool write) {
  if (depth_ > 0) {
    if (write && !write_locked_) return Fail(kErrParm, "a change inside a read");
    ++depth_;
    return 0;
  }
  if (write && options_.read_only) return Fail(kErrWrite, "table is open read-only");
  if (!dbf_.LockRange(kTableLock, 1, write ? File::Lock::Exclusive : File::Lock::Shared, true))
    return Fail(kErrRead, "table lock failed: " + dbf_.error());
  depth_ = 1;
  write_locked_ = write;
  touched_ = false;
  int code = Sync();
  if (code != 0) {
    depth_ = 0;
    dbf_.UnlockRange(kTableLock, 1);
    return code;
  }
  return 0;
}

int Table::Commit() {
  if (!touched_) return 0;
  touched_ = false;
  stamp_ = new_stamp_;
  std::string err;
  bool ok = true;
  if (options_.fsync_on_flush) ok = dbf_.Sync() && (!has_memo_ || memo_.Sync());
  // The index goes last, with the stamp that says it matches the rows written before it. When
  // it fails the stamps disagree, and the next user rebuilds the index from the rows.
  if (ok && has_index_ && !index_.Commit(new_stamp_, options_.fsync_on_flush, err)) {
    synced_ = false;
    return Fail(kErrWrite, "index not written: " + err);
  }
  return ok ? 0 : Fail(kErrWrite, "table not synced to disk");
}

void Table::Leave() {
  if (--depth_ > 0) return;
  Commit();  // after an error path; normal changes commit themselves and report
  dbf_.UnlockRange(kTableLock, 1);
  write_locked_ = false;
}

int Table::Sync() {
  if (!EnsureMapped(header_len_)) return Fail(kErrRead, "table header unreadable");
  // The stamp is bumped before any other change, so an equal stamp means nothing moved.
  uint32_t stamp = __atomic_load_n(reinterpret_cast<const uint32_t*>(map_ + kDbfStampOffset), __ATOMIC_ACQUIRE);
  if (synced_ && stamp == stamp_) return 0;
  scan_rows_ = 0;
  uint64_t size = dbf_.Size();
  uint32_t count = __atomic_load_n(reinterpret_cast<const uint32_t*>(map_ + 4), __ATOMIC_ACQUIRE);
  uint64_t room = size > header_len_ ? (size - header_len_) / uint64_t(schema_.record_len) : 0;
  record_count_ = int32_t(count < room ? count : room);
  std::string err;
  if (has_memo_) {
    memo_.ForgetReleased();
    if (!memo_.Refresh(err)) return Fail(kErrData, "memo file: " + err);
  }
  stamp_ = stamp;
  synced_ = true;
  if (!has_index_) return 0;
  if (!index_.Load(err)) {
    // Only the tag list and headers are read here; damage there cannot be repaired without them.
    synced_ = false;
    return Fail(kErrIndex, "index file: " + err);
  }
  for (size_t i = 0; i < tags_.size(); ++i)
    index_.SetFill(tags_[i].slot, FillFor(tags_[i].key_type));
  if (index_.has_stamp() && index_.stamp() == stamp) return 0;
  // The index does not match the table: a writer died mid-change. Rebuild it under the
  // exclusive lock (taking it over from a shared one if need be).
  if (!writable_) {
    synced_ = false;
    return Fail(kErrIndex, "index does not match its table, and the files are not writable to repair it");
  }
  if (!write_locked_) {
    // Let go of the shared lock before waiting for the exclusive one: two readers converting in
    // place would wait for each other for ever. Whoever comes first rebuilds; the other sees a
    // matching stamp when it gets its turn.
    dbf_.UnlockRange(kTableLock, 1);
    if (!dbf_.LockRange(kTableLock, 1, File::Lock::Exclusive, true)) {
      dbf_.LockRange(kTableLock, 1, File::Lock::Shared, true);
      return Fail(kErrRead, "table lock failed");
    }
    write_locked_ = true;
    synced_ = false;
    int code = Sync();
    if (code == 0 && !(index_.has_stamp() && index_.stamp() == stamp_)) code = Rebuild();
    write_locked_ = false;
    dbf_.LockRange(kTableLock, 1, File::Lock::Shared, true);  // back to what the caller holds
    if (code == 0 && stamp_ != __atomic_load_n(reinterpret_cast<const uint32_t*>(map_ + kDbfStampOffset), __ATOMIC_ACQUIRE)) {
      synced_ = false;  // a writer slipped in between: look again
      return Sync();
    }
    return code;
  }
  return Rebuild();
}

int Table::RollBackTornRow() {
  std::string err;
  if (!journal_.is_open() && !journal_.Open(dbf_path_, err)) return 0;  // nothing to roll back
  RowJournal::Entry e;
  if (!journal_.Read(e, size_t(schema_.record_len))) return 0;
  // Only the change that died carries the table's current stamp; older entries were completed.
  if (e.stamp == stamp_ && e.recno >= 1 && e.recno <= record_count_) {
    uint64_t at = header_len_ + uint64_t(e.recno - 1) * uint64_t(schema_.record_len);
    if (!dbf_.WriteAt(at, e.row.data(), e.row.size())) return Fail(kErrWrite, "torn row not restored");
  }
  journal_.Clear();
  return 0;
}

int Table::Rebuild() {
  std::string err;
  int code = RollBackTornRow();
  if (code != 0) return code;
  if (!index_.Reset(err)) return Fail(kErrIndex, "index rebuild: " + err);
  for (size_t i = 0; i < tags_.size(); ++i)
    index_.SetFill(tags_[i].slot, FillFor(tags_[i].key_type));
  std::vector<char> rec;
  std::string key;
  for (int32_t r = 1; r <= record_count_; ++r) {
    if (!ReadRecord(r, rec)) return Fail(kErrRead, "table row " + std::to_string(r) + " unreadable");
    for (size_t t = 0; t < tags_.size(); ++t) {
      if (!TagKey(t, rec.data(), r, key)) continue;
      if (index_.tags()[tags_[t].slot].unique) {
        bool found = false;
        if (!index_.HasOtherRow(tags_[t].slot, key, uint32_t(r), found, err))
          return Fail(kErrIndex, err);
        if (found) continue;  // a unique tag keeps the first row of a key
      }
      if (!index_.Insert(tags_[t].slot, key, uint32_t(r), err)) return Fail(kErrIndex, err);
    }
  }
  if (!index_.Commit(stamp_, options_.fsync_on_flush, err) || !index_.Trim(err)) return Fail(kErrIndex, err);
  return 0;
}

int Table::Touch() {
  scan_rows_ = 0;  // rows read ahead for a scan may be about to change
  if (touched_) return 0;
  new_stamp_ = stamp_ + 1;
  if (new_stamp_ == 0xFFFFFFFF || new_stamp_ == 0) new_stamp_ = 1;
  uint8_t word[4];
  PutLe32(word, new_stamp_);
  if (!dbf_.WriteAt(kDbfStampOffset, word, 4)) return Fail(kErrWrite, "table header not writable");
  touched_ = true;
  return 0;
}

int32_t Table::RecordCount() {
  Guard g(*this, false);
  return g.code() == 0 ? record_count_ : -1;
}

bool Table::EnsureMapped(uint64_t length) {
  if (map_ && dbf_.mapped() >= length) return true;
  // Room to grow, so appends by any process seldom need a new mapping.
  uint64_t want = length + length / 2 + (1u << 20);
  map_ = dbf_.Map(want);
  return map_ != nullptr;
}

const char* Table::PeekRecord(int32_t recno) {
  if (recno < 1 || recno > record_count_) return nullptr;
  uint64_t at = header_len_ + uint64_t(recno - 1) * uint64_t(schema_.record_len);
  if (!EnsureMapped(at + uint64_t(schema_.record_len))) return nullptr;
  return reinterpret_cast<const char*>(map_ + at);
}

const char* Table::ScanRecord(int32_t recno) {
  if (recno < 1 || recno > record_count_) return nullptr;
  const size_t len = size_t(schema_.record_len);
  if (scan_stamp_ != stamp_ || recno < scan_first_ || recno >= scan_first_ + scan_rows_) {
    constexpr size_t kScanBytes = 128 * 1024;
    const size_t rows = std::min<size_t>(size_t(record_count_ - recno) + 1, std::max<size_t>(1, kScanBytes / len));
    scan_.resize(rows * len);
    const size_t got = dbf_.ReadSome(header_len_ + uint64_t(recno - 1) * len, scan_.data(), rows * len);
    scan_first_ = recno;
    scan_rows_ = int32_t(got / len);
    scan_stamp_ = stamp_;
    if (scan_rows_ == 0) return nullptr;
  }
  return scan_.data() + size_t(recno - scan_first_) * len;
}

bool Table::ReadRecord(int32_t recno, std::vector<char>& out) {
  const char* p = PeekRecord(recno);
  if (!p) return false;
  out.assign(p, p + schema_.record_len);
  return true;
}

std::string Table::EncodeKey(size_t tag, const Value& v) const {
  int key_len = index_.tags()[tags_[tag].slot].key_len;
  switch (v.type) {
    case ValueType::Char: {
      std::string k = v.str.substr(0, size_t(key_len));
      k.resize(size_t(key_len), ' ');
      return k;
    }
    case ValueType::Logic: return v.logic ? "T" : "F";
    default: return NumericKey(v.num);
  }
}

bool Table::TagKey(size_t tag, const char* record, int32_t recno, std::string& key) const {
  RowContext c = Context(record, recno);
  const TagRuntime& rt = tags_[tag];
  if (rt.filter && !rt.filter->IsTrue(c)) return false;
  key = EncodeKey(tag, rt.key->Evaluate(c));
  return true;
}

int Table::FindTag(std::string_view name) const {
  std::string n = Upper(name);
  for (size_t i = 0; i < tags_.size(); ++i)
    if (index_.tags()[tags_[i].slot].name == n) return int(i);
  return -1;
}

int Table::LockRecord(int32_t recno) {
  if (locked_.count(recno)) return 0;
  if (options_.read_only) return Fail(kErrWrite, "table is open read-only");
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.lock_wait_ms);
  for (;;) {
    if (dbf_.LockRange(kRecordLockBase + uint64_t(recno), 1, File::Lock::Exclusive, false)) {
      locked_.insert(recno);
      return 0;
    }
    if (std::chrono::steady_clock::now() >= deadline) return Fail(kLocked, "record is locked by another user");
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

int Table::UnlockAll() {
  int code = Flush();
  for (int32_t r : locked_) dbf_.UnlockRange(kRecordLockBase + uint64_t(r), 1);
  locked_.clear();
  return code < 0 ? code : 0;
}

}  // namespace vx::rqsdb
