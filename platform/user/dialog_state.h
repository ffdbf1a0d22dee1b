// What the dialog manager keeps for each dialog window, shared by its files (creation, the modal
// loop, keyboard navigation). Only the dialog's own thread reads or writes an entry.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/user/dialogs.h"
#include "platform/user/internal.h"

namespace vx::user {

struct DialogInfo {
  HFONT font = nullptr;  // the template's font, or the system dialog font
  bool own_font = false;
  int base_x = 0;  // dialog base units of that font: average character width and height
  int base_y = 0;
  WORD def_id = 0;  // the template's BS_DEFPUSHBUTTON, or what DM_SETDEFID set; 0: none
  HWND last_focus = nullptr;  // the control that had the focus when the dialog was deactivated
  bool modal = false;
  bool ended = false;
  INT_PTR result = 0;
  int template_id = 0;  // the resource id it was made from, 0 for a named or in-memory template
  HWND disabled_owner = nullptr;  // the window the modal dialog disabled, enabled again as it ends
};

// The entry of a dialog window, or null for a window the dialog manager did not build.
std::shared_ptr<DialogInfo> FindDialogInfo(HWND dialog);

// Notes the control in `dialog` that has the focus, for the dialog to give it back when it is
// active again (it is deactivated, or disabled while a modal window it owns is up).
void RememberDialogFocus(HWND dialog);

// Moves the focus to `control` as keyboard navigation does: edit controls get all their text
// selected (the default button follows the focus, see ShowDefaultButton).
void FocusDialogControl(HWND control);

// The controls keyboard navigation walks in `dialog`, in z-order: its children, where a visible
// child that holds controls of its own (a property sheet's page) stands for its controls.
std::vector<HWND> DialogControls(HWND dialog);

// The dialog's own default button (DM_GETDEFID), or null.
HWND DialogDefaultButton(HWND dialog);

// The dialog whose keyboard navigation reaches `control` (a property sheet for a control of its
// page), or null when it is in none.
HWND DialogAroundControl(HWND control);

// Gives the default border to the focused push button of `dialog`, else to the dialog's own
// default button, and takes it from every other push button; SetFocus calls it as the focus
// enters or leaves a dialog's control.
void ShowDefaultButton(HWND dialog);

// The dialog code a control answers (WM_GETDLGCODE), for navigation.
LRESULT DialogCode(HWND control, const MSG* msg = nullptr);

// A text describing a dialog for hooks and logs: caption, then one line per control.
std::string DescribeDialog(HWND dialog);

// Records a beep (MessageBeep and the dialog manager's refusals).
void NoteBeep(UINT type);

}  // namespace vx::user
