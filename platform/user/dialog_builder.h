// Dialog templates built in memory (the plain layout resources use), for the dialogs the platform
// shows of its own: message boxes on screen, the tool bar's customise dialog, the property
// sheet's frame, the file dialogs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/kernel/types.h"
#include "platform/user/dialogs.h"

namespace vx::user {

class DialogBuilder {
 public:
  // Dialog units throughout; the font is "MS Shell Dlg" 8 points.
  DialogBuilder(DWORD style, int cx, int cy, const std::string& caption);
  // A control of a predefined class (0x80 button, 0x81 edit, 0x82 static, 0x83 list box, 0x85
  // combo box) or, with `cls` named, of any registered class.
  void Add(WORD predefined, const std::string& text, int id, DWORD style, int x, int y, int cx, int cy);
  void Add(const std::string& cls, const std::string& text, int id, DWORD style, int x, int y, int cx, int cy);
  LPCDLGTEMPLATE Template();

 private:
  void Word(uint16_t w);
  void Dword(uint32_t d);
  void Text(const std::string& s);
  void Align();
  void Item(DWORD style, int x, int y, int cx, int cy, int id);
  std::vector<uint8_t> bytes_;
  uint16_t count_ = 0;
  size_t count_at_ = 0;
};

constexpr WORD kButtonClass = 0x80;
constexpr WORD kEditClass = 0x81;
constexpr WORD kStaticClass = 0x82;
constexpr WORD kListBoxClass = 0x83;
constexpr WORD kComboBoxClass = 0x85;

}  // namespace vx::user
