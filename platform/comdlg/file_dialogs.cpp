/*
 * Runs the open and save-as calls through one path that checks the caller's structure, makes it
 * the thread's current dialog and lets either the window on screen or a modal hook choose. A hook
 * gets a text description and writes its pick straight into the caller's buffer, which it finds
 * through the current dialog pointer. That pick is then completed, checked and written back in its
 * final layout, or refused and asked for again. The error code is reset at the start of a call, so
 * it has to be read on the same thread before the next dialog.
 */
#include "platform/comdlg/file_dialogs.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/comdlg/file_answer.h"
#include "platform/comdlg/file_dialog_window.h"
#include "platform/comdlg/file_filter.h"
#include "platform/user/dialogs.h"

namespace {

thread_local OPENFILENAMEA* t_current = nullptr;
thread_local DWORD t_error = 0;

// What a hook or a log line is told of the dialog: the filter labels as the caller wrote them.
std::string Describe(const OPENFILENAMEA& ofn, bool save) {
  std::string out = std::string(save ? "save as" : "open") + " \"" + (ofn.lpstrTitle ? ofn.lpstrTitle : "") + "\"\n";
  const auto filters = vx::comdlg::ParseFilters(ofn.lpstrFilter);
  if (!filters.empty()) {
    out += "  filter:";
    for (size_t i = 0; i < filters.size(); ++i) out += (i ? " | " : " ") + filters[i].label;
    out += "\n";
  }
  if (ofn.lpstrInitialDir) out += std::string("  folder: ") + ofn.lpstrInitialDir + "\n";
  if (ofn.lpstrFile && *ofn.lpstrFile) out += std::string("  file: ") + ofn.lpstrFile + "\n";
  return out;
}

// Without a person at a display: the modal hook chooses (or, with neither, the dialog is
// cancelled). A choice the flags refuse asks the hook again, with the name first offered.
BOOL AskTheHook(LPOPENFILENAMEA ofn, bool save) {
  // Copied before the hook can overwrite the buffer; strnlen stops at nMaxFile when the text has
  // no 0 byte.
  std::string offered(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
  // The limit ends a hook that keeps giving refused answers; the call then returns FALSE like a
  // cancel.
  for (int round = 0; round < 50; ++round) {
    vx::user::ModalRequest req;
    req.kind = vx::user::ModalRequest::Kind::FileDialog;
    req.owner = ofn->hwndOwner;
    req.flags = ofn->Flags;
    req.text = Describe(*ofn, save);
    req.default_answer = IDCANCEL;
    if (vx::user::RunModal(req) != IDOK) return FALSE;
    vx::comdlg::Choice choice = vx::comdlg::HookChoice(*ofn);
    if (choice.names.empty()) continue;
    if (choice.names.size() == 1)
      choice.names.front() = vx::comdlg::WithDefaultExtension(*ofn, choice.names.front());
    if (!vx::comdlg::Acceptable(*ofn, choice, save, ofn->hwndOwner)) {
      // A name that fills the buffer without a 0 byte makes size() + 1 one too many, hence the
      // cap.
      memcpy(ofn->lpstrFile, offered.c_str(), std::min<size_t>(offered.size() + 1, ofn->nMaxFile));
      continue;
    }
    t_error = vx::comdlg::WriteAnswer(ofn, choice);
    return t_error == 0;
  }
  return FALSE;
}

BOOL Run(LPOPENFILENAMEA ofn, bool save) {
  t_error = 0;
  if (!ofn || ofn->lStructSize < sizeof(OPENFILENAMEA) || !ofn->lpstrFile || ofn->nMaxFile == 0) {
    t_error = CDERR_STRUCTSIZE;
    return FALSE;
  }
  // Kept so that a dialog opened from inside another's hook hands the outer structure back when it
  // ends.
  OPENFILENAMEA* outer = t_current;
  t_current = ofn;
  BOOL chosen;
  if (vx::user::ModalAnsweredOnScreen()) {
    DWORD error = 0;
    chosen = vx::comdlg::RunFileDialogWindow(ofn, save, &error);
    t_error = error;
  } else {
    chosen = AskTheHook(ofn, save);
  }
  t_current = outer;
  return chosen;
}

}  // namespace

BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn) { return Run(ofn, false); }
BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn) { return Run(ofn, true); }
DWORD CommDlgExtendedError() { return t_error; }

OPENFILENAMEA* vx::user::CurrentFileDialog() { return t_current; }
