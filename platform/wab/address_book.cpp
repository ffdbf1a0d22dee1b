/*
 * Serves a folder of vCard files as a MAPI-style address book. WABOpen leads to OpenBook, which
 * hands out an address book and a buffer object; OpenById then turns entry ids into a root
 * container, a list or a mail user. All of these share one Book, which holds the folder and the
 * allocator of returned memory. Property changes wait in an EntryCore until SaveChanges lays them
 * over the file, while adding a member to a list or deleting entries goes to the folder at once.
 * Tables are snapshots of rows, sorted when made.
 */
#include "platform/wab/address_book.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

#include "platform/kernel/collation.h"
#include "platform/kernel/text.h"
#include "platform/wab/buffers.h"
#include "platform/wab/card_folder.h"

namespace vx::wab {
namespace {

// The root container's identity, and the templates new entries are made from. A UID is text, so
// none of these can be an entry's.
const std::string kRootId("\0\0\0\0", 4);
// The length is given because the literals contain NUL bytes: built from the bare pointer, each
// string would end at its first NUL and the two templates would compare equal.
const std::string kMailUserTemplate("\0\0\0\1", 4);
const std::string kListTemplate("\0\0\0\2", 4);

// What one WABOpen opened: the folder and the buffers of its address-book object.
struct Book {
  // Each table, container and entry holds this through a BookRef, so the folder object and the
  // buffers outlive the address book object if a caller releases that first.
  CardFolder folder;
  WabObject* buffers;
  // Takes a reference of its own beside the one OpenBook gives the caller, so either side may let
  // go of the buffers first.
  Book(std::string dir, WabObject* b) : folder(std::move(dir)), buffers(b) { buffers->AddRef(); }
  ~Book() { buffers->Release(); }
};
using BookRef = std::shared_ptr<Book>;

// A null or zero-length id becomes the empty string, which OpenById opens as the root. Building by
// count keeps NUL bytes inside an id.
std::string IdBytes(ULONG cb, LPENTRYID id) {
  if (!cb || !id) return std::string();
  return std::string(reinterpret_cast<const char*>(id), cb);
}

// A property value as the caller asked for it: A or W strings, binaries, longs.
struct Prop {
  ULONG tag;
  enum { Text, Bytes, Long } kind;
  // For Text this is UTF-8, converted on the way out if the caller wants W strings; for Bytes it
  // is the raw value, NULs included; Long uses `number` instead.
  std::string text;
  LONG number = 0;
};

// Fills one buffer with the values of `tags` (all of `props` when null); missing ones come back
// as PT_ERROR values and the result says so.
HRESULT ReturnProps(Book& book, const std::vector<Prop>& props, SPropTagArray* tags, ULONG* count,
                    LPSPropValue* values) {
  if (!count || !values) return MAPI_E_INVALID_PARAMETER;
  std::vector<ULONG> wanted;
  // The caller's order is kept: the value at index i answers tag i, found or not, so callers can
  // index the result by position.
  if (tags) wanted.assign(tags->aulPropTag, tags->aulPropTag + tags->cValues);
  else
    for (const Prop& p : props) wanted.push_back(p.tag);
  void* block = nullptr;
  // Room for at least one value, so an empty tag list still yields a real block for the caller to
  // free.
  HRESULT hr = book.buffers->AllocateBuffer(static_cast<ULONG>(sizeof(SPropValue) * std::max<size_t>(wanted.size(), 1)), &block);
  if (FAILED(hr)) return hr;
  auto* out = static_cast<SPropValue*>(block);
  bool missing = false;
  for (size_t i = 0; i < wanted.size(); ++i) {
    ULONG tag = wanted[i];
    const Prop* found = nullptr;
    for (const Prop& p : props) {
      // A text property answers to its id in either string type or with the type left open, so a
      // stored A tag also serves a request for the W tag. Binaries and longs match only on the
      // exact tag.
      bool string_pair = PROP_ID(p.tag) == PROP_ID(tag) && p.kind == Prop::Text &&
                         (PROP_TYPE(tag) == PT_STRING8 || PROP_TYPE(tag) == PT_UNICODE || PROP_TYPE(tag) == PT_UNSPECIFIED);
      if (p.tag == tag || string_pair) found = &p;
      if (found) break;
    }
    if (!found) {
      out[i].ulPropTag = CHANGE_PROP_TYPE(tag, PT_ERROR);
      out[i].Value.err = MAPI_E_NOT_FOUND;
      missing = true;
      continue;
    }
    // With the type left open the stored tag's type decides; otherwise the requested type does,
    // and it also picks CopyWide or CopyString below.
    ULONG type = PROP_TYPE(tag) == PT_UNSPECIFIED ? PROP_TYPE(found->tag) : PROP_TYPE(tag);
    out[i].ulPropTag = CHANGE_PROP_TYPE(tag, type);
    if (found->kind == Prop::Long) out[i].Value.l = found->number;
    else if (found->kind == Prop::Bytes) {
      out[i].Value.bin.cb = static_cast<ULONG>(found->text.size());
      // Bytes and strings are allocated against `block`, so they belong to the value array and the
      // caller has one buffer to free.
      out[i].Value.bin.lpb = book.buffers->CopyBytes(found->text, block);
    } else if (type == PT_UNICODE) {
      out[i].Value.lpszW = book.buffers->CopyWide(found->text, block);
    } else {
      out[i].Value.lpszA = book.buffers->CopyString(found->text, block);
    }
  }
  *count = static_cast<ULONG>(wanted.size());
  *values = out;
  // This is a warning, not a failure: FAILED() is false for it, and the caller still owns a filled
  // buffer.
  return missing ? MAPI_W_ERRORS_RETURNED : S_OK;
}

using vx::com::Counted;

// ---- tables ----

struct Row {
  std::string name, id;
  LONG type;
};

// A forward-only reader over rows collected when the table was made. Later changes in the folder
// do not show; a caller asks the container for a new table to see them.
class Table final : public Counted<IMAPITable> {
 public:
  Table(BookRef book, std::vector<Row> rows) : book_(std::move(book)), rows_(std::move(rows)) {}
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return MAPI_E_INVALID_PARAMETER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IMAPITable)) return Give(object);
    *object = nullptr;
    return MAPI_E_INTERFACE_NOT_SUPPORTED;
  }
  // Counts the whole table, however far QueryRows has read.
  HRESULT GetRowCount(ULONG flags, ULONG* count) override {
    if (!count) return MAPI_E_INVALID_PARAMETER;
    *count = static_cast<ULONG>(rows_.size());
    return S_OK;
  }
  HRESULT QueryRows(LONG row_count, ULONG flags, SRowSet** rows) override {
    if (!rows || row_count == 0) return MAPI_E_INVALID_PARAMETER;
    // Widened to 64 bits before negating, because the smallest LONG has no positive counterpart in
    // 32 bits.
    size_t wanted = static_cast<size_t>(row_count < 0 ? -static_cast<int64_t>(row_count) : row_count);
    // The cursor never passes the end, so the subtraction cannot wrap. With 5 rows and the cursor
    // at 3, a request for 10 takes 2; the next call takes 0 and still returns S_OK with cRows 0,
    // which is how a caller sees the end.
    size_t take = std::min(wanted, rows_.size() - cursor_);
    void* block = nullptr;
    HRESULT hr = book_->buffers->AllocateBuffer(static_cast<ULONG>(offsetof(SRowSet, aRow) + sizeof(SRow) * std::max<size_t>(take, 1)), &block);
    if (FAILED(hr)) return hr;
    auto* set = static_cast<SRowSet*>(block);
    set->cRows = static_cast<ULONG>(take);
    for (size_t i = 0; i < take; ++i) {
      const Row& row = rows_[cursor_ + i];
      void* props = nullptr;
      // Each row's property array, and the strings and ids in it, are allocated against the row
      // set's block and go with it.
      book_->buffers->AllocateMore(3 * sizeof(SPropValue), block, &props);
      auto* v = static_cast<SPropValue*>(props);
      v[0].ulPropTag = PR_DISPLAY_NAME;
      v[0].Value.lpszA = book_->buffers->CopyString(row.name, block);
      v[1].ulPropTag = PR_ENTRYID;
      v[1].Value.bin.cb = static_cast<ULONG>(row.id.size());
      v[1].Value.bin.lpb = book_->buffers->CopyBytes(row.id, block);
      v[2].ulPropTag = PR_OBJECT_TYPE;
      v[2].Value.l = row.type;
      set->aRow[i].cValues = 3;
      set->aRow[i].lpProps = v;
    }
    // Moved only once the set is filled, so a call whose main allocation fails leaves the position
    // where it was.
    cursor_ += take;
    *rows = set;
    return S_OK;
  }

 private:
  BookRef book_;
  std::vector<Row> rows_;
  size_t cursor_ = 0;
};

Row RowOf(const StoredCard& card) {
  return {GetField(card.card, CardField::DisplayName), card.uid, card.IsList() ? MAPI_DISTLIST : MAPI_MAILUSER};
}

// Rows by display name as the user's language sorts names ("Dörte" before "Emil"), as an
// address book's table lists them; names that differ only in case keep the folder's order.
void SortByName(std::vector<Row>* rows) {
  std::stable_sort(rows->begin(), rows->end(), [](const Row& a, const Row& b) {
    return vx::kernel::Collate(a.name, b.name, vx::kernel::CollationStrength::IgnoreCase) < 0;
  });
}

// The root lists every card; a list lists the cards its MEMBER lines name (one level: a list that
// names itself is one row of itself, and unknown members are left out).
HRESULT ContentsRows(Book& book, const std::string& list_uid, std::vector<Row>* rows) {
  // A missing folder is an error, not an empty table.
  if (!book.folder.Exists()) return MAPI_E_NOT_FOUND;
  std::vector<StoredCard> cards = book.folder.Load();
  if (list_uid.empty()) {
    for (const StoredCard& c : cards) rows->push_back(RowOf(c));
    SortByName(rows);
    return S_OK;
  }
  auto list = std::find_if(cards.begin(), cards.end(), [&](const StoredCard& c) { return SameUid(c.uid, list_uid); });
  if (list == cards.end()) return MAPI_E_NOT_FOUND;
  // Rows follow the MEMBER lines, so a card named twice gives two rows. Each member is looked up
  // in the cards already loaded, without reading the folder again.
  for (const std::string& member : Members(list->card)) {
    auto it = std::find_if(cards.begin(), cards.end(), [&](const StoredCard& c) { return SameUid(member, c.uid); });
    if (it != cards.end()) rows->push_back(RowOf(*it));
  }
  SortByName(rows);
  return S_OK;
}

// Drops every MEMBER line that names one of `uids` from the lists of the folder, so no list keeps
// naming an entry that left the book. A list that cannot be written keeps its line (one that
// names no card is passed over when listed).
void ForgetMembers(const CardFolder& folder, const std::vector<std::string>& uids) {
  for (StoredCard& card : folder.Load()) {
    if (!card.IsList()) continue;
    auto& lines = card.card.lines;
    const size_t before = lines.size();
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [&](const VcardLine& l) {
                                 if (l.name != "MEMBER") return false;
                                 // The value is stored in vCard escaping, so it is unescaped
                                 // before the uids are compared.
                                 const std::string named = UnescapeText(l.value);
                                 return std::any_of(uids.begin(), uids.end(), [&](const std::string& u) { return SameUid(named, u); });
                               }),
                lines.end());
    // Only lists that lost a line are written; the files of the others stay untouched.
    if (lines.size() != before) folder.Write(card.file, card.card);
  }
}

// ---- entries ----

HRESULT OpenById(BookRef book, const std::string& id, const IID* iid, ULONG flags, ULONG* type, IUnknown** object);

// One card as the properties of a mail user or a list. Changes are kept apart and laid over the
// file as it is when saved, so another tool's edit in the meantime is not undone.
class EntryCore {
 public:
  // `is_new` marks a card that has no file yet: it skips the lookup on disk and gets its file name
  // at the first save.
  EntryCore(BookRef book, StoredCard card, bool is_new) : book_(std::move(book)), card_(std::move(card)), new_(is_new) {}

  bool IsList() const { return card_.IsList(); }
  const std::string& Uid() const { return card_.uid; }
  Book& GetBook() { return *book_; }
  BookRef BookShared() const { return book_; }

  HRESULT GetProps(SPropTagArray* tags, ULONG* count, LPSPropValue* values) {
    // Pending changes show here before they are saved. The card beneath them is the one loaded at
    // opening or last written by this object, not a fresh read of the file.
    Vcard view = Current();
    std::vector<Prop> props;
    props.push_back({PR_ENTRYID, Prop::Bytes, card_.uid});
    props.push_back({PR_OBJECT_TYPE, Prop::Long, {}, IsList() ? MAPI_DISTLIST : MAPI_MAILUSER});
    props.push_back({PR_DISPLAY_NAME, Prop::Text, GetField(view, CardField::DisplayName)});
    if (!IsList()) {
      // An empty company or fax is left out, so asking for it by tag gives a PT_ERROR value rather
      // than an empty string. The display name is present even when empty.
      std::string company = GetField(view, CardField::Company), fax = GetField(view, CardField::HomeFax);
      if (!company.empty()) props.push_back({PR_COMPANY_NAME, Prop::Text, company});
      if (!fax.empty()) props.push_back({PR_HOME_FAX_NUMBER, Prop::Text, fax});
    }
    return ReturnProps(*book_, props, tags, count, values);
  }

  // Stages values in changes_ and writes nothing to disk. Acceptance is per property: the good
  // ones are kept although others are refused, and the result is S_OK either way, so a caller
  // learns of refusals only through `problems`.
  HRESULT SetProps(ULONG count, LPSPropValue values, SPropProblemArray** problems) {
    if (problems) *problems = nullptr;
    if (count && !values) return MAPI_E_INVALID_PARAMETER;
    if (ReadOnly()) return MAPI_E_NO_ACCESS;
    std::vector<SPropProblem> refused;
    for (ULONG i = 0; i < count; ++i) {
      ULONG tag = values[i].ulPropTag;
      std::optional<CardField> field;
      // Matched by id alone, so the A and W forms reach the same field. Company and fax exist only
      // for mail users; on a list they stay without a field and are refused.
      if (PROP_ID(tag) == PROP_ID(PR_DISPLAY_NAME)) field = CardField::DisplayName;
      else if (PROP_ID(tag) == PROP_ID(PR_COMPANY_NAME) && !IsList()) field = CardField::Company;
      else if (PROP_ID(tag) == PROP_ID(PR_HOME_FAX_NUMBER) && !IsList()) field = CardField::HomeFax;
      std::string text;
      bool is_text = PROP_TYPE(tag) == PT_STRING8 || PROP_TYPE(tag) == PT_UNICODE;
      if (field && is_text) {
        // Text is kept as UTF-8 whichever form it came in, and a null string pointer counts as
        // empty text. If a field is set twice, the later value wins.
        if (PROP_TYPE(tag) == PT_STRING8) text = values[i].Value.lpszA ? values[i].Value.lpszA : "";
        else if (values[i].Value.lpszW) text = vx::kernel::Utf16ToUtf8(values[i].Value.lpszW);
        changes_[*field] = text;
      } else {
        bool computed = tag == PR_ENTRYID || tag == PR_OBJECT_TYPE;
        // The code tells why: no access for the two computed properties, invalid parameter for a
        // known field with a non-string type, no support for everything else.
        refused.push_back({i, tag, computed ? MAPI_E_NO_ACCESS : field ? MAPI_E_INVALID_PARAMETER : MAPI_E_NO_SUPPORT});
      }
    }
    if (!refused.empty() && problems) {
      void* block = nullptr;
      HRESULT hr = book_->buffers->AllocateBuffer(static_cast<ULONG>(offsetof(SPropProblemArray, aProblem) + sizeof(SPropProblem) * refused.size()), &block);
      if (FAILED(hr)) return hr;
      auto* array = static_cast<SPropProblemArray*>(block);
      array->cProblem = static_cast<ULONG>(refused.size());
      std::copy(refused.begin(), refused.end(), array->aProblem);
      *problems = array;
    }
    return S_OK;
  }

  // Merges instead of overwriting. If the card was opened, another tool then changed its fax
  // number and the caller set the company, the fresh file supplies the new fax and changes_
  // supplies the company, so both survive.
  HRESULT SaveChanges(ULONG flags) {
    if (!book_->folder.Exists()) return MAPI_E_NOT_FOUND;
    if (ReadOnly()) return MAPI_E_NO_ACCESS;
    StoredCard fresh;
    bool on_disk = !new_ && book_->folder.Find(card_.uid, &fresh);
    if (!new_ && !on_disk) return MAPI_E_NOT_FOUND;  // deleted meanwhile
    Vcard base = on_disk ? fresh.card : card_.card;
    Vcard merged = base;
    for (const auto& [field, text] : changes_) SetField(&merged, field, text);
    // Compares the serialized text of both cards, so setting a field to the value it already has
    // does not rewrite the file.
    if (!new_ && WriteVcard(merged) == WriteVcard(base)) {
      changes_.clear();
      return S_OK;  // nothing changed: the file stays as it is
    }
    // An existing card is written to the file where it was found just now, not to the name
    // remembered from opening.
    std::string file = new_ ? book_->folder.NewFileName(card_.uid) : fresh.file;
    HRESULT hr = book_->folder.Write(file, merged);
    if (FAILED(hr)) return hr;
    // State moves on only after a successful write. A failed save keeps the pending changes and
    // the new mark, so SaveChanges can be called again.
    card_.file = file;
    card_.card = merged;
    changes_.clear();
    new_ = false;
    return S_OK;
  }

 private:
  Vcard Current() const {
    Vcard view = card_.card;
    for (const auto& [field, text] : changes_) SetField(&view, field, text);
    return view;
  }
  // A new card has no file to test yet, so only the folder counts for it.
  bool ReadOnly() const { return book_->folder.FolderReadOnly() || (!new_ && book_->folder.CardReadOnly(card_.file)); }

  BookRef book_;
  StoredCard card_;
  bool new_;
  // Edits not yet saved, by field, as UTF-8. GetProps overlays them on the loaded card,
  // SaveChanges on the file; a successful save empties the map.
  std::map<CardField, std::string> changes_;
};

// Container operations, for the root (no list) and for a list.
class ContainerCore {
 public:
  ContainerCore(BookRef book, std::string list_uid) : book_(std::move(book)), list_(std::move(list_uid)) {}

  HRESULT GetContentsTable(ULONG flags, IMAPITable** table) {
    if (!table) return MAPI_E_INVALID_PARAMETER;
    *table = nullptr;
    std::vector<Row> rows;
    HRESULT hr = ContentsRows(*book_, list_, &rows);
    if (FAILED(hr)) return hr;
    *table = new Table(book_, std::move(rows));
    return S_OK;
  }

  // Looks in the whole book even when called on a list: an entry the list does not name opens too.
  HRESULT OpenEntry(ULONG cb, LPENTRYID id, const IID* iid, ULONG flags, ULONG* type, IUnknown** object) {
    return OpenById(book_, IdBytes(cb, id), iid, flags, type, object);
  }

  HRESULT CreateEntry(ULONG cb, LPENTRYID id, ULONG flags, IMAPIProp** entry);

  // On the root this removes cards from the book; on a list it removes only the MEMBER lines and
  // leaves the cards. One bad id does not stop the rest: the others are still handled, and the
  // result carries an error.
  HRESULT DeleteEntries(ENTRYLIST* entries, ULONG flags) {
    if (!entries || (entries->cValues && !entries->lpbin)) return MAPI_E_INVALID_PARAMETER;
    if (!book_->folder.Exists()) return MAPI_E_NOT_FOUND;
    if (book_->folder.FolderReadOnly()) return MAPI_E_NO_ACCESS;
    HRESULT result = S_OK;
    if (list_.empty()) {
      // Only the entries asked for: a list's members stay in the book. The lists that named a
      // deleted entry name it no more.
      std::vector<std::string> gone;
      for (ULONG i = 0; i < entries->cValues; ++i) {
        StoredCard card;
        std::string id(reinterpret_cast<const char*>(entries->lpbin[i].lpb), entries->lpbin[i].cb);
        HRESULT hr = book_->folder.Find(id, &card) ? book_->folder.Remove(card.file) : MAPI_E_NOT_FOUND;
        // Keeps the last failure; deletions that worked before or after it stand.
        if (FAILED(hr)) result = hr;
        else gone.push_back(card.uid);
      }
      // Runs once for the whole batch, since it loads the folder again and may rewrite several
      // lists.
      if (!gone.empty()) ForgetMembers(book_->folder, gone);
      return result;
    }
    StoredCard list;
    if (!book_->folder.Find(list_, &list)) return MAPI_E_NOT_FOUND;
    bool removed_any = false;
    for (ULONG i = 0; i < entries->cValues; ++i) {
      std::string id(reinterpret_cast<const char*>(entries->lpbin[i].lpb), entries->lpbin[i].cb);
      auto& lines = list.card.lines;
      size_t before = lines.size();
      // Drops every line naming the id, so a member listed twice is gone after one call.
      lines.erase(std::remove_if(lines.begin(), lines.end(),
                                 [&](const VcardLine& l) { return l.name == "MEMBER" && SameUid(UnescapeText(l.value), id); }),
                  lines.end());
      if (lines.size() == before) result = MAPI_E_NOT_FOUND;
      else removed_any = true;
    }
    // All removals go out in one write. Given one member and one id the list does not name, the
    // member is removed and saved, and the result is MAPI_E_NOT_FOUND.
    if (removed_any) {
      HRESULT hr = book_->folder.Write(list.file, list.card);
      if (FAILED(hr)) return hr;
    }
    return result;
  }

 private:
  BookRef book_;
  // The uid of the list, or empty for the root; each operation branches on this.
  std::string list_;
};

// Entries: objects whose property calls go to an EntryCore.
template <typename Base>
class EntryObject : public Base {
 public:
  // The core is taken by value and the remaining arguments go to the base, which lets a list build
  // its container part in the same step.
  template <typename... Args>
  explicit EntryObject(EntryCore core, Args&&... args) : Base(std::forward<Args>(args)...), core_(std::move(core)) {}
  HRESULT SaveChanges(ULONG flags) override { return core_.SaveChanges(flags); }
  HRESULT GetProps(SPropTagArray* tags, ULONG flags, ULONG* count, LPSPropValue* values) override {
    return core_.GetProps(tags, count, values);
  }
  HRESULT SetProps(ULONG count, LPSPropValue values, SPropProblemArray** problems) override {
    return core_.SetProps(count, values, problems);
  }

 protected:
  EntryCore core_;
};

class MailUser final : public EntryObject<Counted<IMailUser>> {
 public:
  explicit MailUser(EntryCore core) : EntryObject(std::move(core)) {}
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return MAPI_E_INVALID_PARAMETER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IMAPIProp) || IsEqualIID(iid, IID_IMailUser)) return Give(object);
    *object = nullptr;
    return MAPI_E_INTERFACE_NOT_SUPPORTED;
  }
};

// The root and the lists: objects whose container calls go to a ContainerCore.
template <typename Interface>
class ContainerObject : public Counted<Interface> {
 public:
  ContainerObject(BookRef book, std::string list_uid) : container_(std::move(book), std::move(list_uid)) {}
  HRESULT GetContentsTable(ULONG flags, IMAPITable** table) override { return container_.GetContentsTable(flags, table); }
  HRESULT OpenEntry(ULONG cb, LPENTRYID id, const IID* iid, ULONG flags, ULONG* type, IUnknown** object) override {
    return container_.OpenEntry(cb, id, iid, flags, type, object);
  }
  HRESULT CreateEntry(ULONG cb, LPENTRYID id, ULONG flags, IMAPIProp** entry) override {
    return container_.CreateEntry(cb, id, flags, entry);
  }
  HRESULT DeleteEntries(ENTRYLIST* entries, ULONG flags) override { return container_.DeleteEntries(entries, flags); }

 protected:
  ContainerCore container_;
};

// Properties go through the EntryCore, membership through the ContainerCore. Membership calls
// write the file directly, and a later SaveChanges starts from that file, so the two do not undo
// each other. A list that was just created must be saved first: until then the container calls do
// not find its card and return MAPI_E_NOT_FOUND.
class DistList final : public EntryObject<ContainerObject<IDistList>> {
 public:
  // Copies the core rather than moving it: the other two arguments read from it, and the order in
  // which arguments are initialized is not fixed.
  explicit DistList(const EntryCore& core) : EntryObject(core, core.BookShared(), core.Uid()) {}
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return MAPI_E_INVALID_PARAMETER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IMAPIProp) || IsEqualIID(iid, IID_IMAPIContainer) ||
        IsEqualIID(iid, IID_IABContainer) || IsEqualIID(iid, IID_IDistList))
      return Give(object);
    *object = nullptr;
    return MAPI_E_INTERFACE_NOT_SUPPORTED;
  }
};

// Has no card behind it: its properties are fixed. The two template ids it reports are the ones
// CreateEntry accepts on the root, so callers read them here and pass them back.
class RootContainer final : public ContainerObject<IABContainer> {
 public:
  explicit RootContainer(BookRef book) : ContainerObject(book, std::string()), book_(book) {}
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return MAPI_E_INVALID_PARAMETER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IMAPIProp) || IsEqualIID(iid, IID_IMAPIContainer) ||
        IsEqualIID(iid, IID_IABContainer))
      return Give(object);
    *object = nullptr;
    return MAPI_E_INTERFACE_NOT_SUPPORTED;
  }
  HRESULT SaveChanges(ULONG flags) override { return book_->folder.FolderReadOnly() ? MAPI_E_NO_ACCESS : S_OK; }
  HRESULT GetProps(SPropTagArray* tags, ULONG flags, ULONG* count, LPSPropValue* values) override {
    std::vector<Prop> props = {{PR_ENTRYID, Prop::Bytes, kRootId},
                               {PR_OBJECT_TYPE, Prop::Long, {}, MAPI_ABCONT},
                               {PR_DISPLAY_NAME, Prop::Text, "Contacts"},
                               {PR_DEF_CREATE_MAILUSER, Prop::Bytes, kMailUserTemplate},
                               {PR_DEF_CREATE_DL, Prop::Bytes, kListTemplate}};
    return ReturnProps(*book_, props, tags, count, values);
  }
  HRESULT SetProps(ULONG count, LPSPropValue values, SPropProblemArray** problems) override { return MAPI_E_NO_SUPPORT; }

 private:
  BookRef book_;
};

IMAPIProp* MakeEntry(BookRef book, StoredCard card, bool is_new) {
  // Asked before the card is moved into the core, which leaves it empty.
  bool list = card.IsList();
  EntryCore core(std::move(book), std::move(card), is_new);
  if (list) return new DistList(std::move(core));
  return new MailUser(std::move(core));
}

// On the root this makes an unsaved entry from a template id. On a list the id must name a card
// already in the book, and the new MEMBER line is written at once, with no SaveChanges needed.
HRESULT ContainerCore::CreateEntry(ULONG cb, LPENTRYID id, ULONG flags, IMAPIProp** entry) {
  if (!entry) return MAPI_E_INVALID_PARAMETER;
  *entry = nullptr;
  if (!book_->folder.Exists()) return MAPI_E_NOT_FOUND;
  if (book_->folder.FolderReadOnly()) return MAPI_E_NO_ACCESS;
  std::string bytes = IdBytes(cb, id);
  if (list_.empty()) {
    // A new entry from a template; it reaches the folder when saved.
    if (bytes != kMailUserTemplate && bytes != kListTemplate) return MAPI_E_INVALID_ENTRYID;
    StoredCard card;
    // The uid is set up front, so the entry can report its PR_ENTRYID before it has a file.
    card.uid = NewUid();
    // KIND:group is how a vCard marks a group; MakeEntry picks the list object by it. FN follows
    // for both kinds, since vCard requires it, and stays empty until a display name is set.
    if (bytes == kListTemplate) card.card.lines.push_back({"", "KIND", {}, "group", ""});
    card.card.lines.push_back({"", "FN", {}, "", ""});
    card.card.lines.push_back({"", "UID", {}, card.uid, ""});
    *entry = MakeEntry(book_, std::move(card), true);
    return S_OK;
  }
  // In a list: a member naming an entry of the book.
  StoredCard list, member;
  if (!book_->folder.Find(list_, &list)) return MAPI_E_NOT_FOUND;
  if (!book_->folder.Find(bytes, &member)) return MAPI_E_UNKNOWN_ENTRYID;
  std::vector<std::string> members = Members(list.card);
  bool present = std::any_of(members.begin(), members.end(), [&](const std::string& m) { return SameUid(m, member.uid); });
  // For a card already in the list, the strict flag fails with a collision, the loose flag returns
  // the entry without a second line, and neither flag adds another line. A card not yet in the
  // list is added whatever the flags.
  if (present && (flags & CREATE_CHECK_DUP_STRICT)) return MAPI_E_COLLISION;
  if (!present || !(flags & CREATE_CHECK_DUP_LOOSE)) {
    list.card.lines.push_back({"", "MEMBER", {}, MemberReference(member.uid), ""});
    HRESULT hr = book_->folder.Write(list.file, list.card);
    if (FAILED(hr)) return hr;
  }
  *entry = MakeEntry(book_, std::move(member), false);
  return S_OK;
}

// The one place where ids become objects, shared by the address book and the containers. `*object`
// stays null on failure, and the caller owns the reference it gets on success.
HRESULT OpenById(BookRef book, const std::string& id, const IID* iid, ULONG flags, ULONG* type, IUnknown** object) {
  if (!object) return MAPI_E_INVALID_PARAMETER;
  *object = nullptr;
  if (flags & ~(ULONG)(MAPI_MODIFY | 2 | MAPI_DEFERRED_ERRORS | MAPI_BEST_ACCESS)) return MAPI_E_UNKNOWN_FLAGS;
  IUnknown* opened = nullptr;
  ULONG opened_type = 0;
  // The root opens without looking at the folder, so it works even if the folder is missing;
  // reading its contents then reports that.
  if (id.empty() || id == kRootId) {
    opened = new RootContainer(book);
    opened_type = MAPI_ABCONT;
  } else {
    StoredCard card;
    if (!book->folder.Exists()) return MAPI_E_NOT_FOUND;
    if (!book->folder.Find(id, &card)) return MAPI_E_UNKNOWN_ENTRYID;
    opened_type = card.IsList() ? MAPI_DISTLIST : MAPI_MAILUSER;
    opened = MakeEntry(book, std::move(card), false);
  }
  if (iid) {
    void* asked = nullptr;
    HRESULT hr = opened->QueryInterface(*iid, &asked);
    // Drops the reference from creation. If the query succeeded, `asked` holds its own and the
    // object lives on; if it failed, this frees the object.
    opened->Release();
    if (FAILED(hr)) return hr;
    opened = static_cast<IUnknown*>(asked);
  }
  if (type) *type = opened_type;
  *object = opened;
  return S_OK;
}

class AddrBook final : public Counted<IAddrBook> {
 public:
  explicit AddrBook(BookRef book) : book_(std::move(book)) {}
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return MAPI_E_INVALID_PARAMETER;
    if (IsEqualIID(iid, IID_IUnknown)) return Give(object);
    *object = nullptr;
    return MAPI_E_INTERFACE_NOT_SUPPORTED;
  }
  HRESULT OpenEntry(ULONG cb, LPENTRYID id, const IID* iid, ULONG flags, ULONG* type, IUnknown** object) override {
    return OpenById(book_, IdBytes(cb, id), iid, flags, type, object);
  }
  // Returns the root's id in a buffer the caller owns; passed to OpenEntry, it opens the root
  // container.
  HRESULT GetPAB(ULONG* cb, LPENTRYID* id) override {
    if (!cb || !id) return MAPI_E_INVALID_PARAMETER;
    void* block = nullptr;
    HRESULT hr = book_->buffers->AllocateBuffer(static_cast<ULONG>(kRootId.size()), &block);
    if (FAILED(hr)) return hr;
    std::memcpy(block, kRootId.data(), kRootId.size());
    *cb = static_cast<ULONG>(kRootId.size());
    *id = static_cast<LPENTRYID>(block);
    return S_OK;
  }

 private:
  BookRef book_;
};

}  // namespace

// Does not check that the folder exists: a wrong path still opens, and the first call that needs
// the cards returns MAPI_E_NOT_FOUND.
HRESULT OpenBook(const std::string& folder, IAddrBook** address_book, IWABObject** wab_object) {
  if (!address_book || !wab_object) return MAPI_E_INVALID_PARAMETER;
  std::string dir = folder;
  // Callers may pass Windows-style paths; the folder code gets forward slashes.
  for (char& c : dir)
    if (c == '\\') c = '/';
  auto* buffers = new WabObject();
  auto book = std::make_shared<Book>(dir, buffers);
  *address_book = new AddrBook(book);
  *wab_object = buffers;  // the caller's reference
  return S_OK;
}

}  // namespace vx::wab

// Exported with C linkage and default visibility, so programs can look it up by its plain name.
// The file name in `param` is used as a folder; a null `param`, or a null or empty name, selects
// the default book.
extern "C" __attribute__((visibility("default"))) HRESULT WABOpen(IAddrBook** address_book, IWABObject** wab_object,
                                                                    WAB_PARAM* param, DWORD reserved) {
  // Cleared before anything can fail, so a caller never sees stale pointers after an error.
  if (address_book) *address_book = nullptr;
  if (wab_object) *wab_object = nullptr;
  // Two structure sizes are accepted, so callers built with the shorter WAB_PARAM work as well as
  // those with the full one.
  if (param && param->cbSize != WAB_PARAM_SIZE && param->cbSize != sizeof(WAB_PARAM)) return MAPI_E_INVALID_PARAMETER;
  std::string name = param && param->szFileName ? param->szFileName : "";
  return vx::wab::OpenBook(name.empty() ? vx::wab::DefaultBookFolder() : name, address_book, wab_object);
}
