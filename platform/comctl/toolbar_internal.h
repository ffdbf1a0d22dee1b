// The tool bar's state and the pieces its files share: layout, painting, customising and the
// saved layout's format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/comctl/control_common.h"

namespace vx::comctl::tb {

struct Button {
  int image = 0;  // for a separator: its width (0 gives the standard width)
  int command = 0;
  BYTE state = TBSTATE_ENABLED;
  BYTE style = TBSTYLE_BUTTON;
  DWORD_PTR data = 0;
  INT_PTR string = -1;  // an index into the bar's strings, or -1
  std::string text;     // the text given as a string (TBIF_TEXT or a pointer in iString)
  int cx = 0;           // a width set by TBIF_SIZE (0: computed)
  RECT rect = {0, 0, 0, 0};
};

struct State {
  std::vector<Button> buttons;
  std::vector<std::string> strings;
  SIZE bitmap = {16, 15};
  SIZE button = {0, 0};  // TB_SETBUTTONSIZE; 0 means from the bitmap and texts
  int min_width = 0, max_width = 0;
  HIMAGELIST images = nullptr, hot_images = nullptr, disabled_images = nullptr;
  bool own_images = false;  // made by TB_ADDBITMAP, destroyed with the bar
  DWORD ex_style = 0;
  int hot = -1;
  TBINSERTMARK mark = {-1, 0};
  COLORREF mark_colour = CLR_DEFAULT;
  int text_rows = 1;
  int indent = 0;
  HWND tooltips = nullptr;
  HWND notify = nullptr;  // TB_SETPARENT
  // Mouse.
  int pressed = -1;
  bool moving = false;  // a Shift+drag of a button in a CCS_ADJUSTABLE bar
  bool tracking_leave = false;
  int rows = 1;
};

inline State* Of(HWND h) { return Get<State>(h); }
inline int Count(const State& s) { return int(s.buttons.size()); }
inline bool Valid(const State& s, int i) { return i >= 0 && i < Count(s); }
inline bool IsSeparator(const Button& b) { return (b.style & TBSTYLE_SEP) != 0; }

HWND NotifyTarget(HWND h, const State& s);
LRESULT NotifyToolbar(HWND h, const State& s, UINT code, int item, const Button* b = nullptr, char* text = nullptr,
                      int text_size = 0);

std::string ButtonText(const State& s, const Button& b);
// Computes every button's rectangle; the bar's own height comes out of it.
void Layout(HWND h, State& s);
SIZE ButtonSize(HWND h, const State& s);
int Height(HWND h, State& s);
// Sizes and places the bar in its parent as its CCS_ styles ask.
void AutoSize(HWND h, State& s);
int HitTest(HWND h, const State& s, POINT pt);
void Paint(HWND h, State& s);

// Customising: the dialog, moving buttons by Shift+drag, and the saved layout.
void Customize(HWND h, State& s);
bool InsertButton(HWND h, State& s, int at, const TBBUTTON& b, const char* text = nullptr);
bool DeleteButton(HWND h, State& s, int i);
bool MoveButton(HWND h, State& s, int from, int to);
bool Save(HWND h, State& s, const TBSAVEPARAMSA& where);
bool Restore(HWND h, State& s, const TBSAVEPARAMSA& where);
// The saved layout as bytes ("VXTB", version 1, the buttons with their texts), and its reader: false, with
// `out` untouched, for anything it cannot trust.
std::vector<uint8_t> EncodeLayout(const std::vector<Button>& buttons);
bool DecodeLayout(const uint8_t* data, size_t size, std::vector<Button>* out);

}  // namespace vx::comctl::tb
