/*
 * Runs the Open and Save As window modally and leaves its result in the caller's OPENFILENAMEA.
 * RunFileDialogWindow builds the layout and keeps a DialogState on its stack, which Procedure
 * reaches through DWLP_USER once Init has stored it. Changes of folder go through GoTo, which
 * refills "Look in" and the list; names typed or double-clicked end in Choose, which checks them,
 * writes the answer and closes the window. List rows and combo box lines are matched by index with
 * entries, places and filters, so each pair has to be refilled together.
 */
#include "platform/comdlg/file_dialog_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/comctl/comctl.h"
#include "platform/user/dialog_builder.h"
#include "platform/comctl/imagelist.h"
#include "platform/comctl/listview.h"
#include "platform/comdlg/file_answer.h"
#include "platform/comdlg/file_filter.h"
#include "platform/comdlg/folder_contents.h"
#include "platform/gdi/gdi.h"
#include "platform/user/controls.h"
#include "platform/user/dialogs.h"

namespace vx::comdlg {
namespace {

// Positions in the image list, set by the order in which Init adds the two glyphs.
constexpr int kFolderImage = 0, kFileImage = 1;

// What one open dialog knows. The caller owns ofn; the strings and lists here are replaced on each
// refill, so a reference into them does not outlive a call to GoTo or FillList.
struct DialogState {
  OPENFILENAMEA* ofn = nullptr;
  bool save = false;
  std::vector<FileFilter> filters;
  std::vector<std::string> typed_patterns;  // a pattern typed into the name field lists by it
  std::string folder;
  std::vector<FolderEntry> entries;
  std::vector<Place> places;
  HIMAGELIST icons = nullptr;
  bool filling = false;  // the list is being refilled: its selection changes are ours
  DWORD error = 0;
};

// Null until WM_INITDIALOG has run, which Procedure checks before it uses the state.
DialogState* StateOf(HWND dlg) { return reinterpret_cast<DialogState*>(GetWindowLongPtrA(dlg, DWLP_USER)); }
HWND Item(HWND dlg, int id) { return GetDlgItem(dlg, id); }

std::string TextOf(HWND w) {
  char text[4096];
  GetWindowTextA(w, text, sizeof text);
  return text;
}

// A 16x16 picture of a folder or a page, drawn once for the list's image list.
HBITMAP Glyph(bool folder) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 16);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
  RECT all = {0, 0, 16, 16};
  // This colour marks the transparent pixels. It has to equal the mask colour Init gives
  // ImageList_AddMasked, and nothing drawn below may use it.
  HBRUSH clear = CreateSolidBrush(RGB(255, 0, 255));
  FillRect(dc, &all, clear);
  DeleteObject(clear);
  HPEN outline = CreatePen(PS_SOLID, 1, folder ? RGB(160, 120, 20) : RGB(96, 96, 96));
  HBRUSH fill = CreateSolidBrush(folder ? RGB(240, 200, 80) : RGB(255, 255, 255));
  HGDIOBJ old_pen = SelectObject(dc, outline), old_brush = SelectObject(dc, fill);
  if (folder) {
    Rectangle(dc, 1, 3, 8, 6);    // the tab
    Rectangle(dc, 1, 5, 15, 14);  // the body
  } else {
    POINT page[] = {{3, 1}, {10, 1}, {13, 4}, {13, 15}, {3, 15}};
    Polygon(dc, page, 5);
    MoveToEx(dc, 10, 1, nullptr);
    LineTo(dc, 10, 4);
    LineTo(dc, 13, 4);
    for (int y = 7; y <= 12; y += 2) {
      MoveToEx(dc, 5, y, nullptr);
      LineTo(dc, 11, y);
    }
  }
  SelectObject(dc, old_pen);
  SelectObject(dc, old_brush);
  DeleteObject(outline);
  DeleteObject(fill);
  // A bitmap still selected into a DC can't be deleted, so it is taken out here; the caller then
  // owns it and deletes it.
  SelectObject(dc, old_bitmap);
  DeleteDC(dc);
  return bitmap;
}

// Sizes from 1024 bytes up are rounded up to whole KB: 1024 gives 1 KB, 1025 gives (1025 + 1023) /
// 1024 = 2 KB.
std::string SizeText(uint64_t bytes) {
  char text[32];
  if (bytes < 1024)
    snprintf(text, sizeof text, "%llu byte%s", static_cast<unsigned long long>(bytes), bytes == 1 ? "" : "s");
  else
    snprintf(text, sizeof text, "%llu KB", static_cast<unsigned long long>((bytes + 1023) / 1024));
  return text;
}

std::string TypeText(const FolderEntry& e) {
  if (e.is_folder) return "Folder";
  size_t dot = e.name.find_last_of('.');
  // A name that only starts or ends with a dot, such as ".profile" or "notes.", has no extension
  // to show. "a.tar.gz" goes by its last part and becomes "GZ file".
  if (dot == std::string::npos || dot == 0 || dot + 1 == e.name.size()) return "File";
  std::string ext = e.name.substr(dot + 1);
  // toupper is undefined for negative values, which a plain char can hold in names beyond ASCII;
  // hence the cast.
  for (char& c : ext) c = char(toupper(static_cast<unsigned char>(c)));
  return ext + " file";
}

std::string DateText(time_t when) {
  struct tm local;
  char text[32];
  localtime_r(&when, &local);
  strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

// A typed pattern goes before the type list, and with no valid selection there everything is
// listed. The result is a reference into the state or to the static list, so it must not be kept
// across a change of either.
const std::vector<std::string>& Patterns(const DialogState& s, HWND dlg) {
  static const std::vector<std::string> kEverything{"*"};
  if (!s.typed_patterns.empty()) return s.typed_patterns;
  LRESULT at = SendDlgItemMessageA(dlg, kTypeList, CB_GETCURSEL, 0, 0);
  return at >= 0 && size_t(at) < s.filters.size() ? s.filters[size_t(at)].patterns : kEverything;
}

void FillLookIn(HWND dlg, DialogState& s) {
  HWND combo = Item(dlg, kLookInList);
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  // Replaced together with the combo's lines: OnLookIn and DrawPlace use a line's index to find
  // its place here.
  s.places = LookInPlaces(s.folder);
  int current = 0;
  for (size_t i = 0; i < s.places.size(); ++i) {
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.places[i].label.c_str()));
    if (s.places[i].path == s.folder && (current == 0 || s.places[i].depth > 0)) current = int(i);
  }
  SendMessageA(combo, CB_SETCURSEL, WPARAM(current), 0);
}

void FillList(HWND dlg, DialogState& s) {
  HWND list = Item(dlg, kFileList);
  // Keeps Procedure from copying names into the name field for notifications that this refill
  // causes. It must be cleared on the way out, or later selections would no longer reach the
  // field.
  s.filling = true;
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
  // A folder that can't be read shows as an empty list, and entries is emptied too so that no row
  // index finds an old entry.
  if (!ListFolder(s.folder, Patterns(s, dlg), &s.entries)) s.entries.clear();
  for (size_t i = 0; i < s.entries.size(); ++i) {
    const FolderEntry& e = s.entries[i];
    LVITEMA item = {};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    item.iItem = int(i);
    item.pszText = const_cast<LPSTR>(e.name.c_str());
    item.iImage = e.is_folder ? kFolderImage : kFileImage;
    item.lParam = LPARAM(i);
    // The text columns are set on the row the list reports back, not on the loop's index.
    int at = int(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    const std::string cells[] = {e.is_folder ? std::string() : SizeText(e.size), TypeText(e), DateText(e.modified)};
    for (int col = 1; col <= 3; ++col) {
      LVITEMA sub = {};
      sub.iSubItem = col;
      sub.pszText = const_cast<LPSTR>(cells[col - 1].c_str());
      SendMessageA(list, LVM_SETITEMTEXTA, WPARAM(at), reinterpret_cast<LPARAM>(&sub));
    }
  }
  // The first row gets the focus mark but is not selected, so the arrow keys have a place to start
  // while Enter does not take a file nobody picked. stateMask limits the change to that one bit.
  if (!s.entries.empty()) {
    LVITEMA focus = {};
    focus.stateMask = LVIS_FOCUSED;
    focus.state = LVIS_FOCUSED;
    SendMessageA(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&focus));
  }
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  // Drawing was off during the refill, so the whole list is marked for painting once it is on
  // again.
  InvalidateRect(list, nullptr, TRUE);
  s.filling = false;
}

// `folder` is taken as a copy: a "Look in" choice names a place of the list this refills.
bool GoTo(HWND dlg, DialogState& s, std::string folder) {
  // The folder is listed once into a scratch vector before anything changes. When that fails, the
  // dialog still shows the old folder with its list intact, and callers see false.
  std::vector<FolderEntry> probe;
  if (!ListFolder(folder, {}, &probe)) {
    char caption[256];
    GetWindowTextA(dlg, caption, sizeof caption);
    MessageBoxA(dlg, (folder + "\nThe folder cannot be opened.").c_str(), caption, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  // Has to be set before the two refills, as both read the folder from the state.
  s.folder = folder;
  FillLookIn(dlg, s);
  FillList(dlg, s);
  EnableWindow(Item(dlg, kUpButton), folder != "/");
  return true;
}

std::vector<int> SelectedItems(HWND dlg) {
  std::vector<int> items;
  HWND list = Item(dlg, kFileList);
  // The search starts after the index given, so -1 includes row 0; the list answers -1 when no
  // selected row is left, which ends the loop.
  for (int i = -1; (i = int(SendMessageA(list, LVM_GETNEXTITEM, WPARAM(i), LVNI_SELECTED))) >= 0;) items.push_back(i);
  return items;
}

// The selected files' names into the name field: one name as it is, several each quoted.
void ShowSelectedNames(HWND dlg, DialogState& s) {
  std::vector<std::string> names;
  for (int i : SelectedItems(dlg))
    if (size_t(i) < s.entries.size() && !s.entries[size_t(i)].is_folder) names.push_back(s.entries[size_t(i)].name);
  // With only folders selected the name field keeps its text, so a name typed for saving survives
  // a walk through the folders.
  if (names.empty()) return;
  // Several names are written in the form TypedNames splits again: a.txt and b c.txt become
  // "a.txt" "b c.txt".
  std::string text = names.size() == 1 ? names.front() : std::string();
  if (names.size() > 1)
    for (const std::string& n : names) text += (text.empty() ? "\"" : " \"") + n + "\"";
  SetWindowTextA(Item(dlg, kNameEdit), text.c_str());
}

// Ends the dialog with these names of the current folder when the flags accept them.
void Choose(HWND dlg, DialogState& s, Choice choice) {
  // Done before the checks, so that the existence and overwrite tests see the final name: "notes"
  // with the default "txt" is tested as "notes.txt". Several names are left as they are.
  if (choice.names.size() == 1) choice.names.front() = WithDefaultExtension(*s.ofn, choice.names.front());
  if (!Acceptable(*s.ofn, choice, s.save, dlg)) return;
  LRESULT filter = SendDlgItemMessageA(dlg, kTypeList, CB_GETCURSEL, 0, 0);
  // The caller counts filters from 1, the combo box from 0.
  if (filter >= 0) s.ofn->nFilterIndex = DWORD(filter + 1);
  // Without the box in the layout there is no state to read, so the caller's OFN_READONLY is left
  // alone.
  if (!(s.ofn->Flags & OFN_HIDEREADONLY)) {
    if (IsDlgButtonChecked(dlg, kReadOnlyBox))
      s.ofn->Flags |= OFN_READONLY;
    else
      s.ofn->Flags &= ~DWORD(OFN_READONLY);
  }
  s.error = WriteAnswer(s.ofn, choice);
  // An answer too long for the caller's buffer closes the dialog as well, but as a cancel; the
  // code kept in s.error tells the two apart.
  EndDialog(dlg, s.error == 0 ? IDOK : IDCANCEL);
}

// What the name field holds: a folder to go to, a pattern to list by, or the names to choose.
void TakeTypedText(HWND dlg, DialogState& s, const std::string& text) {
  std::vector<std::string> names = TypedNames(text);
  if (names.empty()) return;
  // Several quoted names for a caller that takes one are refused with a beep, and the text stays
  // for the user to correct.
  if (names.size() > 1 && !(s.ofn->Flags & OFN_ALLOWMULTISELECT)) {
    MessageBeep(MB_ICONEXCLAMATION);
    return;
  }
  if (names.size() == 1) {
    const std::string path = FullPath(s.folder, names.front());
    // Folders are tested first, so typing an existing folder's name enters it instead of choosing
    // it as a file. The field is cleared only if the move succeeded.
    if (IsFolder(path)) {
      if (GoTo(dlg, s, path)) SetWindowTextA(Item(dlg, kNameEdit), "");
      return;
    }
    const std::string name = path.substr(path.find_last_of('/') + 1);
    const std::string folder = ParentFolder(path);
    if (IsPattern(name)) {
      s.typed_patterns = {name};
      if (IsFolder(folder) && folder != s.folder) GoTo(dlg, s, folder);
      else FillList(dlg, s);
      SetWindowTextA(Item(dlg, kNameEdit), name.c_str());
      return;
    }
    // The folder comes from the typed path and may differ from the one shown.
    Choose(dlg, s, Choice{folder, {name}});
    return;
  }
  Choice choice{s.folder, {}};
  for (const std::string& n : names) {
    if (n.find('/') != std::string::npos) {
      // Several names are names in the folder shown; a path among them is its own folder's.
      MessageBoxA(dlg, (n + "\nChoose several files from one folder.").c_str(), "Open", MB_OK | MB_ICONEXCLAMATION);
      return;
    }
    choice.names.push_back(n);
  }
  Choose(dlg, s, choice);
}

// Open (or Save), Enter: the list's folder is gone into; else the name field is taken.
void OnOk(HWND dlg, DialogState& s) {
  const std::vector<int> selected = SelectedItems(dlg);
  const bool list_has_focus = GetFocus() == Item(dlg, kFileList);
  const std::string typed = TextOf(Item(dlg, kNameEdit));
  // Selecting a folder leaves the name field unchanged, so an older name may still stand there.
  // The folder is entered only if the list has the focus or the field is blank; otherwise the
  // typed name wins.
  if (selected.size() == 1 && size_t(selected[0]) < s.entries.size() && s.entries[size_t(selected[0])].is_folder &&
      (list_has_focus || typed.find_first_not_of(" \t") == std::string::npos)) {
    GoTo(dlg, s, FullPath(s.folder, s.entries[size_t(selected[0])].name));
    return;
  }
  TakeTypedText(dlg, s, typed);
}

// "Look in": a place chosen there is gone to. While its list is open the person is still choosing
// (the arrows walk it): the place is gone to as the list closes on a choice, and a list closed
// without one shows the folder the dialog is in again.
void OnLookIn(HWND dlg, DialogState& s, HWND combo, WORD code) {
  // A selection change counts only while the list is closed, as when the arrow keys are used on
  // the closed box.
  const bool chosen = code == CBN_SELENDOK || (code == CBN_SELCHANGE && !SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
  if (code == CBN_SELENDCANCEL) {
    FillLookIn(dlg, s);
    return;
  }
  if (!chosen) return;
  const LRESULT at = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  // Picking the folder already shown does nothing, so the list keeps its selection.
  if (at < 0 || size_t(at) >= s.places.size() || s.places[size_t(at)].path == s.folder) return;
  // After a failed move the combo box still shows the place picked; refilling it brings back the
  // folder the dialog is in.
  if (!GoTo(dlg, s, s.places[size_t(at)].path)) FillLookIn(dlg, s);
}

void OnActivate(HWND dlg, DialogState& s, int item) {
  // A double-click on the list's empty area reports item -1.
  if (item < 0 || size_t(item) >= s.entries.size()) return;
  const FolderEntry& e = s.entries[size_t(item)];
  if (e.is_folder) {
    // The path is built before GoTo refills entries. The reference e is no longer valid after
    // that, hence the return at once.
    GoTo(dlg, s, FullPath(s.folder, e.name));
    return;
  }
  SetWindowTextA(Item(dlg, kNameEdit), e.name.c_str());
  Choose(dlg, s, Choice{s.folder, {e.name}});
}

// The folder to start in: the caller's, else the folder of the name offered, else the user's home.
std::string StartFolder(const OPENFILENAMEA& ofn, std::string* name) {
  std::string offered(ofn.lpstrFile, strnlen(ofn.lpstrFile, ofn.nMaxFile));
  std::string home = FullPath("/", "~");
  // A relative initial folder is resolved against the home folder. One that does not exist falls
  // back to home, and then to the root.
  std::string base = ofn.lpstrInitialDir && *ofn.lpstrInitialDir ? FullPath(home, ofn.lpstrInitialDir) : home;
  if (!IsFolder(base)) base = IsFolder(home) ? home : "/";
  *name = offered;
  // A name offered with a path decides the folder itself, even over lpstrInitialDir, provided its
  // parent exists; only the last part then goes to the name field. Otherwise the text is handed on
  // whole and base is used.
  if (offered.find('/') != std::string::npos) {
    const std::string path = FullPath(base, offered);
    if (IsFolder(ParentFolder(path))) {
      *name = path.substr(path.find_last_of('/') + 1);
      return ParentFolder(path);
    }
  }
  return base;
}

void Init(HWND dlg, DialogState& s) {
  // Stored first, since the messages sent below can come back to Procedure as notifications that
  // need the state.
  SetWindowLongPtrA(dlg, DWLP_USER, reinterpret_cast<LONG_PTR>(&s));
  HWND list = Item(dlg, kFileList);
  SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  s.icons = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 2, 0);
  // The folder comes first so that it gets index 0, kFolderImage. The image list copies each
  // bitmap, so the glyph can be deleted right away.
  for (bool folder : {true, false}) {
    HBITMAP glyph = Glyph(folder);
    ImageList_AddMasked(s.icons, glyph, RGB(255, 0, 255));
    DeleteObject(glyph);
  }
  SendMessageA(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(s.icons));
  RECT r;
  GetClientRect(list, &r);
  // Room for the vertical scroll bar is set aside, so that a long list does not need a horizontal
  // one too.
  const int width = r.right - r.left - GetSystemMetrics(SM_CXVSCROLL) - 2;
  const struct {
    const char* title;
    int share;  // of the width, in percent
    int format;
  } columns[] = {{"Name", 47, LVCFMT_LEFT}, {"Size", 16, LVCFMT_RIGHT}, {"Type", 14, LVCFMT_LEFT}, {"Modified", 23, LVCFMT_LEFT}};
  for (int i = 0; i < 4; ++i) {
    LVCOLUMNA col = {};
    col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
    col.fmt = columns[i].format;
    // The shares add up to 100. A width of 300 gives columns of 141, 48, 42 and 69 pixels.
    col.cx = width * columns[i].share / 100;
    col.pszText = const_cast<LPSTR>(columns[i].title);
    col.iSubItem = i;
    SendMessageA(list, LVM_INSERTCOLUMNA, WPARAM(i), reinterpret_cast<LPARAM>(&col));
  }
  s.filters = ParseFilters(s.ofn->lpstrFilter);
  HWND types = Item(dlg, kTypeList);
  for (const FileFilter& f : s.filters) SendMessageA(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.label.c_str()));
  // Without filters from the caller, one is added to both the vector and the combo box, so their
  // indexes still agree.
  if (s.filters.empty()) {
    s.filters.push_back({"All files", {"*"}});
    SendMessageA(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("All files"));
  }
  // An index of 0 or past the last filter selects the first one. This has to happen before GoTo,
  // whose refill reads the selected type.
  DWORD index = s.ofn->nFilterIndex >= 1 && s.ofn->nFilterIndex <= s.filters.size() ? s.ofn->nFilterIndex : 1;
  SendMessageA(types, CB_SETCURSEL, index - 1, 0);
  if (!(s.ofn->Flags & OFN_HIDEREADONLY)) CheckDlgButton(dlg, kReadOnlyBox, (s.ofn->Flags & OFN_READONLY) ? 1 : 0);
  std::string name;
  std::string start = StartFolder(*s.ofn, &name);
  if (!GoTo(dlg, s, start)) GoTo(dlg, s, "/");
  HWND edit = Item(dlg, kNameEdit);
  // A pattern offered as the name is not a file to open, so the field starts empty.
  SetWindowTextA(edit, IsPattern(name) ? "" : name.c_str());
  if (s.ofn->lpstrTitle && *s.ofn->lpstrTitle) SetWindowTextA(dlg, s.ofn->lpstrTitle);
  // Centred on the owner's window (on the screen without one).
  RECT me, over;
  GetWindowRect(dlg, &me);
  HWND owner = GetWindow(dlg, GW_OWNER);
  if (!owner || !IsWindowVisible(owner) || !GetWindowRect(owner, &over))
    SetRect(&over, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  const int w = me.right - me.left, h = me.bottom - me.top;
  // Never left of or above the screen: a dialog 400 wide over an owner 200 wide at 10 would start
  // at 10 - 100 = -90 and is moved to 0.
  int x = std::max(0, over.left + (over.right - over.left - w) / 2);
  int y = std::max(0, over.top + (over.bottom - over.top - h) / 2);
  SetWindowPos(dlg, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetFocus(edit);
  // The offered name is selected, so typing replaces it.
  SendMessageA(edit, EM_SETSEL, 0, -1);
}

// A "Look in" line: the folder's picture and name, indented by depth in the dropped list only.
void DrawPlace(const DialogState& s, const DRAWITEMSTRUCT& di) {
  const bool selected = di.itemState & ODS_SELECTED;
  FillRect(di.hDC, &di.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  // An item of -1 stands for an empty box, which gets only its background.
  if (di.itemID == UINT(-1) || di.itemID >= s.places.size()) return;
  const Place& place = s.places[di.itemID];
  const int indent = (di.itemState & ODS_COMBOBOXEDIT) ? 0 : place.depth * 10;
  const int x = di.rcItem.left + 2 + indent, mid = (di.rcItem.top + di.rcItem.bottom) / 2;
  ImageList_Draw(s.icons, kFolderImage, di.hDC, x, mid - 8, ILD_TRANSPARENT);
  RECT text = di.rcItem;
  // The picture is 16 pixels wide, which leaves a gap of 4 before the text.
  text.left = x + 20;
  SetBkMode(di.hDC, TRANSPARENT);
  SetTextColor(di.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  DrawTextA(di.hDC, place.label.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

INT_PTR CALLBACK Procedure(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    Init(dlg, *reinterpret_cast<DialogState*>(lp));
    return FALSE;  // the focus is set
  }
  // This arrives while the controls are being created, before WM_INITDIALOG, so it has to be
  // answered without the state.
  if (msg == WM_MEASUREITEM && wp == WPARAM(kLookInList)) {
    reinterpret_cast<MEASUREITEMSTRUCT*>(lp)->itemHeight = 18;
    return TRUE;
  }
  DialogState* s = StateOf(dlg);
  if (!s) return FALSE;
  switch (msg) {
    case WM_DRAWITEM:
      if (wp != WPARAM(kLookInList)) return FALSE;
      DrawPlace(*s, *reinterpret_cast<DRAWITEMSTRUCT*>(lp));
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case IDOK: OnOk(dlg, *s); return TRUE;
        case IDCANCEL: EndDialog(dlg, IDCANCEL); return TRUE;
        case kUpButton:
          if (HIWORD(wp) == BN_CLICKED && s->folder != "/") GoTo(dlg, *s, ParentFolder(s->folder));
          return TRUE;
        case kLookInList:
          OnLookIn(dlg, *s, reinterpret_cast<HWND>(lp), HIWORD(wp));
          return TRUE;
        case kTypeList:
          if (HIWORD(wp) == CBN_SELCHANGE) {
            // Choosing a type ends the listing by a typed pattern, which would otherwise still win
            // in Patterns.
            s->typed_patterns.clear();
            FillList(dlg, *s);
          }
          return TRUE;
        default: return FALSE;
      }
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lp);
      if (int(hdr->idFrom) != kFileList) return FALSE;
      if (hdr->code == NM_DBLCLK) {
        OnActivate(dlg, *s, reinterpret_cast<NMITEMACTIVATE*>(lp)->iItem);
      } else if (hdr->code == LVN_ITEMCHANGED && !s->filling) {
        auto* change = reinterpret_cast<NMLISTVIEW*>(lp);
        if ((change->uChanged & LVIF_STATE) && (change->uNewState & LVIS_SELECTED)) ShowSelectedNames(dlg, *s);
      } else if (hdr->code == LVN_KEYDOWN && reinterpret_cast<NMLVKEYDOWN*>(lp)->wVKey == VK_BACK) {
        if (s->folder != "/") GoTo(dlg, *s, ParentFolder(s->folder));
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// The dialog's layout, in dialog units: "Look in" with Up over the list, the name and type fields
// with Open and Cancel beside them under it; the order is the tab order. (A closed "Look in" box
// lets clicks below its field through to the list.)
LPCDLGTEMPLATE Layout(vx::user::DialogBuilder& d, const OPENFILENAMEA& ofn, bool save) {
  using vx::user::kButtonClass;
  using vx::user::kComboBoxClass;
  using vx::user::kEditClass;
  using vx::user::kStaticClass;
  // Saving takes one name, whatever the caller's flags say.
  const bool multi = !save && (ofn.Flags & OFN_ALLOWMULTISELECT);
  const bool read_only_box = !(ofn.Flags & OFN_HIDEREADONLY);
  d.Add(kStaticClass, "Look &in:", -1, SS_LEFT, 7, 9, 48, 8);
  d.Add(kComboBoxClass, "", kLookInList,
        CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 58, 7, 212, 150);
  d.Add(kButtonClass, "&Up", kUpButton, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 276, 6, 50, 14);
  // With LVS_SHAREIMAGELISTS the list does not destroy its image list; RunFileDialogWindow does
  // that.
  d.Add(WC_LISTVIEWA, "", kFileList,
        LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS | (multi ? 0 : LVS_SINGLESEL) | WS_BORDER | WS_TABSTOP | WS_GROUP,
        7, 26, 319, 126);
  d.Add(kStaticClass, "File &name:", -1, SS_LEFT, 7, 161, 48, 8);
  d.Add(kEditClass, "", kNameEdit, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP, 58, 159, 212, 12);
  d.Add(kButtonClass, save ? "&Save" : "&Open", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 276, 158, 50, 14);
  d.Add(kStaticClass, save ? "Save as &type:" : "Files of &type:", -1, SS_LEFT, 7, 179, 50, 8);
  d.Add(kComboBoxClass, "", kTypeList, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 58, 177, 212, 100);
  d.Add(kButtonClass, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 276, 176, 50, 14);
  if (read_only_box)
    d.Add(kButtonClass, "Open as &read-only", kReadOnlyBox, BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 58, 195, 120, 10);
  return d.Template();
}

}  // namespace

BOOL RunFileDialogWindow(OPENFILENAMEA* ofn, bool save, DWORD* error) {
  // Registers the list view class, without which the dialog could not be created from its
  // template.
  InitCommonControls();
  const bool read_only_box = !(ofn->Flags & OFN_HIDEREADONLY);
  const char* title = ofn->lpstrTitle && *ofn->lpstrTitle ? ofn->lpstrTitle : (save ? "Save As" : "Open");
  // The read-only box is the lowest control, ending at 195 + 10 = 205 units, so the window is 14
  // units shorter without it.
  vx::user::DialogBuilder d(DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 333, read_only_box ? 211 : 197, title);
  LPCDLGTEMPLATE layout = Layout(d, *ofn, save);
  DialogState s;
  s.ofn = ofn;
  s.save = save;
  // The call returns only once the dialog has closed, so the pointer to the local state stays
  // valid for as long as Procedure uses it.
  INT_PTR answer = DialogBoxIndirectParamA(nullptr, layout, ofn->hwndOwner, Procedure, reinterpret_cast<LPARAM>(&s));
  // Destroyed only now that the list and the "Look in" box, which draw from it, are gone.
  if (s.icons) ImageList_Destroy(s.icons);
  *error = s.error;
  return answer == IDOK && s.error == 0;
}

}  // namespace vx::comdlg
