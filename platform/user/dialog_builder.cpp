/*
 * Builds a dialog template as a growing byte array, written in 16-bit words with the low byte
 * first. The constructor writes the header, then each Add appends one control and updates the
 * count in that header. Template returns a pointer into the array itself, so call it after the
 * last Add and keep the builder alive while the pointer is in use.
 */
#include "platform/user/dialog_builder.h"

#include "platform/kernel/text.h"

namespace vx::user {

DialogBuilder::DialogBuilder(DWORD style, int cx, int cy, const std::string& caption) {
  // DS_SETFONT announces the point size and face name written after the caption.
  Dword(style | DS_SETFONT);
  Dword(0);  // extended style
  count_at_ = bytes_.size();
  Word(0);   // item count, filled in as items come
  Word(0);
  Word(0);
  Word(uint16_t(cx));
  Word(uint16_t(cy));
  Word(0);  // no menu
  Word(0);  // the dialog class
  Text(caption);
  Word(8);
  Text("MS Shell Dlg");
}

void DialogBuilder::Word(uint16_t w) {
  bytes_.push_back(uint8_t(w));
  bytes_.push_back(uint8_t(w >> 8));
}

void DialogBuilder::Dword(uint32_t d) {
  Word(uint16_t(d));
  Word(uint16_t(d >> 16));
}

void DialogBuilder::Text(const std::string& s) {
  for (char16_t c : vx::kernel::Utf8ToUtf16(s)) Word(c);
  Word(0);
}

// Items start on 4-byte boundaries: 50 bytes are padded to 52.
void DialogBuilder::Align() {
  while (bytes_.size() % 4) bytes_.push_back(0);
}

void DialogBuilder::Item(DWORD style, int x, int y, int cx, int cy, int id) {
  Align();
  Dword(style | WS_CHILD | WS_VISIBLE);
  Dword(0);
  Word(uint16_t(x));
  Word(uint16_t(y));
  Word(uint16_t(cx));
  Word(uint16_t(cy));
  Word(uint16_t(id));
  ++count_;
  bytes_[count_at_] = uint8_t(count_);
  bytes_[count_at_ + 1] = uint8_t(count_ >> 8);
}

void DialogBuilder::Add(WORD predefined, const std::string& text, int id, DWORD style, int x, int y, int cx, int cy) {
  Item(style, x, y, cx, cy, id);
  Word(0xFFFF);
  Word(predefined);
  Text(text);
  Word(0);
}

void DialogBuilder::Add(const std::string& cls, const std::string& text, int id, DWORD style, int x, int y, int cx,
                        int cy) {
  Item(style, x, y, cx, cy, id);
  Text(cls);
  Text(text);
  Word(0);
}

LPCDLGTEMPLATE DialogBuilder::Template() { return reinterpret_cast<LPCDLGTEMPLATE>(bytes_.data()); }

}  // namespace vx::user
