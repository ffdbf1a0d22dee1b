/*
 * Turns the bytes of a dialog template into a DialogTemplate with one entry per control.
 * ParseDialogTemplate walks the bytes once, front to back, through a Reader that moves past each
 * field as it is read, so the order of the calls is the layout itself. The first failed read ends
 * the walk and supplies the error text.
 */
#include "platform/user/dialog_template.h"

#include "platform/kernel/text.h"

namespace vx::user {
namespace {

constexpr DWORD kSetFont = 0x40;  // DS_SETFONT
constexpr size_t kMaxText = 0x10000;  // a field longer than this is damage, not a caption

// Every read checks the remaining length before it moves, so pos_ never passes b_.size(). After a
// failure the position may lie inside a field, so reading must stop there.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> b) : b_(b) {}
  bool U8(BYTE* v) {
    if (pos_ + 1 > b_.size()) return Fail("the template ends inside a field");
    *v = b_[pos_++];
    return true;
  }
  bool U16(WORD* v) {
    if (pos_ + 2 > b_.size()) return Fail("the template ends inside a field");
    *v = WORD(b_[pos_] | (b_[pos_ + 1] << 8));
    pos_ += 2;
    return true;
  }
  bool U32(DWORD* v) {
    WORD lo, hi;
    if (!U16(&lo) || !U16(&hi)) return false;
    *v = DWORD(lo) | (DWORD(hi) << 16);
    return true;
  }
  bool S16(short* v) {
    WORD w;
    if (!U16(&w)) return false;
    *v = short(w);
    return true;
  }
  bool Text(std::string* out) {
    std::u16string units;
    for (;;) {
      WORD c;
      if (!U16(&c)) return Fail("a text runs past the end of the template");
      if (c == 0) break;
      if (units.size() >= kMaxText) return Fail("a text is too long");
      units.push_back(char16_t(c));
    }
    *out = vx::kernel::Utf16ToUtf8(units);
    return true;
  }
  bool NameOrOrd(NameOrOrdinal* out) {
    WORD first;
    if (!U16(&first)) return false;
    *out = NameOrOrdinal();
    if (first == 0) return true;
    out->present = true;
    if (first == 0xFFFF) {
      out->is_ordinal = true;
      return U16(&out->ordinal);
    }
    // The word was the text's first character, so step back and let Text read it again.
    pos_ -= 2;
    return Text(&out->name);
  }
  bool Align4() {
    // Rounds up relative to the template's start, not its memory address: 26 becomes 28, and 28
    // stays.
    size_t aligned = (pos_ + 3) & ~size_t(3);
    if (aligned > b_.size()) return Fail("an item starts past the end of the template");
    pos_ = aligned;
    return true;
  }
  bool Bytes(size_t n, std::vector<BYTE>* out) {
    // Compares with what is left, which cannot underflow as pos_ stays within the span.
    if (n > b_.size() - pos_) return Fail("control data runs past the end of the template");
    out->assign(b_.begin() + pos_, b_.begin() + pos_ + n);
    pos_ += n;
    return true;
  }
  bool Fail(const char* why) {
    // The first reason is kept; callers further out may report a failure again.
    if (error_.empty()) error_ = why;
    return false;
  }
  const std::string& error() const { return error_; }

 private:
  std::span<const uint8_t> b_;
  size_t pos_ = 0;
  std::string error_;
};

}  // namespace

const char* PredefinedDialogClass(WORD ordinal) {
  static const char* const kNames[] = {"Button", "Edit", "Static", "ListBox", "ScrollBar", "ComboBox"};
  return ordinal >= 0x80 && ordinal <= 0x85 ? kNames[ordinal - 0x80] : nullptr;
}

bool ParseDialogTemplate(std::span<const uint8_t> bytes, DialogTemplate* out, std::string* error) {
  Reader r(bytes);
  DialogTemplate t;
  WORD count = 0;
  bool ok = [&] {
    WORD version, signature;
    if (!r.U16(&version) || !r.U16(&signature)) return false;
    // A plain template has its style in these four bytes: 0x80C80040 reads as version 0x0040 and
    // signature 0x80C8.
    t.extended = version == 1 && signature == 0xFFFF;
    if (t.extended) {
      if (!r.U32(&t.help_id) || !r.U32(&t.ex_style) || !r.U32(&t.style)) return false;
    } else {
      t.style = DWORD(version) | (DWORD(signature) << 16);
      if (!r.U32(&t.ex_style)) return false;
    }
    if (!r.U16(&count) || !r.S16(&t.x) || !r.S16(&t.y) || !r.S16(&t.cx) || !r.S16(&t.cy)) return false;
    if (!r.NameOrOrd(&t.menu) || !r.NameOrOrd(&t.cls) || !r.Text(&t.caption)) return false;
    if (t.style & kSetFont) {
      t.has_font = true;
      if (!r.U16(&t.point_size)) return false;
      // The plain layout stores only the size; weight stays 0, which FontOf turns into FW_NORMAL.
      if (t.extended && (!r.U16(&t.weight) || !r.U8(&t.italic) || !r.U8(&t.charset))) return false;
      if (!r.Text(&t.face)) return false;
    }
    for (WORD i = 0; i < count; ++i) {
      DialogItemTemplate item;
      // Padding is skipped only before an item, so the last one may end unaligned.
      if (!r.Align4()) return false;
      if (t.extended) {
        if (!r.U32(&item.help_id) || !r.U32(&item.ex_style) || !r.U32(&item.style)) return false;
      } else if (!r.U32(&item.style) || !r.U32(&item.ex_style)) {
        return false;
      }
      if (!r.S16(&item.x) || !r.S16(&item.y) || !r.S16(&item.cx) || !r.S16(&item.cy)) return false;
      if (t.extended) {
        if (!r.U32(&item.id)) return false;
      } else {
        WORD id;
        if (!r.U16(&id)) return false;
        item.id = id;
      }
      if (!r.NameOrOrd(&item.cls) || !r.NameOrOrd(&item.text)) return false;
      if (!item.cls.present) return r.Fail("a control has no class");
      WORD extra;
      // A zero count leaves creation_data empty, and CreateItem then passes a null parameter.
      if (!r.U16(&extra) || !r.Bytes(extra, &item.creation_data)) return false;
      t.items.push_back(std::move(item));
    }
    return true;
  }();
  // On failure `out` is left untouched, since only the local `t` was filled.
  if (!ok) {
    if (error) *error = r.error().empty() ? "malformed dialog template" : r.error();
    return false;
  }
  *out = std::move(t);
  return true;
}

}  // namespace vx::user
