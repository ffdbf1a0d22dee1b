// The C-style call interface over vx::rqsdb::Table.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/rqsdb/dates.h"
#include "platform/rqsdb/numtext.h"
#include "platform/rqsdb/rqsdb.h"
#include "platform/rqsdb/table.h"

using vx::rqsdb::Expression;
using vx::rqsdb::ExprError;
using vx::rqsdb::FieldDef;
using vx::rqsdb::Table;
using vx::rqsdb::TableOptions;
using vx::rqsdb::TagDef;

// Turns calls on plain C handles into calls on Table, which does the file, lock and query work. A
// CODE4's impl owns the open tables, and each DATA4 owns its Table together with the field, tag
// and relation handles given out for it, so closing a table ends them all. code4initLow has to
// come first, then d4open or d4create. Errors leave a code, a location and a text on the CODE4,
// where error4code and error4text find them. Column writes pass AssignAllowed and then PutColumn,
// which fills the current record buffer and marks it changed.
struct FIELD4St {
  DATA4* data = nullptr;
  size_t index = 0;
  std::string text;  // f4str's buffer
};

struct TAG4St {
  DATA4* data = nullptr;
  // Position in both DATA4St::tags and the Table's tag list; Adopt fills the two in the same
  // order.
  size_t index = 0;
};

struct RELATE4St {
  DATA4* data = nullptr;
  // Shared with the parsed map, so the active query stays alive when relate4querySet empties that
  // map.
  std::shared_ptr<const Expression> query;
  // Queries asked before: a scheduler sets the same few texts over and over.
  std::map<std::string, std::shared_ptr<const Expression>> parsed;
};

// Members are destroyed in reverse order, so relations and their parsed expressions go before the
// table they were parsed against. Handles sit behind unique_ptr, which keeps the raw pointers
// given to callers stable when the containers grow.
struct DATA4St {
  CODE4* cb = nullptr;
  std::unique_ptr<Table> table;
  std::string alias;
  std::vector<std::unique_ptr<FIELD4St>> fields;
  std::vector<std::unique_ptr<TAG4St>> tags;
  std::list<std::unique_ptr<RELATE4St>> relations;
};

// Holds the C++ state behind the plain CODE4 struct, which code4initLow clears with memset and
// which therefore can't contain strings or lists itself.
struct CODE4Impl {
  std::string date_picture = "MM/DD/YY";
  std::string default_directory;
  std::string error_text;
  std::list<std::unique_ptr<DATA4St>> tables;
};

namespace {

// Location codes for misuse (a null handle or text), one per family of calls.
constexpr LONG kLocData = 60001;
constexpr LONG kLocField = 60011;
constexpr LONG kLocMemo = 60031;
constexpr LONG kLocRelate = 60041;
constexpr LONG kLocCode = 60051;

// Stores the text before calling error4default, because that function prints error_text when
// errOff is zero. Returns the code so that callers can report and return in one statement.
int Report(CODE4* cb, int code, LONG location, const std::string& text) {
  if (!cb) return code;
  if (cb->impl) cb->impl->error_text = text;
  error4default(cb, code, location);
  return code;
}

// Results of the core: errors (negative) are reported on the code base; other codes pass.
int Pass(DATA4* d, int code, LONG location) {
  if (code < 0) return Report(d->cb, code, location, d->table->error());
  return code;
}

// The options are a snapshot taken when a table is opened or created: later changes to readOnly,
// safety or lockWaitMs on the code base don't reach tables already open. code4dateFormatSet
// updates those tables itself for the picture. Requires a non-null impl.
TableOptions OptionsOf(CODE4* cb) {
  TableOptions o;
  o.read_only = cb->readOnly != 0;
  o.fsync_on_flush = cb->fsyncOnFlush != 0;
  o.safety = cb->safety != 0;
  o.lock_wait_ms = cb->lockWaitMs;
  o.date_picture = cb->impl->date_picture;
  return o;
}

// Only relative names get the default directory: with "/data" set, "items" becomes "/data/items",
// while "/tmp/items" stays as given.
std::string FullPath(CODE4* cb, const char* name) {
  std::string n(name);
  if (n.empty() || n[0] == '/' || cb->impl->default_directory.empty()) return n;
  return cb->impl->default_directory + "/" + n;
}

std::string WithDbf(std::string path) {
  size_t slash = path.find_last_of('/');
  size_t dot = path.find_last_of('.');
  // A dot counts as an extension only after the last slash: "/v1.2/items" gets ".dbf" because its
  // dot lies in the directory, and "items.tmp" is left alone.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) path += ".dbf";
  return path;
}

// Wraps an opened Table in a DATA4, builds one handle per column and per tag, and gives ownership
// to the code base. The returned pointer stays valid until d4close erases the list entry.
DATA4* Adopt(CODE4* cb, std::unique_ptr<Table> table) {
  auto d = std::make_unique<DATA4St>();
  d->cb = cb;
  d->table = std::move(table);
  std::string p = d->table->path();
  size_t slash = p.find_last_of('/');
  std::string base = slash == std::string::npos ? p : p.substr(slash + 1);
  // The alias ends at the first dot, not the last: "/data/items.v2.dbf" gives "items". Without a
  // dot, find returns npos and the whole base name is kept.
  d->alias = base.substr(0, base.find('.'));
  for (size_t i = 0; i < d->table->schema().fields.size(); ++i) {
    auto f = std::make_unique<FIELD4St>();
    f->data = d.get();
    f->index = i;
    d->fields.push_back(std::move(f));
  }
  for (size_t i = 0; i < d->table->tag_count(); ++i) {
    auto t = std::make_unique<TAG4St>();
    t->data = d.get();
    t->index = i;
    d->tags.push_back(std::move(t));
  }
  // Taken before the move, which leaves d empty.
  DATA4* raw = d.get();
  cb->impl->tables.push_back(std::move(d));
  return raw;
}

const FieldDef* Def(FIELD4* f) { return &f->data->table->schema().fields[f->index]; }

// Gate for column and memo assignments: there must be a current row and, if lockEnforce is set, a
// lock on it. Each refusal for a non-null field goes through Report, so memo calls can return
// cb->errorCode straight afterwards.
bool AssignAllowed(FIELD4* f) {
  if (!f) return false;
  DATA4* d = f->data;
  Table& t = *d->table;
  if (t.eof() || t.recno() < 1) {
    Report(d->cb, e4parm, kLocField, "no current row to assign to");
    return false;
  }
  // lockEnforce is read from the code base on each assignment, so unlike the table options it can
  // be switched while tables are open.
  if (d->cb->lockEnforce && !t.IsLocked(t.recno())) {
    Report(d->cb, e4lock, kLocationAssignUnlocked, "the row is not locked");
    return false;
  }
  return true;
}

// Writes text left-aligned into the column's fixed slot in the record buffer, cuts what doesn't
// fit and fills the rest with spaces. It makes no checks of its own, so callers run AssignAllowed
// first.
void PutColumn(FIELD4* f, const char* text, size_t len) {
  const FieldDef* def = Def(f);
  char* p = f->data->table->record() + def->offset;
  size_t n = len < size_t(def->len) ? len : size_t(def->len);
  if (n < len && def->type == 'C') {
    // Cut at a character boundary: never leave half of a UTF-8 sequence.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(p, text, n);
  std::memset(p + n, ' ', size_t(def->len) - n);
  f->data->table->MarkChanged();
}

}  // namespace

int code4initLow(CODE4* cb, const char* default_directory, LONG version, LONG struct_size) {
  if (!cb) return e4parmNull;
  // Comparing the caller's struct size and version catches a caller built against a different
  // CODE4 layout before memset writes to it.
  if (struct_size != LONG(sizeof(CODE4)) || version != kCode4Version) return e4parm;
  // The struct may hold garbage on entry, so no field is read before this; the nonzero defaults
  // have to follow it.
  std::memset(cb, 0, sizeof *cb);
  cb->safety = 1;
  cb->lockWaitMs = 10000;
  // Printing to stderr starts switched off; errors are still recorded on the code base.
  cb->errOff = 1;
  cb->impl = new CODE4Impl();
  if (default_directory) cb->impl->default_directory = default_directory;
  return 0;
}

int code4dateFormatSet(CODE4* cb, const char* picture) {
  if (!cb || !cb->impl) return e4parmNull;
  if (!picture) return Report(cb, e4parmNull, kLocCode, "null date picture");
  cb->impl->date_picture = picture;
  // Open tables hold their own copy of the options, so each needs the new picture as well.
  for (auto& d : cb->impl->tables) d->table->options().date_picture = picture;
  return 0;
}

const char* code4dateFormat(CODE4* cb) {
  return cb && cb->impl ? cb->impl->date_picture.c_str() : "";
}

int code4close(CODE4* cb) {
  if (!cb || !cb->impl) return e4parmNull;
  int result = 0;
  // d4close removes the table from this list even when unlocking fails, so taking the front each
  // time ends the loop. If several tables fail, the last error is returned.
  while (!cb->impl->tables.empty()) {
    int r = d4close(cb->impl->tables.front().get());
    if (r < 0) result = r;
  }
  return result;
}

int code4initUndo(CODE4* cb) {
  if (!cb || !cb->impl) return e4parmNull;
  // Tables must close first, since d4close works through cb->impl. Once impl is null, calls that
  // check it refuse the code base until code4initLow runs again.
  int r = code4close(cb);
  delete cb->impl;
  cb->impl = nullptr;
  return r;
}

DATA4* d4open(CODE4* cb, const char* name) {
  if (!cb || !cb->impl) return nullptr;
  if (!name) {
    Report(cb, e4parmNull, kLocData, "null table name");
    return nullptr;
  }
  int code = 0;
  std::string error;
  auto table = Table::Open(WithDbf(FullPath(cb, name)), OptionsOf(cb), code, error);
  if (!table) {
    // The text is stored even when errOpen is zero; in that case errorCode stays as it was and the
    // null result is the only signal, which lets a caller probe for a table quietly.
    cb->impl->error_text = error;
    if (cb->errOpen) error4default(cb, code, kLocData);
    return nullptr;
  }
  return Adopt(cb, std::move(table));
}

DATA4* d4create(CODE4* cb, const char* name, const FIELD4INFO* fields, const TAG4INFO* tags) {
  if (!cb || !cb->impl) return nullptr;
  if (!name || !fields) {
    Report(cb, e4parmNull, kLocData, "null table name or column list");
    return nullptr;
  }
  std::vector<FieldDef> defs;
  // The column array has no count: an entry with a null name ends it.
  for (const FIELD4INFO* f = fields; f->name; ++f) {
    FieldDef d;
    d.name = f->name;
    d.type = char(f->type);
    d.len = f->len;
    d.dec = f->dec;
    defs.push_back(d);
  }
  std::vector<TagDef> tag_defs;
  // tags may be null for a table without tags; otherwise a null name ends the array as well. Null
  // expressions and filters become empty strings.
  for (const TAG4INFO* t = tags; t && t->name; ++t) {
    TagDef d;
    d.name = t->name;
    d.key_expr = t->expression ? t->expression : "";
    d.for_expr = t->filter ? t->filter : "";
    d.unique = t->unique != 0;
    d.descending = t->descending != 0;
    tag_defs.push_back(d);
  }
  int code = 0;
  std::string error;
  auto table = Table::Create(WithDbf(FullPath(cb, name)), defs, tag_defs, OptionsOf(cb), code, error);
  if (!table) {
    // The caller gets a negative code in any case: e4create stands in when Create returned no
    // table but left code at zero or above.
    Report(cb, code < 0 ? code : e4create, kLocData, error);
    return nullptr;
  }
  return Adopt(cb, std::move(table));
}

// Releases the locks and destroys the DATA4 with its Table. Every FIELD4, TAG4 and RELATE4 pointer
// obtained from it is invalid afterwards, as are texts returned by f4str and d4alias.
int d4close(DATA4* d) {
  if (!d) return e4parmNull;
  CODE4* cb = d->cb;
  int r = d->table->UnlockAll();
  // The error text belongs to the table, so it has to be copied to the code base before the erase
  // below. The table is closed even if unlocking failed.
  if (r < 0) Report(cb, r, kLocData, d->table->error());
  auto& list = cb->impl->tables;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->get() == d) {
      list.erase(it);
      break;
    }
  }
  return r < 0 ? r : 0;
}

const char* d4alias(DATA4* d) { return d ? d->alias.c_str() : ""; }
int d4numFields(DATA4* d) { return d ? int(d->fields.size()) : e4parmNull; }

FIELD4* d4field(DATA4* d, const char* name) {
  if (!d) return nullptr;
  if (!name) {
    Report(d->cb, e4parmNull, kLocField, "null column name");
    return nullptr;
  }
  int i = d->table->schema().Find(name);
  // An unknown name gives null without recording an error; only a null name is reported.
  return i < 0 ? nullptr : d->fields[size_t(i)].get();
}

// Columns count from 1 here: j = 1 gives fields[0], and j equal to the column count gives the last
// one.
FIELD4* d4fieldJ(DATA4* d, short j) {
  if (!d || j < 1 || size_t(j) > d->fields.size()) return nullptr;
  return d->fields[size_t(j - 1)].get();
}

TAG4* d4tag(DATA4* d, const char* name) {
  if (!d || !name) return nullptr;
  int i = d->table->FindTag(name);
  return i < 0 ? nullptr : d->tags[size_t(i)].get();
}

// Walks the tags in table order: start with a null tag, then pass in the previous result until
// null comes back.
TAG4* d4tagNext(DATA4* d, TAG4* tag) {
  if (!d || d->tags.empty()) return nullptr;
  if (!tag) return d->tags.front().get();
  size_t next = tag->index + 1;
  return next < d->tags.size() ? d->tags[next].get() : nullptr;
}

TAG4* d4tagSelected(DATA4* d) {
  if (!d) return nullptr;
  int s = d->table->selected_tag();
  return s < 0 ? nullptr : d->tags[size_t(s)].get();
}

void d4tagSelect(DATA4* d, TAG4* tag) {
  if (!d) return;
  // A null tag, or one that belongs to another table, selects -1, the value d4tagSelected reads as
  // no tag. An index from a foreign table could point at the wrong tag or past the end.
  d->table->SelectTag(tag && tag->data == d ? int(tag->index) : -1);
}

const char* t4alias(TAG4* tag) {
  return tag ? tag->data->table->tag(tag->index).name.c_str() : "";
}

int d4top(DATA4* d) { return d ? Pass(d, d->table->Top(), kLocData) : e4parmNull; }
int d4bottom(DATA4* d) { return d ? Pass(d, d->table->Bottom(), kLocData) : e4parmNull; }
int d4skip(DATA4* d, LONG n) { return d ? Pass(d, d->table->Skip(n), kLocData) : e4parmNull; }
int d4go(DATA4* d, LONG recno) { return d ? Pass(d, d->table->Go(recno), kLocData) : e4parmNull; }

int d4seek(DATA4* d, const char* key) {
  if (!d) return e4parmNull;
  if (!key) return Report(d->cb, e4parmNull, kLocData, "null key");
  return Pass(d, d->table->SeekText(key), kLocData);
}

int d4seekN(DATA4* d, const char* key, short len) {
  if (!d) return e4parmNull;
  if (!key || len < 0) return Report(d->cb, e4parmNull, kLocData, "null key");
  // The length goes along in a string_view, so key needs no terminator and may be a prefix of a
  // longer buffer.
  return Pass(d, d->table->SeekText(std::string_view(key, size_t(len))), kLocData);
}

int d4seekDouble(DATA4* d, double key) {
  return d ? Pass(d, d->table->SeekDouble(key), kLocData) : e4parmNull;
}

LONG d4recNo(DATA4* d) { return d ? d->table->recno() : e4parmNull; }
LONG d4recCount(DATA4* d) { return d ? Pass(d, d->table->RecordCount(), kLocData) : e4parmNull; }
// A null handle counts as being at the end, and also at the beginning in d4bof, so loops that test
// for either will stop.
int d4eof(DATA4* d) { return d ? int(d->table->eof()) : 1; }
int d4bof(DATA4* d) { return d ? int(d->table->bof()) : 1; }

int d4lock(DATA4* d, LONG recno) {
  return d ? Pass(d, d->table->LockRecord(recno), kLocData) : e4parmNull;
}
int d4unlock(DATA4* d) { return d ? Pass(d, d->table->UnlockAll(), kLocData) : e4parmNull; }
int d4lockTest(DATA4* d, LONG recno) { return d ? int(d->table->IsLocked(recno)) : 0; }
int d4readHold(DATA4* d) { return d ? Pass(d, d->table->HoldRead(), kLocData) : e4parmNull; }
int d4readRelease(DATA4* d) {
  if (!d) return e4parmNull;
  d->table->ReleaseRead();
  return 0;
}
int d4flush(DATA4* d) { return d ? Pass(d, d->table->Flush(), kLocData) : e4parmNull; }

int d4appendBlank(DATA4* d) {
  if (!d) return e4parmNull;
  int r = d->table->AppendBlank();
  // With lockEnforce on, the new row is locked at once; otherwise AssignAllowed would refuse the
  // first assignment to it. A failed lock returns its error although the row has already been
  // appended.
  if (r == 0 && d->cb->lockEnforce) r = d->table->LockRecord(d->table->recno());
  return Pass(d, r, kLocData);
}

void d4delete(DATA4* d) {
  if (d) d->table->SetDeleted(true);
}
void d4recall(DATA4* d) {
  if (d) d->table->SetDeleted(false);
}
int d4deleted(DATA4* d) { return d ? int(d->table->deleted()) : 0; }

// Returns the changed state from before the call. Only a positive flag marks the row changed; zero
// or a negative flag just asks.
int d4changed(DATA4* d, int flag) {
  if (!d) return e4parmNull;
  int was = d->table->changed() ? 1 : 0;
  if (flag > 0) d->table->MarkChanged();
  return was;
}

int d4reindex(DATA4* d) { return d ? Pass(d, d->table->Reindex(), kLocData) : e4parmNull; }

const char* f4name(FIELD4* f) { return f ? Def(f)->name.c_str() : ""; }
int f4type(FIELD4* f) { return f ? Def(f)->type : 0; }
unsigned long f4len(FIELD4* f) { return f ? (unsigned long)Def(f)->len : 0; }
int f4decimals(FIELD4* f) { return f ? Def(f)->dec : 0; }

char* f4ptr(FIELD4* f) {
  if (!f) return nullptr;
  // Points straight into the record buffer: the column is def->len bytes long, padded and without
  // a terminator of its own, so the next byte can belong to another column.
  return f->data->table->record() + Def(f)->offset;
}

char* f4str(FIELD4* f) {
  static char empty[1] = {0};
  if (!f) return empty;
  // Copies the full column width, trailing spaces included, and adds the terminator the record
  // lacks. The buffer belongs to this field handle: another f4str on the same field overwrites it,
  // one on a different field doesn't.
  f->text.assign(f4ptr(f), size_t(Def(f)->len));
  return f->text.data();
}

LONG f4long(FIELD4* f) {
  return f ? LONG(vx::rqsdb::WholeNumber(vx::rqsdb::NumberOfText(std::string_view(f4ptr(f), size_t(Def(f)->len))))) : 0;
}

double f4double(FIELD4* f) {
  return f ? vx::rqsdb::NumberOfText(std::string_view(f4ptr(f), size_t(Def(f)->len))) : 0;
}

int f4true(FIELD4* f) {
  if (!f) return 0;
  char c = *f4ptr(f);
  return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

void f4assign(FIELD4* f, const char* text) {
  if (!f) return;
  if (!text) {
    Report(f->data->cb, e4parmNull, kLocField, "null text");
    return;
  }
  if (!AssignAllowed(f)) return;
  PutColumn(f, text, std::strlen(text));
}

void f4assignN(FIELD4* f, const char* text, unsigned len) {
  if (!f) return;
  if (!text) {
    Report(f->data->cb, e4parmNull, kLocField, "null text");
    return;
  }
  if (!AssignAllowed(f)) return;
  PutColumn(f, text, len);
}

void f4assignDouble(FIELD4* f, double value) {
  if (!f || !AssignAllowed(f)) return;
  const FieldDef* def = Def(f);
  std::string s;
  if (def->type == 'D') {
    // For a date column the value is a day number, turned into the stored date text; other columns
    // get it formatted to the column's width and decimals.
    s = vx::rqsdb::StoredOfDayNumber(vx::rqsdb::WholeNumber(value));
  } else {
    s = vx::rqsdb::NumberText(value, def->len, def->dec);
  }
  PutColumn(f, s.data(), s.size());
}

void f4assignLong(FIELD4* f, LONG value) { f4assignDouble(f, double(value)); }

void f4blank(FIELD4* f) {
  if (!f || !AssignAllowed(f)) return;
  // Zero length leaves PutColumn with nothing to copy, so the whole column becomes spaces.
  PutColumn(f, "", 0);
}

namespace {
// Fetches the memo text through MemoGet and returns the table's own string, not a copy. Null means
// a null field, a column that isn't a memo, or a failed read; the last two have been reported.
std::string* MemoOf(FIELD4* f) {
  if (!f) return nullptr;
  if (Def(f)->type != 'M') {
    Report(f->data->cb, e4parm, kLocMemo, "not a memo column");
    return nullptr;
  }
  const std::string* m = nullptr;
  int r = f->data->table->MemoGet(f->index, m);
  if (r < 0) {
    Pass(f->data, r, kLocMemo);
    return nullptr;
  }
  return const_cast<std::string*>(m);
}
}  // namespace

unsigned f4memoLen(FIELD4* f) {
  std::string* m = MemoOf(f);
  return m ? unsigned(m->size()) : 0;
}

char* f4memoPtr(FIELD4* f) {
  static char empty[1] = {0};
  std::string* m = MemoOf(f);
  // The pointer leads into the string held by the table, so a caller can edit bytes in place but
  // can't change the length; f4memoSetLen does that. On failure the shared empty buffer is
  // returned, never null.
  return m ? m->data() : empty;
}

char* f4memoStr(FIELD4* f) { return f4memoPtr(f); }

int f4memoSetLen(FIELD4* f, unsigned len) {
  if (!f) return e4parmNull;
  if (!AssignAllowed(f)) return f->data->cb->errorCode;
  std::string* m = MemoOf(f);
  if (!m) return f->data->cb->errorCode ? f->data->cb->errorCode : e4parm;
  std::string copy = *m;
  // Growing pads with zero bytes, and shrinking cuts the tail. The work is done on a copy, so the
  // stored text changes only through MemoSet.
  copy.resize(len, '\0');
  return Pass(f->data, f->data->table->MemoSet(f->index, std::move(copy)), kLocMemo);
}

int f4memoAssignN(FIELD4* f, const char* data, unsigned len) {
  if (!f) return e4parmNull;
  // Null data is accepted with length 0 and stores an empty memo, which is also what f4memoAssign
  // does for a null text.
  if (!data && len) return Report(f->data->cb, e4parmNull, kLocMemo, "null memo data");
  if (Def(f)->type != 'M') return Report(f->data->cb, e4parm, kLocMemo, "not a memo column");
  if (!AssignAllowed(f)) return f->data->cb->errorCode;
  return Pass(f->data, f->data->table->MemoSet(f->index, std::string(data ? data : "", len)), kLocMemo);
}

int f4memoAssign(FIELD4* f, const char* text) {
  return f4memoAssignN(f, text, text ? unsigned(std::strlen(text)) : 0);
}

void f4memoChanged(FIELD4* f) {
  std::string* m = MemoOf(f);
  // Hands the current text back through MemoSet, so bytes edited through f4memoPtr go the same way
  // as an assigned memo.
  if (m) f->data->table->MemoSet(f->index, *m);
}

RELATE4* relate4init(DATA4* d) {
  if (!d) return nullptr;
  auto r = std::make_unique<RELATE4St>();
  r->data = d;
  RELATE4* raw = r.get();
  d->relations.push_back(std::move(r));
  return raw;
}

// Parses the query, or takes it from the relation's cache, and makes it active without moving in
// the table; relate4top finds the first match. A null or empty expression removes the query, and
// the relation then walks all rows as the table does.
int relate4querySet(RELATE4* r, const char* expression) {
  if (!r) return e4parmNull;
  if (!expression || !*expression) {
    r->query.reset();
    return 0;
  }
  auto known = r->parsed.find(expression);
  if (known != r->parsed.end()) {
    r->query = known->second;
    return 0;
  }
  try {
    auto e = std::make_shared<const Expression>(r->data->table->Parse(expression));
    if (e->type() != vx::rqsdb::ValueType::Logic)
      return Report(r->data->cb, e4expr, kLocRelate, "a query must be logical");
    // The cache is emptied outright at 32 texts, which bounds its size without tracking use. The
    // active query survives through its own shared_ptr.
    if (r->parsed.size() >= 32) r->parsed.clear();
    r->parsed.emplace(expression, e);
    r->query = std::move(e);
  } catch (const ExprError& e) {
    // A text that fails to parse leaves no query active. The reported position counts from 1, so
    // an error at the first character, pos() 0, reads "at position 1".
    r->query.reset();
    return Report(r->data->cb, e4expr, kLocRelate,
                  std::string(e.what()) + " at position " + std::to_string(e.pos() + 1));
  }
  return 0;
}

int relate4top(RELATE4* r) {
  if (!r) return e4parmNull;
  Table& t = *r->data->table;
  if (!r->query) return Pass(r->data, t.Top(), kLocRelate);
  return Pass(r->data, t.QueryFirst(*r->query), kLocRelate);
}

int relate4skip(RELATE4* r, LONG n) {
  if (!r) return e4parmNull;
  Table& t = *r->data->table;
  if (!r->query) return Pass(r->data, t.Skip(n), kLocRelate);
  if (n < 0) return Report(r->data->cb, e4parm, kLocRelate, "a query moves forward only");
  for (LONG i = 0; i < n; ++i) {
    int code = t.QueryNext(*r->query);
    // Any nonzero code ends the walk early: errors get reported, and positive codes, such as
    // running out of rows, go back to the caller unchanged.
    if (code != 0) return Pass(r->data, code, kLocRelate);
  }
  return 0;
}

int relate4free(RELATE4* r, int close_files) {
  if (!r) return e4parmNull;
  // Saved first, because erasing the list entry destroys r.
  DATA4* d = r->data;
  for (auto it = d->relations.begin(); it != d->relations.end(); ++it) {
    if (it->get() == r) {
      d->relations.erase(it);
      break;
    }
  }
  // With close_files set, the whole table closes, which also frees its other relations.
  return close_files ? d4close(d) : 0;
}

void date4init(char* result, const char* value, const char* picture) {
  if (!result) return;
  std::string s = vx::rqsdb::StoredFromPicture(value ? value : "", picture ? picture : "");
  // result needs room for 9 bytes: the 8-character stored date and its terminator.
  std::memcpy(result, s.data(), 8);
  result[8] = 0;
}

void date4format(const char* date, char* result, const char* picture) {
  if (!result || !picture) return;
  // strnlen stops at 8, so date may be a column inside a record, where no terminator follows.
  std::string s = vx::rqsdb::PictureFromStored(date ? std::string_view(date, strnlen(date, 8)) : "",
                                               picture);
  std::memcpy(result, s.data(), s.size());
  result[s.size()] = 0;
}

void date4assign(char* date, LONG day_number) {
  if (!date) return;
  std::string s = vx::rqsdb::StoredOfDayNumber(day_number);
  std::memcpy(date, s.data(), 8);
  date[8] = 0;
}

LONG date4long(const char* date) {
  if (!date) return 0;
  return vx::rqsdb::DayNumberOfStored(std::string_view(date, strnlen(date, 8)));
}

// Needs the same 9 bytes as date4assign, which does the writing.
void date4today(char* date) { date4assign(date, vx::rqsdb::TodayDayNumber()); }

LONG c4atol(const char* text, int len) {
  if (!text || len <= 0) return 0;
  // len is an upper limit: reading stops at a terminator or after len bytes, so unterminated
  // column data works.
  return LONG(vx::rqsdb::WholeNumber(vx::rqsdb::NumberOfText(std::string_view(text, strnlen(text, size_t(len))))));
}

double c4atod(const char* text, int len) {
  if (!text || len <= 0) return 0;
  return vx::rqsdb::NumberOfText(std::string_view(text, strnlen(text, size_t(len))));
}

// Writes exactly |width| characters and no terminator. A negative width asks for leading zeros
// instead of spaces, and a width of 0 writes nothing.
void c4ltoa45(LONG value, char* out, int width) {
  if (!out || width == 0) return;
  bool zeros = width < 0;
  int w = zeros ? -width : width;
  std::string s = vx::rqsdb::NumberText(double(value), w, 0);
  // Text starting with '*' is passed on as it is rather than zero-filled.
  if (zeros && s[0] != '*') {
    bool negative = value < 0;
    // Widened to 64 bits before negating, since the smallest 32-bit value has no positive
    // counterpart in 32 bits.
    std::string digits = std::to_string(negative ? -int64_t(value) : int64_t(value));
    // The sign takes one place: -42 at width -6 leaves room 5, so pad is 3 and the result is
    // "-00042".
    size_t room = size_t(w) - (negative ? 1 : 0);
    size_t pad = room > digits.size() ? room - digits.size() : 0;
    s = std::string(negative ? "-" : "") + std::string(pad, '0') + digits;
  }
  std::memcpy(out, s.data(), size_t(w));
}

void c4dtoa45(double value, char* out, int width, int decimals) {
  if (!out || width <= 0) return;
  std::string s = vx::rqsdb::NumberText(value, width, decimals);
  // Fills exactly width bytes without a terminator, as c4ltoa45 does, so the output can go
  // directly into a fixed-width record.
  std::memcpy(out, s.data(), size_t(width));
}

// Rearranges characters from one picture to another. With from_picture "CCYYMMDD" and to_picture
// "DD.MM.CCYY", "20240315" becomes "15.03.2024". to needs room for the target picture plus a
// terminator and must not overlap from, which is still read while to is being written.
int c4encode(char* to, const char* from, const char* to_picture, const char* from_picture) {
  if (!to || !from || !to_picture || !from_picture) return e4parmNull;
  size_t n = std::strlen(to_picture);
  size_t from_len = std::strlen(from_picture);
  size_t from_text = strnlen(from, from_len);
  for (size_t i = 0; i < n; ++i) {
    char c = to_picture[i];
    // The k-th occurrence of a picture letter takes the k-th occurrence in the source picture.
    size_t k = 0;
    for (size_t j = 0; j < i; ++j) k += to_picture[j] == c;
    size_t seen = 0;
    size_t at = from_len;
    for (size_t j = 0; j < from_len; ++j) {
      if (from_picture[j] != c) continue;
      if (seen++ == k) {
        at = j;
        break;
      }
    }
    // A character the source picture lacks, such as the dot, is copied literally; one whose place
    // lies beyond the end of a short source text becomes a space.
    to[i] = at < from_len ? (at < from_text ? from[at] : ' ') : c;
  }
  to[n] = 0;
  return 0;
}

void u4ncpy(char* to, const char* from, unsigned n) {
  if (!to || n == 0) return;
  if (!from) {
    to[0] = 0;
    return;
  }
  // n is the size of the whole buffer, so at most n - 1 characters are copied: with n = 5,
  // "abcdefg" becomes "abcd". Unlike strncpy, the result always ends in a terminator and the rest
  // isn't filled.
  size_t len = strnlen(from, n - 1);
  std::memcpy(to, from, len);
  to[len] = 0;
}

void* u4allocFreeDefault(CODE4* cb, LONG size) {
  if (size <= 0) return nullptr;
  // The memory is zeroed and comes from calloc, so it has to be released with u4freeDefault or
  // free, not delete.
  void* p = std::calloc(1, size_t(size));
  if (!p && cb) Report(cb, e4parm, kLocCode, "out of memory");
  return p;
}

void u4freeDefault(void* p) { std::free(p); }

int error4default(CODE4* cb, int code, LONG location) {
  if (!cb) return code;
  cb->errorCode = code;
  cb->errorLocation = location;
  // errOff silences only the printing; the code and location have been recorded by now either way.
  if (!cb->errOff) {
    std::fprintf(stderr, "rqsdb error %d at %d: %s\n", code, int(location),
                 cb->impl ? cb->impl->error_text.c_str() : "");
  }
  return code;
}

int error4code(CODE4* cb) { return cb ? cb->errorCode : e4parmNull; }

int error4set(CODE4* cb, int code) {
  if (!cb) return e4parmNull;
  int was = cb->errorCode;
  // Setting 0 clears the code but leaves errorLocation and the error text from the last report in
  // place.
  cb->errorCode = code;
  return was;
}

const char* error4text(CODE4* cb) { return cb && cb->impl ? cb->impl->error_text.c_str() : ""; }
