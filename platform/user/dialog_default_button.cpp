// The dialog's default push button: the one Enter presses and that shows the heavy black border.
// A push button that has the focus is the default while it has it; once the focus moves on to a
// control that is not a push button, the dialog's own default (DM_GETDEFID: the template's
// BS_DEFPUSHBUTTON, or what DM_SETDEFID chose) takes the border back. The border follows the
// focus however it moves (Tab, a mnemonic, a click, the program's own SetFocus), so Enter never
// presses a button that the focus merely passed over.
#include "platform/user/controls.h"
#include "platform/user/dialog_state.h"

namespace vx::user {
namespace {

bool AnswersAsPushButton(HWND h) { return (DialogCode(h) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0; }

// Only the standard push buttons change their style for the border: a button that draws itself
// (BS_OWNERDRAW) and answers as a push button shows its default state from the focus, and
// BM_SETSTYLE would turn it into a plain button.
bool TakesDefaultStyle(HWND h) {
  const LONG kind = GetWindowLongA(h, GWL_STYLE) & BS_TYPEMASK;
  return (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON) && AnswersAsPushButton(h);
}

LONG StyleOf(HWND h) { return GetWindowLongA(h, GWL_STYLE); }

}  // namespace

HWND DialogDefaultButton(HWND dialog) {
  const LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
  return HIWORD(def) == DC_HASDEFID ? GetDlgItem(dialog, LOWORD(def)) : nullptr;
}

HWND DialogAroundControl(HWND control) {
  // The nearest dialog, and above it the dialogs whose navigation reaches into it through
  // children that hold controls (a property sheet around its page).
  HWND dialog = nullptr;
  HWND h = control && (StyleOf(control) & WS_CHILD) ? GetParent(control) : nullptr;
  for (; h; h = GetParent(h)) {
    if (FindDialogInfo(h)) dialog = h;
    if (!(StyleOf(h) & WS_CHILD)) break;
    if (dialog && !(GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_CONTROLPARENT)) break;
  }
  return dialog;
}

void ShowDefaultButton(HWND dialog) {
  if (!dialog || !IsWindow(dialog)) return;
  const HWND focus = GetFocus();
  const std::vector<HWND> controls = DialogControls(dialog);
  HWND focused_control = nullptr;
  for (HWND c : controls)
    if (c == focus || IsChild(c, focus)) focused_control = c;
  const HWND button =
      focused_control && AnswersAsPushButton(focused_control) ? focused_control : DialogDefaultButton(dialog);
  for (HWND c : controls) {
    if (!TakesDefaultStyle(c)) continue;
    const LONG kind = c == button ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    if ((StyleOf(c) & BS_TYPEMASK) != kind) SendMessageA(c, BM_SETSTYLE, WPARAM(kind), TRUE);
  }
}

}  // namespace vx::user
