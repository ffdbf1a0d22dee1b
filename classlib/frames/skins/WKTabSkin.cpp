/*
 * Paints tab controls, their scroll arrows and their frames, either through the platform's default
 * handling or in a flat look. The flat paint routines draw into an off-screen buffer whose
 * destructor copies the result to the window. DrawTabs lays down the strip and page frame first,
 * then builds each tab in a second bitmap with DrawTabFace and DrawTabEdges before copying it
 * over, the selected tab last. It also subclasses the strip's up-down control when the container
 * offers a skinned spin. Pens, brushes and the font that the flat look reuses live as long as the
 * component.
 */
#include "classlib/frames/skins/WKTabSkin.h"

#include <cstring>
#include <memory>

#include "classlib/frames/controls/WKSkinnedSpinCtrl.h"
#include "classlib/frames/menus/WK3DTabViewContainer.h"
#include "classlib/frames/skins/WKSkin.h"

namespace {
void Line(HDC dc, int x1, int y1, int x2, int y2) {
  ::MoveToEx(dc, x1, y1, nullptr);
  ::LineTo(dc, x2, y2);
}

void Polyline3(HDC dc, POINT a, POINT b, POINT c) {
  ::MoveToEx(dc, a.x, a.y, nullptr);
  ::LineTo(dc, b.x, b.y);
  ::LineTo(dc, c.x, c.y);
}

void FillColour(HDC dc, const RECT& r, COLORREF colour) {
  HBRUSH b = ::CreateSolidBrush(colour);
  ::FillRect(dc, &r, b);
  ::DeleteObject(b);
}

void FrameColour(HDC dc, const RECT& r, COLORREF colour) {
  HBRUSH b = ::CreateSolidBrush(colour);
  ::FrameRect(dc, &r, b);
  ::DeleteObject(b);
}

// The skinned spin that scrolls this control's tab strip, when the control keeps one.
CWKSkinnedSpinCtrl* SpinOf(CWnd* pTabCtrl) {
  // A plain tab control yields null, so callers must test the result before using it.
  if (auto* container = DYNAMIC_DOWNCAST(CWK3DTabViewContainer, pTabCtrl)) return container->GetSkinnedSpin();
  return nullptr;
}

// A memory DC holding a bitmap compatible with `like`, of the given size.
struct Offscreen {
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  // The initialisers depend on the member order: the bitmap must exist before it is selected, and
  // the object it displaces is kept for the destructor.
  Offscreen(HDC like, int cx, int cy)
      : dc(::CreateCompatibleDC(like)), bitmap(::CreateCompatibleBitmap(like, cx, cy)), old(::SelectObject(dc, bitmap)) {}
  // The bitmap is selected out before deletion, since GDI does not delete a bitmap that is still
  // selected into a DC.
  ~Offscreen() {
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
  }
  Offscreen(const Offscreen&) = delete;
  Offscreen& operator=(const Offscreen&) = delete;
};

// A paint cycle drawn off screen: the picture goes to the window in one copy at the end.
struct BufferedPaint {
  HWND hwnd;
  PAINTSTRUCT ps;
  HDC paint;
  CRect client;
  std::unique_ptr<Offscreen> buffer;
  explicit BufferedPaint(HWND h) : hwnd(h), paint(::BeginPaint(h, &ps)) {
    ::GetClientRect(h, &client);
    buffer = std::make_unique<Offscreen>(paint, client.Width(), client.Height());
  }
  // The copy must come before EndPaint, which releases the paint DC. Because it happens on
  // destruction, every return path of a paint routine still shows what was drawn.
  ~BufferedPaint() {
    ::BitBlt(paint, 0, 0, client.Width(), client.Height(), buffer->dc, 0, 0, SRCCOPY);
    buffer.reset();
    ::EndPaint(hwnd, &ps);
  }
  BufferedPaint(const BufferedPaint&) = delete;
  BufferedPaint& operator=(const BufferedPaint&) = delete;
};

void Draw3dFrame(HDC dc, const RECT& r, COLORREF top_left, COLORREF bottom_right) {
  CDC cdc;
  cdc.Attach(dc);
  cdc.Draw3dRect(&r, top_left, bottom_right);
  // The handle is only borrowed; without Detach the CDC destructor would delete the caller's DC.
  cdc.Detach();
}
}  // namespace

namespace vx::frames {
CRect ClientRectInWindow(HWND hwnd) {
  CRect window, client;
  ::GetWindowRect(hwnd, &window);
  ::GetClientRect(hwnd, &client);
  POINT origin = {0, 0};
  ::ClientToScreen(hwnd, &origin);
  // With the window at (100, 100) on screen and its client origin at (104, 130), the client
  // rectangle is shifted by (4, 30).
  client.OffsetRect(origin.x - window.left, origin.y - window.top);
  return client;
}
}  // namespace vx::frames

// ---- Classic ----

void CWKTabSkinClassic::DrawTabs(CWnd* pTabCtrl) {
  // The platform's tab control paints its own tabs.
  pTabCtrl->Default();
}

void CWKTabSkinClassic::DrawSpin(CWnd* pSpin) { pSpin->Default(); }

void CWKTabSkinClassic::DrawBorder(CDC* pDC, const CRect& rect, CWnd*) {
  pDC->Draw3dRect(&rect, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_3DHILIGHT));
}

void CWKTabSkinClassic::DrawNonClient(CWnd* pWnd) { pWnd->Default(); }

// ---- XP ----

CWKTabSkinXP::CWKTabSkinXP(CWKSkinXP* skin) : CWKSkinXPComponent(skin) {
  // These objects are created once and reused by every paint until the destructor deletes them.
  // The skin passed in must already be able to answer GetDimTextColor.
  m_hShadowPen = ::CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  NONCLIENTMETRICSA metrics{};
  metrics.cbSize = sizeof metrics;
  ::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  m_hFont = ::CreateFontIndirectA(&metrics.lfMenuFont);
  m_hDimBrush = ::CreateSolidBrush(skin->GetDimTextColor());
  m_hDimPen = ::CreatePen(PS_SOLID, 1, skin->GetDimTextColor());
}

CWKTabSkinXP::~CWKTabSkinXP() {
  ::DeleteObject(m_hShadowPen);
  ::DeleteObject(m_hFont);
  ::DeleteObject(m_hDimBrush);
  ::DeleteObject(m_hDimPen);
}

void CWKTabSkinXP::DrawTabs(CWnd* pWnd) {
  auto* pTab = static_cast<CTabCtrl*>(pWnd);
  HWND hwnd = pWnd->m_hWnd;
  BufferedPaint painting(hwnd);
  const CRect& client = painting.client;
  // As large as the client area, so a tab is drawn at the same coordinates in both bitmaps and no
  // offsets are needed.
  Offscreen one_tab(painting.paint, client.Width(), client.Height());
  HDC mem = painting.buffer->dc, single = one_tab.dc;

  // The strip's scroll arrows are drawn by the skin once the spin takes the up-down over.
  CWKSkinnedSpinCtrl* spin = SpinOf(pWnd);
  // The tab control creates its up-down only when the tabs do not fit, so the search is repeated
  // at each paint until one is found. Once the spin has a window handle the search is skipped.
  if (spin && !spin->m_hWnd) {
    for (HWND child = ::GetWindow(hwnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
      char name[17] = {};
      ::GetClassNameA(child, name, sizeof name);
      // The class name has 15 characters, so comparing 16 includes the terminator and accepts only
      // an exact match.
      if (std::strncmp(name, "msctls_updown32", 16) == 0) {
        spin->SubclassWindow(child);
        break;
      }
    }
  }

  FillColour(mem, client, GetSysColor(COLOR_BTNFACE));
  CRect display = client;
  // With FALSE the message turns the control's client rectangle into the display area left over
  // beside the tabs.
  pTab->SendMessage(TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
  CRect frame;
  if (auto* container = DYNAMIC_DOWNCAST(CWK3DTabViewContainer, pWnd)) {
    frame = container->GetPageRect();
    // Grown by one pixel so that the frame runs just outside the page instead of over its edge.
    frame.InflateRect(1, 1);
  } else {
    frame = display;
    frame.bottom -= 1;
  }
  FrameColour(mem, frame, GetSysColor(COLOR_BTNSHADOW));

  const BOOL bottom = (pWnd->GetStyle() & TCS_BOTTOM) != 0;
  // With a single row, the area behind the tabs gets the light colour and a base line towards the
  // page. For tabs on top and display.top at 24, the fill covers rows 0 to 20 and the white line
  // lies on row 21.
  if (pTab->SendMessage(TCM_GETROWCOUNT) <= 1) {
    HGDIOBJ old_pen;
    if (bottom) {
      FillColour(mem, CRect(client.left, display.bottom + 3, client.right, client.bottom), m_pSkin->GetLightFaceColor());
      old_pen = ::SelectObject(mem, ::GetStockObject(BLACK_PEN));
      Line(mem, client.left, display.bottom + 2, client.right, display.bottom + 2);
    } else {
      FillColour(mem, CRect(client.left, client.top, client.right, display.top - 3), m_pSkin->GetLightFaceColor());
      old_pen = ::SelectObject(mem, ::GetStockObject(WHITE_PEN));
      Line(mem, client.left, display.top - 3, client.right, display.top - 3);
    }
    ::SelectObject(mem, old_pen);
  }

  CRect spin_rect;
  const BOOL spin_visible = spin && spin->m_hWnd && ::IsWindowVisible(spin->m_hWnd);
  if (spin_visible) {
    ::GetWindowRect(spin->m_hWnd, &spin_rect);
    ::ScreenToClient(hwnd, reinterpret_cast<POINT*>(&spin_rect.left));
    ::ScreenToClient(hwnd, reinterpret_cast<POINT*>(&spin_rect.right));
  }

  const int count = pTab->GetItemCount();
  const int selected = int(pTab->SendMessage(TCM_GETCURSEL));
  auto draw_one = [&](int i) {
    CRect r;
    // A tab whose rectangle cannot be obtained is skipped.
    if (!pTab->SendMessage(TCM_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&r))) return;
    ::BitBlt(single, r.left, r.top, r.Width(), r.Height(), mem, r.left, r.top, SRCCOPY);
    CDC dc;
    dc.Attach(single);
    DrawTabFace(&dc, pTab, i, r, i == selected);
    DrawTabEdges(&dc, pTab, i, r, i == selected, display);
    // Detach comes before the early return below, as the DC belongs to one_tab.
    dc.Detach();
    if (spin_visible) {
      // Tabs beyond the arrows are not shown; one reaching under them is cut at their edge.
      if (r.left > spin_rect.left || r.right <= client.left + 3) return;
      // The cut is made after the tab is drawn, so its label stays centred on the full width. With
      // the arrows at 150, a tab from 130 to 170 is copied only up to 150, and one starting at 160
      // is left out.
      if (r.right > spin_rect.left) r.right = spin_rect.left;
    }
    ::BitBlt(mem, r.left, r.top, r.Width(), r.Height(), single, r.left, r.top, SRCCOPY);
  };
  for (int i = 0; i < count; ++i)
    if (i != selected) draw_one(i);
  // Painted last so that it lies over its neighbours.
  if (selected >= 0 && selected < count) draw_one(selected);

}

void CWKTabSkinXP::DrawTabFace(CDC* pDC, CTabCtrl* pTab, int index, const CRect& rect, BOOL bSelected) {
  HDC dc = pDC->m_hDC;
  FillColour(dc, rect, bSelected ? GetSysColor(COLOR_BTNFACE) : m_pSkin->GetLightFaceColor());
  char text[256] = {};
  TCITEMA item{};
  item.mask = TCIF_TEXT | TCIF_IMAGE;
  item.pszText = text;
  // One less than the buffer, which leaves its last byte as a terminator.
  item.cchTextMax = 255;
  pTab->GetItem(index, &item);
  CRect r = rect;
  r.top += 3;
  HIMAGELIST images = reinterpret_cast<HIMAGELIST>(pTab->SendMessage(TCM_GETIMAGELIST));
  if (images && item.iImage >= 0) {
    int cx = 0, cy = 0;
    ::ImageList_GetIconSize(images, &cx, &cy);
    ::ImageList_Draw(images, item.iImage, dc, r.left + 3, r.top - 1, ILD_TRANSPARENT);
    // The label is centred in what remains beside the image: a 16 pixel image drawn at left + 3
    // ends at left + 19, where the text area begins.
    r.left += cx + 3;
  }
  const int old_mode = ::SetBkMode(dc, TRANSPARENT);
  const COLORREF old_colour = ::SetTextColor(dc, bSelected ? GetSysColor(COLOR_BTNTEXT) : m_pSkin->GetDimTextColor());
  HGDIOBJ old_font = ::SelectObject(dc, m_hFont);
  ::DrawTextA(dc, text, -1, &r, DT_CENTER);
  ::SelectObject(dc, old_font);
  ::SetTextColor(dc, old_colour);
  ::SetBkMode(dc, old_mode);
  if (bSelected && !(pTab->GetStyle() & TCS_FOCUSNEVER)) {
    CRect focus = rect;
    focus.DeflateRect(2, 2);
    ::DrawFocusRect(dc, &focus);
  }
}

void CWKTabSkinXP::DrawTabEdges(CDC* pDC, CTabCtrl* pTab, int index, const CRect& r, BOOL bSelected,
                                const CRect& display) {
  HDC dc = pDC->m_hDC;
  HGDIOBJ old_pen = ::SelectObject(dc, m_hShadowPen);
  const int selected = int(pTab->SendMessage(TCM_GETCURSEL));
  // The divider is left out before the selected tab, which draws a left edge of its own.
  if (!bSelected && index + 1 != selected) Line(dc, r.right - 1, r.top + 3, r.right - 1, r.bottom - 3);
  const BOOL bottom = (pTab->GetStyle() & TCS_BOTTOM) != 0;
  if (!bottom && !bSelected) {
    // The distance to the page tells which row the tab is in. For a height of 20, a gap above 23
    // means a row further from the page and a gap below 1 a tab at or beyond the page's top; both
    // get a shadow line. Anything between borders the page and continues the white base line.
    const int gap = display.top - r.top;
    if (gap > r.Height() + 3) {
      Line(dc, r.left, r.bottom - 1, r.right, r.bottom - 1);
    } else if (gap < 1) {
      Line(dc, r.left, r.top, r.right, r.top);
    } else {
      ::SelectObject(dc, ::GetStockObject(WHITE_PEN));
      Line(dc, r.left, r.bottom - 1, r.right, r.bottom - 1);
    }
  } else if (!bottom) {
    ::SelectObject(dc, ::GetStockObject(WHITE_PEN));
    // Left, top and right edges only: the bottom stays open so that the tab runs into its page.
    Polyline3(dc, {r.left, r.bottom - 1}, {r.left, r.top}, {r.right, r.top});
    ::SelectObject(dc, ::GetStockObject(BLACK_PEN));
    Line(dc, r.right - 1, r.top + 1, r.right - 1, r.bottom - 1);
  } else if (!bSelected) {
    // The mirror of the case above: a gap of 0 to 3 marks the row next to the page, whose black
    // line continues the base line. At a gap of 2 it falls exactly on display.bottom + 2.
    const int gap = r.top - display.bottom;
    if (gap > 3) {
      Line(dc, r.left, r.top, r.right, r.top);
    } else if (gap < 0) {
      Line(dc, r.left, r.bottom - 1, r.right, r.bottom - 1);
    } else {
      ::SelectObject(dc, ::GetStockObject(BLACK_PEN));
      Line(dc, r.left, r.top, r.right, r.top);
    }
  } else {
    ::SelectObject(dc, ::GetStockObject(WHITE_PEN));
    // The white line ends at the bottom left corner, and changing pens does not move the current
    // position, so the black LineTo below carries on from there.
    Line(dc, r.left, r.top, r.left, r.bottom - 1);
    ::SelectObject(dc, ::GetStockObject(BLACK_PEN));
    ::LineTo(dc, r.right, r.bottom - 1);
    Line(dc, r.right - 1, r.top, r.right - 1, r.bottom - 1);
  }
  ::SelectObject(dc, old_pen);
}

void CWKTabSkinXP::DrawSpin(CWnd* pSpin) {
  HWND hwnd = pSpin->m_hWnd;
  BufferedPaint painting(hwnd);
  const CRect& client = painting.client;
  HDC mem = painting.buffer->dc;
  FillColour(mem, client, m_pSkin->GetLightFaceColor());

  CRect area = client;
  HWND parent = ::GetParent(hwnd);
  // Two rows are kept free on the side facing the page, which is the top for bottom tabs' opposite
  // case and the bottom edge otherwise handled here by the parent's style.
  if (parent && (::GetWindowLongA(parent, GWL_STYLE) & TCS_BOTTOM))
    area.bottom -= 2;
  else
    area.top += 2;
  area.right -= 2;
  const CRect halves[2] = {CRect(area.left, area.top, area.left + area.Width() / 2, area.bottom),
                           CRect(area.left + area.Width() / 2, area.top, area.right, area.bottom)};

  // The low word holds the position and is read as signed; the high word only reports an error.
  const int pos = int(short(LOWORD(pSpin->SendMessage(UDM_GETPOS))));
  int lower = 0, upper = 0;
  pSpin->SendMessage(UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper));
  // At position 0 with an upper limit of 4, the left arrow is drawn hollow and the right one
  // filled.
  const BOOL can_move[2] = {pos != 0, pos != upper};

  POINT cursor;
  ::GetCursorPos(&cursor);
  ::ScreenToClient(hwnd, &cursor);
  const BOOL button_down = ::GetKeyState(VK_LBUTTON) < 0;

  HGDIOBJ old_pen = ::SelectObject(mem, m_hDimPen);
  for (int side = 0; side < 2; ++side) {
    const CRect& half = halves[side];
    const int cx = (half.left + half.right) / 2, cy = (half.top + half.bottom) / 2;
    // Four points, the last closing the outline: the point of the arrow faces its direction.
    POINT tri[4];
    if (side == 0) {
      // For a centre of (10, 8) the tip is at (8, 8) and the back edge runs from (12, 4) to (12,
      // 12).
      tri[0] = {cx - 2, cy};
      tri[1] = {cx + 2, cy - 4};
      tri[2] = {cx + 2, cy + 4};
    } else {
      tri[0] = {cx + 2, cy};
      tri[1] = {cx - 2, cy - 4};
      tri[2] = {cx - 2, cy + 4};
    }
    tri[3] = tri[0];
    HGDIOBJ old_brush = ::SelectObject(mem, can_move[side] ? m_hDimBrush : ::GetStockObject(NULL_BRUSH));
    ::Polygon(mem, tri, 4);
    ::SelectObject(mem, old_brush);
    if (can_move[side] && ::PtInRect(&half, cursor)) {
      CRect edge = half;
      edge.DeflateRect(1, 1);
      const COLORREF white = RGB(255, 255, 255), black = RGB(0, 0, 0);
      // Only an arrow that can move gets an edge under the cursor: raised normally, sunken while
      // the left button is down, by swapping the two colours.
      Draw3dFrame(mem, edge, button_down ? black : white, button_down ? white : black);
    }
  }
  ::SelectObject(mem, old_pen);
}

void CWKTabSkinXP::DrawBorder(CDC* pDC, const CRect& rect, CWnd*) {
  pDC->Draw3dRect(&rect, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW));
}

void CWKTabSkinXP::DrawNonClient(CWnd* pWnd) {
  // Default paints the standard frame first, and the two flat rings then go over its outer pixels.
  pWnd->Default();
  HWND hwnd = pWnd->m_hWnd;
  HDC dc = ::GetWindowDC(hwnd);
  CRect window;
  ::GetWindowRect(hwnd, &window);
  window.OffsetRect(-window.left, -window.top);
  // The client area is clipped out so that a border thinner than two pixels does not let the rings
  // run into it.
  const CRect client = vx::frames::ClientRectInWindow(hwnd);
  ::ExcludeClipRect(dc, client.left, client.top, client.right, client.bottom);
  FrameColour(dc, window, GetSysColor(COLOR_BTNFACE));
  window.DeflateRect(1, 1);
  FrameColour(dc, window, GetSysColor(COLOR_3DDKSHADOW));
  ::ReleaseDC(hwnd, dc);
}

void CWKTabSkinXP::AdjustPageRect(CRect& rect, int nAmount, CWnd* pTabCtrl) {
  CRect client, display;
  pTabCtrl->GetClientRect(&client);
  display = client;
  pTabCtrl->SendMessage(TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
  // A margin under 8 pixels is taken as a plain border and a wider one as the tab strip. With
  // margins of 4 on the left and 24 on top and an amount of 2, the left edge moves out by 2 and
  // the top stays.
  if (display.left - client.left < 8) rect.left -= nAmount;
  if (display.top - client.top < 8) rect.top -= nAmount;
  if (client.right - display.right < 8) rect.right += nAmount;
  if (client.bottom - display.bottom < 8) rect.bottom += nAmount;
}
