/*
 * Paints a tool bar in two looks. Custom-draw notifications enter through OnCustomDraw, which
 * first offers the stage to the bar's frame and goes on only if the frame leaves it. The Classic
 * look then adjusts colours and borders stage by stage while the control draws, so the answer to
 * one stage decides which follow. The XP look draws the whole bar in the first stage, item by
 * item, with colours from m_pSkin, and tells the control to skip its own drawing. The XP combo and
 * edit painters work on device contexts of their own.
 */
#include "classlib/frames/skins/WKToolbarSkin.h"

#include <algorithm>

#include "classlib/frames/controls/WKCoolCtrl.h"
#include "classlib/frames/skins/WKSkin.h"
#include "classlib/frames/toolbar/WKCoolToolBar.h"
#include "platform/user/draw_state.h"
#include "platform/user/icons.h"

namespace {
bool IsFloating(const CWKCoolToolBar* bar) { return (bar->GetBarStyle() & CBRS_FLOATING) != 0; }
bool IsHorizontal(const CWKCoolToolBar* bar) { return (bar->GetBarStyle() & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) != 0; }
bool IsDockable(const CWKCoolToolBar* bar) { return bar->m_pDockContext != nullptr; }

// The gripper's rectangle once the look's insets are taken off: a 3-pixel band across the bar.
CRect GripperBand(CRect r, const CWKCoolToolBar* bar, bool horizontal) {
  // On a dockable horizontal bar the band moves 2 pixels in from the left and ends 2 pixels
  // higher. A fixed one with a bottom border is shifted up by 2 instead, its height unchanged. The
  // width is set last, from the adjusted left edge.
  if (horizontal) {
    if (IsDockable(bar)) {
      r.left += 2;
      r.bottom -= 2;
    } else if (bar->GetBarStyle() & CBRS_BORDER_BOTTOM) {
      r.top -= 2;
      r.bottom -= 2;
    }
    r.right = r.left + 3;
  } else {
    if (IsDockable(bar)) r.left += 2;
    else r.right += 2;
    r.bottom = r.top + 3;
  }
  return r;
}

// The bar's colour for a state and part (0 text, 1 background, 2 border); states are default,
// hot, selected and checked in that order.
enum { kDefault = 0, kHot = 1, kSelected = 2, kChecked = 3 };
// The result picks a triple in m_clrColors, at state * 3 + part: an item that is only hot gives 1,
// so its text, background and border are entries 3, 4 and 5. Checked and hot together borrow the
// selected colours, while checked and selected without hot keep the checked ones.
int StateOf(UINT item_state) {
  const bool checked = item_state & CDIS_CHECKED, hot = item_state & CDIS_HOT, selected = item_state & CDIS_SELECTED;
  if (checked && hot) return kSelected;
  if (checked) return kChecked;
  if (hot || selected) return hot && !selected ? kHot : kSelected;
  return kDefault;
}
}  // namespace

// A floating bar asks its top-level parent, a docked one its parent frame, with the direct parent
// standing in for null. SendMessage returns only after the frame has handled the notification, so
// the structure can live on the stack.
BOOL CWKToolbarSkin::AskFrame(NMHDR* pNotify, LRESULT* pResult, CWKCoolToolBar* pBar) {
  CWnd* frame = IsFloating(pBar) ? pBar->GetTopLevelParent() : static_cast<CWnd*>(pBar->GetParentFrame());
  if (!frame) frame = pBar->GetParent();
  if (!frame) return FALSE;
  WKTBCUSTOMDRAW ask{};
  ask.hdr.hwndFrom = pBar->m_hWnd;
  ask.hdr.idFrom = UINT_PTR(pBar->GetDlgCtrlID());
  ask.hdr.code = WM_WKTB_CUSTOMDRAW;
  ask.pCustomDraw = reinterpret_cast<NMTBCUSTOMDRAW*>(pNotify);
  // Set before sending, so a frame that ignores the notification leaves it TRUE and the bar draws
  // itself.
  ask.bDoDefault = TRUE;
  frame->SendMessage(WM_NOTIFY, WPARAM(pBar->GetDlgCtrlID()), reinterpret_cast<LPARAM>(&ask));
  if (ask.bDoDefault) return FALSE;
  *pResult = ask.lResult;
  return TRUE;
}

// ---- Classic ------------------------------------------------------------------------------------

void CWKToolbarSkinClassic::DrawGripper(CDC* pDC, const CRect& rect, CWKCoolToolBar* pBar) {
  if (IsFloating(pBar)) return;
  const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), dark = GetSysColor(COLOR_BTNSHADOW);
  const bool horizontal = IsHorizontal(pBar);
  CRect r = rect;
  if (horizontal) r.DeflateRect(1, 1, 1, 1);
  else r.DeflateRect(0, 1, 2, 1);
  // For a horizontal dockable bar and a rectangle of (0, 0, 10, 26), the insets and this shift
  // give (1, 2, 9, 26), GripperBand makes it (3, 2, 6, 24), and the second ridge lands beside it
  // at (6, 2, 9, 24).
  r.OffsetRect(0, 1);
  r = GripperBand(r, pBar, horizontal);
  pDC->Draw3dRect(&r, light, dark);
  r.OffsetRect(horizontal ? 3 : 0, horizontal ? 0 : 3);
  pDC->Draw3dRect(&r, light, dark);
}

void CWKToolbarSkinClassic::DrawSeparator(CDC* pDC, const CRect& rect, CWKCoolToolBar* pBar) {
  if (rect.Width() >= 9) return;
  CRect strip;
  if (pBar->GetBarStyle() & CBRS_ORIENT_HORZ) {
    const int centre = (rect.left + rect.right) / 2;
    // Two pixels wide, so that Draw3dRect paints one shadow column and one highlight column. For
    // left 10 and right 18 the centre is 14 and the strip covers columns 13 and 14.
    strip = CRect(centre - 1, rect.top, centre + 1, rect.bottom);
  } else {
    strip = CRect(rect.left - pBar->m_sizeButton.cx, rect.bottom + 1, rect.left, rect.bottom + 3);
  }
  pDC->Draw3dRect(&strip, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
}

void CWKToolbarSkinClassic::DrawCustomizedButtonMark(CDC* pDC, const CRect& rect, CWKCoolToolBar*) {
  pDC->DrawDragRect(&rect, CSize(2, 2), nullptr, CSize(0, 0));
}

// Default passes on the message being handled, so this has to be called from within the window's
// own message handling.
void CWKToolbarSkinClassic::OnPaintControl(CWnd* pWnd) { pWnd->Default(); }

// PREPAINT asks for item notifications, ITEMPREPAINT sets colours and asks to be called again
// after the item, and ITEMPOSTPAINT frames the drop-down arrow on top of what the control drew.
// Without those flags in the answers the later stages do not arrive.
void CWKToolbarSkinClassic::OnCustomDraw(NMHDR* pNotify, LRESULT* pResult, CWKCoolToolBar* pBar) {
  if (AskFrame(pNotify, pResult, pBar)) return;
  auto* cd = reinterpret_cast<NMTBCUSTOMDRAW*>(pNotify);
  CDC* dc = CDC::FromHandle(cd->nmcd.hdc);
  const bool new_controls = CWKCoolToolBar::HasComCtl471();
  switch (cd->nmcd.dwDrawStage) {
    case CDDS_PREPAINT: {
      if (!new_controls && (pBar->GetStyle() & TBSTYLE_FLAT) && pBar->m_bDrawSeparators) {
        // Old controls draw no separators on flat bars.
        for (int i = 0; i < pBar->GetCount(); ++i) {
          TBBUTTON b{};
          pBar->SendMessage(TB_GETBUTTON, WPARAM(i), reinterpret_cast<LPARAM>(&b));
          if (!(b.fsStyle & TBSTYLE_SEP) || b.fsState == TBSTATE_HIDDEN) continue;
          CRect item;
          pBar->GetItemRect(i, &item);
          if (b.fsState & TBSTATE_WRAP) {
            dc->FillSolidRect(&item, GetSysColor(COLOR_BTNFACE));
          } else {
            item.top -= 1;
            DrawSeparator(dc, item, pBar);
          }
        }
      }
      *pResult = CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
      return;
    }
    case CDDS_ITEMPREPAINT: {
      LRESULT answer = CDRF_NOTIFYPOSTPAINT;
      // TB_GETSTATE answers -1 for an unknown command, which becomes 0xFF here. That includes the
      // hidden bit, so such an item is left alone like a hidden one.
      const BYTE state = BYTE(pBar->SendMessage(TB_GETSTATE, cd->nmcd.dwItemSpec));
      if (!(state & TBSTATE_HIDDEN)) {
        const COLORREF* colours = &pBar->m_clrColors[StateOf(cd->nmcd.uItemState) * 3];
        if (colours[0] != WK_TBCOLOR_DEFAULT) {
          if (new_controls) cd->clrText = colours[0];
          else dc->SetTextColor(colours[0]);
        }
        CRect item(cd->nmcd.rc);
        // The border goes first and shrinks the rectangle by a pixel on each side, so the
        // background fill below cannot cover it.
        if (colours[2] != WK_TBCOLOR_DEFAULT) {
          dc->Draw3dRect(&item, colours[2], colours[2]);
          item.DeflateRect(1, 1);
          if (new_controls) answer |= TBCDRF_NOEDGES;
        }
        if (colours[1] != WK_TBCOLOR_DEFAULT) {
          dc->FillSolidRect(&item, colours[1]);
          if (new_controls) answer |= TBCDRF_NOETCHEDEFFECT;
        }
      }
      *pResult = answer;
      return;
    }
    case CDDS_ITEMPOSTPAINT: {
      const int index = int(pBar->SendMessage(TB_COMMANDTOINDEX, cd->nmcd.dwItemSpec));
      TBBUTTON b{};
      pBar->SendMessage(TB_GETBUTTON, WPARAM(index), reinterpret_cast<LPARAM>(&b));
      if ((b.fsStyle & TBSTYLE_DROPDOWN) && pBar->GetDropDownArrow()) {
        const COLORREF border = pBar->m_clrColors[StateOf(cd->nmcd.uItemState) * 3 + 2];
        if (border != WK_TBCOLOR_DEFAULT) {
          CRect arrow(cd->nmcd.rc);
          arrow.left = arrow.right - pBar->GetDropDownArrowWidth();
          dc->Draw3dRect(&arrow, border, border);
        }
      }
      *pResult = CDRF_DODEFAULT;
      return;
    }
    default:
      *pResult = CDRF_DODEFAULT;
  }
}

// ---- Office XP ----------------------------------------------------------------------------------

void CWKToolbarSkinXP::DrawGripper(CDC* pDC, const CRect& rect, CWKCoolToolBar* pBar) {
  if (IsFloating(pBar)) return;
  const bool horizontal = IsHorizontal(pBar);
  CRect r = rect;
  if (horizontal) r.DeflateRect(2, 6, 2, 5);
  else r.DeflateRect(3, 4, 7, 4);
  r = GripperBand(r, pBar, horizontal);
  const COLORREF colour = m_pSkin->GetLightShadowColor();
  if (horizontal) {
    // One-pixel lines on every other row. For (0, 0, 10, 26) on a dockable bar the band is (4, 6,
    // 7, 19), which gives seven lines, at y = 6 to 18.
    for (int y = r.top; y < r.bottom; y += 2) {
      CRect line(r.left, y, r.right, y + 1);
      pDC->FillSolidRect(&line, colour);
    }
  } else {
    for (int x = r.left; x < r.right; x += 2) {
      CRect line(x, r.top, x + 1, r.bottom);
      pDC->FillSolidRect(&line, colour);
    }
  }
}

void CWKToolbarSkinXP::DrawNonClientArea(CDC* pDC, const CRect& rectWindow, CWKCoolToolBar* pBar) {
  CRect client;
  pBar->GetClientRect(&client);
  CPoint origin(0, 0);
  pBar->ClientToScreen(&origin);
  CRect window;
  pBar->GetWindowRect(&window);
  // The drawing uses window coordinates, so the client area is moved to its offset within the
  // window: with the window at (100, 50) and the client origin at (102, 58) on screen, by (2, 8).
  // Clipping it out keeps the fills below off it, and the clip is still in force on return.
  client.OffsetRect(origin.x - window.left, origin.y - window.top);
  ::ExcludeClipRect(pDC->m_hDC, client.left, client.top, client.right, client.bottom);
  pDC->FillSolidRect(&rectWindow, m_pSkin->GetBackgroundColor());
  const COLORREF face = GetSysColor(COLOR_3DFACE);
  CRect r = rectWindow;
  pDC->Draw3dRect(&r, face, face);
  r.DeflateRect(1, 1);
  pDC->Draw3dRect(&r, face, face);
  for (POINT p : {POINT{r.left, r.top}, POINT{r.right - 1, r.top}, POINT{r.left, r.bottom - 1}, POINT{r.right - 1, r.bottom - 1}})
    ::SetPixel(pDC->m_hDC, p.x, p.y, face);
}

void CWKToolbarSkinXP::DrawSeparator(CDC* pDC, const CRect& rect, CWKCoolToolBar*) {
  const COLORREF colour = m_pSkin->GetLighterShadowColor();
  CRect line;
  // The shape of the rectangle decides the direction, not the bar's style, and a square counts as
  // horizontal. OnCustomDraw relies on this when it passes a full-width strip.
  if (rect.Width() >= rect.Height()) {
    const int centre = (rect.top + rect.bottom) / 2;
    line = CRect(rect.left, centre - 1, rect.right, centre);
  } else {
    const int centre = (rect.left + rect.right) / 2;
    line = CRect(centre - 1, rect.top, centre, rect.bottom);
  }
  pDC->FillSolidRect(&line, colour);
}

void CWKToolbarSkinXP::DrawCustomizedButtonMark(CDC* pDC, const CRect& rect, CWKCoolToolBar*) {
  const COLORREF text = GetSysColor(COLOR_BTNTEXT);
  CRect r = rect;
  pDC->Draw3dRect(&r, text, text);
  r.DeflateRect(1, 1);
  pDC->Draw3dRect(&r, text, text);
}

void CWKToolbarSkinXP::OnPaintControl(CWnd* pWnd) {
  // Nothing is drawn through this object. It validates the update region, without which WM_PAINT
  // would keep coming back; DrawComboBox paints through its own client device context.
  CPaintDC paint(pWnd);
  DrawComboBox(pWnd);
}

namespace {
// The mouse over the window or a window inside it.
bool CursorOver(HWND hwnd) {
  POINT p;
  ::GetCursorPos(&p);
  HWND under = ::WindowFromPoint(p);
  return under && (under == hwnd || ::IsChild(hwnd, under));
}
bool FocusIn(HWND hwnd) {
  HWND focus = ::GetFocus();
  return focus && (focus == hwnd || ::IsChild(hwnd, focus));
}
void FrameBox(HDC dc, const RECT& r, COLORREF colour) {
  HBRUSH brush = ::CreateSolidBrush(colour);
  ::FrameRect(dc, &r, brush);
  ::DeleteObject(brush);
}
}  // namespace

void CWKToolbarSkinXP::DrawComboBox(CWnd* pCombo) {
  CClientDC dc(pCombo);
  HDC h = dc.m_hDC;
  CRect client;
  pCombo->GetClientRect(&client);
  // A combo box window also holds its dropped list: the look covers the field only.
  if (vx::frames::IsWindowClass(pCombo->m_hWnd, "ComboBox") && (pCombo->GetStyle() & 3) != CBS_SIMPLE)
    client.bottom = std::min<LONG>(client.bottom, client.top + LONG(pCombo->SendMessage(CB_GETITEMHEIGHT, WPARAM(-1))) + 6);
  dc.FillSolidRect(&client, m_pSkin->GetBackgroundColor());

  CRect edit = client;
  // The right inset follows the height, so the button part grows with it. For a field of 100 by 22
  // the edit part becomes (3, 3, 80, 19) and the button below (82, 2, 97, 20). Clipping the edit
  // part out keeps the later fills and frames off it.
  edit.DeflateRect(3, 3, client.Height() - 2, 3);
  ::ExcludeClipRect(h, edit.left, edit.top, edit.right, edit.bottom);
  CRect edge(edit.left - 1, edit.top - 1, edit.right, edit.bottom);
  dc.FillSolidRect(&edge, GetSysColor(COLOR_WINDOW));

  CRect button = client;
  button.DeflateRect(2, 2, 3, 2);
  button.left = edit.right + 2;
  FrameBox(h, button, GetSysColor(COLOR_WINDOW));

  const BOOL dropped = BOOL(pCombo->SendMessage(CB_GETDROPPEDSTATE));
  const bool hot = CursorOver(pCombo->m_hWnd) || FocusIn(pCombo->m_hWnd);
  if (dropped || hot) {
    CBrush fill(dropped ? m_pSkin->GetPressedItemColor() : m_pSkin->GetHotItemColor());
    CPen border(PS_SOLID, 1, m_pSkin->GetHighlightBorderColor());
    // Pen and brush are local objects, so both must leave the device context before the block ends
    // and destroys them. The brush goes back early, so the second rectangle is not drawn with the
    // state's fill.
    HGDIOBJ old_pen = ::SelectObject(h, border.m_hObject);
    HGDIOBJ old_brush = ::SelectObject(h, fill.m_hObject);
    ::Rectangle(h, button.left - 1, button.top - 1, button.right, button.bottom + 1);
    ::SelectObject(h, old_brush);
    ::Rectangle(h, edit.left, edit.top - 1, edit.right + 1, edit.bottom + 1);
    ::SelectObject(h, old_pen);
  }
  CPen arrow(PS_SOLID, 1, GetSysColor(dropped ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT));
  HGDIOBJ old_pen = ::SelectObject(h, arrow.m_hObject);
  // The arrow is three shrinking rows. LineTo leaves out its end point, so x - 2 to x + 3 paints
  // five pixels, the next row three, and SetPixel adds the tip. For the button (82, 2, 97, 20) the
  // tip is at (89, 12).
  const int x = (button.left + button.right) / 2, y = (button.top + button.bottom) / 2;
  ::MoveToEx(h, x - 2, y - 1, nullptr);
  ::LineTo(h, x + 3, y - 1);
  ::MoveToEx(h, x - 1, y, nullptr);
  ::LineTo(h, x + 2, y);
  ::SetPixel(h, x, y + 1, GetSysColor(dropped ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT));
  ::SelectObject(h, old_pen);
}

void CWKToolbarSkinXP::DrawEditFrame(CWnd* pEdit) {
  // A window device context starts at the window's corner, so the client rectangle is shifted by
  // the offset between the two and clipped out. Only the border around the text is painted.
  CWindowDC dc(pEdit);
  HDC h = dc.m_hDC;
  CRect screen;
  pEdit->GetWindowRect(&screen);
  CRect window(0, 0, screen.Width(), screen.Height());
  CRect client;
  pEdit->GetClientRect(&client);
  POINT origin = {0, 0};
  ::ClientToScreen(pEdit->m_hWnd, &origin);
  client.OffsetRect(origin.x - screen.left, origin.y - screen.top);
  ::ExcludeClipRect(h, client.left, client.top, client.right, client.bottom);
  dc.FillSolidRect(&window, m_pSkin->GetBackgroundColor());
  CRect inner = window;
  inner.DeflateRect(1, 1);
  dc.FillSolidRect(&inner, GetSysColor(COLOR_WINDOW));
  if (CursorOver(pEdit->m_hWnd) || ::GetFocus() == pEdit->m_hWnd)
    FrameBox(h, window, m_pSkin->GetHighlightBorderColor());
}

void CWKToolbarSkinXP::OnCustomDraw(NMHDR* pNotify, LRESULT* pResult, CWKCoolToolBar* pBar) {
  if (AskFrame(pNotify, pResult, pBar)) return;
  auto* cd = reinterpret_cast<NMTBCUSTOMDRAW*>(pNotify);
  if (cd->nmcd.dwDrawStage != CDDS_PREPAINT) {
    *pResult = CDRF_DODEFAULT;
    return;
  }
  // The whole bar is drawn here; the control draws nothing of its own.
  CDC* dc = CDC::FromHandle(cd->nmcd.hdc);
  CRect client;
  pBar->GetClientRect(&client);
  dc->FillSolidRect(&client, m_pSkin->GetBackgroundColor());
  for (int i = 0; i < pBar->GetCount(); ++i) {
    TBBUTTON b{};
    pBar->SendMessage(TB_GETBUTTON, WPARAM(i), reinterpret_cast<LPARAM>(&b));
    if (b.fsState & TBSTATE_HIDDEN) continue;
    CRect item;
    pBar->GetItemRect(i, &item);
    if (!(b.fsStyle & TBSTYLE_SEP)) {
      DrawButton(dc, i, b, item, pBar);
    } else if (b.fsState & TBSTATE_WRAP) {
      // A wrapped separator becomes a line across the whole bar, in a strip as high as the item is
      // wide. With a width of 8 and a bottom of 30 the strip runs from 22 to 30 and the line is
      // row 25.
      DrawSeparator(dc, CRect(client.left, item.bottom - item.Width(), client.right, item.bottom), pBar);
    } else if (item.Height() > item.Width()) {
      // Reached only by items taller than wide, so a wide place kept for a hosted window gets no
      // line.
      DrawSeparator(dc, item, pBar);
    }
  }
  // The index starts at -1, so if the control fills in nothing, no mark is drawn. For an item from
  // 40 to 63 the bar covers 60 to 63 after it, or 40 to 43 before it.
  TBINSERTMARK mark{-1, 0};
  pBar->SendMessage(TB_GETINSERTMARK, 0, reinterpret_cast<LPARAM>(&mark));
  if (mark.iButton >= 0 && mark.iButton < pBar->GetCount()) {
    CRect item;
    pBar->GetItemRect(mark.iButton, &item);
    const int x = (mark.dwFlags & TBIMHT_AFTER) ? item.right - 3 : item.left;
    CRect bar(x, item.top, x + 3, item.bottom);
    dc->FillSolidRect(&bar, GetSysColor(COLOR_BTNTEXT));
  }
  *pResult = CDRF_SKIPDEFAULT;
}

namespace {
// The drop-down arrow is the symbol font's "6" at 8 points.
HFONT ArrowFont(CDC* pDC) {
  // A negative height asks for the character height; at 96 dots per inch it is -MulDiv(8, 96, 72)
  // = -11. The caller owns the font and has to delete it.
  return ::CreateFontA(-MulDiv(8, ::GetDeviceCaps(pDC->m_hDC, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, 0, 0, 0,
                       SYMBOL_CHARSET, 0, 0, 0, 0, "Webdings");
}
}  // namespace

int CWKToolbarSkinXP::ArrowPartWidth(CDC* pDC) {
  HFONT font = ArrowFont(pDC);
  HGDIOBJ old = ::SelectObject(pDC->m_hDC, font);
  SIZE size{};
  ::GetTextExtentPoint32A(pDC->m_hDC, "6", 1, &size);
  ::SelectObject(pDC->m_hDC, old);
  ::DeleteObject(font);
  return size.cx + 4;
}

void CWKToolbarSkinXP::DrawArrow(CDC* pDC, const CRect& part, COLORREF colour) {
  HFONT font = ArrowFont(pDC);
  HGDIOBJ old = ::SelectObject(pDC->m_hDC, font);
  const int old_mode = pDC->SetBkMode(TRANSPARENT);
  const COLORREF old_colour = pDC->SetTextColor(colour);
  CRect r = part;
  pDC->DrawText("6", 1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  pDC->SetTextColor(old_colour);
  pDC->SetBkMode(old_mode);
  ::SelectObject(pDC->m_hDC, old);
  ::DeleteObject(font);
}

void CWKToolbarSkinXP::DrawButton(CDC* pDC, int index, const TBBUTTON& b, const CRect& rect, CWKCoolToolBar* pBar) {
  const bool hot = int(pBar->SendMessage(TB_GETHOTITEM)) == index;
  bool pressed = (b.fsState & TBSTATE_PRESSED) != 0;
  const bool checked = (b.fsState & TBSTATE_CHECKED) != 0;
  const bool enabled = (b.fsState & TBSTATE_ENABLED) != 0;
  bool dropped = false;
  // m_nDroppedButton holds a command id, with 0 for none. It is cleared at this paint even if the
  // hot or checked look wins below.
  if (pBar->m_nDroppedButton && pBar->m_nDroppedButton == UINT(b.idCommand)) {
    dropped = true;
    pBar->m_nDroppedButton = 0;  // drawn pressed once
  }
  const bool arrows = (b.fsStyle & TBSTYLE_DROPDOWN) && pBar->GetDropDownArrow();
  CRect arrow_part = rect;
  // Without an arrow the part is empty at the right edge, so body below gets the full width. With
  // one, a button from 10 to 50 and an 11-pixel glyph give a part from 35 and a body of 10 to 35.
  arrow_part.left = arrows ? rect.right - ArrowPartWidth(pDC) : rect.right;

  // What the state asks for: a framed fill, the image list and shadow, the text colour.
  enum class Image { Normal, Hot, HotShadowed, Disabled } image = Image::Normal;
  COLORREF fill = CLR_INVALID, text = GetSysColor(COLOR_BTNTEXT);
  // The first match wins, so the order matters: combined states come before single ones, and the
  // disabled look applies only when nothing above it does. fill stays CLR_INVALID where no frame
  // is wanted.
  if ((pressed || checked) && hot) {
    fill = m_pSkin->GetPressedItemColor();
    image = Image::Hot;
    text = GetSysColor(COLOR_HIGHLIGHTTEXT);
  } else if (checked) {
    fill = m_pSkin->GetCheckedItemColor();
  } else if (hot) {
    fill = m_pSkin->GetHotItemColor();
    image = Image::HotShadowed;
  } else if (pressed || dropped) {
    CRect r = rect;
    if (pressed) r.DeflateRect(0, 1);
    pDC->FillSolidRect(&r, m_pSkin->GetBackgroundColor());
    image = Image::HotShadowed;
  } else if (!enabled) {
    image = Image::Disabled;
    text = GetSysColor(COLOR_GRAYTEXT);
  }
  if (fill != CLR_INVALID) {
    const COLORREF border = m_pSkin->GetHighlightBorderColor();
    CRect inner = rect;
    inner.DeflateRect(1, 1);
    pDC->FillSolidRect(&inner, fill);
    pDC->Draw3dRect(&rect, border, border);
    if (arrows) pDC->Draw3dRect(&arrow_part, border, border);
  }
  if (arrows) DrawArrow(pDC, arrow_part, text);

  // The image.
  char label[256] = {};
  pBar->SendMessage(TB_GETBUTTONTEXTA, WPARAM(b.idCommand), reinterpret_cast<LPARAM>(label));
  const bool has_text = label[0] != '\0';
  const bool list = (pBar->GetStyle() & TBSTYLE_LIST) != 0;
  auto normal = reinterpret_cast<HIMAGELIST>(pBar->SendMessage(TB_GETIMAGELIST));
  int cx = 0, cy = 0;
  if (normal) ImageList_GetIconSize(normal, &cx, &cy);
  CRect body = rect;
  body.right = arrow_part.left;
  if (b.iBitmap >= 0 && normal) {
    int x, y;
    if (!has_text) {
      x = body.left + (body.Width() - cx) / 2;
      y = body.top + (body.Height() - cy) / 2;
    } else if (list) {
      x = body.left + 3;
      y = body.top + (body.Height() - cy) / 2;
    } else {
      x = body.left + (body.Width() - cx) / 2;
      y = body.top + 3;
    }
    auto hot_list = reinterpret_cast<HIMAGELIST>(pBar->SendMessage(TB_GETHOTIMAGELIST));
    if (!hot_list) hot_list = normal;
    switch (image) {
      case Image::Normal:
        ImageList_Draw(normal, b.iBitmap, pDC->m_hDC, x, y, ILD_TRANSPARENT);
        break;
      case Image::Hot:
        ImageList_Draw(hot_list, b.iBitmap, pDC->m_hDC, x, y, ILD_TRANSPARENT);
        break;
      case Image::HotShadowed: {
        // The shadow lies one pixel right and down, the image one pixel left and up, so the image
        // seems lifted.
        DrawMonoImage(pDC, hot_list, b.iBitmap, x + 1, y + 1, cx, cy);
        ImageList_Draw(hot_list, b.iBitmap, pDC->m_hDC, x - 1, y - 1, ILD_TRANSPARENT);
        break;
      }
      case Image::Disabled: {
        auto disabled = reinterpret_cast<HIMAGELIST>(pBar->SendMessage(TB_GETDISABLEDIMAGELIST));
        if (disabled) ImageList_Draw(disabled, b.iBitmap, pDC->m_hDC, x, y, ILD_TRANSPARENT);
        else DrawMonoImage(pDC, normal, b.iBitmap, x, y, cx, cy);
        break;
      }
    }
  }

  // The text.
  if (has_text) {
    CRect r = body;
    // With cy = 16 the image takes rows 3 to 18 of the button and the text below it begins at row
    // 20. In a list-style bar the text goes beside the image, 3 + cx + 6 pixels in.
    if (!list) {
      r.top += cy + 1;
      r.DeflateRect(3, 3);
    } else {
      r.left += 3 + cx + 6;
      r.right -= 3;
    }
    UINT format = DT_END_ELLIPSIS | DT_WORDBREAK | (list ? DT_VCENTER : DT_CENTER);
    // DrawText honours DT_VCENTER only together with DT_SINGLELINE, so list-style text is centred
    // vertically only when a single row is allowed.
    if (pBar->SendMessage(TB_GETTEXTROWS) <= 1) format |= DT_SINGLELINE;
    HFONT font = pBar->GetFont();
    HGDIOBJ old = font ? ::SelectObject(pDC->m_hDC, font) : nullptr;
    const int old_mode = pDC->SetBkMode(TRANSPARENT);
    const COLORREF old_colour = pDC->SetTextColor(text);
    pDC->DrawText(label, -1, &r, format);
    pDC->SetTextColor(old_colour);
    pDC->SetBkMode(old_mode);
    if (old) ::SelectObject(pDC->m_hDC, old);
  }
}

void CWKToolbarSkinXP::DrawMonoImage(CDC* pDC, HIMAGELIST list, int index, int x, int y, int cx, int cy) {
  // ImageList_GetIcon makes a new icon that has to be destroyed here, while the system colour
  // brush is shared and must not be deleted.
  HICON icon = ImageList_GetIcon(list, index, ILD_NORMAL);
  if (!icon) return;
  HBRUSH shadow = GetSysColorBrush(COLOR_BTNSHADOW);
  ::DrawStateA(pDC->m_hDC, shadow, nullptr, reinterpret_cast<LPARAM>(icon), 0, x, y, cx, cy, DST_ICON | DSS_MONO);
  ::DestroyIcon(icon);
}
