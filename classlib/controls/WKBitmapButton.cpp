/*
 * Implements an owner-drawn button that shows an image and a caption, with optional toggle states,
 * drop-down arrow, hover look and transparent background. LoadBitmap fills an image list with the
 * normal, grey and embossed looks; DrawItem divides the area with DistributeSpace and paints the
 * parts into an off-screen bitmap before copying it to the screen. WindowProc drops input while
 * the button does not accept it, follows the mouse through capture, and changes the toggle state
 * before the base class reports a click. Caption and tool tip share the window text, separated by
 * a newline.
 */
#include "classlib/controls/WKBitmapButton.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "platform/kernel/resources.h"
#include "platform/mfc/winapp.h"
#include "platform/user/draw_state.h"
#include "platform/user/icons.h"

// The framework's button keeps no class record of its own: the chain goes on at CWnd.
IMPLEMENT_DYNAMIC(CWKBitmapButton, CWnd)

namespace {

// The header of bitmaps in the older 12-byte form.
struct CoreHeader {
  DWORD bcSize;
  WORD bcWidth;
  WORD bcHeight;
  WORD bcPlanes;
  WORD bcBitCount;
};

// Both bits of a pair together stand for centred. The getters also return the full mask when
// neither bit is set, so the layout code has one value to compare with.
constexpr DWORD kHorizontalBits = BS_LEFT | BS_RIGHT;  // 0x300
constexpr DWORD kVerticalBits = BS_TOP | BS_BOTTOM;    // 0xC00
// The multi-line shape search gives up after this many measurements.
constexpr int kMaxShapePasses = 32;

// The face colour of flat buttons and of the embossed image's backdrop, shared by all buttons and
// read again when the system colours change.
COLORREF& CachedButtonFace() {
  // Read from the system on the first call only; WM_SYSCOLORCHANGE writes the new colour through
  // the returned reference.
  static COLORREF face = ::GetSysColor(COLOR_BTNFACE);
  return face;
}

// Marlett is a symbol font whose digits are drawn as window symbols, so it needs SYMBOL_CHARSET.
// The caller owns the font and deletes it.
HFONT CreateArrowFont() {
  LOGFONTA lf = {};
  lf.lfHeight = ::GetSystemMetrics(SM_CYMENUCHECK);
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = SYMBOL_CHARSET;
  std::strcpy(lf.lfFaceName, "Marlett");
  return ::CreateFontIndirectA(&lf);
}

// Grey level of a colour as the button's grey image shows it: four steps.
BYTE GreyStep(BYTE red, BYTE green, BYTE blue) {
  // The weights add up to 255, which keeps g between 0 and 255. RGB(200, 100, 50) gives (15400 +
  // 15300 + 1250) / 255 = 125, which falls in the second step and becomes 128.
  int g = (77 * red + 153 * green + 25 * blue) / 255;
  return g < 64 ? 0 : g < 160 ? 128 : g < 224 ? 192 : 255;
}

// A bitmap of the display's depth (a memory DC would make monochrome ones).
HBITMAP DisplayBitmap(int width, int height) {
  // No pixels are passed in, so the content is undefined until the caller fills it; the caller
  // also deletes the bitmap.
  BITMAPINFOHEADER h = {};
  h.biSize = sizeof(h);
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = 32;
  return ::CreateDIBitmap(nullptr, &h, 0, nullptr, nullptr, DIB_RGB_COLORS);
}

// Carries the text and its format through the LPARAM of the two drawing callbacks. It points at
// the caller's string, so it is valid only while the drawing call runs.
struct DisabledText {
  const CString* text;
  UINT format;
};

BOOL CALLBACK DrawDisabledText(HDC dc, LPARAM data, WPARAM, int cx, int cy) {
  auto* t = reinterpret_cast<const DisabledText*>(data);
  RECT r = {0, 0, cx, cy};
  ::DrawTextA(dc, *t->text, t->text->GetLength(), &r, t->format);
  return TRUE;
}

BOOL CALLBACK GrayTextProc(HDC dc, LPARAM data, int) {
  auto* t = reinterpret_cast<const DisabledText*>(data);
  // This callback is used without the size that DrawDisabledText receives, so the clip box of the
  // DC serves as the text rectangle.
  RECT r;
  ::GetClipBox(dc, &r);
  ::DrawTextA(dc, *t->text, t->text->GetLength(), &r, t->format);
  return TRUE;
}

}  // namespace

CWKBitmapButton::CWKBitmapButton() : m_nArrowWidth(GetDropDownArrowWidth()) {}

CWKBitmapButton::~CWKBitmapButton() {
  m_images.DeleteImageList();
  if (m_toolTip.m_hWnd) m_toolTip.DestroyWindow();
  m_font.DeleteObject();
  m_palette.DeleteObject();
  if (m_animation.m_hWnd) m_animation.DestroyWindow();
}

// Measures the down arrow's character in a font as high as a menu check mark. The right arrow is
// drawn within the same width. The result is 0 if the measurement fails.
int CWKBitmapButton::GetDropDownArrowWidth() {
  HDC dc = ::GetDC(nullptr);
  HFONT font = CreateArrowFont();
  HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
  int width = 0;
  ::GetCharWidthA(dc, '6', '6', &width);
  if (old) ::SelectObject(dc, old);
  if (font) ::DeleteObject(font);
  ::ReleaseDC(nullptr, dc);
  return width;
}

BOOL CWKBitmapButton::PreCreateWindow(CREATESTRUCTA& cs) {
  cs.style |= BS_OWNERDRAW;
  return CButton::PreCreateWindow(cs);
}

// A button of a dialog template exists before it is attached; it draws its image only once it is
// owner-drawn, as a button this class creates is made. Its alignment bits stay.
void CWKBitmapButton::PreSubclassWindow() {
  // The button type is a number in the low bits, not a set of flags, so the old one is cleared
  // first. OR-ing BS_OWNERDRAW (11) onto BS_GROUPBOX (7) would give 15, another type altogether.
  const DWORD style = GetStyle();
  if ((style & BS_TYPEMASK) != BS_OWNERDRAW)
    ::SetWindowLongA(m_hWnd, GWL_STYLE, LONG((style & ~DWORD(BS_TYPEMASK)) | BS_OWNERDRAW));
  CButton::PreSubclassWindow();
}

BOOL CWKBitmapButton::PreTranslateMessage(MSG* msg) {
  if (m_toolTip.m_hWnd) {
    m_toolTip.m_bActive = TRUE;
    m_toolTip.RelayEvent(msg);
  }
  return CButton::PreTranslateMessage(msg);
}

// ---- Loading -------------------------------------------------------------------------------

BOOL CWKBitmapButton::LoadBitmap(LPCSTR resource, BOOL resize, COLORREF mask) {
  // The old images and palette go first, so a load that fails after this point leaves the image
  // list empty.
  m_images.DeleteImageList();
  m_palette.DeleteObject();
  HINSTANCE module = AfxGetResourceHandle();
  HRSRC found = ::FindResourceA(module, resource, MAKEINTRESOURCEA(2));
  HGLOBAL loaded = found ? ::LoadResource(module, found) : nullptr;
  const BYTE* bytes = loaded ? static_cast<const BYTE*>(::LockResource(loaded)) : nullptr;
  DWORD size = found ? ::SizeofResource(module, found) : 0;
  if (!bytes || size < sizeof(CoreHeader)) return FALSE;
  std::vector<BYTE> normal(bytes, bytes + size);
  // The first four bytes of the resource give the header's size, which tells the 12-byte form from
  // the longer ones. They are copied out because the byte buffer is not typed as a header.
  DWORD header_size;
  std::memcpy(&header_size, normal.data(), 4);
  bool core = header_size == sizeof(CoreHeader);
  if (!core && (header_size < sizeof(BITMAPINFOHEADER) || size < header_size)) return FALSE;
  int width, height, bits;
  DWORD colours_used = 0;
  if (core) {
    CoreHeader h;
    std::memcpy(&h, normal.data(), sizeof(h));
    width = h.bcWidth;
    height = h.bcHeight;
    bits = h.bcBitCount;
  } else {
    BITMAPINFOHEADER h;
    std::memcpy(&h, normal.data(), sizeof(h));
    width = h.biWidth;
    // A negative height marks rows stored from the top down; the image's size is the absolute
    // value.
    height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    bits = h.biBitCount;
    colours_used = h.biClrUsed;
  }
  // A table shorter than the bit count allows (biClrUsed) is honoured, so the pixels are found.
  int entries = bits <= 8 ? int(colours_used && colours_used < (1u << bits) ? colours_used : 1u << bits) : 0;
  size_t entry_size = core ? 3 : 4;
  // The pixels follow the header and the colour table. An 8-bit image with a 40-byte header and a
  // full table starts at 40 + 256 * 4 = 1064; a 4-bit one with the 12-byte header starts at 12 +
  // 16 * 3 = 60.
  size_t bits_offset = header_size + entries * entry_size;
  if (!core && ((const BITMAPINFOHEADER*)normal.data())->biCompression == BI_BITFIELDS) bits_offset += 12;
  // The loops over the colour table read up to this offset, so the check has to stay ahead of
  // them.
  if (bits_offset > size || width <= 0 || height <= 0) return FALSE;

  if (bits <= 8) {
    std::vector<BYTE> pal(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * entries);
    auto* lp = reinterpret_cast<LOGPALETTE*>(pal.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = WORD(entries);
    for (int i = 0; i < entries; ++i) {
      const BYTE* e = normal.data() + header_size + i * entry_size;  // blue, green, red
      lp->palPalEntry[i] = {e[2], e[1], e[0], 0};
    }
    m_palette.CreatePalette(lp);
  }
  // Made at the display's depth; the colours come from each bitmap's own table.
  auto make = [&](const std::vector<BYTE>& dib) {
    return ::CreateDIBitmap(nullptr, reinterpret_cast<const BITMAPINFOHEADER*>(dib.data()), CBM_INIT,
                            dib.data() + bits_offset, reinterpret_cast<const BITMAPINFO*>(dib.data()), DIB_RGB_COLORS);
  };
  CBitmap normal_bitmap, grey_bitmap;
  normal_bitmap.Attach(make(normal));
  // The grey image is made by rewriting the colour table alone; the pixels are indexes and stay as
  // they are. Images of more than 8 bits have no table and so get no grey version.
  if (bits <= 8) {
    std::vector<BYTE> grey = normal;
    for (int i = 0; i < entries; ++i) {
      BYTE* e = grey.data() + header_size + i * entry_size;
      // The mask colour keeps its value, because the image list finds the transparent pixels of
      // the grey image by that same colour.
      if (RGB(e[2], e[1], e[0]) == mask) continue;
      BYTE g = GreyStep(e[2], e[1], e[0]);
      e[0] = e[1] = e[2] = g;
    }
    grey_bitmap.Attach(make(grey));
  }
  if (!normal_bitmap.m_hObject) return FALSE;

  // The order of adding sets the indexes DrawImage uses. An image with a colour table gives normal
  // 0, grey 1 and embossed 2; a deeper one gives normal 0 and embossed 1.
  m_images.Create(width, height, ILC_COLORDDB | (mask == CLR_NONE ? 0 : ILC_MASK), 0, 5);
  m_images.Add(&normal_bitmap, mask);
  if (grey_bitmap.m_hObject) m_images.Add(&grey_bitmap, mask);

  // The embossed look of a disabled button, drawn on the face colour.
  HICON icon = m_images.ExtractIcon(0);
  if (icon) {
    HDC mem = ::CreateCompatibleDC(nullptr);
    HBITMAP embossed = DisplayBitmap(width, height);
    HGDIOBJ old = ::SelectObject(mem, embossed);
    RECT all = {0, 0, width, height};
    HBRUSH face = ::CreateSolidBrush(CachedButtonFace());
    ::FillRect(mem, &all, face);
    ::DeleteObject(face);
    ::DrawStateA(mem, nullptr, nullptr, reinterpret_cast<LPARAM>(icon), 0, 0, 0, width, height,
                 DST_ICON | DSS_DISABLED);
    ::SelectObject(mem, old);
    ::DeleteDC(mem);
    ICONINFO info = {};
    if (::GetIconInfo(icon, &info)) {
      // The embossed picture takes over the mask of the normal icon, so the same pixels stay
      // transparent. CreateIconIndirect copies both bitmaps, which is why they can be deleted
      // below.
      ICONINFO made = {TRUE, 0, 0, info.hbmMask, embossed};
      HICON embossed_icon = ::CreateIconIndirect(&made);
      if (embossed_icon) {
        // Index -1 appends the icon instead of replacing an image.
        m_images.Replace(-1, embossed_icon);
        ::DestroyIcon(embossed_icon);
      }
      // GetIconInfo hands out new bitmaps that the caller has to delete.
      if (info.hbmColor) ::DeleteObject(info.hbmColor);
      if (info.hbmMask) ::DeleteObject(info.hbmMask);
    }
    ::DeleteObject(embossed);
    ::DestroyIcon(icon);
  }

  // A still image replaces a running animation. The animation window has to go before
  // SizeToContent, since GetImageSize prefers that window's size to the image list's.
  if (m_animation.m_hWnd) {
    m_animation.Close();
    m_animation.DestroyWindow();
  }
  m_bAnimationPlaying = FALSE;
  if (resize && m_hWnd) SizeToContent();
  return TRUE;
}

// ---- Alignment, texts, tip -----------------------------------------------------------------

void CWKBitmapButton::SetHorizontalAlignment(DWORD alignment) {
  // Centring is stored as no bits at all: passing 0x300 writes 0, and GetHorizontalAlignment gives
  // 0x300 back. SetVerticalAlignment does the same with its own pair. Nothing is redrawn when the
  // stored bits already match.
  alignment &= kHorizontalBits;
  if (alignment == kHorizontalBits) alignment = 0;
  DWORD style = GetStyle();
  if ((style & kHorizontalBits) == alignment) return;
  ::SetWindowLongA(m_hWnd, GWL_STYLE, LONG((style & ~kHorizontalBits) | alignment));
  Invalidate();
}

DWORD CWKBitmapButton::GetHorizontalAlignment() const {
  DWORD bits = GetStyle() & kHorizontalBits;
  return bits == BS_LEFT || bits == BS_RIGHT ? bits : kHorizontalBits;
}

void CWKBitmapButton::SetVerticalAlignment(DWORD alignment) {
  alignment &= kVerticalBits;
  if (alignment == kVerticalBits) alignment = 0;
  DWORD style = GetStyle();
  if ((style & kVerticalBits) == alignment) return;
  ::SetWindowLongA(m_hWnd, GWL_STYLE, LONG((style & ~kVerticalBits) | alignment));
  Invalidate();
}

DWORD CWKBitmapButton::GetVerticalAlignment() const {
  DWORD bits = GetStyle() & kVerticalBits;
  return bits == BS_TOP || bits == BS_BOTTOM ? bits : kVerticalBits;
}

// Gives the part of the window text before the first newline; GetToolTipText gives the rest.
// "Open\nOpens a document" yields the caption "Open" and the tip "Opens a document".
CString CWKBitmapButton::GetText() const {
  CString all;
  GetWindowText(all);
  int nl = all.Find('\n');
  return nl < 0 ? all : all.Left(nl);
}

CString CWKBitmapButton::GetToolTipText() const {
  CString all;
  GetWindowText(all);
  int nl = all.Find('\n');
  return nl < 0 ? CString() : all.Mid(nl + 1);
}

// Replaces the caption and puts the present tip back behind it. A newline within `text` would
// itself begin the tip. Setting the window text also brings WM_SETTEXT, which updates the tool tip
// control.
void CWKBitmapButton::SetText(LPCSTR text) {
  CString tip = GetToolTipText();
  CString all = text ? text : "";
  if (!tip.IsEmpty()) all += "\n" + tip;
  SetWindowText(all);
}

// The old tool is removed before the new one is added under the same id. With an empty tip it is
// only removed, so nothing pops up. The tool covers the client area as it is at the time of the
// call.
void CWKBitmapButton::SetToolFromText() {
  m_toolTip.DelTool(this, WKBUTTON_TOOL_ID);
  CString tip = GetToolTipText();
  if (tip.IsEmpty()) return;
  RECT client;
  GetClientRect(&client);
  m_toolTip.AddTool(this, tip, &client, WKBUTTON_TOOL_ID);
}

BOOL CWKBitmapButton::EnableToolTip(BOOL enable) {
  if (!enable) {
    if (m_toolTip.m_hWnd) {
      m_toolTip.DelTool(this, WKBUTTON_TOOL_ID);
      m_toolTip.DestroyWindow();
    }
    return TRUE;
  }
  if (m_toolTip.m_hWnd) return TRUE;
  if (!m_toolTip.Create(this)) return FALSE;
  m_toolTip.ModifyStyleEx(0, WS_EX_TOPMOST);
  SetToolFromText();
  m_toolTip.m_bActive = TRUE;
  return TRUE;
}

// ---- Sizes ---------------------------------------------------------------------------------

CSize CWKBitmapButton::GetClientSize() const {
  RECT r;
  GetClientRect(&r);
  return CSize(r.right - r.left, r.bottom - r.top);
}

CSize CWKBitmapButton::GetImageSize() const {
  if (m_animation.m_hWnd) {
    RECT r;
    m_animation.GetWindowRect(&r);
    // The extra pixel on each side of the animation matches the offset of 1 at which DrawItem
    // places its window.
    return CSize(r.right - r.left + 2, r.bottom - r.top + 2);
  }
  int cx = 0, cy = 0;
  if (m_images.GetSafeHandle() && m_images.GetImageCount() > 0 &&
      ImageList_GetIconSize(m_images.GetSafeHandle(), &cx, &cy))
    return CSize(cx, cy);
  return CSize(0, 0);
}

// Only width is taken, so the height is 0. The inflate value is subtracted, so a negative one
// widens the area: an arrow of 13 with an inflate of -4 needs 17 pixels.
CSize CWKBitmapButton::GetArrowAreaSize() const {
  return HasDropDownArrow() ? CSize(m_nArrowWidth - m_sizeArrowInflate.cx, 0) : CSize(0, 0);
}

void CWKBitmapButton::RefreshFont() {
  HFONT reported = m_hWnd ? GetFont() : nullptr;
  if (!reported) {
    m_font.DeleteObject();
    return;
  }
  // When the control already reports m_font itself, rebuilding it would delete the font in use.
  // Any other font is copied, so this object has its own to select and delete.
  if (reported == m_font.m_hObject) return;
  LOGFONTA lf = {};
  if (::GetObjectA(reported, sizeof(lf), &lf) != sizeof(lf)) return;
  m_font.DeleteObject();
  m_font.CreateFontIndirect(&lf);
}

// With `unlimited` the result is the size the text would like, for sizing the button; otherwise it
// is the room the text gets in the present client area beside the arrow, the margins and the
// image.
CSize CWKBitmapButton::GetTextSize(BOOL unlimited) {
  RefreshFont();
  CString text = GetText();
  if (text.IsEmpty()) return CSize(0, 0);
  HDC dc = ::GetDC(m_hWnd);
  HGDIOBJ old = m_font.m_hObject ? ::SelectObject(dc, m_font.m_hObject) : nullptr;
  auto measure = [&](RECT r, UINT flags) {
    ::DrawTextA(dc, text, text.GetLength(), &r, flags | DT_CALCRECT);
    return r;
  };
  RECT one = measure(RECT{0, 0, 0, 0}, DT_SINGLELINE);
  CSize result(one.right - one.left, one.bottom - one.top);
  bool multiline = (GetStyle() & BS_MULTILINE) != 0;
  if (!unlimited) {
    CRect a;
    GetClientRect(&a);
    CSize arrow = GetArrowAreaSize();
    a.right -= arrow.cx;
    a.bottom -= arrow.cy;
    ::InflateRect(&a, m_sizeTextMargin.cx, m_sizeTextMargin.cy);
    // Margins are stored as amounts for InflateRect, negative ones shrinking the rectangle;
    // negated they become positive paddings. A text margin of -4 gives tx = 4.
    int ix = -m_sizeImageMargin.cx, iy = -m_sizeImageMargin.cy, tx = -m_sizeTextMargin.cx, ty = -m_sizeTextMargin.cy;
    CSize image = GetImageSize();
    bool has_image = image.cx != 0 && image.cy != 0;
    if (has_image) {
      // Only one text margin separates text and image, so one of the two already taken off is
      // given back. In a client height of 60 with ty = 2, iy = 3 and an image of 16, 56 - (16 + 6
      // - 2) leaves 36, and 22 + 36 + 2 adds up to 60 again.
      if (GetVerticalAlignment() != kVerticalBits)
        a.bottom -= image.cy + 2 * iy - ty;
      else
        a.right -= image.cx + 2 * ix - tx;
    }
    if (a.Width() < 0 || a.Height() < 0) a.SetRectEmpty();
    if (multiline) {
      RECT r = measure(a, DT_WORDBREAK);
      result = CSize(r.right - r.left, r.bottom - r.top);
    }
    // Along the direction shared with the image the text takes all the room left over; across it,
    // only what it needs, cut to the room there is.
    if (has_image) {
      if (GetVerticalAlignment() == kVerticalBits)
        result = CSize(a.Width(), std::min(int(result.cy), a.Height()));
      else
        result = CSize(std::min(int(result.cx), a.Width()), a.Height());
    }
  } else if (multiline) {
    // Look for a shape between square and 2.6 : 1. The search is bounded and never measures one
    // width twice, so widening and narrowing cannot take turns for ever.
    RECT rect = {0, 0, one.right - one.left, one.bottom - one.top};
    RECT previous = {-1, -1, -1, -1};
    std::set<LONG> widths_tried;
    RECT r = rect;
    // Each pass wraps the text at the present width and judges the outcome. For example, 300 x 16
    // is far too wide and the next width is 200; if that wraps to 190 x 32 (ratio 5.9), the next
    // is 127; if that wraps to 120 x 48 (ratio 2.5), the search ends.
    for (int pass = 0; pass < kMaxShapePasses; ++pass) {
      widths_tried.insert(rect.right - rect.left);
      r = measure(rect, DT_WORDBREAK);
      if (::EqualRect(&r, &previous)) break;
      int w = r.right - r.left, h = r.bottom - r.top;
      if (w <= 0 || h <= 0) break;
      float ratio = float(w) / float(h);
      if (ratio < 2.6f && float(h) / float(w) < 1.0f) break;
      previous = r;
      rect = r;
      // Shapes with a ratio above 1 and below 2.6 have already left the loop, so only text at
      // least as tall as it is wide is widened here.
      if (ratio < 2.0f)
        rect.right += w / 4;
      else
        rect.right -= w / 3;
      if (widths_tried.count(rect.right - rect.left) || rect.right <= rect.left) break;
    }
    result = CSize(r.right - r.left, r.bottom - r.top);
  }
  if (old) ::SelectObject(dc, old);
  ::ReleaseDC(m_hWnd, dc);
  return result;
}

// Adds up the natural sizes of image, text and arrow with their margins. An image of 16 x 16 with
// margins of 3 and a text of 40 x 13 with margins of 4 and 2 give 22 x 22 and 44 x 17 side by
// side, so 66 x 22; stacked they give 48 x 37. GetArrowAreaSize is added to that.
CSize CWKBitmapButton::GetButtonSize() {
  CSize image = GetImageSize(), text = GetTextSize(TRUE);
  int ix = -m_sizeImageMargin.cx, iy = -m_sizeImageMargin.cy, tx = -m_sizeTextMargin.cx, ty = -m_sizeTextMargin.cy;
  int iw = image.cx, ih = image.cy, tw = text.cx, th = text.cy;
  CSize ib(0, 0), tb(0, 0), size;
  if (GetVerticalAlignment() == kVerticalBits) {
    if (iw > 0 && tw > 0) {
      ib = ih ? CSize(iw + 2 * ix, ih + 2 * iy) : CSize(iw, ih);
      // The text gets a single horizontal margin here, since the image's own margin already
      // separates the two.
      tb = th ? CSize(tw + tx, th + 2 * ty) : CSize(tw, th);
    } else if (iw <= 0) {
      tb = CSize(tw + 2 * tx, th + 2 * ty);
    } else {
      ib = CSize(iw + 2 * ix, ih + 2 * iy);
    }
    size = CSize(ib.cx + tb.cx, std::max(ib.cy, tb.cy));
  } else {
    bool has_image = iw && ih;
    if (tw && th) tb = CSize(tw + 2 * tx, th + ty + (has_image ? 0 : ty));
    if (has_image) ib = CSize(iw + 2 * ix, ih + 2 * iy);
    size = CSize(std::max(ib.cx, tb.cx), ib.cy + tb.cy);
    // Without image and text the button still keeps the size of the text margins.
    if (size.cy == 0) size.cy = 2 * ty;
    if (size.cx == 0) size.cx = 2 * tx;
  }
  CSize arrow = GetArrowAreaSize();
  return CSize(size.cx + arrow.cx, size.cy + arrow.cy);
}

void CWKBitmapButton::SizeToContent() {
  CRect before;
  GetWindowRect(&before);
  CSize size = GetButtonSize();
  // The window resizes without redrawing. The parent is then told to repaint the union of the old
  // and new rectangles, so a shrinking button leaves no remains behind.
  SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
  CRect after;
  GetWindowRect(&after);
  HWND parent = ::GetParent(m_hWnd);
  if (!parent) return;
  RECT both;
  ::UnionRect(&both, &before, &after);
  ::MapWindowPoints(nullptr, parent, reinterpret_cast<LPPOINT>(&both), 2);
  ::InvalidateRect(parent, &both, TRUE);
}

// Places image and text inside the button area. Capital letters are boxes with margins, small
// letters the content alone. In 100 x 30 with an image of 16, margins of 3 and a tx of 4, the text
// is offered 74: the boxes are 22 and 78 wide, the image starts at x = 3 and the text runs from 22
// to 96.
void CWKBitmapButton::DistributeSpace(UINT state, const CRect& button, CRect& image, CRect& text) {
  const int L = button.left, T = button.top, W = button.Width(), H = button.Height();
  const int ix = -m_sizeImageMargin.cx, iy = -m_sizeImageMargin.cy;
  const int tx = -m_sizeTextMargin.cx, ty = -m_sizeTextMargin.cy;
  CSize is = GetImageSize(), ts = GetTextSize(FALSE);
  int iw = is.cx, ih = is.cy, tw = ts.cx, th = ts.cy;
  int IW = iw, IH = ih, TW = tw, TH = th;
  auto floor0 = [](int& v) { v = std::max(v, 0); };
  const DWORD horizontal = GetHorizontalAlignment(), vertical = GetVerticalAlignment();
  int image_x, image_y, text_x, text_y;
  // Only a vertically centred button that has both parts goes this way; one with a single part is
  // placed by the stacked branch.
  if (vertical == kVerticalBits && iw >= 1 && tw > 0) {
    // Side by side.
    if (ih != 0) IW = iw + 2 * ix, IH = ih + 2 * iy;
    if (th != 0) TW = tw + tx, TH = th + 2 * ty;
    // The text is fitted first and the image gets what remains. If the text box fills the whole
    // width, IW becomes 0 and iw negative, which floor0 turns into an image that is not drawn.
    if (TW > W) TW = W, tw = W - tx;
    if (TH > H) TH = H, th = H - 2 * ty;
    if (IW > W - TW) IW = W - TW, iw = IW - 2 * ix;
    if (IH > H) IH = H, ih = H - 2 * iy;
    floor0(iw), floor0(ih), floor0(tw), floor0(th);
    // With the image squeezed out there is no neighbour to supply a margin, so the text needs its
    // own on both sides.
    if (iw == 0) tw = std::max(TW - 2 * tx, 0);
    // Right alignment swaps the two: the text comes first and the image stands at its right.
    if (horizontal == BS_RIGHT) {
      text_x = L + tx;
      image_x = TW ? L + TW + ix : L + ix;
    } else {
      image_x = L + ix;
      text_x = IW ? L + IW : L + tx;
    }
    image_y = T + (H - IH) / 2 + iy;
    text_y = T + (H - TH) / 2 + ty;
  } else {
    // Stacked.
    if (tw && th) TW = tw + 2 * tx, TH = th + ty;
    if (iw && ih) {
      IW = iw + 2 * ix, IH = ih + 2 * iy;
      if (TH > H) TH = H, th = H - ty;
    } else if (tw && th) {
      // Beside an image one vertical margin is enough; a text on its own gets the second one here.
      TH += ty;
      if (TH > H) TH = H, th = H - 2 * ty;
    }
    if (TW > W) TW = W, tw = W - 2 * tx;
    if (IW > W) IW = W, iw = W - 2 * ix;
    if (IH > H - TH) IH = H - TH, ih = IH - 2 * iy;
    floor0(iw), floor0(ih), floor0(tw), floor0(th);
    if (horizontal == BS_LEFT) {
      text_x = L + tx;
      image_x = L + ix;
    } else if (horizontal == BS_RIGHT) {
      text_x = L + W + tx - TW;
      image_x = L + W + ix - IW;
    } else {
      text_x = L + (W - TW) / 2 + tx;
      image_x = L + (W - IW) / 2 + ix;
    }
    // The image goes to the edge named by the alignment and the text to the opposite side of it; a
    // text without an image goes to that edge itself.
    if (vertical == BS_TOP) {
      image_y = T + iy;
      text_y = IH ? T + IH : T + ty;
    } else if (vertical == BS_BOTTOM) {
      image_y = T + H - ih - iy;
      text_y = IH ? T + ty : T + H - th - ty;
    } else {
      // g is half the height left over. Image and text together have already taken the
      // side-by-side branch, so as a rule one part is centred here.
      int g = (H - IH - TH) / 2;
      image_y = T + g + iy;
      text_y = IH ? T + IH + g : T + g + ty;
    }
  }
  image = CRect(image_x, image_y, image_x + iw, image_y + ih);
  text = CRect(text_x, text_y, text_x + tw, text_y + th);
  if (iw == 0 || ih == 0) image.SetRectEmpty();
  if (tw == 0 || th == 0) text.SetRectEmpty();
  // A single offset applies, by rank: pressed, then checked, then the hover shift, which is
  // reserved for enabled transparent buttons.
  CSize shift(0, 0);
  if (state & ODS_SELECTED)
    shift = m_sizePressedOffset;
  else if (IsChecked())
    shift = m_sizeCheckedOffset;
  else if (!(state & ODS_DISABLED) && m_bTransparent && m_bMouseOver)
    shift = m_sizeHotOffset;
  if (!image.IsRectEmpty()) image.OffsetRect(shift.cx, shift.cy);
  if (!text.IsRectEmpty()) text.OffsetRect(shift.cx, shift.cy);
}

// ---- Painting ------------------------------------------------------------------------------

void CWKBitmapButton::DrawItem(LPDRAWITEMSTRUCT item) {
  HDC target = item->hDC;
  CRect rect(item->rcItem);
  CDC mem;
  if (!mem.CreateCompatibleDC(CDC::FromHandle(target))) return;
  CBitmap canvas;
  // The bitmap is made for the target DC, because a fresh memory DC holds a monochrome bitmap and
  // would yield another of that kind.
  if (!canvas.CreateCompatibleBitmap(target, rect.Width(), rect.Height())) return;
  HGDIOBJ old_bitmap = mem.SelectObject(canvas);
  RefreshFont();
  mem.SelectObject(m_font.m_hObject ? m_font.m_hObject : ::GetCurrentObject(target, OBJ_FONT));
  CRect origin(0, 0, rect.Width(), rect.Height());

  UINT state = item->itemState;
  // The state that comes with the message is overridden, so every drawing step below agrees with
  // the test that WindowProc uses to let input through.
  if (AcceptsInput())
    state &= ~ODS_DISABLED;
  else
    state |= ODS_DISABLED;

  CSize arrow = GetArrowAreaSize();
  CRect button(origin.left, origin.top, origin.right - arrow.cx, origin.bottom - arrow.cy);
  CRect image, text;
  DistributeSpace(state, button, image, text);
  SelectPalette(&mem);
  DrawButton(&mem, state, origin);
  DrawImage(&mem, state, m_images, image);
  DrawText(&mem, state, GetText(), text);
  if (HasDropDownArrow()) {
    // The rectangle first spans the whole arrow area, then the inflate values trim it. With an
    // arrow of 13 and an inflate of -4, the area is 17 wide and 13 columns remain for the arrow.
    CRect arrow_rect(button.right, button.top, button.right + m_nArrowWidth - m_sizeArrowInflate.cx, button.bottom);
    arrow_rect.top -= m_sizeArrowInflate.cy;
    arrow_rect.bottom += m_sizeArrowInflate.cy;
    arrow_rect.right += m_sizeArrowInflate.cx;
    DrawDropDownArrow(&mem, state, arrow_rect);
  }
  if (state & ODS_FOCUS) DrawFocusRect(&mem, state, origin, image);
  if (m_animation.m_hWnd) {
    m_animation.SetWindowPos(nullptr, image.left + 1, image.top + 1, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    m_animation.Invalidate();
  }
  HPALETTE mem_palette = static_cast<HPALETTE>(::GetCurrentObject(mem, OBJ_PAL));
  // The target gets the same palette as the memory DC, so the copied pixels keep their colours.
  HPALETTE old_target_palette = mem_palette ? ::SelectPalette(target, mem_palette, FALSE) : nullptr;
  if (mem_palette) ::RealizePalette(target);
  ::BitBlt(target, rect.left, rect.top, rect.Width(), rect.Height(), mem, 0, 0, SRCCOPY);
  RestorePalette(&mem);
  if (old_target_palette) ::SelectPalette(target, old_target_palette, FALSE);
  // The canvas is destroyed before the DC, being declared later, and a bitmap still selected into
  // a DC cannot be deleted; hence the old one goes back first.
  mem.SelectObject(old_bitmap);
}

// The previous palette is held in a member until RestorePalette, so the two calls must come in
// pairs on the same DC. Without a palette the member stays null and RestorePalette does nothing.
void CWKBitmapButton::SelectPalette(CDC* dc) {
  m_hOldPalette = nullptr;
  if (!m_palette.m_hObject) return;
  m_hOldPalette = ::SelectPalette(*dc, m_palette, FALSE);
  ::RealizePalette(*dc);
}

void CWKBitmapButton::RestorePalette(CDC* dc) {
  if (m_hOldPalette) ::SelectPalette(*dc, m_hOldPalette, FALSE);
  m_hOldPalette = nullptr;
}

void CWKBitmapButton::DrawButton(CDC* dc, UINT state, const CRect& rect) {
  if (m_bTransparent) {
    // Before a background has been captured nothing is painted here, leaving the canvas as it was
    // created.
    if (m_bBackgroundCaptured) m_background.Draw(dc, 0, rect.TopLeft(), ILD_TRANSPARENT);
    return;
  }
  RECT r = rect;
  UINT face;
  // The order is the ranking: the toggle states and a press win over the flat look, so a flat
  // button still shows a frame when it is checked or pressed.
  if (IsIndeterminate())
    face = DFCS_BUTTONPUSH | DFCS_PUSHED;
  else if (IsChecked() && ((m_bTrackLook && m_bMouseOver) || IsDropDown()))
    face = DFCS_BUTTONPUSH | DFCS_PUSHED;
  else if (IsChecked())
    face = DFCS_BUTTONPUSH | DFCS_CHECKED;
  else if (state & ODS_SELECTED)
    face = DFCS_BUTTONPUSH | DFCS_PUSHED;
  else if (m_bTrackLook && (!m_bMouseOver || (state & ODS_DISABLED))) {
    dc->FillSolidRect(&r, CachedButtonFace());
    return;
  } else if (state & ODS_DISABLED)
    face = DFCS_BUTTONPUSH | DFCS_INACTIVE;
  else if (state & ODS_FOCUS) {
    face = DFCS_BUTTONPUSH;
    // Leaves one pixel free all round; DrawFocusRect draws its black frame under the same
    // m_bTrackLook condition.
    if (!m_bTrackLook) ::InflateRect(&r, -1, -1);
  } else
    face = DFCS_BUTTONPUSH;
  ::DrawFrameControl(*dc, &r, DFC_BUTTON, face);
}

void CWKBitmapButton::DrawImage(CDC* dc, UINT state, CImageList& images, const CRect& rect) {
  if (!images.GetSafeHandle() || rect.Width() <= 0 || rect.Height() <= 0) return;
  // The indexes follow the order in which LoadBitmap adds the images: 0 normal, 1 grey, 2
  // embossed.
  int count = images.GetImageCount();
  int index = 0;
  bool disabled = (state & ODS_DISABLED) != 0;
  if (!m_bTransparent && disabled)
    index = 2;
  else if ((m_bTrackLook && !m_bTransparent && !m_bMouseOver && !(state & ODS_SELECTED)) || IsIndeterminate())
    index = 1;
  if (index >= count) {
    // Deep bitmaps have no grey image, so their embossed image is the last one: a disabled
    // button shows that rather than looking enabled.
    index = disabled && !m_bTransparent && count >= 2 ? count - 1 : 0;
  }
  images.Draw(dc, index, rect.TopLeft(), ILD_TRANSPARENT);
}

void CWKBitmapButton::DrawText(CDC* dc, UINT state, const CString& text, const CRect& rect) {
  if (text.IsEmpty() || rect.IsRectEmpty()) return;
  DWORD style = GetStyle();
  // DT_VCENTER works on single lines only; wrapped text starts at the top of a rectangle whose
  // height GetTextSize has worked out.
  UINT format = DT_VCENTER | ((style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE);
  DWORD horizontal = GetHorizontalAlignment();
  format |= horizontal == BS_LEFT ? DT_LEFT : horizontal == BS_RIGHT ? DT_RIGHT : DT_CENTER;
  int old_mode = dc->SetBkMode(TRANSPARENT);
  COLORREF colour = m_crText;
  if (IsIndeterminate())
    colour = ::GetSysColor(COLOR_BTNSHADOW);
  else if (m_bTrackLook && !m_bTransparent && !m_bMouseOver)
    colour = RGB(0, 0, 0);
  COLORREF old_colour = dc->SetTextColor(colour);
  RECT r = rect;
  // A transparent button skips the embossed look and draws disabled text in its ordinary colour.
  // For the others, GrayString steps in when DrawState fails. Both callbacks use `data` from this
  // stack frame.
  if ((state & ODS_DISABLED) && !m_bTransparent) {
    DisabledText data = {&text, format};
    if (!::DrawStateA(*dc, nullptr, DrawDisabledText, reinterpret_cast<LPARAM>(&data), 0, r.left, r.top,
                      r.right - r.left, r.bottom - r.top, DST_COMPLEX | DSS_DISABLED)) {
      HBRUSH grey = ::CreateSolidBrush(::GetSysColor(COLOR_GRAYTEXT));
      ::GrayStringA(*dc, grey, GrayTextProc, reinterpret_cast<LPARAM>(&data), 0, r.left, r.top, r.right - r.left,
                    r.bottom - r.top);
      ::DeleteObject(grey);
    }
  } else {
    dc->DrawText(text, text.GetLength(), &r, format);
  }
  dc->SetTextColor(old_colour);
  dc->SetBkMode(old_mode);
}

void CWKBitmapButton::DrawFocusRect(CDC* dc, UINT state, const CRect& item, const CRect& image) {
  if (m_bTransparent) {
    // Transparent buttons mark the focus with a hollow ellipse in the middle of the image, or of
    // the whole item when there is no image.
    CRect around = image.IsRectEmpty() ? item : image;
    int x = around.left + (around.Width() - m_sizeFocusMark.cx) / 2;
    int y = around.top + (around.Height() - m_sizeFocusMark.cy) / 2;
    HGDIOBJ old_pen = dc->SelectObject(::GetStockObject(BLACK_PEN));
    HGDIOBJ old_brush = dc->SelectObject(::GetStockObject(HOLLOW_BRUSH));
    dc->Ellipse(x, y, x + m_sizeFocusMark.cx, y + m_sizeFocusMark.cy);
    dc->SelectObject(old_brush);
    dc->SelectObject(old_pen);
    return;
  }
  RECT focus = item;
  ::InflateRect(&focus, m_sizeFocusInflate.cx, m_sizeFocusInflate.cy);
  dc->DrawFocusRect(&focus);
  // The black frame belongs to plain buttons; flat, checked and indeterminate ones show the dotted
  // rectangle alone.
  if (m_bTrackLook || IsChecked() || IsIndeterminate()) return;
  RECT frame = item;
  ::InflateRect(&frame, m_sizeDefaultFrameInflate.cx, m_sizeDefaultFrameInflate.cy);
  ::FrameRect(*dc, &frame, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
  if (state & ODS_SELECTED) {
    ::InflateRect(&frame, -1, -1);
    HBRUSH shadow = ::CreateSolidBrush(::GetSysColor(COLOR_BTNSHADOW));
    ::FrameRect(*dc, &frame, shadow);
    ::DeleteObject(shadow);
  }
}

void CWKBitmapButton::DrawDropDownArrow(CDC* dc, UINT state, CRect rect) {
  if (!HasDropDownArrow()) return;
  // A flat button shows the separator only under the mouse.
  if (m_bDrawSeparator && (!m_bTrackLook || m_bMouseOver)) {
    // An etched line: shadow on the left, highlight beside it.
    CRect line(rect.left - 3, rect.top, rect.left - 1, rect.bottom);
    HBRUSH shadow = ::CreateSolidBrush(::GetSysColor(COLOR_BTNSHADOW));
    HBRUSH light = ::CreateSolidBrush(::GetSysColor(COLOR_BTNHIGHLIGHT));
    RECT left = {line.left, line.top, line.left + 1, line.bottom};
    RECT right = {line.right - 1, line.top, line.right, line.bottom};
    ::FillRect(*dc, &left, shadow);
    ::FillRect(*dc, &right, light);
    ::DeleteObject(shadow);
    ::DeleteObject(light);
  }
  rect.left -= 1;
  // The arrow moves by the same pressed and checked offsets as the image and the text, so the
  // whole face shifts together.
  if (state & ODS_SELECTED)
    rect.OffsetRect(m_sizePressedOffset.cx, m_sizePressedOffset.cy);
  else if (IsChecked())
    rect.OffsetRect(m_sizeCheckedOffset.cx, m_sizeCheckedOffset.cy);
  HFONT font = CreateArrowFont();
  HGDIOBJ old_font = font ? dc->SelectObject(font) : nullptr;
  int old_mode = dc->SetBkMode(TRANSPARENT);
  COLORREF old_colour = 0;
  bool disabled = (state & ODS_DISABLED) != 0;
  if (disabled) old_colour = dc->SetTextColor(::GetSysColor(COLOR_BTNSHADOW));
  // In Marlett the character 8 is an arrow to the right and 6 an arrow down.
  const char* glyph = (m_dwExtendedStyle & WKBS_RIGHTARROW) ? "8" : "6";
  RECT r = rect;
  dc->DrawText(glyph, 1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (disabled) dc->SetTextColor(old_colour);
  dc->SetBkMode(old_mode);
  if (old_font) dc->SelectObject(old_font);
  if (font) ::DeleteObject(font);
}

// ---- State and input -----------------------------------------------------------------------

void CWKBitmapButton::RedrawNow() {
  if (m_hWnd) ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CWKBitmapButton::SetState(DWORD state, BOOL redraw) {
  if (state == m_dwToggleState) return;
  m_dwToggleState = state;
  if (redraw) RedrawNow();
}

// Moves to the next state: 0, checked, then with WKBS_THREESTATE checked plus indeterminate, then
// 0 again. Indeterminate is tested first because it is stored together with the checked bit.
void CWKBitmapButton::ChangeState() {
  if (!IsToggle() && !IsDropDown()) return;
  DWORD next;
  if (IsIndeterminate())
    next = 0;
  else if (IsChecked())
    next = (m_dwExtendedStyle & WKBS_THREESTATE) ? (WKBS_CHECKED | WKBS_INDETERMINATE) : 0;
  else
    next = WKBS_CHECKED;
  SetState(next, TRUE);
}

BOOL CWKBitmapButton::OnClicked() {
  HWND parent = ::GetParent(m_hWnd);
  NMHDR hdr = {m_hWnd, UINT_PTR(GetDlgCtrlID()), 0};
  if (IsDropDown()) {
    hdr.code = WKBN_DROPDOWN;
    // A reply other than 0 from the parent means it has dealt with the event, and the button's own
    // handler is not called; toggles work the same way.
    if (::SendMessageA(parent, WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr)) == 0) OnDropDown();
    // The key and mouse handlers have already set the checked state before the click arrives.
    // Without WKBS_THREESTATE this second change takes it back once the drop-down is done: 0,
    // checked, 0.
    ChangeState();
    RedrawNow();
  } else if (IsToggle()) {
    hdr.code = WKBN_TOGGLE;
    if (::SendMessageA(parent, WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr)) == 0) OnToggle();
  }
  return FALSE;
}

BOOL CWKBitmapButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // FALSE from OnClicked leaves the command to its usual route, so the parent still receives
  // BN_CLICKED.
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) return OnClicked();
  return CButton::OnChildNotify(message, wParam, lParam, result);
}

// Takes a point in screen coordinates and updates the hover state. Capture keeps mouse moves
// coming after the pointer has left the button, which is how the other branch learns that hovering
// has ended.
void CWKBitmapButton::CheckHover(POINT screen) {
  if (!m_bTrackLook && !m_animation.m_hWnd) return;
  RECT window;
  GetWindowRect(&window);
  if (::PtInRect(&window, screen) && AcceptsInput()) {
    // While the left button is down the base class manages the capture, so it is neither taken nor
    // released here.
    if (!m_bLeftButtonDown) ::SetCapture(m_hWnd);
    // Redraws only when the hover state really changes, as this runs on each mouse move.
    if (m_bTrackLook && !m_bMouseOver && !(::GetFocus() == m_hWnd && IsIndeterminate())) Invalidate();
    m_bMouseOver = TRUE;
    if (m_animation.m_hWnd && !m_bAnimationPlaying) {
      // Plays from the first frame to the last one, once. The flag is cleared when the pointer
      // leaves, so the animation starts once for each visit.
      m_animation.Play(0, UINT(-1), 1);
      m_bAnimationPlaying = TRUE;
    }
  } else {
    if (!m_bLeftButtonDown && ::GetCapture() == m_hWnd) ::ReleaseCapture();
    if (m_bTrackLook && m_bMouseOver && !IsIndeterminate()) Invalidate();
    m_bMouseOver = FALSE;
    m_bAnimationPlaying = FALSE;
  }
}

// Called after the base class has handled input that may have cost the button its capture. Without
// capture the leaving move would go unseen, so hovering is ended now, and the posted message
// checks the pointer's true position once the present message is done.
void CWKBitmapButton::CheckLeave() {
  if (!m_bTrackLook && !m_animation.m_hWnd) return;
  if (!m_bMouseOver || ::GetCapture() == m_hWnd) return;
  m_bMouseOver = FALSE;
  if (m_bTrackLook && !IsIndeterminate()) Invalidate();
  PostMessage(WM_WKBUTTON_RECHECK);
}

// Copies the parent's pixels from under the button. It must run before the button has drawn itself
// there, or the copy would contain the old face; WM_ERASEBKGND calls it at that point.
void CWKBitmapButton::CaptureBackground() {
  HWND parent = ::GetParent(m_hWnd);
  if (!parent) return;
  RECT mine, theirs;
  GetWindowRect(&mine);
  ::GetWindowRect(parent, &theirs);
  int w = mine.right - mine.left, h = mine.bottom - mine.top;
  // A window DC starts at the window's outer corner, so the position is the difference of the two
  // window rectangles, not of client coordinates.
  HDC parent_dc = ::GetWindowDC(parent);
  HDC mem = ::CreateCompatibleDC(parent_dc);
  CBitmap copy;
  copy.Attach(::CreateCompatibleBitmap(parent_dc, w, h));
  HGDIOBJ old = ::SelectObject(mem, copy);
  ::BitBlt(mem, 0, 0, w, h, parent_dc, mine.left - theirs.left, mine.top - theirs.top, SRCCOPY);
  ::SelectObject(mem, old);
  ::DeleteDC(mem);
  ::ReleaseDC(parent, parent_dc);
  m_background.DeleteImageList();
  m_background.Create(w, h, ILC_COLORDDB, 0, 1);
  m_background.Add(&copy, CLR_NONE);
  m_bBackgroundCaptured = TRUE;
}

// Hiding the button lets the parent's picture be restored, and showing it again brings the erase
// that calls CaptureBackground. A hidden window loses the focus, so it is given back. The result
// tells whether a capture has taken place by then.
BOOL CWKBitmapButton::RefreshBackground() {
  m_bBackgroundCaptured = FALSE;
  bool had_focus = ::GetFocus() == m_hWnd;
  ShowWindow(SW_HIDE);
  ShowWindow(SW_SHOWNA);
  if (had_focus) SetFocus();
  return m_bBackgroundCaptured;
}

LRESULT CWKBitmapButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  auto base = [&] { return CButton::WindowProc(message, wParam, lParam); };
  switch (message) {
    case WM_SYSCOLORCHANGE: {
      LRESULT r = base();
      CachedButtonFace() = ::GetSysColor(COLOR_BTNFACE);
      Invalidate();
      return r;
    }
    case WM_MOUSEMOVE: {
      // The input cases return 0 without the base class when input is not accepted, so the button
      // does not react even if the window itself is enabled.
      if (!AcceptsInput()) return 0;
      POINT p = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ClientToScreen(&p);
      CheckHover(p);
      return base();
    }
    case WM_KEYDOWN: {
      if (!AcceptsInput()) return 0;
      if (wParam == VK_RETURN) ChangeState();
      return base();
    }
    case WM_KEYUP: {
      if (!AcceptsInput()) return 0;
      // The state changes before the base class sees the key, because releasing the space bar
      // makes it report the click, and OnClicked expects the new state.
      if (wParam == VK_SPACE) ChangeState();
      LRESULT r = base();
      CheckLeave();
      return r;
    }
    case WM_SYSKEYDOWN:
    case WM_KILLFOCUS:
    case BM_SETSTATE:
      return AcceptsInput() ? base() : 0;
    case WM_SYSKEYUP:
    case WM_RBUTTONUP: {
      if (!AcceptsInput()) return 0;
      LRESULT r = base();
      CheckLeave();
      return r;
    }
    case WM_LBUTTONDOWN: {
      if (!AcceptsInput()) return 0;
      // Set before the base class takes the capture, so that CheckHover leaves that capture alone.
      m_bLeftButtonDown = TRUE;
      LRESULT r = base();
      CheckLeave();
      return r;
    }
    case WM_LBUTTONUP: {
      if (!AcceptsInput()) return 0;
      POINT p = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      RECT client;
      GetClientRect(&client);
      // A release counts only inside the client area while the button is still pushed. The state
      // must change before base(), which sends BN_CLICKED.
      if (::PtInRect(&client, p) && (SendMessage(BM_GETSTATE) & BST_PUSHED)) ChangeState();
      LRESULT r = base();
      m_bLeftButtonDown = FALSE;
      CheckLeave();
      return r;
    }
    case WM_LBUTTONDBLCLK:
      // The second press of a double click is replayed as an ordinary press, so quick clicking
      // toggles the button each time.
      SendMessage(WM_LBUTTONDOWN, 0, lParam);
      return base();
    case WM_ERASEBKGND:
      if (!m_bTransparent) return base();
      // The first erase after RefreshBackground takes the copy. TRUE is returned without painting
      // because DrawItem draws the copy beneath the image.
      if (!m_bBackgroundCaptured) CaptureBackground();
      return TRUE;
    case WM_SIZE:
    case WM_MOVE: {
      LRESULT r = base();
      // At its new place or size the button lies over other pixels of the parent, so the old copy
      // no longer fits.
      if (m_bTransparent) RefreshBackground();
      return r;
    }
    case WM_ENABLE: {
      LRESULT r = base();
      CheckLeave();
      return r;
    }
    case WM_SETCURSOR: {
      HCURSOR cursor = AcceptsInput() ? m_hCursorEnabled : m_hCursorDisabled;
      if (!cursor) return base();
      ::SetCursor(cursor);
      return TRUE;
    }
    case WM_SETTEXT: {
      LRESULT r = base();
      // Runs after base(), when the window already holds the new text from which the tip is read.
      if (m_toolTip.m_hWnd) SetToolFromText();
      return r;
    }
    // Posted by CheckLeave; asks for the pointer's position anew, as it may have moved since the
    // message was posted.
    case WM_WKBUTTON_RECHECK: {
      POINT p;
      ::GetCursorPos(&p);
      CheckHover(p);
      return 1;
    }
    default:
      return base();
  }
}
