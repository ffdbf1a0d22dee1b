/*
 * Runs the open and save dialogs as modal requests whose answer comes back through the caller's
 * own OPENFILENAMEA. Run publishes that structure in t_current, sends the text from Describe to
 * RunModal, and on IDOK reads the path from lpstrFile. Acceptable may refuse it, which starts
 * another round; otherwise Deliver fills the outputs and ends the loop. Both the current dialog
 * and the last error are kept per thread.
 */
#include "platform/user/file_dialogs.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/kernel/kernel.h"
#include "platform/user/dialogs.h"

namespace {

thread_local OPENFILENAMEA* t_current = nullptr;
thread_local DWORD t_error = 0;

std::string Describe(const OPENFILENAMEA& ofn, bool save) {
  std::string out = std::string(save ? "save as" : "open") + " \"" + (ofn.lpstrTitle ? ofn.lpstrTitle : "") + "\"\n";
  if (ofn.lpstrFilter) {
    out += "  filter:";
    for (const char* p = ofn.lpstrFilter; *p; p += strlen(p) + 1) {
      out += std::string(" ") + p;
      // `p` now stands on the pattern, and the loop's own step moves past it. "Logs", "*.log" and
      // an empty text give " Logs (*.log)"; a name without a pattern stops here, before that step
      // could leave the list.
      p += strlen(p) + 1;
      if (!*p) break;
      out += std::string(" (") + p + ")";
    }
    out += "\n";
  }
  if (ofn.lpstrInitialDir) out += std::string("  folder: ") + ofn.lpstrInitialDir + "\n";
  if (ofn.lpstrFile && *ofn.lpstrFile) out += std::string("  file: ") + ofn.lpstrFile + "\n";
  return out;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  // "logs/a.txt" gives "logs", "/a.txt" keeps its root "/", and a bare "a.txt" gives ".".
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash ? slash : 1);
}

// The answer's checks; false (after telling the user) when the dialog must stay open.
bool Acceptable(OPENFILENAMEA* ofn, const std::string& path, bool save) {
  const char* caption = ofn->lpstrTitle ? ofn->lpstrTitle : (save ? "Save As" : "Open");
  // The folder is checked before the file, so a path with a missing folder gets the more precise
  // message.
  if ((ofn->Flags & OFN_PATHMUSTEXIST) && !Exists(FolderOf(path))) {
    MessageBoxA(ofn->hwndOwner, (path + "\nThe folder does not exist. Check the name and try again.").c_str(), caption,
                MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  if ((ofn->Flags & OFN_FILEMUSTEXIST) && !Exists(path)) {
    MessageBoxA(ofn->hwndOwner, (path + "\nThe file does not exist. Check the name and try again.").c_str(), caption,
                MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  if (save && (ofn->Flags & OFN_OVERWRITEPROMPT) && Exists(path)) {
    return MessageBoxA(ofn->hwndOwner, (path + " already exists.\nDo you want to replace it?").c_str(), caption,
                       MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) == IDYES;
  }
  return true;
}

// Fills the outputs for `path`; false when the caller's buffers cannot hold it.
bool Deliver(OPENFILENAMEA* ofn, std::string path) {
  size_t slash = path.find_last_of("/\\");
  size_t name_at = slash == std::string::npos ? 0 : slash + 1;
  // Searched from the name on, so a dot in a folder does not count: "v1.2/report" with the default
  // extension "log" becomes "v1.2/report.log", with name offset 5 and extension offset 12.
  size_t dot = path.find('.', name_at);
  if (dot == std::string::npos && ofn->lpstrDefExt && *ofn->lpstrDefExt) {
    path += std::string(".") + ofn->lpstrDefExt;
    dot = path.find('.', name_at);
  }
  // The 1 is the terminator: a path of 10 characters needs nMaxFile of at least 11.
  if (path.size() + 1 > ofn->nMaxFile) {
    // The size needed goes in the buffer's first WORD, as callers that retry expect.
    if (ofn->nMaxFile >= 2) {
      WORD need = WORD(std::min<size_t>(path.size() + 1, 0xFFFF));
      memcpy(ofn->lpstrFile, &need, sizeof need);
    }
    t_error = FNERR_BUFFERTOOSMALL;
    return false;
  }
  memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
  ofn->nFileOffset = WORD(name_at);
  // With no extension the offset points at the terminator.
  ofn->nFileExtension = WORD(dot == std::string::npos ? path.size() : dot + 1);
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle) {
    std::string title = path.substr(name_at);
    size_t n = std::min<size_t>(title.size(), ofn->nMaxFileTitle - 1);
    memcpy(ofn->lpstrFileTitle, title.data(), n);
    ofn->lpstrFileTitle[n] = 0;
  }
  return true;
}

BOOL Run(LPOPENFILENAMEA ofn, bool save) {
  t_error = 0;
  if (!ofn || ofn->lStructSize < sizeof(OPENFILENAMEA) || !ofn->lpstrFile || ofn->nMaxFile == 0) {
    t_error = CDERR_STRUCTSIZE;
    return FALSE;
  }
  // Kept because the answer is written over the same buffer; a refused one is replaced by this
  // name before the next round.
  std::string offered = ofn->lpstrFile;
  // Restored at the end, so a file dialog run from inside another gives the outer one back.
  OPENFILENAMEA* outer = t_current;
  t_current = ofn;
  BOOL chosen = FALSE;
  for (int round = 0; round < 50; ++round) {
    vx::user::ModalRequest req;
    req.kind = vx::user::ModalRequest::Kind::FileDialog;
    req.owner = ofn->hwndOwner;
    req.flags = ofn->Flags;
    req.text = Describe(*ofn, save);
    req.default_answer = IDCANCEL;
    if (vx::user::RunModal(req) != IDOK) break;
    std::string path = ofn->lpstrFile;
    // An empty answer uses up a round too; after fifty the call returns FALSE with the error still
    // 0, like a cancel.
    if (path.empty()) continue;
    if (!Acceptable(ofn, path, save)) {
      memcpy(ofn->lpstrFile, offered.c_str(), std::min<size_t>(offered.size() + 1, ofn->nMaxFile));
      continue;
    }
    // A buffer that is too small ends the dialog with FALSE instead of asking again.
    chosen = Deliver(ofn, path);
    break;
  }
  t_current = outer;
  return chosen;
}

}  // namespace

BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn) { return Run(ofn, false); }
BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn) { return Run(ofn, true); }
DWORD CommDlgExtendedError() { return t_error; }

OPENFILENAMEA* vx::user::CurrentFileDialog() { return t_current; }
