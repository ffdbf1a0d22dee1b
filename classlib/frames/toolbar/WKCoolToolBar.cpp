#include "classlib/frames/toolbar/WKCoolToolBar.h"

#include <string>

#include "classlib/controls/WKBitmapButton.h"
#include "classlib/frames/WindowsVersion.h"

DWORD CWKCoolToolBar::GetComCtlVersion() {
  static const DWORD version = [] {
    DLLVERSIONINFO info{};
    info.cbSize = sizeof info;
    if (DllGetVersion(&info) != S_OK) return DWORD(0x40000);
    return DWORD(MAKELONG(info.dwMinorVersion, info.dwMajorVersion));
  }();
  return version;
}

CWKCoolToolBar::CWKCoolToolBar()
    : m_bNT(IsWindowsNT4OrLater()), m_nDropDownArrowWidth(CWKBitmapButton::GetDropDownArrowWidth()) {
  for (COLORREF& c : m_clrColors) c = WK_TBCOLOR_DEFAULT;
  GetComCtlVersion();
}

CWKCoolToolBar::~CWKCoolToolBar() { delete m_pOwnSkin; }

CWKToolbarSkin* CWKCoolToolBar::GetToolbarSkin() {
  return vx::frames::LookupSkinComponent<CWKToolbarSkinClassic>(m_pOwnSkin, &CWKSkin::GetToolbarSkin);
}

namespace {
CString CommandText(UINT id, int type) {
  if (type == WK_TBTEXT_PROMPT || type == WK_TBTEXT_TOOLTIP) {
    CString full;
    if (!full.LoadString(id)) return CString();
    std::string s(static_cast<LPCSTR>(full));
    size_t nl = s.find('\n');
    if (type == WK_TBTEXT_PROMPT) return CString(s.substr(0, nl).c_str());
    return nl == std::string::npos ? CString() : CString(s.substr(nl + 1).c_str());
  }
  if (type == WK_TBTEXT_MENU) {
    CWinApp* app = AfxGetApp();
    CWnd* main = app ? app->m_pMainWnd : nullptr;
    HMENU menu = main && main->m_hWnd ? ::GetMenu(main->m_hWnd) : nullptr;
    if (!menu) return CString();
    char text[256] = {};
    ::GetMenuStringA(menu, id, text, sizeof text, MF_BYCOMMAND);
    std::string s(text);
    return CString(s.substr(0, s.find('\t')).c_str());
  }
  return CString();
}
}  // namespace

void CWKCoolToolBar::SetButtonsText(UINT nFirstID, UINT nLastID, int nTextType) {
  m_nTextType = nTextType;
  if (nTextType == WK_TBTEXT_CUSTOM) return;
  if (nTextType < 0 || nTextType > WK_TBTEXT_NONE) m_nTextType = WK_TBTEXT_NONE;
  for (int i = 0; i < GetCount(); ++i) {
    UINT id = GetItemID(i);
    if (id < nFirstID || id > nLastID) continue;
    SetButtonText(i, CommandText(id, m_nTextType));
  }
}

void CWKCoolToolBar::SetDropDownArrow(BOOL bDropDownArrow) {
  m_bDropDownArrows = bDropDownArrow;
  if (!HasComCtl471() || !m_hWnd) return;
  DWORD ex = DWORD(SendMessage(TB_GETEXTENDEDSTYLE));
  ex = bDropDownArrow ? (ex | TBSTYLE_EX_DRAWDDARROWS) : (ex & ~DWORD(TBSTYLE_EX_DRAWDDARROWS));
  SendMessage(TB_SETEXTENDEDSTYLE, 0, ex);
}

BOOL CWKCoolToolBar::GetDropDownArrow() const {
  if (!HasComCtl471() || !m_hWnd) return m_bDropDownArrows;
  return (SendMessage(TB_GETEXTENDEDSTYLE) & TBSTYLE_EX_DRAWDDARROWS) != 0;
}

CSize CWKCoolToolBar::CalcLayout(DWORD dwMode, int nLength) {
  if (GetCount() == 0) {
    // An empty bar keeps a small place: half a button along a docked bar, a whole one floating.
    LRESULT packed = m_hWnd ? SendMessage(TB_GETBUTTONSIZE) : 0;
    CSize size(LOWORD(packed), HIWORD(packed));
    if (!(m_dwStyle & CBRS_FLOATING)) {
      if (dwMode & LM_HORZDOCK) size.cx /= 2;
      else if (dwMode & LM_VERTDOCK) size.cy /= 2;
    }
    return size;
  }
  return CToolBar::CalcLayout(dwMode, nLength);
}

CSize CWKCoolToolBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
  return CalcLayout((bStretch ? LM_STRETCH : 0) | (bHorz ? LM_HORZ | LM_HORZDOCK : LM_VERTDOCK), -1);
}

CSize CWKCoolToolBar::CalcDynamicLayout(int nLength, DWORD dwMode) {
  if (nLength == -1 && !(dwMode & (LM_MRUWIDTH | LM_COMMIT)) && (dwMode & (LM_HORZDOCK | LM_VERTDOCK)))
    return CalcFixedLayout(dwMode & LM_STRETCH, dwMode & LM_HORZDOCK);
  return CalcLayout(dwMode, nLength);
}

void CWKCoolToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
  CWKCoolToolBarCmdUI ui;
  ui.m_pOther = this;
  for (int i = 0; i < GetCount(); ++i) {
    if (GetButtonStyle(i) & TBBS_SEPARATOR) continue;
    ui.m_nID = GetItemID(i);
    ui.m_nIndex = UINT(i);
    if (ui.DoUpdate(this, FALSE)) continue;
    ui.DoUpdate(pTarget, bDisableIfNoHndler);
  }
}

LRESULT CWKCoolToolBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (LRESULT handled = 0; CustomizeWindowProc(message, wParam, lParam, &handled)) return handled;
  switch (message) {
    case WM_NCCALCSIZE:
      if (m_bCool) {
        LRESULT r = DefWindowProc(message, wParam, lParam);
        if (GetStyle() & TBSTYLE_FLAT) {
          auto* rect = reinterpret_cast<RECT*>(lParam);
          const BOOL horz = (m_dwStyle & CBRS_ORIENT_HORZ) || (m_dwStyle & CBRS_FLOATING);
          ::OffsetRect(rect, horz ? 0 : 2, horz ? 2 : 0);
        }
        return r;
      }
      break;
    case WM_SETTINGCHANGE:
      m_nDropDownArrowWidth = CWKBitmapButton::GetDropDownArrowWidth();
      break;
  }
  return CMFCToolBar::WindowProc(message, wParam, lParam);
}

BOOL CWKCoolToolBar::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_NOTIFY) {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (OnCustomizeNotify(hdr, pResult)) return TRUE;
    if (hdr->code == NM_CUSTOMDRAW) {
      LRESULT result = CDRF_DODEFAULT;
      GetToolbarSkin()->OnCustomDraw(hdr, &result, this);
      if (pResult) *pResult = result;
      return TRUE;
    }
    if (hdr->code == TBN_DROPDOWN) {
      m_nDroppedButton = UINT(reinterpret_cast<NMTOOLBARA*>(lParam)->iItem);
      return FALSE;  // the parent opens the list
    }
  }
  return CMFCToolBar::OnChildNotify(message, wParam, lParam, pResult);
}

BYTE CWKCoolToolBarCmdUI::GetState() const {
  return BYTE(m_pOther->SendMessage(TB_GETSTATE, m_nID));
}

void CWKCoolToolBarCmdUI::SetState(BYTE state) {
  if (state != GetState()) m_pOther->SendMessage(TB_SETSTATE, m_nID, MAKELPARAM(state, 0));
}

void CWKCoolToolBarCmdUI::Enable(BOOL bOn) {
  m_bEnableChanged = TRUE;
  BYTE state = GetState();
  SetState(bOn ? BYTE(state | TBSTATE_ENABLED) : BYTE(state & ~TBSTATE_ENABLED));
}

void CWKCoolToolBarCmdUI::SetCheck(int nCheck) {
  BYTE state = BYTE(GetState() & ~(TBSTATE_CHECKED | TBSTATE_INDETERMINATE));
  if (nCheck == 1) state |= TBSTATE_CHECKED;
  else if (nCheck == 2) state |= TBSTATE_INDETERMINATE;
  SetState(state);
}
