// The tool bar's messages: buttons and their states, strings and images, sizes, hot item and
// insert mark, clicks, drop-downs and tool tips.
#include <algorithm>
#include <cstring>

#include "platform/comctl/toolbar_internal.h"
#include "platform/kernel/resources.h"

namespace vx::comctl::tb {
namespace {

// Maps a command id to a position by scanning from the left: with duplicate ids the first button
// wins, and -1 means there is none. Inserting, deleting and moving buttons shift positions, so a
// result holds only until the list next changes.
int IndexOf(const State& s, int command) {
  for (int i = 0; i < Count(s); ++i)
    if (s.buttons[size_t(i)].command == command) return i;
  return -1;
}

// The two uses of iString are told apart by size: 0 to 0xFFFF is an index into the strings,
// anything higher is a pointer whose text is copied into the button. A negative value sets
// neither.
Button FromTBBUTTON(const TBBUTTON& in) {
  Button b;
  b.image = in.iBitmap;
  b.command = in.idCommand;
  b.state = in.fsState;
  b.style = in.fsStyle;
  b.data = in.dwData;
  // iString is an index into the bar's strings, or a text of its own.
  if (in.iString >= 0 && in.iString < 0x10000) b.string = in.iString;
  else if (in.iString >= 0x10000) b.text = reinterpret_cast<const char*>(in.iString);
  return b;
}

// Only the string index goes back out; a text the button holds itself is not reported here, but
// through ButtonText.
void ToTBBUTTON(const Button& b, TBBUTTON* out) {
  *out = TBBUTTON{};
  out->iBitmap = b.image;
  out->idCommand = b.command;
  out->fsState = b.state;
  out->fsStyle = b.style;
  out->dwData = b.data;
  out->iString = b.string;
}

void Changed(HWND h, State& s) {
  Layout(h, s);
  InvalidateRect(h, nullptr, TRUE);
}

// Sets or clears bits in one button's state and returns false for an unknown command. Neighbours
// are touched only when a group button is being checked.
bool SetButtonState(HWND h, State& s, int command, BYTE bits, bool on) {
  int i = IndexOf(s, command);
  if (i < 0) return false;
  Button& b = s.buttons[size_t(i)];
  BYTE now = on ? BYTE(b.state | bits) : BYTE(b.state & ~bits);
  if (bits == TBSTATE_CHECKED && on && (b.style & TBSTYLE_GROUP)) {
    // Checking one button of a group unchecks the others of its run.
    for (int k = i - 1; k >= 0 && (s.buttons[size_t(k)].style & TBSTYLE_GROUP); --k)
      s.buttons[size_t(k)].state &= BYTE(~TBSTATE_CHECKED);
    // A run ends at the first button without the group style. With styles G G - G, checking the
    // second clears the first and leaves the fourth alone.
    for (int k = i + 1; k < Count(s) && (s.buttons[size_t(k)].style & TBSTYLE_GROUP); ++k)
      s.buttons[size_t(k)].state &= BYTE(~TBSTATE_CHECKED);
  }
  // Only hiding and wrapping change where buttons stand; for the other bits a repaint is enough.
  bool relayout = (bits & (TBSTATE_HIDDEN | TBSTATE_WRAP)) && now != b.state;
  b.state = now;
  if (relayout) Layout(h, s);
  InvalidateRect(h, nullptr, TRUE);
  return true;
}

// key is a position if TBIF_BYINDEX is set, otherwise a command id. Failure is -1 both ways;
// success gives TRUE when setting and the button's index when reading, which may be 0, so callers
// must test for >= 0.
int ButtonInfo(HWND h, State& s, int key, TBBUTTONINFOA* info, bool set) {
  if (!info) return -1;
  int i = (info->dwMask & TBIF_BYINDEX) ? key : IndexOf(s, key);
  if (!Valid(s, i)) return -1;
  Button& b = s.buttons[size_t(i)];
  if (set) {
    if (info->dwMask & TBIF_COMMAND) b.command = info->idCommand;
    if (info->dwMask & TBIF_IMAGE) b.image = info->iImage;
    if (info->dwMask & TBIF_STATE) b.state = info->fsState;
    if (info->dwMask & TBIF_STYLE) b.style = info->fsStyle;
    if (info->dwMask & TBIF_LPARAM) b.data = info->lParam;
    if (info->dwMask & TBIF_SIZE) b.cx = info->cx;
    if ((info->dwMask & TBIF_TEXT) && info->pszText) b.text = info->pszText;
    Changed(h, s);
    return TRUE;
  }
  if (info->dwMask & TBIF_COMMAND) info->idCommand = b.command;
  if (info->dwMask & TBIF_IMAGE) info->iImage = b.image;
  if (info->dwMask & TBIF_STATE) info->fsState = b.state;
  if (info->dwMask & TBIF_STYLE) info->fsStyle = b.style;
  if (info->dwMask & TBIF_LPARAM) info->lParam = b.data;
  // Reading gives the width from the last layout, not the cx that was stored by a set.
  if (info->dwMask & TBIF_SIZE) info->cx = WORD(b.rect.right - b.rect.left);
  if ((info->dwMask & TBIF_TEXT) && info->pszText && info->cchText > 0)
    CopyOut(ButtonText(s, b), info->pszText, size_t(info->cchText));
  return i;
}

// Appends a bitmap's images to the normal list and returns the index of the first new one, or -1
// if there is no bitmap. If no list exists yet, one is made with the current bitmap size, so
// TB_SETBITMAPSIZE has to come before the first bitmap to have an effect on it.
int AddBitmap(HWND h, State& s, int count, const TBADDBITMAP* add) {
  if (!add) return -1;
  // Without hInst, nID is itself a bitmap handle and stays the caller's; with it, the bitmap is
  // loaded here and so deleted here.
  HBITMAP bmp = add->hInst ? LoadBitmapA(add->hInst, MAKEINTRESOURCEA(add->nID)) : reinterpret_cast<HBITMAP>(add->nID);
  if (!bmp) return -1;
  if (!s.images) {
    s.images = ImageList_Create(s.bitmap.cx, s.bitmap.cy, ILC_COLOR24 | ILC_MASK, std::max(count, 1), 4);
    s.own_images = true;
  }
  // Taken before the images are added: with 5 in the list, the new ones start at 5.
  int first = ImageList_GetImageCount(s.images);
  // Tool bar bitmaps mark their background light grey.
  ImageList_AddMasked(s.images, bmp, RGB(192, 192, 192));
  if (add->hInst) DeleteObject(bmp);
  Changed(h, s);
  return first;
}

// Adds one resource string, or a list of texts in memory, and returns the index of the first. With
// two strings present, "Open\0Save\0\0" returns 2 and leaves four.
int AddStrings(State& s, HINSTANCE module, LPARAM lp) {
  int first = int(s.strings.size());
  if (module) {
    char buffer[1024] = "";
    LoadStringA(module, UINT(lp), buffer, sizeof buffer);
    s.strings.push_back(buffer);
    return first;
  }
  const char* p = reinterpret_cast<const char*>(lp);
  if (!p) return -1;
  // Texts one after another, each ended by a zero, the list by an empty one.
  for (int guard = 0; *p && guard < 4096; ++guard) {
    s.strings.emplace_back(p);
    // Steps over the text and its zero; if another zero stands there, the list is at its end.
    p += strlen(p) + 1;
  }
  return first;
}

// Moves the hot item to i, or to none with -1. The parent hears first, with command 0 standing for
// no button, and a nonzero answer keeps the old hot item.
void SetHot(HWND h, State& s, int i) {
  if (i == s.hot) return;
  NMTBHOTITEM hi = {};
  hi.idOld = Valid(s, s.hot) ? s.buttons[size_t(s.hot)].command : 0;
  hi.idNew = Valid(s, i) ? s.buttons[size_t(i)].command : 0;
  hi.dwFlags = Valid(s, i) ? 0 : 0x20;  // HICF_LEAVING
  if (SendNotify(h, TBN_HOTITEMCHANGE, &hi.hdr, NotifyTarget(h, s))) return;
  s.hot = i;
  InvalidateRect(h, nullptr, TRUE);
}

void OnButtonDown(HWND h, State& s, POINT pt) {
  int i = HitTest(h, s, pt);
  bool adjustable = Style(h) & CCS_ADJUSTABLE;
  // Shift on an adjustable bar starts a move instead of a press. This comes before the enabled
  // test, so disabled buttons can be moved too.
  if (adjustable && GetKeyState(VK_SHIFT) < 0 && Valid(s, i)) {
    s.pressed = i;
    s.moving = true;
    SetCapture(h);
    NotifyToolbar(h, s, TBN_BEGINDRAG, s.buttons[size_t(i)].command);
    return;
  }
  if (!Valid(s, i)) return;
  Button& b = s.buttons[size_t(i)];
  if (!(b.state & TBSTATE_ENABLED)) return;
  bool arrows = s.ex_style & TBSTYLE_EX_DRAWDDARROWS;
  // With drawn arrows only the last 14 pixels drop down: if the right edge is at 100, x from 86 on
  // does, and the rest is an ordinary press. Without them the whole button drops down.
  if ((b.style & TBSTYLE_DROPDOWN) && (!arrows || pt.x >= b.rect.right - 14)) {
    NMTOOLBARA nm = {};
    nm.iItem = b.command;
    ToTBBUTTON(b, &nm.tbButton);
    nm.rcButton = b.rect;
    BYTE before = b.state;
    b.state |= TBSTATE_PRESSED;
    InvalidateRect(h, nullptr, TRUE);
    // Paints the pressed look now, because the notification below doesn't return until the parent
    // has dealt with it, which may take as long as a menu is open.
    UpdateWindow(h);
    LRESULT r = SendNotify(h, TBN_DROPDOWN, &nm.hdr, NotifyTarget(h, s));
    // The parent may have changed the buttons meanwhile, so the index is checked again before the
    // old state is put back.
    if (Valid(s, i)) s.buttons[size_t(i)].state = before;
    InvalidateRect(h, nullptr, TRUE);
    // Any other answer means the drop-down was the whole action: no capture is taken and no
    // command follows on release.
    if (r != TBDDRET_TREATPRESSED) return;
  }
  s.pressed = i;
  s.moving = false;
  b.state |= TBSTATE_PRESSED;
  InvalidateRect(h, nullptr, TRUE);
  // Capture brings the release here even when the mouse has left the bar.
  SetCapture(h);
  NotifyToolbar(h, s, TBN_BEGINDRAG, b.command);
}

// Ends what OnButtonDown began: a move deletes or reorders the button if the parent agrees, a
// press toggles check buttons and sends the command.
void OnButtonUp(HWND h, State& s, POINT pt) {
  int i = s.pressed;
  bool moving = s.moving;
  // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; that handler would
  // otherwise take the release for a cancelled press.
  s.pressed = -1;
  s.moving = false;
  if (GetCapture() == h) ReleaseCapture();
  if (!Valid(s, i)) return;
  int command = s.buttons[size_t(i)].command;
  if (moving) {
    NotifyToolbar(h, s, TBN_ENDDRAG, command);
    RECT client;
    GetClientRect(h, &client);
    if (!PtInRect(&client, pt)) {
      // Dragged off the bar: removed, if the parent lets it go.
      if (NotifyToolbar(h, s, TBN_QUERYDELETE, i, &s.buttons[size_t(i)]) && DeleteButton(h, s, i))
        NotifyToolbar(h, s, TBN_TOOLBARCHANGE, -1);
      return;
    }
    // The drop goes before the first button in the mouse's row whose middle lies right of the
    // point, or to the end if there is none.
    int to = Count(s);
    for (int k = 0; k < Count(s); ++k) {
      const RECT& r = s.buttons[size_t(k)].rect;
      if (pt.y >= r.top && pt.y < r.bottom && pt.x < (r.left + r.right) / 2) {
        to = k;
        break;
      }
    }
    // MoveButton counts positions after the removal, so a target to the right drops by one. Moving
    // button 1 to just before button 3 gives 2; dropping it just before button 2 gives 1, its own
    // place, and nothing happens.
    if (to > i) --to;
    if (to != i && NotifyToolbar(h, s, TBN_QUERYINSERT, to, &s.buttons[size_t(i)]) && MoveButton(h, s, i, to))
      NotifyToolbar(h, s, TBN_TOOLBARCHANGE, -1);
    return;
  }
  Button& b = s.buttons[size_t(i)];
  b.state &= BYTE(~TBSTATE_PRESSED);
  bool inside = PtInRect(&b.rect, pt);
  if (inside && (b.style & TBSTYLE_CHECK)) {
    bool checked = b.state & TBSTATE_CHECKED;
    // Clicking a checked group button leaves it checked, so a click can't empty a group; a plain
    // check button toggles.
    if (!((b.style & TBSTYLE_GROUP) && checked)) SetButtonState(h, s, command, TBSTATE_CHECKED, !checked);
  }
  InvalidateRect(h, nullptr, TRUE);
  NotifyToolbar(h, s, TBN_ENDDRAG, command);
  // Only a release over the button counts as a click. The command goes out last, after the
  // button's state and the drag notification are done.
  if (inside) SendMessageA(NotifyTarget(h, s), WM_COMMAND, MAKEWPARAM(command, BN_CLICKED), reinterpret_cast<LPARAM>(h));
}

// The bar's tools are added without the subclass flag, so the tip learns of the mouse only from
// the messages passed on here.
void RelayToTips(HWND h, const State& s, UINT msg, WPARAM wp, LPARAM lp) {
  if (!s.tooltips) return;
  MSG m = {h, msg, wp, lp};
  SendMessageA(s.tooltips, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
}

// Each button is a tool of the bar's tip, by command id, with its text asked for when shown.
void SyncTools(HWND h, State& s) {
  // Without the bar's TBSTYLE_TOOLTIPS, even a tip given by TB_SETTOOLTIPS gets no tools.
  if (!s.tooltips || !(Style(h) & TBSTYLE_TOOLTIPS)) return;
  TOOLINFOA ti = {sizeof ti};
  // Index 0 is asked for each time, since deleting a tool moves the next one into its place. The
  // struct is reset because the tip fills it in. Every tool goes, including those that others put
  // into the same tip.
  while (SendMessageA(s.tooltips, TTM_ENUMTOOLSA, 0, reinterpret_cast<LPARAM>(&ti))) {
    SendMessageA(s.tooltips, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
    ti = TOOLINFOA{sizeof ti};
  }
  for (const Button& b : s.buttons) {
    if (IsSeparator(b)) continue;
    TOOLINFOA t = {sizeof t};
    t.hwnd = h;
    t.uId = UINT_PTR(b.command);
    t.rect = b.rect;
    t.lpszText = LPSTR_TEXTCALLBACKA;
    SendMessageA(s.tooltips, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&t));
  }
}

}  // namespace

// The window set by TB_SETPARENT gets the notifications; until one is set, the real parent does.
HWND NotifyTarget(HWND h, const State& s) { return s.notify ? s.notify : GetParent(h); }

// Sends one toolbar notification and returns the parent's answer, which callers use as consent for
// the query codes. What item means depends on the code: the drag codes pass a command id, the
// query codes an index.
LRESULT NotifyToolbar(HWND h, const State& s, UINT code, int item, const Button* b, char* text, int text_size) {
  NMTOOLBARA nm = {};
  nm.iItem = item;
  if (b) ToTBBUTTON(*b, &nm.tbButton), nm.rcButton = b->rect;
  nm.pszText = text;
  nm.cchText = text_size;
  return SendNotify(h, code, &nm.hdr, NotifyTarget(h, s));
}

bool InsertButton(HWND h, State& s, int at, const TBBUTTON& in, const char* text) {
  Button b = FromTBBUTTON(in);
  if (text) b.text = text;
  // An out-of-range position is pulled in rather than refused: 99 on a bar of three inserts at 3,
  // the end.
  at = std::clamp(at, 0, Count(s));
  s.buttons.insert(s.buttons.begin() + at, b);
  // Keeps the hot item on the same button: hot 2 becomes 3 after an insert at 1, and -1 stays -1.
  if (s.hot >= at) ++s.hot;
  Changed(h, s);
  SyncTools(h, s);
  return true;
}

bool DeleteButton(HWND h, State& s, int i) {
  if (!Valid(s, i)) return false;
  // Sent while the button still exists, so that the parent can read its data and free what hangs
  // on it.
  NotifyToolbar(h, s, TBN_DELETINGBUTTON, s.buttons[size_t(i)].command, &s.buttons[size_t(i)]);
  // The handler may itself have deleted buttons, so the index is checked again.
  if (!Valid(s, i)) return false;
  s.buttons.erase(s.buttons.begin() + i);
  if (s.hot == i) s.hot = -1;
  else if (s.hot > i) --s.hot;
  Changed(h, s);
  SyncTools(h, s);
  return true;
}

// to is the place in the list after the removal: in A B C, moving 0 to 2 first leaves B C and then
// gives B C A. Both indices must be valid beforehand, which keeps to within the shortened list's
// end.
bool MoveButton(HWND h, State& s, int from, int to) {
  if (!Valid(s, from) || !Valid(s, to)) return false;
  Button b = s.buttons[size_t(from)];
  s.buttons.erase(s.buttons.begin() + from);
  s.buttons.insert(s.buttons.begin() + to, b);
  Changed(h, s);
  SyncTools(h, s);
  return true;
}

}  // namespace vx::comctl::tb

namespace vx::comctl {

using namespace tb;

LRESULT CALLBACK ToolBarProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT result;
  // Handled ahead of the state lookup, so Of(h) has to be tested here; a new font changes the
  // sizes, hence AutoSize.
  if (msg == WM_SETFONT || msg == WM_GETFONT) {
    HandleFont(h, msg, wp, lp, &result);
    if (msg == WM_SETFONT && Of(h)) AutoSize(h, *Of(h));
    return result;
  }
  // The state is made with the first message that needs it and lives until WM_NCDESTROY; messages
  // outside that span go to the default procedure.
  if (msg == WM_NCCREATE) Make<State>(h);
  State* sp = Of(h);
  if (!sp) return DefWindowProcA(h, msg, wp, lp);
  State& s = *sp;
  POINT pt = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  // Worked out for each message, but it has meaning only where wp is a command id. Messages that
  // take a position test wp with Valid instead.
  int index = IndexOf(s, int(wp));
  switch (msg) {
    case WM_CREATE:
      if (Style(h) & TBSTYLE_TOOLTIPS) {
        // The bar is the tip's owner, so requests for text arrive here as WM_NOTIFY.
        s.tooltips = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, "", WS_POPUP, 0, 0, 0, 0, h, nullptr, nullptr, nullptr);
      }
      AutoSize(h, s);
      return 0;
    case TB_ENABLEBUTTON: return SetButtonState(h, s, int(wp), TBSTATE_ENABLED, LOWORD(lp) != 0);
    case TB_CHECKBUTTON: return SetButtonState(h, s, int(wp), TBSTATE_CHECKED, LOWORD(lp) != 0);
    case TB_PRESSBUTTON: return SetButtonState(h, s, int(wp), TBSTATE_PRESSED, LOWORD(lp) != 0);
    case TB_HIDEBUTTON: return SetButtonState(h, s, int(wp), TBSTATE_HIDDEN, LOWORD(lp) != 0);
    case TB_INDETERMINATE: return SetButtonState(h, s, int(wp), TBSTATE_INDETERMINATE, LOWORD(lp) != 0);
    case TB_MARKBUTTON: return SetButtonState(h, s, int(wp), TBSTATE_MARKED, LOWORD(lp) != 0);
    case TB_ISBUTTONENABLED: return index >= 0 && (s.buttons[size_t(index)].state & TBSTATE_ENABLED);
    case TB_ISBUTTONCHECKED: return index >= 0 && (s.buttons[size_t(index)].state & TBSTATE_CHECKED);
    case TB_ISBUTTONPRESSED: return index >= 0 && (s.buttons[size_t(index)].state & TBSTATE_PRESSED);
    case TB_ISBUTTONHIDDEN: return index >= 0 && (s.buttons[size_t(index)].state & TBSTATE_HIDDEN);
    case TB_ISBUTTONINDETERMINATE: return index >= 0 && (s.buttons[size_t(index)].state & TBSTATE_INDETERMINATE);
    case TB_SETSTATE: {
      if (index < 0) return FALSE;
      // The XOR shows which bits differ, so a layout is done only if hiding or wrapping really
      // changes. The whole state is replaced as given, without the unchecking in a group that
      // SetButtonState does.
      bool relayout = (s.buttons[size_t(index)].state ^ BYTE(LOWORD(lp))) & (TBSTATE_HIDDEN | TBSTATE_WRAP);
      s.buttons[size_t(index)].state = BYTE(LOWORD(lp));
      if (relayout) Layout(h, s);
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case TB_GETSTATE: return index >= 0 ? s.buttons[size_t(index)].state : -1;
    case TB_ADDBITMAP: return AddBitmap(h, s, int(wp), reinterpret_cast<TBADDBITMAP*>(lp));
    case TB_ADDBUTTONSA: {
      auto* in = reinterpret_cast<const TBBUTTON*>(lp);
      if (!in) return FALSE;
      for (UINT k = 0; k < UINT(wp); ++k) InsertButton(h, s, Count(s), in[k]);
      // Once, after the last button, since the bar's size depends on them all.
      AutoSize(h, s);
      return TRUE;
    }
    case TB_INSERTBUTTONA:
      if (!lp) return FALSE;
      InsertButton(h, s, int(wp) < 0 ? Count(s) : int(wp), *reinterpret_cast<const TBBUTTON*>(lp));
      AutoSize(h, s);
      return TRUE;
    case TB_DELETEBUTTON: return DeleteButton(h, s, int(wp));
    case TB_GETBUTTON:
      if (!Valid(s, int(wp)) || !lp) return FALSE;
      ToTBBUTTON(s.buttons[wp], reinterpret_cast<TBBUTTON*>(lp));
      return TRUE;
    case TB_BUTTONCOUNT: return Count(s);
    case TB_COMMANDTOINDEX: return index;
    case TB_SAVERESTOREA: {
      auto* where = reinterpret_cast<const TBSAVEPARAMSA*>(lp);
      if (!where) return FALSE;
      return wp ? Save(h, s, *where) : Restore(h, s, *where);
    }
    case TB_CUSTOMIZE:
      Customize(h, s);
      return 0;
    case TB_ADDSTRINGA: return AddStrings(s, reinterpret_cast<HINSTANCE>(wp), lp);
    case TB_GETITEMRECT:
      if (!Valid(s, int(wp)) || !lp) return FALSE;
      // Brings the rectangles up to date before one is handed out.
      Layout(h, s);
      *reinterpret_cast<RECT*>(lp) = s.buttons[wp].rect;
      return TRUE;
    case TB_GETRECT:
      if (index < 0 || !lp) return FALSE;
      Layout(h, s);
      *reinterpret_cast<RECT*>(lp) = s.buttons[size_t(index)].rect;
      return TRUE;
    case TB_BUTTONSTRUCTSIZE: return 0;
    case TB_SETBUTTONSIZE:
      s.button = {LOWORD(lp), HIWORD(lp)};
      Changed(h, s);
      return TRUE;
    case TB_SETBITMAPSIZE:
      if (LOWORD(lp) == 0 || HIWORD(lp) == 0) return FALSE;
      s.bitmap = {LOWORD(lp), HIWORD(lp)};
      Changed(h, s);
      return TRUE;
    case TB_AUTOSIZE: AutoSize(h, s); return 0;
    case TB_GETTOOLTIPS: return reinterpret_cast<LRESULT>(s.tooltips);
    case TB_SETTOOLTIPS:
      s.tooltips = reinterpret_cast<HWND>(wp);
      SyncTools(h, s);
      return 0;
    case TB_SETPARENT: {
      // Read before the change, so the caller gets the target in force until now, the real parent
      // if none had been set.
      HWND old = NotifyTarget(h, s);
      s.notify = reinterpret_cast<HWND>(wp);
      return reinterpret_cast<LRESULT>(old);
    }
    case TB_GETROWS: Layout(h, s); return s.rows;
    case TB_SETCMDID:
      if (!Valid(s, int(wp))) return FALSE;
      s.buttons[wp].command = int(lp);
      return TRUE;
    case TB_GETBUTTONTEXTA: {
      if (index < 0) return -1;
      std::string t = ButtonText(s, s.buttons[size_t(index)]);
      // Copies the text with its zero, so the buffer must hold one character more than the length
      // returned. Passing lp as 0 asks for the length alone.
      if (lp) memcpy(reinterpret_cast<char*>(lp), t.c_str(), t.size() + 1);
      return LRESULT(t.size());
    }
    case TB_SETINDENT: s.indent = int(wp); Changed(h, s); return TRUE;
    case TB_SETIMAGELIST:
    case TB_SETHOTIMAGELIST:
    case TB_SETDISABLEDIMAGELIST: {
      HIMAGELIST& slot = msg == TB_SETIMAGELIST ? s.images : msg == TB_SETHOTIMAGELIST ? s.hot_images : s.disabled_images;
      HIMAGELIST old = slot;
      slot = reinterpret_cast<HIMAGELIST>(lp);
      if (msg == TB_SETIMAGELIST) {
        // A list the bar made itself is destroyed here, so null is returned in place of a dead
        // handle. The new list remains the caller's, and the bar won't destroy it at the end.
        if (s.own_images && old) ImageList_Destroy(old), old = nullptr;
        s.own_images = false;
        int cx, cy;
        // The bitmap size follows the new list, so that the layout fits its images.
        if (slot && ImageList_GetIconSize(slot, &cx, &cy)) s.bitmap = {cx, cy};
      }
      Changed(h, s);
      return reinterpret_cast<LRESULT>(old);
    }
    case TB_GETIMAGELIST: return reinterpret_cast<LRESULT>(s.images);
    case TB_GETHOTIMAGELIST: return reinterpret_cast<LRESULT>(s.hot_images);
    case TB_GETDISABLEDIMAGELIST: return reinterpret_cast<LRESULT>(s.disabled_images);
    case TB_SETSTYLE:
      SetWindowLongA(h, GWL_STYLE, LONG(lp));
      Changed(h, s);
      return 0;
    case TB_GETSTYLE: return Style(h);
    case TB_GETBUTTONSIZE: {
      SIZE sz = ButtonSize(h, s);
      return MAKELONG(sz.cx, sz.cy);
    }
    case TB_SETBUTTONWIDTH:
      s.min_width = LOWORD(lp);
      s.max_width = HIWORD(lp);
      Changed(h, s);
      return TRUE;
    case TB_SETMAXTEXTROWS:
      s.text_rows = std::max(0, int(wp));
      Changed(h, s);
      return TRUE;
    case TB_GETTEXTROWS: return s.text_rows;
    case TB_GETBUTTONINFOA: return ButtonInfo(h, s, int(wp), reinterpret_cast<TBBUTTONINFOA*>(lp), false);
    case TB_SETBUTTONINFOA: return ButtonInfo(h, s, int(wp), reinterpret_cast<TBBUTTONINFOA*>(lp), true) >= 0;
    case TB_HITTEST:
      Layout(h, s);
      return lp ? HitTest(h, s, *reinterpret_cast<POINT*>(lp)) : -1;
    case TB_SETDRAWTEXTFLAGS: return 0;
    case TB_GETHOTITEM: return s.hot;
    case TB_SETHOTITEM: {
      int old = s.hot;
      // An index out of range clears the hot item. The parent may still refuse the change in
      // SetHot.
      SetHot(h, s, Valid(s, int(wp)) ? int(wp) : -1);
      return old;
    }
    case TB_GETINSERTMARK:
      if (lp) *reinterpret_cast<TBINSERTMARK*>(lp) = s.mark;
      return 0;
    case TB_SETINSERTMARK:
      s.mark = lp ? *reinterpret_cast<TBINSERTMARK*>(lp) : TBINSERTMARK{-1, 0};
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case TB_INSERTMARKHITTEST: {
      auto* p = reinterpret_cast<POINT*>(wp);
      auto* mark = reinterpret_cast<TBINSERTMARK*>(lp);
      if (!p || !mark) return FALSE;
      Layout(h, s);
      for (int i = 0; i < Count(s); ++i) {
        // The half of the button decides the side: from 0 to 24, x = 11 puts the mark before it
        // and x = 12 after it.
        const RECT& r = s.buttons[size_t(i)].rect;
        if (PtInRect(&r, *p)) {
          *mark = {i, DWORD(p->x >= (r.left + r.right) / 2 ? TBIMHT_AFTER : 0)};
          return TRUE;
        }
      }
      *mark = {Count(s) - 1, TBIMHT_AFTER | TBIMHT_BACKGROUND};
      // Off the buttons the mark is put after the last one; on an empty bar that is index -1, the
      // same value that stands for no mark.
      return FALSE;
    }
    case TB_MOVEBUTTON: return MoveButton(h, s, int(wp), int(lp));
    case TB_GETMAXSIZE: {
      auto* sz = reinterpret_cast<SIZE*>(lp);
      if (!sz) return FALSE;
      Layout(h, s);
      *sz = {0, 0};
      // The furthest right and bottom edges, measured from the client origin.
      for (const Button& b : s.buttons) sz->cx = std::max<int>(sz->cx, b.rect.right), sz->cy = std::max<int>(sz->cy, b.rect.bottom);
      return TRUE;
    }
    case TB_SETEXTENDEDSTYLE: {
      DWORD old = s.ex_style;
      s.ex_style = DWORD(lp);
      Changed(h, s);
      return old;
    }
    case TB_GETEXTENDEDSTYLE: return s.ex_style;
    case TB_SETINSERTMARKCOLOR: {
      COLORREF old = s.mark_colour;
      s.mark_colour = COLORREF(lp);
      return old;
    }
    case TB_GETINSERTMARKCOLOR: return s.mark_colour == CLR_DEFAULT ? RGB(0, 0, 0) : s.mark_colour;
    case WM_LBUTTONDOWN:
      RelayToTips(h, s, msg, wp, lp);
      // Hit testing uses the buttons' rectangles, so they are laid out first.
      Layout(h, s);
      OnButtonDown(h, s, pt);
      return 0;
    case WM_LBUTTONUP:
      RelayToTips(h, s, msg, wp, lp);
      OnButtonUp(h, s, pt);
      return 0;
    case WM_LBUTTONDBLCLK:
      // On an adjustable bar a double click beside the buttons opens the customizing; otherwise it
      // counts as another press, so fast clicking loses none.
      if ((Style(h) & CCS_ADJUSTABLE) && !Valid(s, HitTest(h, s, pt))) Customize(h, s);
      else OnButtonDown(h, s, pt);
      return 0;
    case WM_MOUSEMOVE: {
      RelayToTips(h, s, msg, wp, lp);
      if (Style(h) & TBSTYLE_FLAT) {
        int i = HitTest(h, s, pt);
        // Only flat bars have a hot item from the mouse, and a disabled button never becomes one
        // this way.
        SetHot(h, s, Valid(s, i) && (s.buttons[size_t(i)].state & TBSTATE_ENABLED) ? i : -1);
        if (!s.tracking_leave) {
          TRACKMOUSEEVENT tme = {sizeof tme, TME_LEAVE, h, 0};
          // A leave request serves once, so the flag stops it being repeated on each move, and
          // WM_MOUSELEAVE clears it for the next entry.
          s.tracking_leave = TrackMouseEvent(&tme);
        }
      }
      if (Valid(s, s.pressed) && !s.moving) {
        Button& b = s.buttons[size_t(s.pressed)];
        // The pressed look follows the mouse off the button and back on, while pressed itself
        // stays set until release.
        bool inside = PtInRect(&b.rect, pt);
        BYTE want = inside ? BYTE(b.state | TBSTATE_PRESSED) : BYTE(b.state & ~TBSTATE_PRESSED);
        if (want != b.state) b.state = want, InvalidateRect(h, nullptr, TRUE);
      }
      return 0;
    }
    case WM_MOUSELEAVE:
      s.tracking_leave = false;
      SetHot(h, s, -1);
      return 0;
    case WM_CAPTURECHANGED:
      // Another window took the mouse: the press or move is dropped without a command. After a
      // normal release pressed is already -1, and nothing is done here.
      if (reinterpret_cast<HWND>(lp) != h && Valid(s, s.pressed)) {
        s.buttons[size_t(s.pressed)].state &= BYTE(~TBSTATE_PRESSED);
        s.pressed = -1;
        s.moving = false;
        InvalidateRect(h, nullptr, TRUE);
      }
      return 0;
    case WM_NOTIFY: {
      // The tip asks its owner for texts; they come from the bar's parent by command id.
      auto* hdr = reinterpret_cast<NMHDR*>(lp);
      // lp is passed on unchanged, so the parent writes its text straight into the tip's own
      // structure.
      if (hdr && hdr->code == TTN_NEEDTEXTA) return SendMessageA(NotifyTarget(h, s), WM_NOTIFY, wp, lp);
      return 0;
    }
    case WM_SIZE:
      Layout(h, s);
      // The tools hold copies of the button rectangles, so they are rebuilt after each layout for
      // a new size.
      SyncTools(h, s);
      return 0;
    case WM_WINDOWPOSCHANGING:
      return DefWindowProcA(h, msg, wp, lp);
    case WM_PAINT:
      Paint(h, s);
      return 0;
    case WM_ERASEBKGND: {
      // The face behind the buttons (a bar's owner may erase its borders the same way); a
      // transparent bar leaves what lies behind it.
      if (!(Style(h) & TBSTYLE_TRANSPARENT)) {
        auto* dc = reinterpret_cast<HDC>(wp);
        RECT box;
        GetClipBox(dc, &box);
        FillRect(dc, &box, GetSysColorBrush(COLOR_BTNFACE));
      }
      return TRUE;
    }
    case WM_NCDESTROY:
      // Only a list made by AddBitmap is destroyed; lists from TB_SETIMAGELIST belong to the
      // caller.
      if (s.own_images && s.images) ImageList_Destroy(s.images);
      if (s.tooltips && (Style(h) & TBSTYLE_TOOLTIPS)) DestroyWindow(s.tooltips);
      // Last, because s refers to this state and must not be used afterwards.
      Release<State>(h);
      break;
    default:
      break;
  }
  return DefWindowProcA(h, msg, wp, lp);
}

}  // namespace vx::comctl
