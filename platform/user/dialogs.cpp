// The dialog manager: dialogs built from templates, the default dialog procedure, the modal loop
// and the item helpers.
#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

#include "platform/kernel/text.h"
#include "platform/user/controls.h"
#include "platform/user/dialog_loop.h"
#include "platform/user/dialog_state.h"
#include "platform/user/dialog_template.h"
#include "platform/user/resource_data.h"

namespace vx::user {
namespace {

std::mutex& InfoLock() {
  static std::mutex* mu = new std::mutex;
  return *mu;
}
std::map<HWND, std::shared_ptr<DialogInfo>>& Infos() {
  static auto* infos = new std::map<HWND, std::shared_ptr<DialogInfo>>;
  return *infos;
}

// Creation hands the dialog procedure and the entry to DefDlgProc's WM_NCCREATE, so the
// procedure sees the messages sent while the dialog window is being made.
struct PendingDialog {
  DLGPROC proc = nullptr;
  std::shared_ptr<DialogInfo> info;
};
thread_local PendingDialog t_pending;
thread_local std::vector<HWND> t_modal_stack;

// A procedure's non-zero answer to these messages is the result itself; for every other message
// the result is what the procedure put in DWLP_MSGRESULT.
bool ReturnsDirectly(UINT msg) {
  return msg == WM_INITDIALOG || (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) ||
         msg == WM_COMPAREITEM || msg == WM_VKEYTOITEM || msg == WM_CHARTOITEM ||
         msg == WM_QUERYDRAGICON;
}

bool IsClass(HWND h, const char* name) {
  char cls[32];
  return GetClassNameA(h, cls, sizeof cls) && EqualNoCase(cls, name);
}

// The first child that answers as the default push button, or 0.
WORD FirstDefaultPushButton(HWND dlg) {
  for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (DialogCode(c) & DLGC_DEFPUSHBUTTON) return WORD(GetDlgCtrlID(c));
  return 0;
}

// Base units of a font: the average width of the Latin letters and the character height.
void BaseUnits(HFONT font, int* bx, int* by) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICA tm = {};
  GetTextMetricsA(dc, &tm);
  SIZE sz = {};
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  GetTextExtentPoint32A(dc, kLetters, 52, &sz);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  *bx = std::max(1, int((sz.cx / 26 + 1) / 2));
  *by = std::max(1, int(tm.tmHeight));
}

HFONT SystemDialogFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

LRESULT CtlColor(UINT msg, HDC dc) {
  bool white = msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX;
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(white ? COLOR_WINDOW : COLOR_BTNFACE));
  return reinterpret_cast<LRESULT>(GetSysColorBrush(white ? COLOR_WINDOW : COLOR_BTNFACE));
}

LRESULT DefDialogHandling(HWND dlg, UINT msg, WPARAM wp, LPARAM lp, bool unicode) {
  auto info = FindDialogInfo(dlg);
  switch (msg) {
    case WM_NCCREATE:
      if (t_pending.info) {
        {
          std::lock_guard<std::mutex> g(InfoLock());
          Infos()[dlg] = t_pending.info;
        }
        SetWindowLongPtrA(dlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(t_pending.proc));
        t_pending = {};
      }
      break;
    case WM_NCDESTROY:
      if (info) {
        if (info->own_font) DeleteObject(info->font);
        std::lock_guard<std::mutex> g(InfoLock());
        Infos().erase(dlg);
      }
      break;
    case WM_GETFONT:
      return info ? reinterpret_cast<LRESULT>(info->font) : 0;
    case WM_CLOSE: {
      // Closing is the Cancel button, when there is one and it is enabled.
      HWND cancel = GetDlgItem(dlg, IDCANCEL);
      if (!cancel || IsWindowEnabled(cancel))
        PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case WM_ERASEBKGND: {
      RECT r;
      GetClientRect(dlg, &r);
      HDC dc = reinterpret_cast<HDC>(wp);
      HBRUSH brush = reinterpret_cast<HBRUSH>(SendMessageA(dlg, WM_CTLCOLORDLG, wp, reinterpret_cast<LPARAM>(dlg)));
      FillRect(dc, &r, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
      return TRUE;
    }
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC:
      return CtlColor(msg, reinterpret_cast<HDC>(wp));
    case DM_GETDEFID: {
      // The dialog's own choice, kept apart from the buttons' styles: a push button that has the
      // focus shows the default style only while it has it.
      const WORD id = info ? info->def_id : FirstDefaultPushButton(dlg);
      return id ? MAKELONG(id, DC_HASDEFID) : 0;
    }
    case DM_SETDEFID:
      if (info) info->def_id = WORD(wp);
      ShowDefaultButton(dlg);
      return TRUE;
    case WM_NEXTDLGCTL: {
      HWND focus = GetFocus();
      HWND target = lp ? reinterpret_cast<HWND>(wp) : GetNextDlgTabItem(dlg, focus, wp != 0);
      if (target) FocusDialogControl(target);
      return 0;
    }
    case WM_ACTIVATE:
      if (LOWORD(wp) == WA_INACTIVE) RememberDialogFocus(dlg);
      break;
    case WM_SETFOCUS:
      if (info && info->last_focus && IsWindow(info->last_focus)) {
        SetFocus(info->last_focus);
        return 0;
      }
      if (HWND first = GetNextDlgTabItem(dlg, nullptr, FALSE)) {
        SetFocus(first);
        return 0;
      }
      break;
    default:
      break;
  }
  return unicode ? DefWindowProcW(dlg, msg, wp, lp) : DefWindowProcA(dlg, msg, wp, lp);
}

LRESULT DefDlg(HWND dlg, UINT msg, WPARAM wp, LPARAM lp, bool unicode) {
  if (msg == WM_NCCREATE && t_pending.info) DefDialogHandling(dlg, WM_NCCREATE, 0, 0, unicode);
  auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrA(dlg, DWLP_DLGPROC));
  if (proc) {
    SetWindowLongPtrA(dlg, DWLP_MSGRESULT, 0);
    INT_PTR handled = proc(dlg, msg, wp, lp);
    if (!IsWindow(dlg)) return handled;
    if (handled) return ReturnsDirectly(msg) ? handled : GetWindowLongPtrA(dlg, DWLP_MSGRESULT);
  }
  if (msg == WM_NCCREATE) return unicode ? DefWindowProcW(dlg, msg, wp, lp) : DefWindowProcA(dlg, msg, wp, lp);
  return DefDialogHandling(dlg, msg, wp, lp, unicode);
}

LRESULT CALLBACK DialogClassProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return DefDlg(h, msg, wp, lp, false); }

void RegisterDialogClass() {
  static const bool done = [] {
    WNDCLASSA wc = {};
    wc.style = CS_DBLCLKS | CS_SAVEBITS;
    wc.lpfnWndProc = DialogClassProc;
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(intptr_t(COLOR_BTNFACE + 1));
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = VX_DIALOG_CLASS_NAME;
    return RegisterClassA(&wc) != 0;
  }();
  (void)done;
}

// The position of a dialog: centred (DS_CENTER) on its owner or the work area, or at its
// template place in the owner's client area (the parent's, for a child dialog).
POINT DialogOrigin(const DialogTemplate& t, HWND owner, const RECT& window, int bx, int by) {
  int w = window.right - window.left, h = window.bottom - window.top;
  POINT at = {MulDiv(t.x, bx, 4), MulDiv(t.y, by, 8)};
  if (t.style & WS_CHILD) return at;
  if (t.style & DS_CENTER) {
    RECT area;
    if (owner) {
      GetWindowRect(GetAncestor(owner, GA_ROOT), &area);
    } else {
      SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    }
    return POINT{area.left + (area.right - area.left - w) / 2, area.top + (area.bottom - area.top - h) / 2};
  }
  if (owner) ClientToScreen(owner, &at);
  at.x += window.left;  // the template places the client area, not the frame
  at.y += window.top;
  return at;
}

HFONT FontOf(const DialogTemplate& t, bool* own) {
  *own = false;
  if (!t.has_font) return SystemDialogFont();
  LOGFONTA lf = {};
  HDC dc = GetDC(nullptr);
  lf.lfHeight = -MulDiv(t.point_size, GetDeviceCaps(dc, LOGPIXELSY), 72);
  ReleaseDC(nullptr, dc);
  lf.lfWeight = t.weight ? t.weight : FW_NORMAL;
  lf.lfItalic = t.italic;
  lf.lfCharSet = t.charset;
  snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", t.face.c_str());
  HFONT f = CreateFontIndirectA(&lf);
  if (!f) return SystemDialogFont();
  *own = true;
  return f;
}

HWND CreateItem(HWND dlg, const DialogItemTemplate& item, HINSTANCE module, const DialogInfo& info) {
  std::string cls = item.cls.is_ordinal ? (PredefinedDialogClass(item.cls.ordinal) ? PredefinedDialogClass(item.cls.ordinal) : "")
                                        : item.cls.name;
  std::string text = item.text.is_ordinal ? "#" + std::to_string(item.text.ordinal) : item.text.name;
  RECT r = {MulDiv(item.x, info.base_x, 4), MulDiv(item.y, info.base_y, 8),
            MulDiv(item.x + item.cx, info.base_x, 4), MulDiv(item.y + item.cy, info.base_y, 8)};
  // Control data reaches the control through its creation parameter, as the data itself.
  LPVOID param = item.creation_data.empty() ? nullptr : const_cast<BYTE*>(item.creation_data.data());
  DWORD style = (item.style | WS_CHILD) & ~WS_POPUP;
  HWND h = CreateWindowExA(item.ex_style | WS_EX_NOPARENTNOTIFY, cls.c_str(), text.c_str(), style, r.left, r.top,
                           r.right - r.left, r.bottom - r.top, dlg, reinterpret_cast<HMENU>(uintptr_t(item.id)),
                           module, param);
  if (h) SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(info.font), FALSE);
  return h;
}

HWND CreateFromTemplate(HINSTANCE module, std::span<const uint8_t> bytes, HWND owner, DLGPROC proc,
                        LPARAM param, bool modal) {
  RegisterStandardControls();
  RegisterDialogClass();
  DialogTemplate t;
  std::string why;
  if (!ParseDialogTemplate(bytes, &t, &why)) {
    fprintf(stderr, "dialog template refused: %s\n", why.c_str());
    SetError(ERROR_INVALID_DATA);
    return nullptr;
  }
  auto info = std::make_shared<DialogInfo>();
  info->modal = modal;
  info->font = FontOf(t, &info->own_font);
  BaseUnits(info->font, &info->base_x, &info->base_y);

  DWORD style = t.style & ~(WS_VISIBLE | DS_SETFONT | DS_MODALFRAME | DS_CENTER | DS_FIXEDSYS);
  DWORD ex_style = t.ex_style | ((t.style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0);
  if (t.style & DS_CONTROL) ex_style |= WS_EX_CONTROLPARENT;
  RECT frame = {0, 0, MulDiv(t.cx, info->base_x, 4), MulDiv(t.cy, info->base_y, 8)};
  HMENU menu = nullptr;
  if (t.menu.present && !(style & WS_CHILD))
    menu = LoadMenuA(module, t.menu.is_ordinal ? MAKEINTRESOURCEA(t.menu.ordinal) : t.menu.name.c_str());
  AdjustWindowRectEx(&frame, style, menu != nullptr, ex_style);
  POINT at = DialogOrigin(t, owner, frame, info->base_x, info->base_y);
  std::string cls = t.cls.present ? (t.cls.is_ordinal ? "#" + std::to_string(t.cls.ordinal) : t.cls.name)
                                  : VX_DIALOG_CLASS_NAME;
  if (owner && !(style & WS_CHILD)) owner = GetAncestor(owner, GA_ROOT);

  t_pending = {proc, info};
  HWND dlg = CreateWindowExA(ex_style, cls.c_str(), t.caption.c_str(), style, at.x, at.y,
                             frame.right - frame.left, frame.bottom - frame.top, owner, menu, module, nullptr);
  t_pending = {};
  if (!dlg) {
    if (menu) DestroyMenu(menu);
    if (info->own_font) DeleteObject(info->font);
    return nullptr;
  }
  if (t.has_font) SendMessageA(dlg, WM_SETFONT, reinterpret_cast<WPARAM>(info->font), FALSE);
  for (const auto& item : t.items) {
    if (!CreateItem(dlg, item, module, *info) && !(t.style & DS_NOFAILCREATE)) {
      fprintf(stderr, "dialog \"%s\": control %u of class \"%s\" could not be made\n", t.caption.c_str(),
              unsigned(item.id), item.cls.is_ordinal ? "(predefined)" : item.cls.name.c_str());
      DestroyWindow(dlg);
      return nullptr;
    }
  }
  info->def_id = FirstDefaultPushButton(dlg);
  HWND first = GetNextDlgTabItem(dlg, nullptr, FALSE);
  LRESULT set_focus = SendMessageA(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
  if (!IsWindow(dlg)) return nullptr;
  if (set_focus && first && IsWindow(first)) FocusDialogControl(first);
  if ((t.style & WS_VISIBLE) && !info->ended) ShowWindow(dlg, SW_SHOWNORMAL);
  return dlg;
}

// The bytes of a template handed over by address: a well-formed template is read only up to its
// own end, so the span only bounds how far a damaged one can take the reader.
std::span<const uint8_t> IndirectBytes(LPCDLGTEMPLATE tmpl) {
  return {reinterpret_cast<const uint8_t*>(tmpl), tmpl ? size_t(0x10000) : size_t(0)};
}

template <typename Char>
std::span<const uint8_t> ResourceBytes(HINSTANCE module, const Char* name) {
  return ResourceData(module, name, 5);
}

}  // namespace

bool DialogLoopTakes(HWND dlg, MSG* msg) {
  // The message filter hook sees each message first, as in the system's own dialog loop; a class
  // framework routes its windows' pre-translation through it.
  return CallMsgFilterA(msg, MSGF_DIALOGBOX) || IsDialogMessageA(dlg, msg);
}

namespace {

// Delivers what is queued for the calling thread, with the dialog's keyboard navigation, until
// the queue is empty or the dialog ended.
void PumpDialog(HWND dlg, const DialogInfo& info) {
  MSG msg;
  while (!info.ended && IsWindow(dlg) && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(int(msg.wParam));  // the loop that owns the thread sees it
      break;
    }
    if (!DialogLoopTakes(dlg, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
}

// The loop of a dialog a person answers on screen: it waits for input until the dialog ends. A
// WM_QUIT cancels the dialog and is posted again for the loop that owns the thread.
void RunDialogOnScreen(HWND dlg, const DialogInfo& info) {
  MSG msg;
  while (!info.ended && IsWindow(dlg)) {
    if (GetMessageA(&msg, nullptr, 0, 0) <= 0) {
      PostQuitMessage(int(msg.wParam));
      if (IsWindow(dlg)) EndDialog(dlg, IDCANCEL);
      break;
    }
    if (!DialogLoopTakes(dlg, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
}

INT_PTR RunModalDialog(HWND owner, HWND dlg) {
  auto info = FindDialogInfo(dlg);
  if (!info) return -1;
  t_modal_stack.push_back(dlg);
  // A modal dialog shows itself whatever its template says.
  if (!info->ended && !IsWindowVisible(dlg)) ShowWindow(dlg, SW_SHOWNORMAL);
  if (ModalAnsweredOnScreen()) RunDialogOnScreen(dlg, *info);
  PumpDialog(dlg, *info);
  bool hooked = ModalHookSet();
  // Each round asks the hook (or takes the default answer) and presses that button. A command the
  // dialog refuses (a value that fails its checks, a button that opens something else) leaves it
  // open for the next round, so a refused OK never comes back as IDOK.
  for (int round = 0; !info->ended && IsWindow(dlg); ++round) {
    ModalRequest req;
    req.kind = ModalRequest::Kind::Dialog;
    req.owner = owner;
    req.window = dlg;
    req.text = DescribeDialog(dlg);
    req.default_answer = IDCANCEL;
    int answer = RunModal(req);
    // The hook may have driven the dialog itself (clicks, keys); what it left queued runs first.
    PumpDialog(dlg, *info);
    if (!info->ended && IsWindow(dlg)) {
      SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, answer)));
      PumpDialog(dlg, *info);
    }
    // A hook's answer is only a press of that button: a dialog that refuses even Cancel stays
    // open and the hook is asked again. Without a hook nobody will answer differently, so a
    // refused default answer cancels it; so do many refused rounds, rather than a hung loop.
    bool nobody_answers = answer == IDCANCEL && !hooked;
    if (!info->ended && IsWindow(dlg) && (nobody_answers || round >= 50)) EndDialog(dlg, IDCANCEL);
  }
  t_modal_stack.pop_back();
  return info->result;
}

template <typename Char>
HWND CreateFromResource(HINSTANCE module, const Char* name, HWND owner, DLGPROC proc, LPARAM param) {
  auto bytes = ResourceBytes(module, name);
  if (bytes.empty()) {
    SetError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return CreateFromTemplate(module, bytes, owner, proc, param, false);
}

template <typename Char>
INT_PTR DialogBoxFrom(HINSTANCE module, std::span<const uint8_t> bytes, HWND owner, DLGPROC proc, LPARAM param,
                      int template_id = 0) {
  if (bytes.empty()) {
    SetError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return -1;
  }
  HWND root_owner = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
  bool disabled_owner = root_owner && IsWindowEnabled(root_owner);
  if (disabled_owner) EnableWindow(root_owner, FALSE);
  HWND dlg = CreateFromTemplate(module, bytes, owner, proc, param, true);
  INT_PTR result = -1;
  if (dlg) {
    if (auto info = FindDialogInfo(dlg)) {
      info->template_id = template_id;
      if (disabled_owner) info->disabled_owner = root_owner;
    }
    result = RunModalDialog(owner, dlg);
    DestroyWindow(dlg);
  }
  if (disabled_owner) EnableWindow(root_owner, TRUE);
  return result;
}

}  // namespace

std::shared_ptr<DialogInfo> FindDialogInfo(HWND dialog) {
  std::lock_guard<std::mutex> g(InfoLock());
  auto it = Infos().find(dialog);
  return it == Infos().end() ? nullptr : it->second;
}

LRESULT DialogCode(HWND control, const MSG* msg) {
  return SendMessageA(control, WM_GETDLGCODE, msg ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg));
}

void RememberDialogFocus(HWND dialog) {
  const HWND focus = GetFocus();
  if (auto info = FindDialogInfo(dialog); info && focus && IsChild(dialog, focus)) info->last_focus = focus;
}

void FocusDialogControl(HWND control) {
  SetFocus(control);
  if (DialogCode(control) & DLGC_HASSETSEL) SendMessageA(control, EM_SETSEL, 0, -1);
}

std::string DescribeDialog(HWND dialog) {
  char text[256];
  GetWindowTextA(dialog, text, sizeof text);
  std::string out = std::string("dialog \"") + text + "\"\n";
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char cls[32];
    GetClassNameA(c, cls, sizeof cls);
    GetWindowTextA(c, text, sizeof text);
    out += "  " + std::string(cls) + " " + std::to_string(GetDlgCtrlID(c)) + " \"" + text + "\"";
    if (IsClass(c, "Button") && SendMessageA(c, BM_GETCHECK, 0, 0)) out += " [x]";
    if (!IsWindowEnabled(c)) out += " (disabled)";
    out += "\n";
  }
  return out;
}

namespace {
thread_local int t_windowless_template = 0;
}  // namespace

int ModalDialogTemplate(const ModalRequest& request) {
  if (request.kind != ModalRequest::Kind::Dialog) return 0;
  if (!request.window) return t_windowless_template;
  auto info = FindDialogInfo(request.window);
  return info ? info->template_id : 0;
}

WindowlessDialog::WindowlessDialog(int template_id) : outer_(t_windowless_template) {
  t_windowless_template = template_id;
}
WindowlessDialog::~WindowlessDialog() { t_windowless_template = outer_; }

HWND CurrentModalDialog() { return t_modal_stack.empty() ? nullptr : t_modal_stack.back(); }

bool DialogEnded(HWND dialog) {
  auto info = FindDialogInfo(dialog);
  return !info || info->ended;
}

}  // namespace vx::user

using namespace vx::user;

LRESULT DefDlgProcA(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) { return DefDlg(dlg, msg, wp, lp, false); }
LRESULT DefDlgProcW(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) { return DefDlg(dlg, msg, wp, lp, true); }

HWND CreateDialogParamA(HINSTANCE module, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  return CreateFromResource(module, name, owner, proc, param);
}
HWND CreateDialogParamW(HINSTANCE module, LPCWSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  return CreateFromResource(module, name, owner, proc, param);
}
HWND CreateDialogIndirectParamA(HINSTANCE module, LPCDLGTEMPLATEA tmpl, HWND owner, DLGPROC proc, LPARAM param) {
  return CreateFromTemplate(module, IndirectBytes(tmpl), owner, proc, param, false);
}
HWND CreateDialogIndirectParamW(HINSTANCE module, LPCDLGTEMPLATEW tmpl, HWND owner, DLGPROC proc, LPARAM param) {
  return CreateFromTemplate(module, IndirectBytes(tmpl), owner, proc, param, false);
}
INT_PTR DialogBoxParamA(HINSTANCE module, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  return DialogBoxFrom<char>(module, ResourceBytes(module, name), owner, proc, param,
                            IS_INTRESOURCE(name) ? int(reinterpret_cast<uintptr_t>(name)) : 0);
}
INT_PTR DialogBoxParamW(HINSTANCE module, LPCWSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  return DialogBoxFrom<WCHAR>(module, ResourceBytes(module, name), owner, proc, param,
                            IS_INTRESOURCE(name) ? int(reinterpret_cast<uintptr_t>(name)) : 0);
}
INT_PTR DialogBoxIndirectParamA(HINSTANCE module, LPCDLGTEMPLATEA tmpl, HWND owner, DLGPROC proc, LPARAM param) {
  return DialogBoxFrom<char>(module, IndirectBytes(tmpl), owner, proc, param);
}
INT_PTR DialogBoxIndirectParamW(HINSTANCE module, LPCDLGTEMPLATEW tmpl, HWND owner, DLGPROC proc, LPARAM param) {
  return DialogBoxFrom<WCHAR>(module, IndirectBytes(tmpl), owner, proc, param);
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  auto info = FindDialogInfo(dialog);
  if (!info) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  info->ended = true;
  info->result = result;
  // The owner is enabled before the dialog hides, so that the activation goes back to it: the
  // person goes on in the window the dialog came from, with its keys.
  if (info->disabled_owner) EnableWindow(info->disabled_owner, TRUE);
  // A modal dialog is destroyed by its loop; a modeless one only hides, as its owner destroys it.
  ShowWindow(dialog, SW_HIDE);
  return TRUE;
}

BOOL MapDialogRect(HWND dialog, LPRECT rect) {
  auto info = FindDialogInfo(dialog);
  if (!info || !rect) return FALSE;
  rect->left = MulDiv(rect->left, info->base_x, 4);
  rect->right = MulDiv(rect->right, info->base_x, 4);
  rect->top = MulDiv(rect->top, info->base_y, 8);
  rect->bottom = MulDiv(rect->bottom, info->base_y, 8);
  return TRUE;
}

LONG GetDialogBaseUnits() {
  static const LONG units = [] {
    int bx, by;
    BaseUnits(SystemDialogFont(), &bx, &by);
    return LONG(MAKELONG(bx, by));
  }();
  return units;
}
