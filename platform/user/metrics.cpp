// System metrics and parameters: the classic desktop's values by default, overridable in tests.
#include <cstring>
#include <map>

#include "platform/user/internal.h"

namespace vx::user {
namespace {

// Answers metric and parameter queries from a fixed table computed on demand, with a map of
// per-index overrides consulted first. The screen size and the overrides sit in one process-wide
// object that is read and written under `Lock()`. Parameter queries that depend on screen or
// caption sizes go back through `GetSystemMetrics`, so a test's override shows up there too. The A
// and W entry points share one implementation and differ just in which structures and face-name
// writer it uses.
struct Metrics {
  int screen_w = 1024;
  int screen_h = 768;
  std::map<int, int> overrides;
};
// Allocated once on first use and not deleted, so it stays usable while other static objects are
// being destroyed. The reference is unguarded: callers hold `Lock()` while they use it.
Metrics& M() {
  static Metrics* m = new Metrics;
  return *m;
}

// Takes no lock itself and relies on `GetSystemMetrics` holding it. Sizes derived from the screen
// are worked out per call, so they follow `SetScreenSizeForTesting` at once.
int Classic(int index) {
  const int sw = M().screen_w, sh = M().screen_h;
  switch (index) {
    case SM_CXSCREEN: return sw;
    case SM_CYSCREEN: return sh;
    case SM_CXVSCROLL: return 16;
    case SM_CYHSCROLL: return 16;
    case SM_CYCAPTION: return 19;
    case SM_CXBORDER: return 1;
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: return 3;
    case SM_CYDLGFRAME: return 3;
    case SM_CYVTHUMB: return 16;
    case SM_CXHTHUMB: return 16;
    case SM_CXICON: return 32;
    case SM_CYICON: return 32;
    case SM_CXCURSOR: return 32;
    case SM_CYCURSOR: return 32;
    case SM_CYMENU: return 19;
    case SM_CXFULLSCREEN: return sw;
    // The 19 is the caption height as a literal: overriding SM_CYCAPTION does not change this. At
    // the default height it gives 749 less `kTaskBarHeight`.
    case SM_CYFULLSCREEN: return sh - kTaskBarHeight - 19;
    case SM_MOUSEPRESENT: return 1;
    case SM_CYVSCROLL: return 16;
    case SM_CXHSCROLL: return 16;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXSIZE: return 18;
    case SM_CYSIZE: return 18;
    case SM_CXFRAME: return 4;
    case SM_CYFRAME: return 4;
    case SM_CXMINTRACK: return 112;
    case SM_CYMINTRACK: return 27;
    case SM_CXDOUBLECLK: return 4;
    case SM_CYDOUBLECLK: return 4;
    case SM_CXICONSPACING: return 75;
    case SM_CYICONSPACING: return 75;
    case SM_CMOUSEBUTTONS: return 3;
    case SM_CXEDGE: return 2;
    case SM_CYEDGE: return 2;
    case SM_CXSMICON: return 16;
    case SM_CYSMICON: return 16;
    case SM_CYSMCAPTION: return 15;
    case SM_CXSMSIZE: return 12;
    case SM_CYSMSIZE: return 14;
    case SM_CXMENUSIZE: return 18;
    case SM_CYMENUSIZE: return 18;
    case SM_CXMINIMIZED: return 160;
    case SM_CYMINIMIZED: return 24;
    case SM_CXMAXTRACK: return sw + 12;
    case SM_CYMAXTRACK: return sh + 12;
    // One 4-pixel frame hangs off each side of the screen: 1024 gives 1032.
    case SM_CXMAXIMIZED: return sw + 8;
    case SM_CYMAXIMIZED: return sh - kTaskBarHeight + 8;
    case SM_CXDRAG: return 4;
    case SM_CYDRAG: return 4;
    case SM_CXMENUCHECK: return 13;
    case SM_CYMENUCHECK: return 13;
    case SM_MOUSEWHEELPRESENT: return 1;
    case SM_XVIRTUALSCREEN: return 0;
    case SM_YVIRTUALSCREEN: return 0;
    case SM_CXVIRTUALSCREEN: return sw;
    case SM_CYVIRTUALSCREEN: return sh;
    case SM_CMONITORS: return 1;
    case SM_SAMEDISPLAYFORMAT: return 1;
    // An unknown index yields 0 with no error set, which a caller can't tell from a genuine 0 such
    // as SM_XVIRTUALSCREEN.
    default: return 0;
  }
}

}  // namespace

void SetScreenSizeForTesting(int width, int height) {
  Guard g(Lock());
  M().screen_w = width;
  M().screen_h = height;
}

// An empty `value` removes the override and brings the table's value back. Overriding SM_CXSCREEN
// alone leaves SM_CXFULLSCREEN as it was, because the table derives it from `screen_w`.
void SetSystemMetricForTesting(int index, std::optional<int> value) {
  Guard g(Lock());
  if (value)
    M().overrides[index] = *value;
  else
    M().overrides.erase(index);
}

}  // namespace vx::user

using namespace vx::user;

int GetSystemMetrics(int index) {
  Guard g(Lock());
  auto it = M().overrides.find(index);
  // Presence in the map decides, not the value, so an override of 0 counts.
  return it != M().overrides.end() ? it->second : Classic(index);
}

namespace {

template <class Font>
void MenuFont(Font* f) {
  // Also clears the face name; `NameA` and `NameW` depend on that for their terminator, so they
  // must run after this.
  memset(f, 0, sizeof *f);
  // Negative asks for a character height of 11 rather than a cell height.
  f->lfHeight = -11;
  f->lfWeight = 400;
  f->lfCharSet = 0;
}

template <class Metrics, class Font>
BOOL NonClient(Metrics* m, void (*name)(Font*, const char*)) {
  // Saved because the memset wipes it; the caller gets back the size it passed in.
  UINT size = m->cbSize;
  memset(m, 0, sizeof *m);
  m->cbSize = size;
  m->iBorderWidth = 1;
  m->iScrollWidth = GetSystemMetrics(SM_CXVSCROLL);
  m->iScrollHeight = GetSystemMetrics(SM_CYHSCROLL);
  m->iCaptionWidth = GetSystemMetrics(SM_CXSIZE);
  m->iCaptionHeight = GetSystemMetrics(SM_CYSIZE);
  m->iSmCaptionWidth = GetSystemMetrics(SM_CXSMSIZE);
  m->iSmCaptionHeight = GetSystemMetrics(SM_CYSMSIZE);
  m->iMenuWidth = GetSystemMetrics(SM_CXMENUSIZE);
  m->iMenuHeight = GetSystemMetrics(SM_CYMENUSIZE);
  Font* fonts[] = {&m->lfCaptionFont, &m->lfSmCaptionFont, &m->lfMenuFont, &m->lfStatusFont,
                   &m->lfMessageFont};
  for (Font* f : fonts) {
    MenuFont(f);
    name(f, "MS Sans Serif");
  }
  // Must follow the loop, where `MenuFont` sets 400 on each font. The small caption font stays at
  // 400.
  m->lfCaptionFont.lfWeight = 700;
  return TRUE;
}

void NameA(LOGFONTA* f, const char* n) { strncpy(f->lfFaceName, n, sizeof f->lfFaceName - 1); }
void NameW(LOGFONTW* f, const char* n) {
  // Counts elements, not bytes, as a WCHAR is wider than one byte, and stops one short to keep the
  // final zero. The cast widens plain ASCII correctly.
  for (size_t i = 0; n[i] && i + 1 < sizeof f->lfFaceName / sizeof f->lfFaceName[0]; ++i)
    f->lfFaceName[i] = static_cast<WCHAR>(n[i]);
}

// A null `data` fails without setting an error; an action not listed sets ERROR_INVALID_PARAMETER.
BOOL Parameters(UINT action, UINT param, PVOID data, bool unicode) {
  auto put_int = [&](int v) {
    if (!data) return FALSE;
    *static_cast<int*>(data) = v;
    return TRUE;
  };
  auto put_bool = [&](BOOL v) {
    if (!data) return FALSE;
    *static_cast<BOOL*>(data) = v;
    return TRUE;
  };
  switch (action) {
    case SPI_GETWORKAREA: {
      if (!data) return FALSE;
      *static_cast<RECT*>(data) = {0, 0, GetSystemMetrics(SM_CXSCREEN),
                                   GetSystemMetrics(SM_CYSCREEN) - kTaskBarHeight};
      return TRUE;
    }
    case SPI_GETWHEELSCROLLLINES: return put_int(3);
    case SPI_GETMOUSEHOVERTIME: return put_int(400);
    case SPI_GETMOUSEHOVERWIDTH:
    case SPI_GETMOUSEHOVERHEIGHT: return put_int(4);
    case SPI_GETMENUSHOWDELAY: return put_int(400);
    case SPI_GETKEYBOARDDELAY: return put_int(1);
    case SPI_GETKEYBOARDSPEED: return put_int(31);
    case SPI_GETBORDER: return put_int(1);
    case SPI_GETSCREENSAVETIMEOUT: return put_int(0);
    case SPI_GETBEEP:
    case SPI_GETICONTITLEWRAP:
    case SPI_GETKEYBOARDCUES: return put_bool(TRUE);
    case SPI_GETMENUDROPALIGNMENT:
    case SPI_GETDRAGFULLWINDOWS:
    case SPI_GETKEYBOARDPREF:
    case SPI_GETSCREENREADER:
    case SPI_GETFONTSMOOTHING:
    case SPI_GETSHOWIMEUI:
    case SPI_GETMENUANIMATION:
    case SPI_GETCOMBOBOXANIMATION:
    case SPI_GETLISTBOXSMOOTHSCROLLING:
    case SPI_GETGRADIENTCAPTIONS:
    case SPI_GETHOTTRACKING:
    case SPI_GETMENUFADE:
    case SPI_GETSELECTIONFADE:
    case SPI_GETTOOLTIPANIMATION:
    case SPI_GETTOOLTIPFADE:
    case SPI_GETCURSORSHADOW:
    case SPI_GETFLATMENU:
    case SPI_GETDROPSHADOW: return put_bool(FALSE);
    case SPI_GETNONCLIENTMETRICS:
      if (!data) return FALSE;
      if (unicode) {
        auto* m = static_cast<NONCLIENTMETRICSW*>(data);
        if (m->cbSize < sizeof(NONCLIENTMETRICSW) - sizeof(int)) return FALSE;
        return NonClient(m, NameW);
      } else {
        auto* m = static_cast<NONCLIENTMETRICSA*>(data);
        if (m->cbSize < sizeof(NONCLIENTMETRICSA) - sizeof(int)) return FALSE;
        return NonClient(m, NameA);
      }
    // No size check here, since a LOGFONT carries no size field.
    case SPI_GETICONTITLELOGFONT:
      if (!data) return FALSE;
      if (unicode) {
        MenuFont(static_cast<LOGFONTW*>(data));
        NameW(static_cast<LOGFONTW*>(data), "MS Sans Serif");
      } else {
        MenuFont(static_cast<LOGFONTA*>(data));
        NameA(static_cast<LOGFONTA*>(data), "MS Sans Serif");
      }
      return TRUE;
    default: (void)param; SetError(ERROR_INVALID_PARAMETER); return FALSE;
  }
}

}  // namespace

BOOL SystemParametersInfoA(UINT action, UINT param, PVOID data, UINT) {
  return Parameters(action, param, data, false);
}
BOOL SystemParametersInfoW(UINT action, UINT param, PVOID data, UINT) {
  return Parameters(action, param, data, true);
}
