/*
 * Painting runs in two stages. WM_ERASEBKGND saves the parent's pixels under the button, and
 * DrawItem then picks a picture for the item state, loads it if it differs from the loaded one,
 * and draws it stretched or keyed over the saved pixels, followed by caption and focus rectangle.
 * The mouse messages only switch Hovering and invalidate the window; the next DrawItem turns that
 * into a picture. DrawItem is reached only while the window has the owner-draw style, which is why
 * that style is checked more than once.
 */
#include "client/core/controls/VendrixHoverButton.h"

#include "platform/gdi/gdi.h"
#include "platform/mfc/winapp.h"
#include "platform/user/user.h"

namespace {

constexpr UINT kHandCursor = 28020;
// RGB() leaves the top byte 0, so no colour made with it equals this value: white is 0x00FFFFFF,
// this is 0xFFFFFFFF.
constexpr COLORREF kNoColor = COLORREF(-1);

bool HasMargins(const RECT& r) { return r.left || r.top || r.right || r.bottom; }

}  // namespace

CVendrixHoverButton::CVendrixHoverButton() = default;

// The pictures and the captured background are CBitmap members: they go with the button.
CVendrixHoverButton::~CVendrixHoverButton() = default;

// Replaces the button type bits and keeps the other style bits. It runs at subclassing and again
// on background erase, because a later BM_SETSTYLE can put another type in place and drawing would
// then no longer reach DrawItem.
void CVendrixHoverButton::EnsureOwnerDraw() {
  if (!GetSafeHwnd()) return;
  const LONG style = ::GetWindowLongA(GetSafeHwnd(), GWL_STYLE);
  if ((style & BS_TYPEMASK) != BS_OWNERDRAW)
    ::SetWindowLongA(GetSafeHwnd(), GWL_STYLE, (style & ~LONG(BS_TYPEMASK)) | BS_OWNERDRAW);
}

void CVendrixHoverButton::PreSubclassWindow() {
  CButton::PreSubclassWindow();
  EnsureOwnerDraw();
}

// The parent's pixels under the button, taken once per position and size: moving the whole
// dialog keeps them, moving or resizing the button within its parent takes them again.
void CVendrixHoverButton::CaptureParentBackground(HDC eraseDc) {
  EnsureOwnerDraw();
  HWND parent = ::GetParent(GetSafeHwnd());
  if (!parent) return;
  RECT r;
  ::GetWindowRect(GetSafeHwnd(), &r);
  ::MapWindowPoints(nullptr, parent, reinterpret_cast<LPPOINT>(&r), 2);
  // Hover changes erase the button again at the same place. Without this test the copy would be
  // retaken with the button's own picture already on the screen.
  if (::EqualRect(&r, &BackgroundRect) && Background.m_hObject) return;
  BackgroundRect = r;
  Background.DeleteObject();
  const int w = r.right - r.left, h = r.bottom - r.top;
  // Made from the window's DC: a new memory DC holds a monochrome bitmap, and a bitmap compatible
  // with it would be monochrome too.
  Background.Attach(::CreateCompatibleBitmap(eraseDc, w, h));
  HDC parentDc = ::GetDC(parent);
  HDC memory = ::CreateCompatibleDC(eraseDc);
  HGDIOBJ old = ::SelectObject(memory, Background.m_hObject);
  ::BitBlt(memory, 0, 0, w, h, parentDc, r.left, r.top, SRCCOPY);
  ::SelectObject(memory, old);
  ::DeleteDC(memory);
  ::ReleaseDC(parent, parentDc);
}

// The order decides when several states apply: a button both pressed and focused shows
// PressedBitmap. A state without a picture of its own falls through, so a disabled button with
// DisabledBitmap 0 may show the focus, hover or normal picture.
UINT CVendrixHoverButton::ChooseBitmap(UINT state) const {
  if ((state & ODS_DISABLED) && DisabledBitmap) return DisabledBitmap;
  if ((state & ODS_SELECTED) && PressedBitmap) return PressedBitmap;
  if ((state & ODS_FOCUS) && FocusBitmap) return FocusBitmap;
  if (Hovering && HoverBitmap) return HoverBitmap;
  return NormalBitmap;
}

void CVendrixHoverButton::DrawCaptionText(HDC dc, const RECT& inset, UINT state) {
  if (!DrawCaption) return;
  CString caption;
  GetWindowText(caption);
  if (caption.IsEmpty()) return;
  const int oldMode = ::SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColor =
      (state & ODS_DISABLED) ? ::SetTextColor(dc, ::GetSysColor(COLOR_GRAYTEXT)) : ::GetTextColor(dc);
  RECT r = inset;
  if ((state & ODS_SELECTED) && !(state & ODS_DISABLED)) ::OffsetRect(&r, 2, 2);
  HGDIOBJ oldFont = ::SelectObject(dc, GetFont() ? HGDIOBJ(GetFont()) : ::GetStockObject(DEFAULT_GUI_FONT));
  ::DrawTextA(dc, caption, caption.GetLength(), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  ::SelectObject(dc, oldFont);
  ::SetTextColor(dc, oldColor);
  ::SetBkMode(dc, oldMode);
}

// The picture over the parent's background: a mask of the transparent colour cuts the picture's
// shape into the background (SRCAND), and the picture, its transparent pixels turned black, is
// laid into the hole (SRCPAINT).
void CVendrixHoverButton::DrawTransparent(HDC dc, const RECT& client) {
  const int w = client.right, h = client.bottom;
  BITMAP info{};
  ::GetObjectA(Loaded.m_hObject, sizeof info, &info);

  HDC work = ::CreateCompatibleDC(dc);
  HBITMAP workBitmap = ::CreateCompatibleBitmap(dc, w, h);
  // The previous bitmap is put back at the end, since a bitmap still selected into a DC cannot be
  // deleted.
  HGDIOBJ oldWork = ::SelectObject(work, workBitmap);
  if (BackgroundColor != kNoColor || !Background.m_hObject) {
    HBRUSH brush = ::CreateSolidBrush(BackgroundColor != kNoColor ? BackgroundColor : ::GetSysColor(COLOR_BTNFACE));
    ::FillRect(work, &client, brush);
    ::DeleteObject(brush);
  } else {
    HDC saved = ::CreateCompatibleDC(dc);
    HGDIOBJ oldSaved = ::SelectObject(saved, Background.m_hObject);
    ::BitBlt(work, 0, 0, w, h, saved, 0, 0, SRCCOPY);
    ::SelectObject(saved, oldSaved);
    ::DeleteDC(saved);
  }

  // The picture is changed in a copy, so the loaded one stays as the resource gave it.
  HDC image = ::CreateCompatibleDC(dc);
  HBITMAP imageBitmap = ::CreateCompatibleBitmap(dc, info.bmWidth, info.bmHeight);
  HGDIOBJ oldImage = ::SelectObject(image, imageBitmap);
  HDC source = ::CreateCompatibleDC(dc);
  HGDIOBJ oldSource = ::SelectObject(source, Loaded.m_hObject);
  ::BitBlt(image, 0, 0, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
  ::SelectObject(source, oldSource);
  ::DeleteDC(source);

  HDC mask = ::CreateCompatibleDC(dc);
  HBITMAP maskBitmap = ::CreateBitmap(info.bmWidth, info.bmHeight, 1, 1, nullptr);
  HGDIOBJ oldMask = ::SelectObject(mask, maskBitmap);
  // Copying colour to monochrome sets a mask bit to 1 where the pixel equals the source DC's
  // background colour. With a key of RGB(255, 0, 255), such pixels become 1 and then XOR to black;
  // others get 0, which reads back as the black text colour and leaves them unchanged.
  const COLORREF oldBack = ::SetBkColor(image, TransparentColor);
  ::BitBlt(mask, 0, 0, info.bmWidth, info.bmHeight, image, 0, 0, SRCCOPY);
  // Mask bits of 1 become the image's background colour on the way back: the transparent pixels
  // XOR themselves to black.
  ::BitBlt(image, 0, 0, info.bmWidth, info.bmHeight, mask, 0, 0, SRCINVERT);
  ::SetBkColor(image, oldBack);

  // These colours expand the mask: 1 becomes white, which SRCAND keeps as background, and 0
  // becomes black, which clears the place for the picture.
  const COLORREF oldWorkBack = ::SetBkColor(work, RGB(255, 255, 255));
  const COLORREF oldWorkText = ::SetTextColor(work, RGB(0, 0, 0));
  ::StretchBlt(work, 0, 0, w, h, mask, 0, 0, info.bmWidth, info.bmHeight, SRCAND);
  ::SetBkColor(work, oldWorkBack);
  ::SetTextColor(work, oldWorkText);
  ::StretchBlt(work, 0, 0, w, h, image, 0, 0, info.bmWidth, info.bmHeight, SRCPAINT);
  ::BitBlt(dc, 0, 0, w, h, work, 0, 0, SRCCOPY);

  ::SelectObject(mask, oldMask);
  ::DeleteObject(maskBitmap);
  ::DeleteDC(mask);
  ::SelectObject(image, oldImage);
  ::DeleteObject(imageBitmap);
  ::DeleteDC(image);
  ::SelectObject(work, oldWork);
  ::DeleteObject(workBitmap);
  ::DeleteDC(work);
}

void CVendrixHoverButton::DrawItem(LPDRAWITEMSTRUCT item) {
  const UINT state = item->itemState;
  const UINT wanted = ChooseBitmap(state);
  if (wanted && wanted != LoadedId) {
    HBITMAP fresh = ::LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(wanted));
    // A failed load keeps the old picture and LoadedId, so the next draw tries again.
    if (fresh) {
      Loaded.DeleteObject();
      Loaded.Attach(fresh);
      LoadedId = wanted;
    }
  }
  // Until a first picture is loaded, neither caption nor focus rectangle is drawn.
  if (!Loaded.m_hObject) return;

  HDC dc = item->hDC;
  RECT client;
  ::GetClientRect(GetSafeHwnd(), &client);
  RECT inset = client;
  ::InflateRect(&inset, -4, -4);

  if (TransparentColor == kNoColor) {
    BITMAP info{};
    ::GetObjectA(Loaded.m_hObject, sizeof info, &info);
    HDC source = ::CreateCompatibleDC(dc);
    HGDIOBJ old = ::SelectObject(source, Loaded.m_hObject);
    ::StretchBlt(dc, 0, 0, client.right, client.bottom, source, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    ::SelectObject(source, old);
    ::DeleteDC(source);
  } else {
    DrawTransparent(dc, client);
  }
  DrawCaptionText(dc, inset, state);

  if (!(state & ODS_FOCUS)) return;
  RECT focus = client;
  if (!DrawCaption) {
    if (HasMargins(FocusMargins)) {
      focus.left += FocusMargins.left;
      focus.top += FocusMargins.top;
      focus.right -= FocusMargins.right;
      focus.bottom -= FocusMargins.bottom;
    }
    if (state & ODS_SELECTED) ::OffsetRect(&focus, 2, 2);
  } else {
    CString caption;
    GetWindowText(caption);
    caption.Trim();
    HGDIOBJ oldFont = ::SelectObject(dc, GetFont() ? HGDIOBJ(GetFont()) : ::GetStockObject(DEFAULT_GUI_FONT));
    SIZE extent{};
    ::GetTextExtentPoint32A(dc, caption, caption.GetLength(), &extent);
    ::SelectObject(dc, oldFont);
    const int cx = (inset.left + inset.right) / 2, cy = (inset.top + inset.bottom) / 2;
    // The right and bottom edges add the full extent to the halved start, so odd sizes lose no
    // pixel. In a 100 by 30 button the centre is 50, 15; a 41 by 13 text gives 30, 9, 71, 22, and
    // one pixel more on each side after inflating.
    focus = {cx - extent.cx / 2, cy - extent.cy / 2, cx - extent.cx / 2 + extent.cx, cy - extent.cy / 2 + extent.cy};
    ::InflateRect(&focus, 1, 1);
  }
  ::DrawFocusRect(dc, &focus);
}

LRESULT CVendrixHoverButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MOUSEMOVE:
      // Tracking stays set until the mouse leaves, so further moves do not restart the hover
      // timer. If the call fails it stays FALSE and the next move tries again.
      if (TrackHover && !Tracking) {
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_HOVER | TME_LEAVE, GetSafeHwnd(), 1};
        Tracking = ::_TrackMouseEvent(&track);
      }
      break;
    case WM_MOUSEHOVER:
      Hovering = TRUE;
      ::InvalidateRect(GetSafeHwnd(), nullptr, TRUE);
      return 0;
    case WM_MOUSELEAVE:
      Hovering = FALSE;
      Tracking = FALSE;
      ::InvalidateRect(GetSafeHwnd(), nullptr, TRUE);
      return 0;
    case WM_ERASEBKGND:
      CaptureParentBackground(reinterpret_cast<HDC>(wParam));
      return TRUE;
    case WM_SETCURSOR:
      if (!TrackHover) return FALSE;
      ::SetCursor(::LoadCursorA(AfxGetResourceHandle(), MAKEINTRESOURCEA(kHandCursor)));
      return TRUE;
    // The owner-draw type takes the bits that would mark a default push button, so the focus
    // decides what the dialog manager is told.
    case WM_GETDLGCODE: {
      const LRESULT code = CButton::WindowProc(message, wParam, lParam);
      return code | (::GetFocus() == GetSafeHwnd() ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    }
    default:
      break;
  }
  return CButton::WindowProc(message, wParam, lParam);
}
