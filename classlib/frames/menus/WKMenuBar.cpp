/*
 * Runs a tool bar as a frame's menu bar. Mouse clicks and the child icon post WM_OPENMENU, keys go
 * through PreTranslateFrameMessage, and both paths end in TrackMenu, which stays inside the
 * popup's own loop until the menu closes. m_nOpenMenu, m_nNextMenu and the two keyboard flags
 * carry the state between TrackMenu, EndTracking and SetKeyboardActive, so the order in which they
 * are set and cleared matters. m_hMDIIcon doubles as the sign that an MDI child is maximised:
 * while it is set, room is taken from the client area and the child's icon and buttons live in the
 * non-client area.
 */
#include "classlib/frames/menus/WKMenuBar.h"

#include "classlib/frames/menus/WKBitmapMenu.h"
#include "classlib/frames/menus/WKMenuBlob.h"
#include "platform/user/icons.h"

IMPLEMENT_DYNAMIC(CWKMenuBar, CToolBar)

namespace {
// One mouse hook serves every menu bar of the process; it stays while any bar lives.
HHOOK g_hMouseHook = nullptr;
// Counted up in WM_CREATE and down in WM_DESTROY; the hook is set on the step from 0 to 1 and
// removed on the step back to 0.
int g_nHookUsers = 0;
HWND g_hLastMouseWnd = nullptr;
// The window that had the focus before a bar became keyboard active. It is checked with IsWindow
// before use, because it may be destroyed in the meantime.
HWND g_hFocusBeforeKeyboard = nullptr;

constexpr int kIconRoom = 20;   // left of the buttons, for the child's icon
constexpr int kMDIButton = 16;  // each of the three child buttons, square

// Watches mouse moves in client and non-client areas, because a bar gets no move message of its
// own once the mouse is over another window. The message is passed on in every case.
LRESULT CALLBACK MouseHookProc(int nCode, WPARAM wParam, LPARAM lParam) {
  if (nCode == HC_ACTION && (wParam == WM_MOUSEMOVE || wParam == WM_NCMOUSEMOVE)) {
    HWND now = reinterpret_cast<MOUSEHOOKSTRUCT*>(lParam)->hwnd;
    // The bar the mouse left repaints its child buttons, so a hover look goes away.
    if (g_hLastMouseWnd && now != g_hLastMouseWnd)
      if (auto* bar = dynamic_cast<CWKMenuBar*>(CWnd::FromHandlePermanent(g_hLastMouseWnd)); bar && bar->GetMDIIcon())
        ::RedrawWindow(bar->m_hWnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    g_hLastMouseWnd = now;
  }
  return ::CallNextHookEx(g_hMouseHook, nCode, wParam, lParam);
}

// Also true for an index outside the menu, since GetSubMenu then returns null, so callers check
// the range first.
bool IsCommandItem(HMENU hMenu, int nIndex) { return ::GetSubMenu(hMenu, nIndex) == nullptr; }

// Removes WM_OPENMENU messages still queued for the bar; the last index among them.
int LastQueuedOpen(HWND hWnd, int nIndex) {
  // With index 0 being handled and 1 and 3 still queued, the result is 3 and menus 0 and 1 are not
  // opened at all.
  MSG msg;
  while (::PeekMessageA(&msg, hWnd, WM_OPENMENU, WM_OPENMENU, PM_REMOVE)) nIndex = static_cast<int>(msg.wParam);
  return nIndex;
}
}  // namespace

CWKMenuBar::CWKMenuBar() {
  for (CRect& r : m_rcMDIButtons) r.SetRectEmpty();
}

CWKMenuBar::~CWKMenuBar() = default;

int CWKMenuBar::GetHookUsers() { return g_nHookUsers; }

BOOL CWKMenuBar::SetMenu(HMENU hMenu, CFrameWnd* pFrame) {
  m_hMenu = hMenu;
  m_pFrame = pFrame;
  int count = hMenu ? ::GetMenuItemCount(hMenu) : 0;
  // Command ids start at 1, so button i has id i + 1. PressButton, EnableButton and TBN_DROPDOWN
  // work with the id, while GetItemRect, TB_SETHOTITEM and the menu calls work with the index.
  std::vector<UINT> ids;
  for (int i = 0; i < count; ++i) ids.push_back(static_cast<UINT>(i + 1));
  // Text buttons without images, the text beside the (empty) image place.
  ModifyStyle(0, TBSTYLE_LIST);
  SendMessage(TB_SETBITMAPSIZE, 0, MAKELONG(0, 0));
  if (!SetButtons(ids.data(), count)) return FALSE;
  for (int i = 0; i < count; ++i) {
    SetButtonInfo(i, static_cast<UINT>(i + 1), TBBS_DROPDOWN | TBBS_AUTOSIZE, -1);
    SetButtonText(i, GetItemText(i));
  }
  UpdateMenuFont(TRUE);
  return TRUE;
}

CString CWKMenuBar::GetItemText(int nIndex) const {
  CString text;
  if (m_hMenu) {
    // Room for 255 characters and the terminator; a longer item text is cut. An item without text
    // leaves the zeroed buffer as an empty string.
    char buf[256] = {};
    ::GetMenuStringA(m_hMenu, static_cast<UINT>(nIndex), buf, sizeof(buf), MF_BYPOSITION);
    text = buf;
  }
  return text;
}

void CWKMenuBar::UpdateMenuFont(BOOL bRedraw) {
  NONCLIENTMETRICSA ncm = {};
  ncm.cbSize = sizeof(ncm);
  ::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof(ncm), &ncm, 0);
  // The old font must be deleted first, because a CFont that still holds a handle cannot take a
  // new one. The tool bar gets the new handle by WM_SETFONT, and only then is the first button
  // measured for the bar's height.
  m_fontMenu.DeleteObject();
  m_fontMenu.CreateFontIndirect(&ncm.lfMenuFont);
  if (m_hWnd) {
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_fontMenu.m_hObject), TRUE);
    if (GetCount() > 0) {
      CRect r;
      GetItemRect(0, &r);
      SetHeight(r.Height() + 3);
      SetSizes(CSize(r.Width(), r.Height()), CSize(0, 0));
    }
    if (bRedraw) Invalidate();
  }
}

// Null unless the frame is an MDI frame whose active child is maximised. Handlers ask again each
// time instead of keeping the pointer, since the child may close or be restored between two
// messages.
CMDIChildWnd* CWKMenuBar::MaximizedChild() const {
  auto* mdi = dynamic_cast<CMDIFrameWnd*>(m_pFrame);
  if (!mdi) return nullptr;
  BOOL maximized = FALSE;
  CMDIChildWnd* child = mdi->MDIGetActive(&maximized);
  return child && maximized ? child : nullptr;
}

// Called on every idle update. It looks for the child's icon in the window class first, small
// before large, then asks the window itself, and falls back to a system icon, so a maximised child
// always yields something to show.
void CWKMenuBar::UpdateMDIIcon(BOOL bRedraw) {
  HICON icon = nullptr;
  if (CMDIChildWnd* child = MaximizedChild()) {
    HWND h = child->m_hWnd;
    icon = reinterpret_cast<HICON>(::GetClassLongPtrA(h, GCLP_HICONSM));
    if (!icon) icon = reinterpret_cast<HICON>(::GetClassLongPtrA(h, GCLP_HICON));
    DWORD_PTR answer = 0;
    // The timeout of 1000 ms and SMTO_ABORTIFHUNG keep a child that does not answer from blocking
    // the frame's idle processing.
    if (!icon && ::SendMessageTimeoutA(h, WM_GETICON, ICON_SMALL, 0, SMTO_ABORTIFHUNG, 1000, &answer))
      icon = reinterpret_cast<HICON>(answer);
    if (!icon && ::SendMessageTimeoutA(h, WM_GETICON, ICON_BIG, 0, SMTO_ABORTIFHUNG, 1000, &answer))
      icon = reinterpret_cast<HICON>(answer);
    if (!icon) icon = ::LoadIconA(nullptr, IDI_WINLOGO);
  }
  // An unchanged icon ends the call here, so idle updates cause no layout or repaint. A child
  // without maximised state gives null, which removes the elements.
  if (icon == m_hMDIIcon) return;
  m_rcMDIIcon.SetRectEmpty();
  m_hMDIIcon = icon;
  PlaceMDIElements();
  // SWP_FRAMECHANGED makes Windows send WM_NCCALCSIZE, where the room for the icon and the buttons
  // is taken from the client area or given back.
  if (bRedraw && m_hWnd) SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void CWKMenuBar::PlaceMDIElements() {
  for (CRect& r : m_rcMDIButtons) r.SetRectEmpty();
  m_rcMDIIcon.SetRectEmpty();
  if (!m_hMDIIcon || !m_hWnd) return;
  CRect win;
  GetWindowRect(&win);
  int h = win.Height(), top = (h - kMDIButton) / 2;
  m_rcMDIIcon.SetRect(2, (h - 16) / 2, 18, (h - 16) / 2 + 16);
  // Close at the right end, then restore and minimise to its left.
  int right = win.Width() - 2;
  // In a bar 200 wide and 24 high, right is 198 and top is 4: close spans 182 to 198, restore 164
  // to 180 and minimise 148 to 164. These are window coordinates, as HitTest and the painting
  // expect. The array order must match the hit codes from WKMB_HIT_CLOSE upwards.
  m_rcMDIButtons[0].SetRect(right - kMDIButton, top, right, top + kMDIButton);
  m_rcMDIButtons[1].SetRect(right - 2 * kMDIButton - 2, top, right - kMDIButton - 2, top + kMDIButton);
  m_rcMDIButtons[2].SetRect(right - 3 * kMDIButton - 2, top, right - 2 * kMDIButton - 2, top + kMDIButton);
}

CSize CWKMenuBar::CalcLayout(DWORD dwMode, int nLength) {
  CSize size = CWKCoolToolBar::CalcLayout(dwMode, nLength);
  // Adds 20 + 48 + 6 = 74 pixels, the same amount WM_NCCALCSIZE takes off the client area; the two
  // must change together or the buttons no longer fit.
  if (m_hMDIIcon) size.cx += kIconRoom + 3 * kMDIButton + 6;
  return size;
}

// Brings the point to window coordinates first, where the child's elements are compared, and then
// to client coordinates for the tool bar buttons. Elements give negative codes and buttons an
// index from 0, so a caller can tell them apart by sign.
int CWKMenuBar::HitTest(CPoint pt, int nMode) {
  CRect win;
  GetWindowRect(&win);
  CPoint inWindow = pt;
  if (nMode == 0) ClientToScreen(&inWindow);
  if (nMode != 2) inWindow.Offset(-win.left, -win.top);
  if (m_hMDIIcon) {
    if (m_rcMDIIcon.PtInRect(inWindow)) return WKMB_HIT_ICON;
    for (int i = 0; i < 3; ++i)
      if (m_rcMDIButtons[i].PtInRect(inWindow)) return WKMB_HIT_CLOSE + i;
  }
  CPoint client(inWindow.x + win.left, inWindow.y + win.top);
  ScreenToClient(&client);
  for (int i = 0; i < GetCount(); ++i) {
    CRect r;
    GetItemRect(i, &r);
    if (r.PtInRect(client)) return i;
  }
  return WKMB_HIT_NONE;
}

// ---- Tracking -------------------------------------------------------------------------------
void CWKMenuBar::TrackMenu(int nIndex) {
  if (GetCustomizeMode()) SaveChangedMenu();
  if (!m_hMenu) return;
  int count = ::GetMenuItemCount(m_hMenu);
  if (nIndex < 0 || nIndex > count) return;
  bool systemMenu = nIndex == count;
  if ((!systemMenu && IsCommandItem(m_hMenu, nIndex)) || (systemMenu && !m_hMDIIcon)) {
    if (m_bKeyboardActive) {
      UINT id = systemMenu ? static_cast<UINT>(-1) : ::GetMenuItemID(m_hMenu, nIndex);
      CWnd* main = AfxGetApp() ? AfxGetApp()->m_pMainWnd : nullptr;
      if (main) main->SendMessage(WM_COMMAND, id);
    }
    EndTracking();
    return;
  }
  // Still set when the previous menu closed in favour of another one. The frame then stays in its
  // menu loop and gets no second WM_ENTERMENULOOP or WM_INITMENU.
  bool otherOpen = m_nOpenMenu >= 0 && m_nOpenMenu < GetCount();
  BOOL wasKeyboard = m_bKeyboardActive;
  // Cleared directly and not through SetKeyboardActive, which would give the focus back. The focus
  // stays on the bar, and wasKeyboard lets EndTracking restore the activation after the menu
  // closes.
  m_bKeyboardActive = FALSE;
  HMENU sub = nullptr;
  if (!systemMenu) {
    if (!(::GetMenuState(m_hMenu, static_cast<UINT>(nIndex), MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED)))
      sub = ::GetSubMenu(m_hMenu, nIndex);
  } else if (!GetCustomizeMode()) {
    CMDIChildWnd* child = MaximizedChild();
    if (!child) return;
    sub = ::GetSystemMenu(child->m_hWnd, FALSE);
  }
  // A grayed or disabled item leaves sub null and ends here. In customisation it goes on, because
  // the owner shows the menu itself.
  if (!sub && !GetCustomizeMode()) {
    EndTracking();
    return;
  }
  if (!wasKeyboard && m_pFrame) {
    if (!otherOpen) {
      m_pFrame->SendMessage(WM_ENTERMENULOOP, FALSE);
      m_pFrame->SendMessage(WM_INITMENU, reinterpret_cast<WPARAM>(m_hMenu));
    }
    m_pFrame->SendMessage(WM_MENUSELECT, systemMenu ? MAKEWPARAM(0, MF_SYSMENU) : MAKEWPARAM(nIndex, MF_POPUP | MF_HILITE),
                          reinterpret_cast<LPARAM>(m_hMenu));
  }
  CRect button(0, 0, 0, 0);
  if (!systemMenu) GetItemRect(nIndex, &button);
  else button = m_rcMDIIcon;
  ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(&button), 2);
  CWKBitmapMenu* bitmapMenu = nullptr;
  if (CWKBitmapMenuOrganizer* org = CWKBitmapMenu::GetOrganizer()) {
    // A submenu gets its bitmap menu the first time it is opened and is found again by its handle
    // later. PrepareMenu is told which of the two cases it is.
    bitmapMenu = CWKBitmapMenu::FromHandleBitmap(sub);
    BOOL created = !bitmapMenu;
    if (created) {
      bitmapMenu = new CWKBitmapMenu;
      bitmapMenu->Attach(sub);
      org->AdoptMenu(bitmapMenu);
    }
    org->PrepareMenu(bitmapMenu, created);
  }
  UINT flags = 0;
  int direction = 1;
  CWKBitmapMenu measure;  // sizes a plain menu the same way
  CWKBitmapMenu* sizer = bitmapMenu ? bitmapMenu : &measure;
  if (!bitmapMenu) measure.m_hMenu = sub;
  CPoint at = sizer->CalcPopupPosition(button, GetBarStyle(), &flags, &direction);
  // The local object only borrowed the handle for measuring. It has to let go before it is
  // destroyed at the end of this function, so that its destructor does not get hold of the frame's
  // submenu.
  if (!bitmapMenu) measure.m_hMenu = nullptr;
  // Releases the button of the menu that was open before. This has to come before m_nOpenMenu
  // takes the new index, and before m_nNextMenu is reset, since EndTracking reads both.
  EndTracking();
  m_nOpenMenu = nIndex;
  m_nNextMenu = -1;
  m_bKeyboardTracking = wasKeyboard;
  if (!GetCustomizeMode() && !systemMenu) GetToolBarCtrl().PressButton(static_cast<UINT>(nIndex + 1), TRUE);
  if (GetCustomizeMode()) {
    // SendMessage returns after the owner has handled the notification, so the structure can live
    // on the stack.
    WKMBOPENMENU open = {{{m_hWnd, static_cast<UINT_PTR>(GetDlgCtrlID()), WM_WKTB_CUSTOMIZE}, WKMB_CUSTOMIZE_OPENMENU, 0},
                         sub, flags, at.x, at.y, direction};
    if (CWnd* owner = GetParent()) owner->SendMessage(WM_NOTIFY, static_cast<WPARAM>(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&open));
    m_nClosedByOwnButton = -1;
    EndTracking();
    return;
  }
  CWnd* main = AfxGetApp() && AfxGetApp()->m_pMainWnd ? AfxGetApp()->m_pMainWnd : m_pFrame;
  if (bitmapMenu && !systemMenu) {
    m_nDroppedButton = static_cast<UINT>(nIndex + 1);
    bitmapMenu->TrackPopupMenu(this, main, &button);
  } else {
    ::TrackPopupMenu(sub, flags, at.x, at.y, 0, main ? main->m_hWnd : nullptr, &button);
  }
  // Another menu was asked for while this one was open. m_nOpenMenu stays set on purpose, so the
  // next TrackMenu sees a running menu loop and releases this button itself.
  if (m_nNextMenu >= 0) {
    PostMessage(WM_OPENMENU, static_cast<WPARAM>(m_nNextMenu));
    return;
  }
  CPoint cursor;
  ::GetCursorPos(&cursor);
  // A click on the open menu's own button closes the menu and then arrives as a drop down of the
  // same button. Remembering the index lets OnDropDown swallow that one, so the menu does not
  // reopen. The test must precede EndTracking, which clears m_nOpenMenu.
  if (HitTest(cursor, 1) == m_nOpenMenu) m_nClosedByOwnButton = m_nOpenMenu;
  EndTracking();
}

// Releases the pressed button and leaves the menu state. Without an open menu or keyboard tracking
// it does nothing, so it can be called more than once.
void CWKMenuBar::EndTracking() {
  int was = -1;
  if (m_nOpenMenu >= 0) {
    if (m_nOpenMenu < GetCount()) GetToolBarCtrl().PressButton(static_cast<UINT>(m_nOpenMenu + 1), FALSE);
    was = m_nOpenMenu;
    // Must be cleared before SetKeyboardActive, which refuses to activate the bar while a menu is
    // open.
    m_nOpenMenu = -1;
    // When another menu follows, the frame is not told that the menu loop ended.
    if (m_nNextMenu < 0) {
      if (m_bKeyboardTracking) {
        m_bKeyboardTracking = FALSE;
        SetKeyboardActive(TRUE, was);
        m_nClosedByOwnButton = -1;
        return;
      }
      if (m_pFrame) m_pFrame->SendMessage(WM_EXITMENULOOP, FALSE);
    }
  }
  if (m_bKeyboardTracking) {
    m_bKeyboardTracking = FALSE;
    SetKeyboardActive(TRUE, was);
    m_nClosedByOwnButton = -1;
  }
  m_bKeyboardTracking = FALSE;
}

// Turns keyboard activation on or off, or moves the hot button when it is already on. It returns
// FALSE only when asked to activate while a menu is open.
BOOL CWKMenuBar::SetKeyboardActive(BOOL bOn, int nIndex) {
  // The index after the last button is the system menu, which has no button; -1 means no hot item.
  if (nIndex == GetCount()) nIndex = -1;
  if (bOn) {
    if (m_nOpenMenu >= 0) return FALSE;
    if (m_bKeyboardActive) {
      SendMessage(TB_SETHOTITEM, static_cast<WPARAM>(nIndex));
      return TRUE;
    }
    // Coming back from a menu opened by keyboard the bar has the focus already.
    if (::GetFocus() != m_hWnd) g_hFocusBeforeKeyboard = ::GetFocus();
    m_bKeyboardActive = TRUE;
    SetFocus();
    SendMessage(TB_SETHOTITEM, static_cast<WPARAM>(nIndex));
    if (!m_bKeyboardTracking && m_pFrame) {
      m_pFrame->SendMessage(WM_ENTERMENULOOP, FALSE);
      m_pFrame->SendMessage(WM_INITMENU, reinterpret_cast<WPARAM>(m_hMenu));
      m_pFrame->SendMessage(WM_MENUSELECT, MAKEWPARAM(nIndex, MF_POPUP | MF_HILITE), reinterpret_cast<LPARAM>(m_hMenu));
    }
    return TRUE;
  }
  bool was = m_bKeyboardActive;
  m_bKeyboardActive = FALSE;
  SendMessage(TB_SETHOTITEM, static_cast<WPARAM>(-1));
  if (was) {
    // A window destroyed in the meantime is replaced by null, which leaves the thread without a
    // focus window.
    HWND back = ::IsWindow(g_hFocusBeforeKeyboard) ? g_hFocusBeforeKeyboard : nullptr;
    g_hFocusBeforeKeyboard = nullptr;
    ::SetFocus(back);
  }
  return TRUE;
}

void CWKMenuBar::OnDropDown(int nIndex) {
  if (nIndex == m_nClosedByOwnButton) {
    m_nClosedByOwnButton = -1;
    return;
  }
  if (!m_hMenu || nIndex < 0 || nIndex >= ::GetMenuItemCount(m_hMenu)) return;
  if (IsCommandItem(m_hMenu, nIndex)) {
    UINT id = ::GetMenuItemID(m_hMenu, nIndex);
    if (id == 0 || GetCustomizeMode()) return;
    EndTracking();
    // The button counts as open while the command runs. If the command runs its own message loop,
    // a click on the same button meets the m_nClosedByOwnButton test above and does not start the
    // command again.
    m_nOpenMenu = m_nClosedByOwnButton = nIndex;
    m_nNextMenu = -1;
    GetToolBarCtrl().PressButton(static_cast<UINT>(nIndex + 1), TRUE);
    if (m_pFrame) m_pFrame->SendMessage(WM_COMMAND, id);
    m_nClosedByOwnButton = -1;
    EndTracking();
    return;
  }
  // Posted so that the tool bar finishes its own mouse handling before the menu's loop starts, and
  // so that several requests can be merged by LastQueuedOpen.
  PostMessage(WM_OPENMENU, static_cast<WPARAM>(nIndex));
}

// ---- Stored menus ---------------------------------------------------------------------------
BOOL CWKMenuBar::SaveMenuState(HMENU hMenu, LPCSTR pszName) {
  if (!IsCustomizable(TRUE)) return FALSE;
  CWinApp* app = AfxGetApp();
  if (!app) return FALSE;
  CString section = vx::frames::MenuStateSection(pszName);
  std::vector<BYTE> bytes = vx::frames::EncodeMenuItems(vx::frames::CollectMenuItems(hMenu));
  app->WriteProfileBinary(section, "MenuItems", bytes.data(), static_cast<UINT>(bytes.size()));
  app->WriteProfileInt(section, "MenuDataSize", static_cast<int>(bytes.size()));
  if (m_pFrame) m_pFrame->SendMessage(WM_MENUSTATESAVED, reinterpret_cast<WPARAM>(hMenu),
                                      reinterpret_cast<LPARAM>(static_cast<LPCSTR>(section)));
  return TRUE;
}

BOOL CWKMenuBar::LoadMenuState(HMENU hMenu, LPCSTR pszName) {
  CWinApp* app = AfxGetApp();
  if (!app) return FALSE;
  CString section = vx::frames::MenuStateSection(pszName);
  // A default that no stored size can equal, so a missing entry is told apart from a stored 0.
  constexpr int kAbsent = -0x7FFFFFFF;
  int declared = static_cast<int>(app->GetProfileInt(section, "MenuDataSize", kAbsent));
  if (declared == kAbsent || declared < 0) return FALSE;
  BYTE* data = nullptr;
  UINT length = 0;
  if (!app->GetProfileBinary(section, "MenuItems", &data, &length)) return FALSE;
  std::vector<vx::frames::StoredMenuItem> items;
  BOOL ok = vx::frames::DecodeMenuItems(data, length, static_cast<size_t>(declared), &items);
  // GetProfileBinary allocates the buffer with new[] and leaves it to the caller. The decoded
  // items are copies, so it can go before the menu is rebuilt.
  delete[] data;
  if (ok) vx::frames::RebuildMenu(hMenu, items);
  return ok;
}

void CWKMenuBar::SaveChangedMenu() {
  BOOL changed = FALSE;
  if (!IsCustomizable(FALSE) || !m_hMenu || !m_mapChanged.Lookup(m_hMenu, changed)) return;
  CString name;
  CDocTemplate* tmpl = nullptr;
  // The section is named after the runtime class of the template's first open document. With no
  // template or no open document the name stays empty and the default section is used.
  if (m_mapTemplates.Lookup(m_hMenu, tmpl) && tmpl) {
    POSITION pos = tmpl->GetFirstDocPosition();
    if (CDocument* doc = pos ? tmpl->GetNextDoc(pos) : nullptr) name = doc->GetRuntimeClass()->m_lpszClassName;
  }
  SaveMenuState(m_hMenu, name);
  m_mapChanged.RemoveKey(m_hMenu);
}

// ---- Keyboard -------------------------------------------------------------------------------
int CWKMenuBar::FindMnemonic(TCHAR ch) const {
  int count = m_hMenu ? ::GetMenuItemCount(m_hMenu) : 0;
  for (int i = 0; i < count; ++i) {
    CString text = GetItemText(i);
    int amp = text.Find('&');
    if (amp >= 0 && amp + 1 < text.GetLength() && ::toupper(static_cast<unsigned char>(text[amp + 1])) == ::toupper(static_cast<unsigned char>(ch)))
      return i;
  }
  return -1;
}

BOOL CWKMenuBar::PreTranslateFrameMessage(MSG* pMsg) {
  switch (pMsg->message) {
    case WM_SYSKEYDOWN:
      if (pMsg->wParam == VK_MENU) {
        // Only noted here; the bar reacts when Alt is released. Any other key in between clears
        // the flag, so Alt+F4 or Alt+Tab style combinations do not activate the bar.
        m_bAltDown = TRUE;
        return FALSE;
      }
      m_bAltDown = FALSE;
      if (pMsg->wParam == VK_F10) {
        if (m_bKeyboardActive) SetKeyboardActive(FALSE, -1);
        else SetKeyboardActive(TRUE, 0);
        return TRUE;
      }
      if (int n = FindMnemonic(static_cast<TCHAR>(pMsg->wParam)); n >= 0) {
        TrackMenu(n);
        return TRUE;
      }
      return FALSE;
    case WM_SYSKEYUP:
      if (pMsg->wParam == VK_MENU && m_bAltDown) {
        m_bAltDown = FALSE;
        if (m_bKeyboardActive) SetKeyboardActive(FALSE, -1);
        else SetKeyboardActive(TRUE, 0);
        return TRUE;
      }
      return FALSE;
    case WM_KEYDOWN: {
      m_bAltDown = FALSE;
      if (pMsg->wParam == VK_F10) {
        if (m_bKeyboardActive) SetKeyboardActive(FALSE, -1);
        else SetKeyboardActive(TRUE, 0);
        return TRUE;
      }
      if (!m_bKeyboardActive) return FALSE;
      int count = GetCount();
      int hot = static_cast<int>(SendMessage(TB_GETHOTITEM));
      switch (pMsg->wParam) {
        // With five buttons, Left on 0 gives (0 - 1 + 5) % 5 = 4 and Right on 4 gives 0. The added
        // count keeps the left side from going negative, and an empty bar avoids the division by
        // zero.
        case VK_LEFT: SetKeyboardActive(TRUE, count ? (hot - 1 + count) % count : -1); return TRUE;
        case VK_RIGHT: SetKeyboardActive(TRUE, count ? (hot + 1) % count : -1); return TRUE;
        case VK_DOWN:
        case VK_RETURN:
        case VK_SPACE: TrackMenu(hot); return TRUE;
        case VK_ESCAPE: SetKeyboardActive(FALSE, -1); return TRUE;
        default:
          if (int n = FindMnemonic(static_cast<TCHAR>(pMsg->wParam)); n >= 0) {
            TrackMenu(n);
            return TRUE;
          }
      }
      return FALSE;
    }
    default: return FALSE;
  }
}

// ---- Messages -------------------------------------------------------------------------------
void CWKMenuBar::OnUpdateCmdUI(CFrameWnd*, BOOL) {
  // Button i is enabled unless its top-level item is grayed or disabled; no command handler is
  // asked, the buttons are not commands.
  int count = m_hMenu ? ::GetMenuItemCount(m_hMenu) : 0;
  for (int i = 0; i < count && i < GetCount(); ++i) {
    UINT state = ::GetMenuState(m_hMenu, static_cast<UINT>(i), MF_BYPOSITION);
    GetToolBarCtrl().EnableButton(static_cast<UINT>(i + 1), !(state & (MF_GRAYED | MF_DISABLED)));
  }
}

BOOL CWKMenuBar::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_NOTIFY) {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr->hwndFrom == m_hWnd && hdr->code == TBN_DROPDOWN) {
      // The parent's WM_NOTIFY comes back to the bar through MFC's reflection. iItem is the
      // command id, one more than the index.
      OnDropDown(reinterpret_cast<NMTOOLBARA*>(lParam)->iItem - 1);
      if (pResult) *pResult = 0;
      return TRUE;
    }
    if (hdr->hwndFrom == m_hWnd && hdr->code == TBN_BEGINDRAG) {
      if (pResult) *pResult = 0;
      return TRUE;
    }
  }
  return CWKCoolToolBar::OnChildNotify(message, wParam, lParam, pResult);
}

LRESULT CWKMenuBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      LRESULT r = CWKCoolToolBar::WindowProc(message, wParam, lParam);
      if (g_nHookUsers++ == 0) g_hMouseHook = ::SetWindowsHookExA(WH_MOUSE, MouseHookProc, nullptr, ::GetCurrentThreadId());
      return r;
    }
    case WM_DESTROY:
      // Bars share the hook: it goes only with the last of them.
      if (g_nHookUsers > 0 && --g_nHookUsers == 0 && g_hMouseHook) {
        ::UnhookWindowsHookEx(g_hMouseHook);
        g_hMouseHook = nullptr;
      }
      if (g_hLastMouseWnd == m_hWnd) g_hLastMouseWnd = nullptr;
      break;
    case WM_IDLEUPDATECMDUI: UpdateMDIIcon(TRUE); break;
    case WM_OPENMENU: TrackMenu(LastQueuedOpen(m_hWnd, static_cast<int>(wParam))); return 0;
    case WM_NCCALCSIZE: {
      LRESULT r = CWKCoolToolBar::WindowProc(message, wParam, lParam);
      if (m_hMDIIcon) {
        // lParam points to a RECT or to NCCALCSIZE_PARAMS, whose first member is that same
        // rectangle, so one cast serves both forms.
        auto* rc = reinterpret_cast<RECT*>(lParam);
        rc->left += kIconRoom;
        rc->right -= 3 * kMDIButton + 6;
        // In a bar 60 wide, left becomes 20 and right 6; the clamp makes the client area empty
        // instead of inverted.
        if (rc->right < rc->left) rc->right = rc->left;
      }
      return r;
    }
    case WM_SIZE: PlaceMDIElements(); break;
    case WM_NCPAINT: {
      LRESULT r = CWKCoolToolBar::WindowProc(message, wParam, lParam);
      if (m_hMDIIcon) {
        CWindowDC dc(this);
        ::DrawIconEx(dc.m_hDC, m_rcMDIIcon.left, m_rcMDIIcon.top, m_hMDIIcon, 16, 16, 0, nullptr, DI_NORMAL);
        GetToolbarSkin()->DrawMDIButtons(&dc, this);
      }
      return r;
    }
    case WM_NCHITTEST:
      if (m_hMDIIcon) {
        // The casts to short keep the sign, since screen coordinates are negative on a monitor
        // left of or above the primary one.
        CPoint pt(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        int hit = HitTest(pt, 1);
        // Reporting a caption makes Windows send presses on these elements as WM_NCLBUTTONDOWN and
        // WM_NCLBUTTONDBLCLK, which are handled below.
        if (hit <= WKMB_HIT_MINIMIZE && hit >= WKMB_HIT_ICON) return HTCAPTION;
      }
      break;
    case WM_NCLBUTTONDOWN: {
      if (!m_hMDIIcon) return 0;
      m_nPressedMDIElement = -1;
      CPoint pt(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
      int hit = HitTest(pt, 1);
      if (hit == WKMB_HIT_ICON) {
        PostMessage(WM_OPENMENU, static_cast<WPARAM>(::GetMenuItemCount(m_hMenu)));
        return 0;
      }
      if (hit >= WKMB_HIT_CLOSE && hit <= WKMB_HIT_MINIMIZE) {
        // With the capture, the release arrives as WM_LBUTTONUP in client coordinates even outside
        // the bar. That is why the press is tested with mode 1 and the release with mode 0.
        SetCapture();
        m_nPressedMDIElement = hit;
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
        return 0;
      }
      break;
    }
    case WM_NCLBUTTONDBLCLK:
      if (m_hMDIIcon) {
        CPoint pt(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        if (CMDIChildWnd* child = MaximizedChild(); child && HitTest(pt, 1) == WKMB_HIT_ICON)
          child->PostMessage(WM_SYSCOMMAND, SC_CLOSE);
        return 0;
      }
      break;
    case WM_LBUTTONUP:
      if (m_nPressedMDIElement != -1 && ::GetCapture() == m_hWnd) {
        ::ReleaseCapture();
        CPoint pt(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        CMDIChildWnd* child = MaximizedChild();
        if (child && HitTest(pt, 0) == m_nPressedMDIElement) {
          static const UINT kCommands[] = {SC_CLOSE, SC_RESTORE, SC_MINIMIZE};
          // The order follows the hit codes: restore is -3, and -3 - (-4) = 1 picks SC_RESTORE. A
          // release away from the pressed button sends nothing.
          child->PostMessage(WM_SYSCOMMAND, kCommands[m_nPressedMDIElement - WKMB_HIT_CLOSE]);
        }
        m_nPressedMDIElement = -1;
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
        return 0;
      }
      break;
    case WM_MOUSEMOVE:
      if (m_nPressTimer && !(wParam & MK_LBUTTON)) {
        KillTimer(m_nPressTimer);
        m_nPressTimer = 0;
      }
      if (::GetCapture() == m_hWnd && m_nPressedMDIElement != -1) {
        CPoint pt(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        int hit = HitTest(pt, 0);
        if (hit >= 0) hit = -1;
        if (hit != m_nPressedMDIElement) ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
      }
      break;
    case WM_KILLFOCUS:
      CWKCoolToolBar::WindowProc(message, wParam, lParam);
      // The focus has already gone elsewhere, so only the flag is cleared;
      // SetKeyboardActive(FALSE) would pull the focus back.
      m_bKeyboardActive = FALSE;
      return 0;
    case WM_KEYDOWN: {
      // Keys that reach the bar itself while it has the focus take the same route as those the
      // frame passes in.
      MSG msg = {m_hWnd, message, wParam, lParam, 0, {0, 0}};
      if (PreTranslateFrameMessage(&msg)) return 0;
      break;
    }
    case WM_SETTINGCHANGE: UpdateMenuFont(TRUE); break;
    default: break;
  }
  return CWKCoolToolBar::WindowProc(message, wParam, lParam);
}
