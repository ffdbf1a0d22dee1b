/*
 * Turns a menu template's bytes into a tree of TemplateItem. ParseMenuTemplate reads the version
 * word and hands over to Plain or Extended, which call themselves for a popup's children. Both
 * draw on one Reader whose position only moves forward, so fields must be read in their stored
 * order. A failure part way leaves the top-level items finished so far in the list.
 */
#include "platform/user/menu_template.h"

#include "platform/kernel/text.h"
#include "platform/user/user_constants.h"

namespace vx::user {
namespace {

// The top level is depth 0, so 16 levels of popups fit below it; the limit bounds the recursion.
constexpr int kMaxDepth = 16;
constexpr WORD kEnd = 0x0080;  // the last item of its level

// Keeps pos <= size, so size - pos never wraps around.
struct Reader {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
  std::string* error;

  bool Fail(const char* why) {
    if (error) *error = why;
    return false;
  }
  bool Word(WORD* v) {
    if (size - pos < 2) return Fail("cut short");
    *v = static_cast<WORD>(data[pos] | (data[pos + 1] << 8));
    pos += 2;
    return true;
  }
  bool Dword(DWORD* v) {
    WORD lo, hi;
    if (!Word(&lo) || !Word(&hi)) return false;
    *v = lo | (static_cast<DWORD>(hi) << 16);
    return true;
  }
  bool Text(std::string* out) {
    std::u16string s;
    for (;;) {
      WORD c;
      // This reason replaces the one Word has just set.
      if (!Word(&c)) return Fail("text without its end");
      if (!c) break;
      s += static_cast<char16_t>(c);
    }
    *out = vx::kernel::Utf16ToUtf8(s);
    return true;
  }
  bool Align4() {
    // Rounds up from the template's start, not the memory address: 10 becomes 12, 12 stays.
    size_t aligned = (pos + 3) & ~static_cast<size_t>(3);
    if (aligned > size) return Fail("cut short");
    pos = aligned;
    return true;
  }
};

bool Plain(Reader& r, int depth, std::vector<TemplateItem>* items) {
  if (depth > kMaxDepth) return r.Fail("nested too deep");
  for (;;) {
    WORD option;
    if (!r.Word(&option)) return false;
    TemplateItem it;
    it.popup = (option & MF_POPUP) != 0;
    // A popup stores no id; reading one would swallow the first character of its text.
    if (!it.popup) {
      WORD id;
      if (!r.Word(&id)) return false;
      it.id = id;
    }
    if (!r.Text(&it.text)) return false;
    it.type = option & (MF_MENUBARBREAK | MF_MENUBREAK | MF_OWNERDRAW | MF_BITMAP);
    it.state = option & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
    // An item with no text and no id is a separator.
    if (!it.popup && it.id == 0 && it.text.empty() && !(option & ~kEnd)) it.type |= MF_SEPARATOR;
    if (it.popup && !Plain(r, depth + 1, &it.children)) return false;
    items->push_back(std::move(it));
    // Tested after the children are read, since a popup can itself be last; their end marks close
    // only their own level.
    if (option & kEnd) return true;
  }
}

bool Extended(Reader& r, int depth, std::vector<TemplateItem>* items) {
  if (depth > kMaxDepth) return r.Fail("nested too deep");
  for (;;) {
    // Aligning before an item, not after it, lets the template end without padding.
    if (!r.Align4()) return false;
    DWORD type, state, id;
    WORD info;
    TemplateItem it;
    if (!r.Dword(&type) || !r.Dword(&state) || !r.Dword(&id) || !r.Word(&info) || !r.Text(&it.text))
      return false;
    it.type = type;
    it.state = state;
    it.id = id;
    it.popup = (info & 0x01) != 0;
    if (it.popup) {
      DWORD help;
      // The help value is dropped, but must be read to reach the children.
      if (!r.Align4() || !r.Dword(&help)) return false;
      if (!Extended(r, depth + 1, &it.children)) return false;
    }
    items->push_back(std::move(it));
    if (info & kEnd) return true;
  }
}

}  // namespace

bool ParseMenuTemplate(const uint8_t* data, size_t size, std::vector<TemplateItem>* items,
                       std::string* error) {
  Reader r{data, size, 0, error};
  WORD version, offset;
  if (!data || !r.Word(&version) || !r.Word(&offset)) return r.Fail("no header");
  // Without a full header the caller's list stays untouched.
  items->clear();
  if (version == 0) {
    if (offset > size - r.pos) return r.Fail("header offset beyond the end");
    r.pos += offset;
    return Plain(r, 0, items);
  }
  if (version == 1) {
    // The offset counts from the end of the version and offset words.
    if (offset < 4 || offset > size - r.pos) return r.Fail("header offset beyond the end");
    r.pos += offset;
    return Extended(r, 0, items);
  }
  return r.Fail("unknown template version");
}

}  // namespace vx::user
