// CWnd: a C++ object bound to a window. Messages reach the object through its message map
// (see cmdtarget.h); what the map does not handle goes to the window's original procedure.
//
// A window made by Create/CreateEx, or taken over by SubclassWindow/SubclassDlgItem, is bound
// permanently until it is destroyed or detached. FromHandle gives the permanent object, or a
// temporary one for a window no object owns; temporary objects live until the thread's next idle
// time (AfxDeleteTempMap).
#pragma once

#include <vector>

#include "platform/mfc/cmdtarget.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/thread_state.h"
#include "platform/user/controls.h"
#include "platform/user/dialogs.h"

class CDataExchange;
class CFrameWnd;
class CMenu;
struct TOOLINFOA;

// Where a window sits when it is shown normally, maximised or minimised (44 bytes; stored as
// settings, so its layout is kept).
#ifndef WPF_SETMINPOSITION
#define WPF_SETMINPOSITION 0x0001
#define WPF_RESTORETOMAXIMIZED 0x0002
struct WINDOWPLACEMENT {
  UINT length;
  UINT flags;
  UINT showCmd;
  POINT ptMinPosition;
  POINT ptMaxPosition;
  RECT rcNormalPosition;
};
typedef WINDOWPLACEMENT* LPWINDOWPLACEMENT;
#endif

class CWnd : public CCmdTarget {
  DECLARE_DYNCREATE(CWnd)

 public:
  CWnd() = default;
  explicit CWnd(HWND hwnd) : m_hWnd(hwnd) {}
  ~CWnd() override;

  HWND m_hWnd = nullptr;
  operator HWND() const { return m_hWnd; }  // NOLINT
  HWND GetSafeHwnd() const { return m_hWnd; }

  static CWnd* FromHandle(HWND hwnd);
  static CWnd* FromHandlePermanent(HWND hwnd);
  BOOL Attach(HWND hwnd);
  HWND Detach();
  // Binds the object to an existing window and routes its messages through the object.
  BOOL SubclassWindow(HWND hwnd);
  BOOL SubclassDlgItem(UINT id, CWnd* parent);
  HWND UnsubclassWindow();
  // Runs as the object takes the window over: during its creation (the thread's m_pWndInit is
  // this object then) or in SubclassWindow (m_pWndInit is empty).
  virtual void PreSubclassWindow() {}

  virtual BOOL PreCreateWindow(CREATESTRUCTA& cs);
  virtual BOOL CreateEx(DWORD ex_style, LPCSTR class_name, LPCSTR window_name, DWORD style, int x, int y,
                        int width, int height, HWND parent, HMENU id_or_menu, LPVOID param = nullptr);
  BOOL CreateEx(DWORD ex_style, LPCSTR class_name, LPCSTR window_name, DWORD style, const RECT& rect,
                CWnd* parent, UINT id, LPVOID param = nullptr);
  virtual BOOL Create(LPCSTR class_name, LPCSTR window_name, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                      void* context = nullptr);
  virtual BOOL DestroyWindow();

  virtual BOOL PreTranslateMessage(MSG* msg);
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
  // A notification this window sent its parent, offered back to it first (reflection).
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  // After WM_NCDESTROY; objects that own themselves delete themselves here.
  virtual void PostNcDestroy() {}
  virtual void DoDataExchange(CDataExchange*) {}
  // Moves values between the controls and the members (save: from the controls); FALSE when a
  // value failed its checks (the user was told, the control has the focus).
  BOOL UpdateData(BOOL save_and_validate = TRUE);
  // The default handling of the message being handled.
  LRESULT Default();

  // Wrappers of the window functions.
  LRESULT SendMessage(UINT m, WPARAM w = 0, LPARAM l = 0) const { return ::SendMessageA(m_hWnd, m, w, l); }
  BOOL PostMessage(UINT m, WPARAM w = 0, LPARAM l = 0) const { return ::PostMessageA(m_hWnd, m, w, l); }
  void SetWindowText(LPCSTR text) { ::SetWindowTextA(m_hWnd, text); }
  void GetWindowText(CString& out) const;
  int GetWindowTextLength() const { return ::GetWindowTextLengthA(m_hWnd); }
  CWnd* GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
  int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
  void SetDlgItemText(int id, LPCSTR text) { ::SetDlgItemTextA(m_hWnd, id, text); }
  int GetDlgItemText(int id, CString& out) const;
  void SetDlgItemInt(int id, UINT value, BOOL is_signed = TRUE) { ::SetDlgItemInt(m_hWnd, id, value, is_signed); }
  UINT GetDlgItemInt(int id, BOOL* ok = nullptr, BOOL is_signed = TRUE) const { return ::GetDlgItemInt(m_hWnd, id, ok, is_signed); }
  void CheckDlgButton(int id, UINT check) { ::CheckDlgButton(m_hWnd, id, check); }
  UINT IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }
  void CheckRadioButton(int first, int last, int check) { ::CheckRadioButton(m_hWnd, first, last, check); }
  LRESULT SendDlgItemMessage(int id, UINT m, WPARAM w = 0, LPARAM l = 0) const { return ::SendDlgItemMessageA(m_hWnd, id, m, w, l); }
  BOOL ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
  BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
  BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
  BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
  void MoveWindow(int x, int y, int w, int h, BOOL repaint = TRUE) { ::MoveWindow(m_hWnd, x, y, w, h, repaint); }
  void MoveWindow(const RECT& r, BOOL repaint = TRUE) { MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top, repaint); }
  BOOL SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags) {
    return ::SetWindowPos(m_hWnd, after ? after->m_hWnd : nullptr, x, y, cx, cy, flags);
  }
  void GetClientRect(LPRECT r) const { ::GetClientRect(m_hWnd, r); }
  void GetWindowRect(LPRECT r) const { ::GetWindowRect(m_hWnd, r); }
  void ClientToScreen(LPPOINT p) const { ::ClientToScreen(m_hWnd, p); }
  void ScreenToClient(LPPOINT p) const { ::ScreenToClient(m_hWnd, p); }
  void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }
  void InvalidateRect(const RECT* r, BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, r, erase); }
  void UpdateWindow() { ::UpdateWindow(m_hWnd); }
  CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
  static CWnd* GetFocus() { return FromHandle(::GetFocus()); }
  CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
  // The window commands and notifications go to: the one SetOwner named, else the window's
  // owner, else its parent.
  CWnd* GetOwner() const;
  void SetOwner(CWnd* owner) { m_hWndOwner = owner ? owner->m_hWnd : nullptr; }
  CWnd* GetTopLevelParent() const { return FromHandle(::GetAncestor(m_hWnd, GA_ROOT)); }
  // The nearest frame above this window (null when none); the outermost frame.
  CFrameWnd* GetParentFrame() const;
  CFrameWnd* GetTopLevelFrame() const;
  // The child, grandchild... with the id, searched breadth first; with `only_permanent`, only a
  // window an object owns counts.
  CWnd* GetDescendantWindow(int id, BOOL only_permanent = FALSE) const;
  // Centres a child over its parent's client area, a top-level window over its owner (or the
  // given window), kept inside the work area.
  void CenterWindow(CWnd* alternate_owner = nullptr);
  BOOL GetWindowPlacement(WINDOWPLACEMENT* placement) const;
  // FALSE for a record of the wrong length. A normal rectangle wholly off the work area (a
  // setting stored on a larger screen) is moved back onto it.
  BOOL SetWindowPlacement(const WINDOWPLACEMENT* placement);
  // Scroll bars: those of the window, or the scroll-bar control GetScrollBarCtrl names (a pane
  // of a splitter uses the splitter's shared bars).
  virtual CScrollBar* GetScrollBarCtrl(int bar) const;
  BOOL GetScrollInfo(int bar, LPSCROLLINFO info, UINT mask = SIF_ALL) const;
  BOOL SetScrollInfo(int bar, LPSCROLLINFO info, BOOL redraw = TRUE);
  int GetScrollPos(int bar) const;
  int SetScrollPos(int bar, int pos, BOOL redraw = TRUE);
  void GetScrollRange(int bar, LPINT min, LPINT max) const;
  void SetScrollRange(int bar, int min, int max, BOOL redraw = TRUE);
  // The largest position the thumb can take: the range's end less the page, plus one.
  int GetScrollLimit(int bar) const;
  // Shows or hides the window's own bar; a control bar is enabled or disabled instead.
  void EnableScrollBarCtrl(int bar, BOOL enable = TRUE);
  // A modal window of this window's takes the input: this window and the top-level windows it
  // owns are disabled until the matching EndModalState (calls nest).
  virtual void BeginModalState();
  virtual void EndModalState();
  BOOL InModalState() const { return m_cModalStack > 0; }
  DWORD GetStyle() const { return DWORD(::GetWindowLongA(m_hWnd, GWL_STYLE)); }
  DWORD GetExStyle() const { return DWORD(::GetWindowLongA(m_hWnd, GWL_EXSTYLE)); }
  BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
  BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
  // Tips for the tools OnToolHitTest finds under the mouse (the thread's one tip window follows
  // the mouse messages this window's PreTranslateMessage sees).
  BOOL EnableToolTips(BOOL enable = TRUE);
  // The tool at `point` (client coordinates): its id, with `ti` filled in, or -1. The default
  // finds a visible child with an id: the child is the tool (TTF_IDISHWND), its text asked for
  // by TTN_NEEDTEXT, which a window that does not answer it fills from the string resource of
  // the child's id (the part after a newline). Frames answer the tips of their tool bars so too.
  virtual INT_PTR OnToolHitTest(CPoint point, TOOLINFOA* ti) const;
  // Lays out the children with ids first..last that answer WM_SIZEPARENT (control bars), then
  // gives `left_over` the rest (with reposQuery: only tells the rest in `param_rect`).
  void RepositionBars(UINT first, UINT last, UINT left_over, UINT flags = 0, LPRECT param_rect = nullptr,
                      LPCRECT client = nullptr, BOOL stretch = TRUE);
  UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr) { return ::SetTimer(m_hWnd, id, elapse, proc); }
  BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
  int MessageBox(LPCSTR text, LPCSTR caption = nullptr, UINT type = MB_OK) { return ::MessageBoxA(m_hWnd, text, caption, type); }
  HMENU GetMenu() const { return ::GetMenu(m_hWnd); }
  BOOL SetMenu(HMENU menu) { return ::SetMenu(m_hWnd, menu); }
  HFONT GetFont() const { return reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)); }
  void SetFont(HFONT f, BOOL redraw = TRUE) { SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(f), redraw); }
  BOOL IsWindow() const { return ::IsWindow(m_hWnd); }
  BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
  BOOL IsZoomed() const { return ::IsZoomed(m_hWnd); }
  CWnd* SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
  void BringWindowToTop() { ::BringWindowToTop(m_hWnd); }

  // Handlers with their default behaviour (the window's own handling).
  int OnCreate(LPCREATESTRUCT) { return int(Default()); }
  void OnDestroy() { Default(); }
  void OnClose() { Default(); }
  void OnPaint() { Default(); }
  void OnSize(UINT, int, int) { Default(); }
  void OnTimer(UINT_PTR) { Default(); }
  void OnSysCommand(UINT, LPARAM) { Default(); }
  void OnLButtonDown(UINT, CPoint) { Default(); }
  void OnLButtonUp(UINT, CPoint) { Default(); }
  void OnLButtonDblClk(UINT, CPoint) { Default(); }
  void OnRButtonDown(UINT, CPoint) { Default(); }
  void OnRButtonUp(UINT, CPoint) { Default(); }
  void OnMouseMove(UINT, CPoint) { Default(); }
  HBRUSH OnCtlColor(CDC*, CWnd*, UINT) { return reinterpret_cast<HBRUSH>(Default()); }
  void OnHScroll(UINT, UINT, CScrollBar*) { Default(); }
  void OnVScroll(UINT, UINT, CScrollBar*) { Default(); }
  void OnDrawItem(int, LPDRAWITEMSTRUCT) { Default(); }
  void OnActivate(UINT, CWnd*, BOOL) { Default(); }
  void OnSetFocus(CWnd*) { Default(); }
  void OnKillFocus(CWnd*) { Default(); }
  BOOL OnEraseBkgnd(CDC*) { return BOOL(Default()); }
  void OnKeyDown(UINT, UINT, UINT) { Default(); }
  void OnChar(UINT, UINT, UINT) { Default(); }
  void OnShowWindowMsg(UINT, LPARAM) { Default(); }
  void OnEndSession(BOOL) { Default(); }
  BOOL OnQueryEndSession() { return BOOL(Default()); }
  // Top-level windows run the update handlers over a popup menu about to open.
  void OnInitMenuPopup(HMENU menu, UINT index, BOOL system_menu);

 protected:
  static const VxMessageMap* GetThisMessageMap();
  const VxMessageMap* GetMessageMap() const override;
  // Calls a window-message entry by its shape.
  LRESULT CallMessageEntry(const VxMapEntry* e, UINT message, WPARAM wParam, LPARAM lParam);

  void RememberNormalRect();
  // An owner-drawn item (or its measuring, comparing, deletion) of a control this object owns,
  // for classes whose items are drawn by virtual functions; FALSE leaves it to the parent.
  virtual BOOL OnOwnerDrawItem(UINT message, LPARAM lParam, LRESULT* result);

  WNDPROC m_pfnSuper = nullptr;  // the procedure the window had before the object took it over
  HWND m_hWndOwner = nullptr;
  int m_cModalStack = 0;
  std::vector<HWND> m_modalDisabled;  // what BeginModalState disabled, enabled again at the end
  RECT m_rectNormal = {0, 0, 0, 0};   // the last rectangle while neither maximised nor minimised
  BOOL m_bNormalKnown = FALSE;
  BOOL m_bToolTips = FALSE;

  friend LRESULT CALLBACK AfxWndProc(HWND, UINT, WPARAM, LPARAM);
};

LRESULT CALLBACK AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// A window class of the framework's (registered once per set of values), by name.
LPCSTR AfxRegisterWndClass(UINT class_style, HCURSOR cursor = nullptr, HBRUSH background = nullptr, HICON icon = nullptr);
// Deletes the temporary objects FromHandle made (the thread's idle time does it).
void AfxDeleteTempMap();

// Binds the next window this thread makes to `wnd` from its first message on (windows made by
// other means: MDI children through their client, dialogs). The unhook says whether a window was
// made meanwhile (then WM_NCDESTROY, not the caller, ran the object's PostNcDestroy on failure).
void AfxHookWindowCreate(CWnd* wnd);
bool AfxUnhookWindowCreate();

namespace vx::mfc {
// The hook that binds a window to the object being created (used by CWnd and CDialog).
void BeginBinding(CWnd* wnd);
void EndBinding();
// Tool tips of windows that enabled them (see CWnd::EnableToolTips).
void FilterToolTipMessage(CWnd* wnd, const MSG* msg);
BOOL DefaultToolTipText(CWnd* wnd, NMHDR* nm, LRESULT* result);
// The owner of a modal window: `parent` when given, else the window the person works in, the main
// window's last active popup (a frame it opened, say), so that the modal window stays above that
// one and keeps it from input while it is up. Null without a main window.
HWND OwnerOfModal(HWND parent);
}  // namespace vx::mfc
