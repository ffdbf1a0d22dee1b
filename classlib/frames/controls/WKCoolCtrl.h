// A standard control (edit, combo box, list box) with a flat look that turns into the sunken 3D
// edge while it is hot: the mouse over it or a window inside it, or the focus in it.
#pragma once

#include <cstring>

#include "platform/mfc/mfc.h"

namespace vx::frames {
constexpr UINT_PTR kCoolHotTimer = 210;  // re-checks the cursor while the mouse is hot
constexpr UINT kCoolHotPeriod = 150;

// TRUE when walking up from `hwnd` (owner of a framework window when set, else parent) reaches
// `control`.
BOOL IsInsideWindow(HWND hwnd, HWND control);
// The spin control that has `edit` as its aligned buddy, or null.
HWND FindBuddySpin(HWND edit);
// Window class names compare without regard to case.
bool IsWindowClass(HWND hwnd, const char* name);
constexpr UINT_PTR kCoolToolId = 1000;  // the control's one tool in its own tooltip

// Four solid pens of the 3-D colours as they were when made.
struct CoolPens {
  CoolPens();
  ~CoolPens();
  CoolPens(const CoolPens&) = delete;
  CoolPens& operator=(const CoolPens&) = delete;
  HPEN hilight, shadow, face, dark;
};
// The flat or raised border of a cool control in window coordinates; scroll bars are drawn flat
// too unless the control is highlighted (then the system's own show).
void DrawCoolBorder(HWND hwnd, BOOL highlighted, const CoolPens& pens);
// The text of `tool` of `tip` for `owner`, empty when the tool is missing.
CString CoolToolText(const CToolTipCtrl& tip, CWnd* owner, UINT_PTR tool);
// TRUE while MFC is making a window on this thread (PreSubclassWindow then runs from creation).
BOOL IsMfcCreatingWindow();
}  // namespace vx::frames

template <class BASE>
class CWKCoolCtrl : public BASE {
 public:
  virtual BOOL IsCoolLookEnabled() { return m_bCoolLook; }
  virtual void EnableCoolLook(BOOL bEnable) {
    if (bEnable == m_bCoolLook) return;
    m_bCoolLook = bEnable;
    if (bEnable) {
      CheckMousePosition(TRUE);
      if (!m_bHighlighted && FocusInside()) SetHighlighted(TRUE);
    }
    ::RedrawWindow(this->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
  }
  virtual void CheckMousePosition(BOOL bIncludeInner) {
    POINT p;
    ::GetCursorPos(&p);
    HWND under = ::WindowFromPoint(p);
    BOOL hot = under == this->m_hWnd || (bIncludeInner && under && vx::frames::IsInsideWindow(under, this->m_hWnd));
    if (!hot && under && IsClass(under, "msctls_updown32") && IsClass(this->m_hWnd, "Edit"))
      hot = HWND(::SendMessageA(under, UDM_GETBUDDY, 0, 0)) == this->m_hWnd;
    if (hot == m_bMouseHot) return;
    m_bMouseHot = hot;
    if (hot) OnMouseEnter();
    else OnMouseLeave();
    if (hot && !m_nTimer) m_nTimer = UINT(::SetTimer(this->m_hWnd, vx::frames::kCoolHotTimer, vx::frames::kCoolHotPeriod, nullptr));
    if (!hot && m_nTimer) {
      ::KillTimer(this->m_hWnd, m_nTimer);
      m_nTimer = 0;
    }
  }
  virtual BOOL InitializeCoolCtrl() {
    SetHighlighted(FocusInside());
    if (!m_tooltip.Create(this)) return FALSE;
    m_tooltip.Activate(TRUE);
    return TRUE;
  }
  virtual void SetHighlighted(BOOL bHighlighted) {
    if (!bHighlighted && FocusInside()) return;
    if (bHighlighted == m_bHighlighted) return;
    m_bHighlighted = bHighlighted;
    ::RedrawWindow(this->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
    if (HWND spin = vx::frames::FindBuddySpin(this->m_hWnd))
      ::RedrawWindow(spin, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
  }
  virtual void OnChangeFocus(CWnd* pGaining, CWnd* pLosing) {
    const bool gaining = pGaining && pGaining->m_hWnd == this->m_hWnd;
    if (!((gaining && !m_bHighlighted) || (!gaining && m_bHighlighted))) return;
    // Focus moving between the control, a window inside it and its spin keeps the look; the
    // other side is judged against this control, so focus coming in from a parent still counts.
    CWnd* other = gaining ? pLosing : pGaining;
    if (other && other->m_hWnd) {
      if (other->m_hWnd == this->m_hWnd || other->m_hWnd == vx::frames::FindBuddySpin(this->m_hWnd)) return;
      if (vx::frames::IsInsideWindow(other->m_hWnd, this->m_hWnd)) return;
    }
    SetHighlighted(!m_bHighlighted);
  }
  virtual BOOL HandleKey(UINT) { return FALSE; }
  virtual void OnMouseEnter() {
    if (!m_bHighlighted) SetHighlighted(TRUE);
  }
  virtual void OnMouseLeave() {
    if (m_bHighlighted) SetHighlighted(FALSE);
  }
  // Asked before a tooltip text is set; a derived control may pass it on or refuse it.
  virtual BOOL PreSetTooltipText(const CString&) { return TRUE; }

  BOOL SetTooltipText(const CString& text) {
    if (!m_tooltip.m_hWnd || !PreSetTooltipText(text)) return FALSE;
    TOOLINFO ti;
    const BOOL exists = m_tooltip.GetToolInfo(&ti, this, vx::frames::kCoolToolId);
    if (text.IsEmpty()) {
      if (exists) m_tooltip.DelTool(this, vx::frames::kCoolToolId);
      return TRUE;
    }
    if (exists && strcoll(vx::frames::CoolToolText(m_tooltip, this, vx::frames::kCoolToolId), text) == 0) return TRUE;
    if (exists) m_tooltip.DelTool(this, vx::frames::kCoolToolId);
    CRect client;
    this->GetClientRect(&client);
    m_tooltip.AddTool(this, text, &client, vx::frames::kCoolToolId);
    return TRUE;
  }
  CString GetTooltipText() const {
    if (!m_tooltip.m_hWnd) return CString();
    return vx::frames::CoolToolText(m_tooltip, const_cast<CWKCoolCtrl*>(this), vx::frames::kCoolToolId);
  }
  CToolTipCtrl& GetTooltip() { return m_tooltip; }

  BOOL PreTranslateMessage(MSG* msg) override {
    if (m_tooltip.m_hWnd) {
      m_tooltip.Activate(TRUE);
      m_tooltip.RelayEvent(msg);
    }
    if (msg->message == WM_KEYDOWN && HandleKey(UINT(msg->wParam))) return TRUE;
    return CWnd::PreTranslateMessage(msg);
  }

  BOOL IsHighlighted() const { return m_bHighlighted; }
  UINT GetTimer() const { return m_nTimer; }

 protected:
  void PreSubclassWindow() override {
    BASE::PreSubclassWindow();
    // A window MFC is making now initialises on its WM_CREATE, once its own parts exist.
    if (!m_bInitialized && !vx::frames::IsMfcCreatingWindow()) {
      m_bInitialized = TRUE;
      InitializeCoolCtrl();
    }
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case WM_CREATE:
        if (!m_bInitialized) {
          m_bInitialized = TRUE;
          InitializeCoolCtrl();
        }
        break;
      case WM_DESTROY:
        if (m_nTimer) ::KillTimer(this->m_hWnd, m_nTimer);
        m_nTimer = 0;
        if (m_tooltip.m_hWnd) m_tooltip.DestroyWindow();
        break;
      case WM_SIZE: {
        LRESULT r = BASE::WindowProc(message, wParam, lParam);
        TOOLINFO ti;
        if (m_tooltip.m_hWnd && m_tooltip.GetToolInfo(&ti, this, vx::frames::kCoolToolId)) {
          // The tool covers the client area, so it follows the new size.
          CString text = vx::frames::CoolToolText(m_tooltip, this, vx::frames::kCoolToolId);
          m_tooltip.DelTool(this, vx::frames::kCoolToolId);
          CRect client;
          this->GetClientRect(&client);
          m_tooltip.AddTool(this, text, &client, vx::frames::kCoolToolId);
        }
        return r;
      }
      case WM_SETFOCUS:
        if (m_bCoolLook) OnChangeFocus(this, CWnd::FromHandle(HWND(wParam)));
        break;
      case WM_KILLFOCUS:
        if (m_bCoolLook) OnChangeFocus(CWnd::FromHandle(HWND(wParam)), this);
        break;
      case WM_ENABLE:
        if (m_bCoolLook) {
          LRESULT r = BASE::WindowProc(message, wParam, lParam);
          ::RedrawWindow(this->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
          return r;
        }
        break;
      case WM_NCDESTROY: {
        LRESULT r = BASE::WindowProc(message, wParam, lParam);
        m_nTimer = 0;
        m_bMouseHot = FALSE;
        m_bInitialized = FALSE;
        return r;
      }
      case WM_TIMER:
        if (wParam == vx::frames::kCoolHotTimer) {
          if (m_bCoolLook) CheckMousePosition(TRUE);
          return 0;
        }
        break;
      case WM_NCPAINT: {
        LRESULT r = BASE::WindowProc(message, wParam, lParam);
        if (m_bCoolLook) vx::frames::DrawCoolBorder(this->m_hWnd, m_bHighlighted, Pens());
        return r;
      }
      default:
        if (!m_bMouseHot && m_bCoolLook &&
            ((message >= WM_MOUSEMOVE && message <= WM_MBUTTONDBLCLK) || (message >= WM_NCMOUSEMOVE && message <= 0xA9)))
          CheckMousePosition(TRUE);
        break;
    }
    return BASE::WindowProc(message, wParam, lParam);
  }

  BOOL m_bCoolLook = TRUE;
  UINT m_nTimer = 0;
  BOOL m_bMouseHot = FALSE;
  BOOL m_bHighlighted = FALSE;
  BOOL m_bInitialized = FALSE;
  CToolTipCtrl m_tooltip;

 private:
  // Each kind of cool control makes its pens at its first border, with the colours of then.
  static const vx::frames::CoolPens& Pens() {
    static const vx::frames::CoolPens pens;
    return pens;
  }
  BOOL FocusInside() const {
    HWND focus = ::GetFocus();
    return focus && (focus == this->m_hWnd || vx::frames::IsInsideWindow(focus, this->m_hWnd));
  }
  static bool IsClass(HWND hwnd, const char* name) { return vx::frames::IsWindowClass(hwnd, name); }
};
