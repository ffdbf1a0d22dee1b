#include "platform/mfc/wnd.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/mfc/ddx.h"
#include "platform/mfc/exceptions.h"
#include "platform/mfc/gdi_wrappers.h"
#include "platform/mfc/help.h"
#include "platform/mfc/menu.h"
#include "platform/kernel/kernel.h"

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

namespace {

std::mutex& MapLock() {
  static auto* mu = new std::mutex;
  return *mu;
}
std::map<HWND, CWnd*>& Permanent() {
  static auto* m = new std::map<HWND, CWnd*>;
  return *m;
}
std::map<HWND, std::unique_ptr<CWnd>>& Temporary() {
  static auto* m = new std::map<HWND, std::unique_ptr<CWnd>>;
  return *m;
}

void Bind(HWND h, CWnd* w) {
  std::unique_ptr<CWnd> stale;
  {
    std::lock_guard<std::mutex> g(MapLock());
    Permanent()[h] = w;
    auto it = Temporary().find(h);
    if (it != Temporary().end()) {
      stale = std::move(it->second);
      Temporary().erase(it);
    }
  }
  // A temporary wrapper the handle had goes outside the lock: its destructor looks the map up.
  if (stale) stale->m_hWnd = nullptr;
}
void Unbind(HWND h) {
  std::lock_guard<std::mutex> g(MapLock());
  Permanent().erase(h);
}

thread_local HHOOK t_hook = nullptr;

// Binding a window while it is made: a creation hook gives the thread's first new window to the
// object under construction.
LRESULT CALLBACK BindingHook(int code, WPARAM wParam, LPARAM lParam) {
  AFX_THREAD_STATE* state = AfxGetThreadState();
  if (code == HCBT_CREATEWND && state->m_pWndInit) {
    CWnd* w = state->m_pWndInit;
    HWND h = reinterpret_cast<HWND>(wParam);
    w->m_hWnd = h;
    Bind(h, w);
    WNDPROC old = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    // The previous procedure waits in a property until the first message reaches the object.
    SetPropA(h, "vx.afx.super", reinterpret_cast<HANDLE>(old));
    w->PreSubclassWindow();
    state->m_pWndInit = nullptr;
  }
  return CallNextHookEx(t_hook, code, wParam, lParam);
}

}  // namespace

namespace vx::mfc {
void BeginBinding(CWnd* wnd) {
  AfxGetThreadState()->m_pWndInit = wnd;
  if (!t_hook) t_hook = SetWindowsHookExA(WH_CBT, BindingHook, nullptr, GetCurrentThreadId());
}
void EndBinding() {
  AfxGetThreadState()->m_pWndInit = nullptr;
  if (t_hook) UnhookWindowsHookEx(t_hook);
  t_hook = nullptr;
}
}  // namespace vx::mfc

void AfxHookWindowCreate(CWnd* wnd) { vx::mfc::BeginBinding(wnd); }

bool AfxUnhookWindowCreate() {
  bool made = AfxGetThreadState()->m_pWndInit == nullptr;  // the creation hook took the object
  vx::mfc::EndBinding();
  return made;
}

AFX_THREAD_STATE* AfxGetThreadState() {
  thread_local AFX_THREAD_STATE state;
  return &state;
}

LRESULT CALLBACK AfxWndProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* w = CWnd::FromHandlePermanent(h);
  if (!w) return DefWindowProcA(h, message, wParam, lParam);
  if (!w->m_pfnSuper) {
    w->m_pfnSuper = reinterpret_cast<WNDPROC>(RemovePropA(h, "vx.afx.super"));
    if (!w->m_pfnSuper || w->m_pfnSuper == &AfxWndProc) w->m_pfnSuper = DefWindowProcA;
    vx::mfc::EndBinding();  // the window exists: later windows of the thread are not ours
  }
  AFX_THREAD_STATE* state = AfxGetThreadState();
  MSG saved = state->m_lastSentMsg;
  DWORD pos = GetMessagePos();
  state->m_lastSentMsg = {h, message, wParam, lParam, DWORD(GetMessageTime()), {GET_X_LPARAM(pos), GET_Y_LPARAM(pos)}};
  if (message == WM_WINDOWPOSCHANGED && !(::GetWindowLongA(h, GWL_STYLE) & (WS_MAXIMIZE | WS_MINIMIZE))) {
    w->RememberNormalRect();
  }
  LRESULT r = w->WindowProc(message, wParam, lParam);
  state->m_lastSentMsg = saved;
  if (message == WM_NCDESTROY) {
    Unbind(h);
    w->m_hWnd = nullptr;
    w->m_pfnSuper = nullptr;
    w->PostNcDestroy();
  }
  return r;
}

CWnd::~CWnd() {
  if (m_hWnd && ::IsWindow(m_hWnd)) {
    if (FromHandlePermanent(m_hWnd) == this) {
      HWND h = m_hWnd;
      ::DestroyWindow(h);
    }
  }
}

CWnd* CWnd::FromHandlePermanent(HWND h) {
  std::lock_guard<std::mutex> g(MapLock());
  auto it = Permanent().find(h);
  return it == Permanent().end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND h) {
  if (!h) return nullptr;
  if (CWnd* w = FromHandlePermanent(h)) return w;
  std::lock_guard<std::mutex> g(MapLock());
  auto& slot = Temporary()[h];
  if (!slot) slot = std::make_unique<CWnd>(h);
  return slot.get();
}

void AfxDeleteTempMap() {
  std::map<HWND, std::unique_ptr<CWnd>> doomed;
  {
    std::lock_guard<std::mutex> g(MapLock());
    doomed.swap(Temporary());
  }
  for (auto& [h, w] : doomed) w->m_hWnd = nullptr;  // a temporary object never destroys its window
  vx::mfc::DeleteTempMenus();
}

BOOL CWnd::Attach(HWND h) {
  if (!h || m_hWnd || FromHandlePermanent(h)) return FALSE;
  m_hWnd = h;
  Bind(h, this);
  return TRUE;
}

HWND CWnd::Detach() {
  HWND h = m_hWnd;
  if (h) Unbind(h);
  m_hWnd = nullptr;
  return h;
}

BOOL CWnd::SubclassWindow(HWND h) {
  if (!Attach(h)) return FALSE;
  PreSubclassWindow();
  m_pfnSuper = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
  if (m_pfnSuper == &AfxWndProc) m_pfnSuper = DefWindowProcA;
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  HWND item = parent ? ::GetDlgItem(parent->m_hWnd, int(id)) : nullptr;
  return item && SubclassWindow(item);
}

HWND CWnd::UnsubclassWindow() {
  if (m_pfnSuper) SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  m_pfnSuper = nullptr;
  return Detach();
}

BOOL CWnd::PreCreateWindow(CREATESTRUCTA& cs) {
  if (!cs.lpszClass) cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, LoadCursorA(nullptr, IDC_ARROW),
                                                        reinterpret_cast<HBRUSH>(intptr_t(COLOR_WINDOW + 1)));
  return TRUE;
}


BOOL CWnd::CreateEx(DWORD ex_style, LPCSTR class_name, LPCSTR window_name, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU id_or_menu, LPVOID param) {
  vx::user::RegisterStandardControls();  // control objects create their windows by class name
  CREATESTRUCTA cs = {param, nullptr, id_or_menu, parent, height, width, y, x, LONG(style), window_name, class_name, ex_style};
  if (!PreCreateWindow(cs)) {
    PostNcDestroy();
    return FALSE;
  }
  AfxHookWindowCreate(this);
  HWND h = ::CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName, DWORD(cs.style), cs.x, cs.y, cs.cx, cs.cy,
                             cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
  bool was_made = AfxUnhookWindowCreate();
  if (!h) {
    // A window refused in WM_CREATE went through WM_NCDESTROY, which ran PostNcDestroy (an object
    // that deletes itself is gone then): it must not run twice.
    if (!was_made) PostNcDestroy();
    return FALSE;
  }
  return TRUE;
}

BOOL CWnd::CreateEx(DWORD ex_style, LPCSTR class_name, LPCSTR window_name, DWORD style, const RECT& r, CWnd* parent,
                    UINT id, LPVOID param) {
  return CreateEx(ex_style, class_name, window_name, style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                  parent ? parent->m_hWnd : nullptr, reinterpret_cast<HMENU>(uintptr_t(id)), param);
}

BOOL CWnd::Create(LPCSTR class_name, LPCSTR window_name, DWORD style, const RECT& r, CWnd* parent, UINT id, void*) {
  return CreateEx(0, class_name, window_name, style | WS_CHILD, r, parent, id);
}

BOOL CWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  HWND h = m_hWnd;
  bool ours = FromHandlePermanent(h) == this;
  BOOL ok = ::DestroyWindow(h);
  if (!ours) Detach();
  return ok;
}

BOOL CWnd::PreTranslateMessage(MSG* msg) {
  if (m_bToolTips) vx::mfc::FilterToolTipMessage(this, msg);
  return FALSE;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return m_pfnSuper ? ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam)
                    : ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default() {
  const MSG& m = AfxGetThreadState()->m_lastSentMsg;
  return DefWindowProc(m.message, m.wParam, m.lParam);
}

const VxMessageMap* CWnd::GetThisMessageMap() {
  static const VxMapEntry entries[] = {{0, 0, 0, 0, kSigEnd, nullptr}};
  static const VxMessageMap map = {&CCmdTarget::GetThisMessageMap, entries};
  return &map;
}
const VxMessageMap* CWnd::GetMessageMap() const { return GetThisMessageMap(); }

namespace {

// The control a notification came from, for reflection (owner-drawn menu items have none).
HWND NotifyingChild(HWND parent, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: return reinterpret_cast<HWND>(lParam);
    case WM_NOTIFY: return lParam ? reinterpret_cast<NMHDR*>(lParam)->hwndFrom : nullptr;
    case WM_DRAWITEM: {
      auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      return d && d->CtlType != ODT_MENU ? d->hwndItem : nullptr;
    }
    case WM_MEASUREITEM: {
      auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      return m && m->CtlType != ODT_MENU ? ::GetDlgItem(parent, int(m->CtlID)) : nullptr;
    }
    case WM_COMPAREITEM: return lParam ? reinterpret_cast<COMPAREITEMSTRUCT*>(lParam)->hwndItem : nullptr;
    case WM_DELETEITEM: return lParam ? reinterpret_cast<DELETEITEMSTRUCT*>(lParam)->hwndItem : nullptr;
    case WM_HSCROLL: case WM_VSCROLL:
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC:
      return reinterpret_cast<HWND>(lParam);
    default: return nullptr;
  }
}

bool IsOwnerDrawMessage(UINT message) {
  return message == WM_DRAWITEM || message == WM_MEASUREITEM || message == WM_COMPAREITEM || message == WM_DELETEITEM;
}

}  // namespace

BOOL CWnd::OnOwnerDrawItem(UINT, LPARAM, LRESULT*) { return FALSE; }

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  UINT code = message == WM_COMMAND ? HIWORD(wParam) : message == WM_NOTIFY ? reinterpret_cast<NMHDR*>(lParam)->code : 0;
  UINT key = message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC ? WM_CTLCOLORSTATIC : message;
  const VxMapEntry* e = FindEntry(key + WM_REFLECT_BASE, code, 0);
  if (!e) return IsOwnerDrawMessage(message) && OnOwnerDrawItem(message, lParam, result);
  auto as = [&](auto type_tag) { return reinterpret_cast<decltype(type_tag)>(e->pfn); };
  switch (e->nSig) {
    case kSigVoid:
    case kSigBool:
      return CallCommand(e, 0, nullptr);
    case kSigNotify:
      (this->*as((void (CCmdTarget::*)(NMHDR*, LRESULT*)) nullptr))(reinterpret_cast<NMHDR*>(lParam), result);
      return TRUE;
    case kSigNotifyEx:
      return (this->*as((BOOL (CCmdTarget::*)(NMHDR*, LRESULT*)) nullptr))(reinterpret_cast<NMHDR*>(lParam), result);
    case kSigCtlColorReflect: {
      CDC dc;
      dc.Attach(reinterpret_cast<HDC>(wParam));
      HBRUSH b = (this->*as((HBRUSH (CCmdTarget::*)(CDC*, UINT)) nullptr))(&dc, message - WM_CTLCOLORMSGBOX);
      dc.Detach();
      if (!b) return FALSE;
      *result = reinterpret_cast<LRESULT>(b);
      return TRUE;
    }
    case kSigDrawItemReflect:
      (this->*as((void (CCmdTarget::*)(LPDRAWITEMSTRUCT)) nullptr))(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
      *result = TRUE;
      return TRUE;
    case kSigMeasureItemReflect:
      (this->*as((void (CCmdTarget::*)(LPMEASUREITEMSTRUCT)) nullptr))(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
      *result = TRUE;
      return TRUE;
    case kSigCompareItemReflect:
      *result = (this->*as((int (CCmdTarget::*)(LPCOMPAREITEMSTRUCT)) nullptr))(reinterpret_cast<LPCOMPAREITEMSTRUCT>(lParam));
      return TRUE;
    case kSigDeleteItemReflect:
      (this->*as((void (CCmdTarget::*)(LPDELETEITEMSTRUCT)) nullptr))(reinterpret_cast<LPDELETEITEMSTRUCT>(lParam));
      *result = TRUE;
      return TRUE;
    default:
      return FALSE;
  }
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT id = LOWORD(wParam);
  HWND control = reinterpret_cast<HWND>(lParam);
  int code = HIWORD(wParam);
  if (control) {
    CWnd* child = FromHandlePermanent(control);
    LRESULT ignored = 0;
    if (child && child->OnChildNotify(WM_COMMAND, wParam, lParam, &ignored)) return TRUE;
  } else if (code == 1) {
    code = CN_COMMAND;  // an accelerator is a command
  }
  if (OnCmdMsg(id, code, nullptr, nullptr)) return TRUE;
  // A Help button or command that the window does not handle itself still shows help.
  if (id == ID_HELP && (code == CN_COMMAND || code == BN_CLICKED)) {
    vx::mfc::ShowHelpFor(this);
    return TRUE;
  }
  return FALSE;
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* result) {
  auto* nm = reinterpret_cast<NMHDR*>(lParam);
  if (!nm) return FALSE;
  CWnd* child = FromHandlePermanent(nm->hwndFrom);
  if (child && child->OnChildNotify(WM_NOTIFY, 0, lParam, result)) return TRUE;
  const VxMapEntry* e = FindEntry(WM_NOTIFY, nm->code, UINT(nm->idFrom));
  if (!e) return vx::mfc::DefaultToolTipText(this, nm, result);
  (this->*reinterpret_cast<void (CCmdTarget::*)(NMHDR*, LRESULT*)>(e->pfn))(nm, result);
  return TRUE;
}

void CWnd::OnInitMenuPopup(HMENU menu, UINT, BOOL system_menu) {
  if (!system_menu) AfxUpdateMenuUI(menu, this);
  Default();
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_COMMAND) return OnCommand(wParam, lParam);
  if (message == WM_NOTIFY) return OnNotify(wParam, lParam, result);
  // Notifications other than commands go to their control first.
  if (HWND child_hwnd = NotifyingChild(m_hWnd, message, wParam, lParam)) {
    CWnd* child = FromHandlePermanent(child_hwnd);
    if (child && child != this && child->OnChildNotify(message, wParam, lParam, result)) return TRUE;
  } else if ((message == WM_DRAWITEM || message == WM_MEASUREITEM) && lParam && !FindEntry(message, 0, 0) &&
             vx::mfc::DispatchMenuOwnerDraw(message, lParam)) {
    *result = TRUE;  // an owner-drawn item of a menu object
    return TRUE;
  }
  if (message == WM_INITMENUPOPUP && !(GetStyle() & WS_CHILD) && !FindEntry(message, 0, 0)) {
    OnInitMenuPopup(reinterpret_cast<HMENU>(wParam), LOWORD(lParam), HIWORD(lParam));
    return TRUE;
  }
  UINT key = message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC ? WM_CTLCOLORSTATIC : message;
  const VxMapEntry* e = FindEntry(key, 0, 0);
  if (!e) return FALSE;
  *result = CallMessageEntry(e, message, wParam, lParam);
  return TRUE;
}

LRESULT CWnd::CallMessageEntry(const VxMapEntry* e, UINT message, WPARAM wParam, LPARAM lParam) {
  auto as = [&](auto type_tag) { return reinterpret_cast<decltype(type_tag)>(e->pfn); };
  switch (e->nSig) {
    case kSigVoid: (this->*e->pfn)(); return 0;
    case kSigWParamLParam: return (this->*as((LRESULT (CCmdTarget::*)(WPARAM, LPARAM)) nullptr))(wParam, lParam);
    case kSigCreate: return (this->*as((int (CCmdTarget::*)(LPCREATESTRUCT)) nullptr))(reinterpret_cast<LPCREATESTRUCT>(lParam));
    case kSigSize: (this->*as((void (CCmdTarget::*)(UINT, int, int)) nullptr))(UINT(wParam), LOWORD(lParam), HIWORD(lParam)); return 0;
    case kSigMouse: (this->*as((void (CCmdTarget::*)(UINT, CPoint)) nullptr))(UINT(wParam), CPoint(lParam)); return 0;
    case kSigTimer: (this->*as((void (CCmdTarget::*)(UINT_PTR)) nullptr))(UINT_PTR(wParam)); return 0;
    case kSigUIntLParam: (this->*as((void (CCmdTarget::*)(UINT, LPARAM)) nullptr))(UINT(wParam), lParam); return 0;
    case kSigBoolArg: (this->*as((void (CCmdTarget::*)(BOOL)) nullptr))(BOOL(wParam)); return 0;
    case kSigQuery: return (this->*as((BOOL (CCmdTarget::*)()) nullptr))();
    case kSigCtlColor: {
      CDC dc;
      dc.Attach(reinterpret_cast<HDC>(wParam));
      HBRUSH b = (this->*as((HBRUSH (CCmdTarget::*)(CDC*, CWnd*, UINT)) nullptr))(
          &dc, FromHandle(reinterpret_cast<HWND>(lParam)), message - WM_CTLCOLORMSGBOX);
      dc.Detach();
      return reinterpret_cast<LRESULT>(b);
    }
    case kSigScroll:
      (this->*as((void (CCmdTarget::*)(UINT, UINT, CScrollBar*)) nullptr))(
          LOWORD(wParam), HIWORD(wParam), reinterpret_cast<CScrollBar*>(FromHandle(reinterpret_cast<HWND>(lParam))));
      return 0;
    case kSigDrawItem:
      (this->*as((void (CCmdTarget::*)(int, LPDRAWITEMSTRUCT)) nullptr))(int(wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
      return TRUE;
    case kSigActivate:
      (this->*as((void (CCmdTarget::*)(UINT, CWnd*, BOOL)) nullptr))(LOWORD(wParam), FromHandle(reinterpret_cast<HWND>(lParam)),
                                                                     HIWORD(wParam));
      return 0;
    case kSigFocus: (this->*as((void (CCmdTarget::*)(CWnd*)) nullptr))(FromHandle(reinterpret_cast<HWND>(wParam))); return 0;
    case kSigEraseBkgnd: {
      CDC dc;
      dc.Attach(reinterpret_cast<HDC>(wParam));
      BOOL r = (this->*as((BOOL (CCmdTarget::*)(CDC*)) nullptr))(&dc);
      dc.Detach();
      return r;
    }
    case kSigKey:
      (this->*as((void (CCmdTarget::*)(UINT, UINT, UINT)) nullptr))(UINT(wParam), LOWORD(lParam), HIWORD(lParam));
      return 0;
    case kSigInitMenuPopup:
      (this->*as((void (CCmdTarget::*)(HMENU, UINT, BOOL)) nullptr))(reinterpret_cast<HMENU>(wParam), LOWORD(lParam),
                                                                     HIWORD(lParam));
      return 0;
    default:
      if (e->nMessage == 0xC000) return (this->*as((LRESULT (CCmdTarget::*)(WPARAM, LPARAM)) nullptr))(wParam, lParam);
      return 0;
  }
}

void CWnd::GetWindowText(CString& out) const {
  int n = ::GetWindowTextLengthA(m_hWnd);
  std::string text(size_t(n) + 1, '\0');
  ::GetWindowTextA(m_hWnd, text.data(), n + 1);
  out = text.c_str();
}

int CWnd::GetDlgItemText(int id, CString& out) const {
  HWND item = ::GetDlgItem(m_hWnd, id);
  if (!item) {
    out.Empty();
    return 0;
  }
  FromHandle(item)->GetWindowText(out);
  return out.GetLength();
}

namespace {
// Changes style bits (GWL_STYLE or GWL_EXSTYLE); `flags` (SWP_FRAMECHANGED...) go to
// SetWindowPos when something changed.
BOOL ModifyStyleBits(HWND h, int index, DWORD remove, DWORD add, UINT flags) {
  DWORD style = DWORD(::GetWindowLongA(h, index)), want = (style & ~remove) | add;
  if (style == want) return FALSE;
  ::SetWindowLongA(h, index, LONG(want));
  if (flags) ::SetWindowPos(h, nullptr, 0, 0, 0, 0, flags | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}
}  // namespace

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags) { return ModifyStyleBits(m_hWnd, GWL_STYLE, remove, add, flags); }
BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags) {
  return ModifyStyleBits(m_hWnd, GWL_EXSTYLE, remove, add, flags);
}

BOOL CWnd::UpdateData(BOOL save_and_validate) {
  CDataExchange dx(this, save_and_validate);
  try {
    DoDataExchange(&dx);
  } catch (CUserException* e) {
    e->Delete();
    return FALSE;
  }
  return TRUE;
}

LPCSTR AfxRegisterWndClass(UINT class_style, HCURSOR cursor, HBRUSH background, HICON icon) {
  static std::mutex mu;
  static std::map<std::string, std::string> names;
  char key[96];
  snprintf(key, sizeof key, "Afx:%x:%p:%p:%p", class_style, static_cast<void*>(cursor), static_cast<void*>(background),
           static_cast<void*>(icon));
  std::lock_guard<std::mutex> g(mu);
  auto it = names.find(key);
  if (it != names.end()) return it->second.c_str();
  WNDCLASSA wc = {};
  wc.style = class_style;
  wc.lpfnWndProc = DefWindowProcA;
  wc.hCursor = cursor;
  wc.hbrBackground = background;
  wc.hIcon = icon;
  wc.lpszClassName = key;
  RegisterClassA(&wc);
  return names.emplace(key, key).first->second.c_str();
}
