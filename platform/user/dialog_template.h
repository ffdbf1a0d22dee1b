// Dialog templates as resources hold them (the plain and the extended layout), read into a
// structure the dialog manager builds windows from. Every length and offset is checked.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/kernel/types.h"

namespace vx::user {

// A class, text or menu field: absent, an ordinal (0xFFFF then a WORD), or a UTF-16 text (held
// here as UTF-8).
struct NameOrOrdinal {
  bool present = false;
  bool is_ordinal = false;
  WORD ordinal = 0;
  std::string name;
};

struct DialogItemTemplate {
  DWORD style = 0;
  DWORD ex_style = 0;
  DWORD help_id = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  DWORD id = 0;
  NameOrOrdinal cls;  // ordinals 0x80..0x85: button, edit, static, list box, scroll bar, combo box
  NameOrOrdinal text;
  std::vector<BYTE> creation_data;
};

struct DialogTemplate {
  bool extended = false;
  DWORD style = 0;
  DWORD ex_style = 0;
  DWORD help_id = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  NameOrOrdinal menu;
  NameOrOrdinal cls;
  std::string caption;
  bool has_font = false;  // DS_SETFONT
  WORD point_size = 0;
  WORD weight = 0;
  BYTE italic = 0;
  BYTE charset = 0;
  std::string face;
  std::vector<DialogItemTemplate> items;
};

// Reads a template; false with `error` set (a sentence) when the bytes are malformed.
bool ParseDialogTemplate(std::span<const uint8_t> bytes, DialogTemplate* out, std::string* error);

// The class name for a predefined class ordinal ("Button", "Edit", ...), or nullptr.
const char* PredefinedDialogClass(WORD ordinal);

}  // namespace vx::user
