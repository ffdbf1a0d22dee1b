// The static control: text (aligned, wrapped or not, with or without '&' prefixes), icons and
// bitmaps, owner-drawn statics, rectangles and frames; SS_NOTIFY makes it report clicks.
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/user/ctl_common.h"
#include "platform/user/icons.h"

namespace vx::user::ctl {
namespace {

// Per-window state, made at WM_NCCREATE and released at WM_NCDESTROY. The two fields must change
// together: drawing and the STM_GET messages use `image_type` to tell what kind of handle `image`
// is.
struct Static {
  HANDLE image = nullptr;
  UINT image_type = IMAGE_ICON;
};

UINT Kind(HWND h) { return UINT(Style(h)) & SS_TYPEMASK; }

// An SS_ICON or SS_BITMAP static names its image by its text ("#300" or a name) in the module.
void LoadImageFromText(HWND h, Static* s, LPCSTR text) {
  // Null or empty text loads nothing and leaves the image already held in place.
  if (!text || !*text) return;
  HINSTANCE module = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(h, GWLP_HINSTANCE));
  // "#300" becomes the integer resource 300; text without a leading '#' is looked up as a resource
  // name.
  LPCSTR name = text[0] == '#' ? MAKEINTRESOURCEA(atoi(text + 1)) : text;
  if (Kind(h) == SS_ICON) {
    s->image = LoadIconA(module, name);
    s->image_type = IMAGE_ICON;
  } else {
    s->image = LoadBitmapA(module, name);
    s->image_type = IMAGE_BITMAP;
  }
}

void DrawImage(HDC dc, const RECT& r, const Static& s) {
  if (!s.image) return;
  if (s.image_type == IMAGE_BITMAP) {
    BITMAP bm = {};
    GetObjectA(s.image, sizeof bm, &bm);
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, s.image);
    // The bitmap is drawn at its own size from the top left corner; `r` gives only the position
    // and nothing is stretched.
    BitBlt(dc, r.left, r.top, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
    // The earlier bitmap goes back first, so that `s.image` is no longer selected when the memory
    // context is deleted.
    SelectObject(mem, old);
    DeleteDC(mem);
  } else {
    DrawIconEx(dc, r.left, r.top, static_cast<HICON>(s.image), 0, 0, 0, nullptr, DI_NORMAL);
  }
}

void PaintStatic(HWND h, Static* s) {
  Paint(h, [&](HDC dc, RECT r) {
    UINT kind = Kind(h);
    // Owner-drawn statics leave before any colours are asked for or background filled: the parent
    // draws the whole rectangle.
    if (kind == SS_OWNERDRAW) {
      SendDrawItem(GetParent(h), h, ODT_STATIC, GetDlgCtrlID(h), 0, ODA_DRAWENTIRE,
                   IsWindowEnabled(h) ? 0 : ODS_DISABLED, dc, r, 0);
      return;
    }
    HBRUSH bg = ParentColours(h, dc, WM_CTLCOLORSTATIC);
    switch (kind) {
      case SS_BLACKRECT: case SS_GRAYRECT: case SS_WHITERECT: {
        static const int kColours[] = {COLOR_WINDOWFRAME, COLOR_BTNSHADOW, COLOR_WINDOW};
        // The three styles are consecutive and in the order of the table: SS_GRAYRECT -
        // SS_BLACKRECT is 1, which picks COLOR_BTNSHADOW.
        FillRect(dc, &r, GetSysColorBrush(kColours[kind - SS_BLACKRECT]));
        return;
      }
      case SS_BLACKFRAME: case SS_GRAYFRAME: case SS_WHITEFRAME: {
        static const int kColours[] = {COLOR_WINDOWFRAME, COLOR_BTNSHADOW, COLOR_WINDOW};
        FrameRect(dc, &r, GetSysColorBrush(kColours[kind - SS_BLACKFRAME]));
        return;
      }
      case SS_ETCHEDHORZ: DrawEdge(dc, &r, EDGE_ETCHED, BF_TOP); return;
      case SS_ETCHEDVERT: DrawEdge(dc, &r, EDGE_ETCHED, BF_LEFT); return;
      case SS_ETCHEDFRAME: DrawEdge(dc, &r, EDGE_ETCHED, BF_RECT); return;
      default: break;
    }
    // WM_ERASEBKGND draws nothing, so the background behind text and images has to be filled here.
    FillRect(dc, &r, bg);
    if (kind == SS_ICON || kind == SS_BITMAP) {
      DrawImage(dc, r, *s);
      return;
    }
    // The whole text, however long: a message naming files runs past a kilobyte.
    std::string text(size_t(GetWindowTextLengthA(h)) + 1, '\0');
    GetWindowTextA(h, text.data(), int(text.size()));
    UINT fmt = kind == SS_CENTER ? DT_CENTER : kind == SS_RIGHT ? DT_RIGHT : DT_LEFT;
    fmt |= (kind == SS_SIMPLE || kind == SS_LEFTNOWORDWRAP) ? DT_SINGLELINE : DT_WORDBREAK;
    if (Style(h) & SS_NOPREFIX) fmt |= DT_NOPREFIX;
    // DT_VCENTER works only on a single line, so centring vertically takes word breaking away
    // again.
    if (Style(h) & SS_CENTERIMAGE) fmt = (fmt & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
    SetBkMode(dc, TRANSPARENT);
    // Comes after ParentColours, so the grey of a disabled control wins over a text colour the
    // parent chose.
    if (!IsWindowEnabled(h)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    DrawTextA(dc, text.c_str(), -1, &r, fmt);
  });
}

}  // namespace

LRESULT CALLBACK StaticProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result;
  if (HandleFont(h, msg, wParam, lParam, &result)) return result;
  if (msg == WM_NCCREATE) {
    Static* s = Make<Static>(h);
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
    UINT kind = UINT(cs->style) & SS_TYPEMASK;
    // An integer in place of a name pointer must not be read as a string, so it loads no image
    // here.
    if ((kind == SS_ICON || kind == SS_BITMAP) && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) {
      // Default handling runs first to store the text, and returning its result keeps WM_NCCREATE
      // from reaching DefWindowProcA a second time below.
      LRESULT r = DefWindowProcA(h, msg, wParam, lParam);
      LoadImageFromText(h, s, cs->lpszName);
      return r;
    }
  }
  Static* s = Get<Static>(h);
  // Messages that arrive before WM_NCCREATE or after the state is released get the default
  // handling.
  if (!s) return DefWindowProcA(h, msg, wParam, lParam);
  switch (msg) {
    case STM_SETICON:
    case STM_SETIMAGE: {
      HANDLE old = s->image;
      // STM_SETICON carries the handle in wParam; STM_SETIMAGE has the type there and the handle
      // in lParam. The replaced handle is returned to the sender and not deleted.
      s->image = reinterpret_cast<HANDLE>(msg == STM_SETICON ? wParam : lParam);
      s->image_type = msg == STM_SETICON ? IMAGE_ICON : UINT(wParam);
      InvalidateRect(h, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETICON:
      return s->image_type == IMAGE_ICON ? reinterpret_cast<LRESULT>(s->image) : 0;
    case STM_GETIMAGE:
      return s->image_type == wParam ? reinterpret_cast<LRESULT>(s->image) : 0;
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcA(h, msg, wParam, lParam);
      if (Kind(h) == SS_ICON || Kind(h) == SS_BITMAP) LoadImageFromText(h, s, reinterpret_cast<LPCSTR>(lParam));
      InvalidateRect(h, nullptr, TRUE);
      return r;
    }
    case WM_PAINT:
      PaintStatic(h, s);
      return 0;
    case WM_ERASEBKGND:
      return TRUE;
    case WM_NCHITTEST:
      // Without SS_NOTIFY the mouse passes through to the window beneath, so a label takes no
      // clicks.
      return (Style(h) & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_LBUTTONDOWN:
      if (Style(h) & SS_NOTIFY) Notify(h, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (Style(h) & SS_NOTIFY) Notify(h, STN_DBLCLK);
      return 0;
    case WM_ENABLE:
      if (Style(h) & SS_NOTIFY) Notify(h, wParam ? STN_ENABLE : STN_DISABLE);
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_NCDESTROY:
      Release<Static>(h);
      break;
    default:
      break;
  }
  return DefWindowProcA(h, msg, wParam, lParam);
}

}  // namespace vx::user::ctl
