// Keyboard navigation in dialogs (IsDialogMessage and the tab and group orders) and the item
// helpers (texts, numbers, check states).
#include <cctype>
#include <cstdlib>
#include <string>

#include "platform/user/controls.h"
#include "platform/user/dialog_state.h"
#include "platform/user/open_popups.h"

namespace vx::user {
namespace {

LONG StyleOf(HWND h) { return GetWindowLongA(h, GWL_STYLE); }
// By style, so the order is known before the dialog is shown.
bool Reachable(HWND h) { return (StyleOf(h) & (WS_VISIBLE | WS_DISABLED)) == WS_VISIBLE; }

bool HoldsControls(HWND h) { return (GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) != 0; }

// Appends in z-order, which is the tab order. A visible control parent is replaced by its own
// children; a hidden one goes in as a single entry that Reachable refuses, so its children stay
// out of navigation.
void CollectControls(HWND parent, std::vector<HWND>& out) {
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (HoldsControls(c) && (StyleOf(c) & WS_VISIBLE))
      CollectControls(c, out);
    else
      out.push_back(c);
  }
}

// The control of the dialog that is or holds `h` (a combo box's edit answers for its combo box):
// a child of the dialog or of a child that holds controls.
HWND DirectChild(HWND dialog, HWND h) {
  // Climbs one parent at a time. The dialog itself, or a window outside it, runs out of parents
  // and gives null.
  while (h) {
    HWND parent = GetParent(h);
    if (!parent) return nullptr;
    if (parent == dialog || (HoldsControls(parent) && IsChild(dialog, parent))) return h;
    h = parent;
  }
  return nullptr;
}

// The character after the '&' of a control text, lower-cased, or 0.
int Mnemonic(HWND h) {
  char text[256];
  GetWindowTextA(h, text, sizeof text);
  return MnemonicOf(text);
}

// A mnemonic presses its button, or moves to the control after its label (static or group box).
bool HandleMnemonic(HWND dialog, int ch) {
  ch = std::tolower(ch);
  // Mnemonic gives 0 for a text without one, so a zero here would match every such control.
  if (!ch) return false;
  auto kids = DialogControls(dialog);
  for (size_t i = 0; i < kids.size(); ++i) {
    HWND c = kids[i];
    LRESULT code = DialogCode(c);
    // A label counts even when hidden or disabled, since its mnemonic only leads to the control
    // after it.
    if (!Reachable(c) && !(code & DLGC_STATIC)) continue;
    // The SS_NOPREFIX bit has another meaning in button styles, so it is tested only on statics
    // that are not buttons; a group box answers as both.
    if ((StyleOf(c) & SS_NOPREFIX) && (code & DLGC_STATIC) && !(code & DLGC_BUTTON)) continue;
    if (Mnemonic(c) != ch) continue;
    if (code & DLGC_STATIC) {
      for (size_t j = i + 1; j < kids.size(); ++j) {
        if (Reachable(kids[j]) && !(DialogCode(kids[j]) & DLGC_STATIC)) {
          FocusDialogControl(kids[j]);
          return true;
        }
      }
      // The key is used up even when no reachable control follows the label.
      return true;
    }
    FocusDialogControl(c);
    if (code & DLGC_BUTTON) SendMessageA(c, BM_CLICK, 0, 0);
    return true;
  }
  return false;
}

// Enter: the focused push button, else the default button, else IDOK.
void PressDefault(HWND dialog, HWND focus) {
  int id = IDOK;
  HWND button = nullptr;
  if (focus && (DialogCode(focus) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
    button = focus;
    id = GetDlgCtrlID(focus);
  } else {
    LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
    if (HIWORD(def) == DC_HASDEFID) id = LOWORD(def);
    // May be null when no control has this id; the command is then still sent, with a null handle.
    button = GetDlgItem(dialog, id);
  }
  // A disabled button stops Enter altogether: it beeps and does not fall back to another button.
  if (button && !IsWindowEnabled(button)) {
    MessageBeep(0);
    return;
  }
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

// FALSE means the message belongs to another window and the caller must dispatch it. TRUE means it
// was used as navigation or already dispatched at the end here, so the caller must not dispatch it
// again.
BOOL DialogMessage(HWND dialog, LPMSG msg) {
  if (!msg || !dialog || (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd))) return FALSE;
  HWND target = msg->hwnd;
  bool keyboard = msg->message == WM_KEYDOWN || msg->message == WM_CHAR || msg->message == WM_SYSCHAR;
  LRESULT code = keyboard ? DialogCode(target, msg) : 0;  // only keys are navigation
  bool shift = GetKeyState(VK_SHIFT) < 0;
  switch (msg->message) {
    case WM_KEYDOWN:
      if (code & DLGC_WANTMESSAGE) break;
      switch (msg->wParam) {
        case VK_TAB:
          // This break leaves only the inner switch; the one after it leaves the outer switch, and
          // the key is then dispatched to the control that wants it.
          if (code & DLGC_WANTTAB) break;
          SendMessageA(dialog, WM_NEXTDLGCTL, shift, 0);
          return TRUE;
        case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN: {
          if (code & DLGC_WANTARROWS) break;
          HWND from = DirectChild(dialog, target);
          HWND next = GetNextDlgGroupItem(dialog, from, msg->wParam == VK_LEFT || msg->wParam == VK_UP);
          // GetNextDlgGroupItem gives back the starting control when there is nowhere to go; it
          // must not be focused or clicked again.
          if (next && next != from) {
            FocusDialogControl(next);
            // Arrows move the check along a group of automatic radio buttons.
            if ((StyleOf(next) & BS_TYPEMASK) == BS_AUTORADIOBUTTON && (DialogCode(next) & DLGC_RADIOBUTTON))
              SendMessageA(next, BM_CLICK, 0, 0);
          }
          return TRUE;
        }
        case VK_ESCAPE:
          // A popup open over the dialog closes first; the dialog stays with what it holds.
          if (CloseOpenPopups(dialog, true)) return TRUE;
          SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                       reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
          return TRUE;
        case VK_RETURN:
          if (code & DLGC_WANTALLKEYS) break;
          if (CloseOpenPopups(dialog, false)) return TRUE;
          PressDefault(dialog, target);
          return TRUE;
        default:
          break;
      }
      break;
    case WM_CHAR:
      if (code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE)) break;
      if (msg->wParam == '\t' && (code & DLGC_WANTTAB)) break;
      // These keys were handled at WM_KEYDOWN, so their characters are swallowed here and do not
      // reach the control.
      if (msg->wParam == '\t' || msg->wParam == '\r' || msg->wParam == 27) return TRUE;
      if (HandleMnemonic(dialog, int(msg->wParam))) return TRUE;
      break;
    case WM_SYSCHAR:
      // The dialog code is not consulted, so Alt with a letter works even from an edit control
      // that wants characters.
      if (HandleMnemonic(dialog, int(msg->wParam))) return TRUE;
      break;
    default:
      break;
  }
  TranslateMessage(msg);
  DispatchMessageA(msg);
  return TRUE;
}

// The ordered list of what tab navigation can reach; for GetNextDlgGroupItem, the group.
HWND Step(const std::vector<HWND>& order, HWND from, bool previous, bool (*accept)(HWND)) {
  if (order.empty()) return nullptr;
  int n = int(order.size());
  int start = -1;
  for (int i = 0; i < n; ++i)
    if (order[i] == from) start = i;
  for (int k = 1; k <= n; ++k) {
    int i = start < 0 ? (previous ? n - k : k - 1) : ((start + (previous ? -k : k)) % n + n) % n;
    if (accept(order[i])) return order[i];
  }
  return nullptr;
}

}  // namespace

std::vector<HWND> DialogControls(HWND dialog) {
  std::vector<HWND> out;
  CollectControls(dialog, out);
  return out;
}

static std::vector<UINT>& Beeps() {
  // Allocated once and never destroyed, so the list stays usable while static objects are torn
  // down at exit.
  static auto* beeps = new std::vector<UINT>;
  return *beeps;
}

void NoteBeep(UINT type) {
  std::lock_guard<std::recursive_mutex> g(Lock());
  Beeps().push_back(type);
}

std::vector<UINT> TakeBeepsForTesting() {
  std::lock_guard<std::recursive_mutex> g(Lock());
  std::vector<UINT> out;
  // The swap empties the shared list under the lock, so each beep is handed out once.
  out.swap(Beeps());
  return out;
}

}  // namespace vx::user

using namespace vx::user;

BOOL IsDialogMessageA(HWND dialog, LPMSG msg) { return DialogMessage(dialog, msg); }
BOOL IsDialogMessageW(HWND dialog, LPMSG msg) { return DialogMessage(dialog, msg); }

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  auto kids = DialogControls(dialog);
  HWND found = Step(kids, DirectChild(dialog, control), previous,
                    [](HWND h) { return Reachable(h) && (StyleOf(h) & WS_TABSTOP) != 0; });
  // With no tab stop to reach, the caller gets its own control back and the focus stays put.
  return found ? found : control;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  auto kids = DialogControls(dialog);
  control = DirectChild(dialog, control);
  int at = -1;
  for (int i = 0; i < int(kids.size()); ++i)
    if (kids[i] == control) at = i;
  // A control outside the list has no group, so the whole dialog is searched from its first or
  // last entry.
  if (at < 0) return Step(kids, nullptr, previous, Reachable);
  // The group runs from the WS_GROUP control at or before `control` to the next one.
  int first = at;
  while (first > 0 && !(StyleOf(kids[first]) & WS_GROUP)) --first;
  // `last` is one past the end. With WS_GROUP on entries 0 and 3 of six, entry 4 gives first = 3
  // and last = 6, and stepping on from entry 5 wraps to 3.
  int last = at + 1;
  while (last < int(kids.size()) && !(StyleOf(kids[last]) & WS_GROUP)) ++last;
  std::vector<HWND> group(kids.begin() + first, kids.begin() + last);
  HWND found = Step(group, control, previous, Reachable);
  return found ? found : control;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int max) {
  // Emptied first, so the caller has a valid string even when the item does not exist.
  if (text && max > 0) text[0] = 0;
  HWND item = GetDlgItem(dialog, id);
  return item ? UINT(GetWindowTextA(item, text, max)) : 0;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SetWindowTextA(item, text) : FALSE;
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* ok, BOOL is_signed) {
  if (ok) *ok = FALSE;
  char text[64];
  HWND item = GetDlgItem(dialog, id);
  // A longer text is refused, because the buffer would cut it and the part left could pass for a
  // valid number.
  if (!item || GetWindowTextLengthA(item) >= int(sizeof text)) return 0;
  GetWindowTextA(item, text, sizeof text);
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = *p == '-';
  if (negative && !is_signed) return 0;
  if (*p == '-' || *p == '+') ++p;
  if (!std::isdigit(static_cast<unsigned char>(*p))) return 0;
  unsigned long long v = 0;
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
    v = v * 10 + unsigned(*p - '0');
    // Checked after each digit, so `v` stays far below the 64-bit limit however many digits
    // follow.
    if (v > 0xFFFFFFFFull) return 0;
  }
  while (*p == ' ' || *p == '\t') ++p;
  // Anything but blanks after the digits fails: "12x" returns 0 with `ok` FALSE, which is how a
  // caller tells it from a real 0.
  if (*p) return 0;
  if (is_signed) {
    // The negative range reaches one further: -2147483648 is accepted, 2147483648 is not.
    if (negative ? v > 0x80000000ull : v > 0x7FFFFFFFull) return 0;
    if (ok) *ok = TRUE;
    return negative ? UINT(-static_cast<long long>(v)) : UINT(v);
  }
  if (ok) *ok = TRUE;
  return UINT(v);
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL is_signed) {
  // The same bits read two ways: 0xFFFFFFFF is written as "-1" when signed and as "4294967295"
  // when not.
  std::string text = is_signed ? std::to_string(int(value)) : std::to_string(value);
  return SetDlgItemTextA(dialog, id, text.c_str());
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND item = GetDlgItem(dialog, id);
  if (!item) return FALSE;
  SendMessageA(item, BM_SETCHECK, check, 0);
  return TRUE;
}

BOOL CheckRadioButton(HWND dialog, int first_id, int last_id, int check_id) {
  bool found = false;
  // Ids without a control are skipped. A `check_id` outside the range unchecks all the controls
  // found, and the result is still TRUE.
  for (int id = first_id; id <= last_id; ++id) {
    HWND item = GetDlgItem(dialog, id);
    if (!item) continue;
    found = true;
    SendMessageA(item, BM_SETCHECK, id == check_id ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return found;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND item = GetDlgItem(dialog, id);
  // A missing control gives 0, the same as an unchecked one.
  return item ? UINT(SendMessageA(item, BM_GETCHECK, 0, 0)) : 0;
}
