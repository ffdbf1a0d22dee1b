// Property sheets and wizards. The sheet is a dialog built in memory around the pages' size: a tab
// control and OK, Cancel, Apply (and Help), or for a wizard a divider and Back, Next, Finish,
// Cancel (and Help). A page's dialog is made the first time the page is shown.
#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "platform/comctl/control_common.h"
#include "platform/comctl/dialog_builder.h"
#include "platform/comctl/handle_table.h"
#include "platform/kernel/resources.h"
#include "platform/user/dialog_template.h"

namespace vx::comctl {
namespace {

constexpr char kSheetProp[] = "vx.propsheet";

// A page as the caller described it. The record is copied whole, with whatever the caller keeps
// past the standard fields (dwSize says how far), and the copy is what the page's WM_INITDIALOG
// gets, as callers that find their own data there expect.
struct PageData {
  std::vector<uint64_t> record;
  PROPSHEETPAGEA& psp() { return *reinterpret_cast<PROPSHEETPAGEA*>(record.data()); }
  std::string title;
  SIZE size_du = {0, 0};
  std::string caption;
};

HandleTable<PageData, HPROPSHEETPAGE>& Pages() {
  static auto* t = new HandleTable<PageData, HPROPSHEETPAGE>(0x7D000000);
  return *t;
}

std::span<const uint8_t> TemplateBytes(const PROPSHEETPAGEA& psp) {
  if (psp.dwFlags & PSP_DLGINDIRECT)
    return {reinterpret_cast<const uint8_t*>(psp.pResource), psp.pResource ? size_t(0x10000) : size_t(0)};
  HRSRC res = FindResourceA(psp.hInstance, psp.pszTemplate, MAKEINTRESOURCEA(5));
  if (!res) return {};
  HGLOBAL data = LoadResource(psp.hInstance, res);
  return {static_cast<const uint8_t*>(LockResource(data)), size_t(SizeofResource(psp.hInstance, res))};
}

std::unique_ptr<PageData> Describe(const PROPSHEETPAGEA& in) {
  auto p = std::make_unique<PageData>();
  size_t size = std::min<size_t>(in.dwSize, 0x10000);
  p->record.assign((std::max(size, sizeof(PROPSHEETPAGEA)) + 7) / 8, 0);
  memcpy(p->record.data(), &in, size);  // a shorter, older record leaves the later fields zero
  vx::user::DialogTemplate t;
  std::string why;
  auto bytes = TemplateBytes(p->psp());
  if (!bytes.empty() && vx::user::ParseDialogTemplate(bytes, &t, &why)) {
    p->size_du = {t.cx, t.cy};
    p->caption = t.caption;
  }
  if ((in.dwFlags & PSP_USETITLE) && in.pszTitle)
    p->title = IS_INTRESOURCE(in.pszTitle) ? std::string() : std::string(in.pszTitle);
  if ((in.dwFlags & PSP_USETITLE) && in.pszTitle && IS_INTRESOURCE(in.pszTitle)) {
    char buf[256] = "";
    LoadStringA(in.hInstance, UINT(reinterpret_cast<uintptr_t>(in.pszTitle)), buf, sizeof buf);
    p->title = buf;
  }
  if (p->title.empty()) p->title = p->caption;
  return p;
}

PageData* FindPage(HPROPSHEETPAGE h) { return Pages().Find(h); }

struct SheetPage {
  std::unique_ptr<PageData> data;
  HWND hwnd = nullptr;
  bool changed = false;
};

struct Sheet {
  DWORD flags = 0;
  std::vector<SheetPage> pages;
  int cur = -1;
  int result = 0;
  DWORD wiz_buttons = PSWIZB_NEXT;
  bool wizard = false;
  RECT page_rect = {0, 0, 0, 0};
  UINT start = 0;
  std::string start_title;
  PFNPROPSHEETCALLBACK callback = nullptr;
  int restart = 0;
  HWND dlg = nullptr;     // the sheet's window, from its WM_INITDIALOG
  bool released = false;  // the pages heard PSPCB_RELEASE
};

Sheet* SheetOf(HWND dlg) { return static_cast<Sheet*>(GetPropA(dlg, kSheetProp)); }

LRESULT NotifyPage(HWND sheet, HWND page, UINT code, LPARAM param = 0) {
  if (!page) return 0;
  PSHNOTIFY nm = {};
  nm.hdr = {sheet, 0, code};
  nm.lParam = param;
  return SendMessageA(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm));
}

HWND Item(HWND dlg, int id) { return GetDlgItem(dlg, id); }

// The sheet's first control Tab reaches: the shown page's first, else a button of the sheet.
void FocusFirstControl(HWND dlg) {
  if (HWND first = GetNextDlgTabItem(dlg, nullptr, FALSE)) SendMessageA(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(first), TRUE);
}

bool Usable(HWND h) { return h && IsWindowEnabled(h) && IsWindowVisible(h); }

// A wizard button that had the focus and is now disabled or hidden (Back on the first page, Next
// turned into Finish) passes it on to the button Enter presses, so keys still go somewhere.
void KeepFocusOnAUsableButton(HWND dlg, HWND focus) {
  if (!focus || (Usable(focus) && GetFocus() == focus)) return;
  for (int id : {VX_PSID_BACK, VX_PSID_NEXT, VX_PSID_FINISH})
    if (focus == Item(dlg, id)) {
      const LRESULT def = SendMessageA(dlg, DM_GETDEFID, 0, 0);
      HWND to = HIWORD(def) == DC_HASDEFID ? Item(dlg, LOWORD(def)) : nullptr;
      if (Usable(to)) SendMessageA(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(to), TRUE);
      else FocusFirstControl(dlg);
      return;
    }
}

void ApplyWizardButtons(HWND dlg, Sheet& s) {
  const HWND focus = GetFocus();  // a button disabled under the focus loses it
  DWORD f = s.wiz_buttons;
  bool finish = f & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH);
  bool always_finish = s.flags & PSH_WIZARDHASFINISH;
  EnableWindow(Item(dlg, VX_PSID_BACK), (f & PSWIZB_BACK) != 0);
  EnableWindow(Item(dlg, VX_PSID_NEXT), (f & PSWIZB_NEXT) != 0);
  ShowWindow(Item(dlg, VX_PSID_NEXT), finish && !always_finish ? SW_HIDE : SW_SHOWNA);
  ShowWindow(Item(dlg, VX_PSID_FINISH), finish || always_finish ? SW_SHOWNA : SW_HIDE);
  EnableWindow(Item(dlg, VX_PSID_FINISH), (f & PSWIZB_FINISH) || (always_finish && !(f & PSWIZB_DISABLEDFINISH)));
  SendMessageA(dlg, DM_SETDEFID, (f & PSWIZB_FINISH) ? VX_PSID_FINISH : VX_PSID_NEXT, 0);
  KeepFocusOnAUsableButton(dlg, focus);
}

// Makes the page's dialog the first time it is needed.
HWND EnsurePage(HWND dlg, Sheet& s, int i) {
  SheetPage& p = s.pages[size_t(i)];
  if (p.hwnd) return p.hwnd;
  PROPSHEETPAGEA* psp = &p.data->psp();
  if ((psp->dwFlags & PSP_USECALLBACK) && psp->pfnCallback && !psp->pfnCallback(nullptr, PSPCB_CREATE, psp))
    return nullptr;
  HWND page = (psp->dwFlags & PSP_DLGINDIRECT)
                  ? CreateDialogIndirectParamA(psp->hInstance, psp->pResource, dlg, psp->pfnDlgProc, reinterpret_cast<LPARAM>(psp))
                  : CreateDialogParamA(psp->hInstance, psp->pszTemplate, dlg, psp->pfnDlgProc, reinterpret_cast<LPARAM>(psp));
  if (!page) return nullptr;
  // Page templates are usually disabled, so that the page takes no input before its sheet holds
  // it; left so, a click on its controls would stop at the page and Tab would skip them.
  LONG style = GetWindowLongA(page, GWL_STYLE);
  SetWindowLongA(page, GWL_STYLE,
                 (style & ~(WS_CAPTION | WS_POPUP | WS_THICKFRAME | WS_SYSMENU | WS_BORDER | WS_DISABLED)) | WS_CHILD);
  // The page holds controls of its own that Tab and the arrows reach as the sheet's; it lies above
  // the tab control, so it is drawn over the tab's display area and takes the clicks there.
  SetWindowLongA(page, GWL_EXSTYLE, GetWindowLongA(page, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
  SetWindowPos(page, HWND_TOP, s.page_rect.left, s.page_rect.top,
               s.page_rect.right - s.page_rect.left, s.page_rect.bottom - s.page_rect.top,
               SWP_NOACTIVATE | SWP_FRAMECHANGED);
  p.hwnd = page;
  return page;
}

int IndexOfId(const Sheet& s, LRESULT id) {
  for (size_t k = 0; k < s.pages.size(); ++k) {
    const PROPSHEETPAGEA& psp = s.pages[k].data->psp();
    if (!(psp.dwFlags & PSP_DLGINDIRECT) && reinterpret_cast<LRESULT>(psp.pszTemplate) == id) return int(k);
  }
  return -1;
}

// Shows page `i` (made if needed) after PSN_SETACTIVE: an answer of -1 passes on to the next page in
// the direction of travel, a resource id jumps to that page.
bool ShowPage(HWND dlg, Sheet& s, int i, int direction = 1) {
  for (int guard = 0; guard < int(s.pages.size()) + 1 && i >= 0 && i < int(s.pages.size()); ++guard) {
    HWND page = EnsurePage(dlg, s, i);
    if (!page) return false;
    LRESULT r = NotifyPage(dlg, page, PSN_SETACTIVE);
    if (r == -1) {
      i += direction;
      continue;
    }
    if (r != 0) {
      int j = IndexOfId(s, r);
      if (j >= 0 && j != i) {
        i = j;
        continue;
      }
    }
    // As the sheet opens, and when the focus was in the page that goes, the new page's first
    // control takes the focus; on a button of the sheet (Next pressed by keys) it stays there.
    const HWND old_page = s.cur >= 0 && s.cur != i ? s.pages[size_t(s.cur)].hwnd : nullptr;
    const bool focus_leaves = s.cur < 0 || (old_page && IsChild(old_page, GetFocus()));
    if (old_page) ShowWindow(old_page, SW_HIDE);
    s.cur = i;
    ShowWindow(page, SW_SHOW);
    if (focus_leaves && !IsChild(page, GetFocus())) FocusFirstControl(dlg);
    if (HWND tab = Item(dlg, VX_PSID_TAB)) SendMessageA(tab, TCM_SETCURSEL, WPARAM(i), 0);
    if (s.wizard) SetWindowTextA(dlg, s.pages[size_t(i)].data->title.c_str());
    return true;
  }
  return false;
}

HWND Current(const Sheet& s) { return s.cur >= 0 ? s.pages[size_t(s.cur)].hwnd : nullptr; }

// The page a wizard's Back or Next answer leads to: 0 the neighbour, -1 stay, else a page id.
void Travel(HWND dlg, Sheet& s, UINT code, int direction) {
  LRESULT r = NotifyPage(dlg, Current(s), code);
  if (r == -1) return;
  int to = r == 0 ? s.cur + direction : IndexOfId(s, r);
  if (to < 0 || to >= int(s.pages.size())) return;
  ShowPage(dlg, s, to, direction);
}

void End(HWND dlg, Sheet& s, int result) {
  s.result = result;
  if (s.flags & PSH_MODELESS) {
    // A modeless sheet stays until its owner destroys it; PSM_GETCURRENTPAGEHWND says it is done.
    for (SheetPage& p : s.pages)
      if (p.hwnd) ShowWindow(p.hwnd, SW_HIDE);
    s.cur = -1;
  } else {
    EndDialog(dlg, result);
  }
}

bool ApplyAll(HWND dlg, Sheet& s, bool closing) {
  if (NotifyPage(dlg, Current(s), PSN_KILLACTIVE)) return false;
  for (size_t k = 0; k < s.pages.size(); ++k) {
    LRESULT r = NotifyPage(dlg, s.pages[k].hwnd, PSN_APPLY, closing);
    if (r == PSNRET_INVALID_NOCHANGEPAGE) {
      ShowPage(dlg, s, int(k));
      return false;
    }
    if (r == PSNRET_INVALID) return false;
  }
  for (SheetPage& p : s.pages) p.changed = false;
  EnableWindow(Item(dlg, VX_PSID_APPLY), FALSE);
  return true;
}

void Press(HWND dlg, Sheet& s, int id) {
  switch (id) {
    case IDOK:
      if (ApplyAll(dlg, s, true)) End(dlg, s, 1 | s.restart);
      break;
    case VX_PSID_APPLY:
      ApplyAll(dlg, s, false);
      break;
    case IDCANCEL:
      if (NotifyPage(dlg, Current(s), PSN_QUERYCANCEL)) return;  // the page keeps the sheet open
      for (SheetPage& p : s.pages) NotifyPage(dlg, p.hwnd, PSN_RESET);
      End(dlg, s, 0);
      break;
    case IDHELP:
      NotifyPage(dlg, Current(s), PSN_HELP);
      break;
    case VX_PSID_BACK:
      if (IsWindowEnabled(Item(dlg, VX_PSID_BACK))) Travel(dlg, s, PSN_WIZBACK, -1);
      break;
    case VX_PSID_NEXT:
      if (IsWindowEnabled(Item(dlg, VX_PSID_NEXT)) && IsWindowVisible(Item(dlg, VX_PSID_NEXT))) Travel(dlg, s, PSN_WIZNEXT, 1);
      break;
    case VX_PSID_FINISH:
      if (!IsWindowEnabled(Item(dlg, VX_PSID_FINISH))) break;
      if (!NotifyPage(dlg, Current(s), PSN_WIZFINISH)) End(dlg, s, 1 | s.restart);
      break;
    default:
      break;
  }
}

// Ctrl+Tab and Ctrl+Shift+Tab (and Ctrl+Page Down/Up) move between pages.
bool PageKey(HWND dlg, Sheet& s, const MSG& m) {
  if (m.message != WM_KEYDOWN || GetKeyState(VK_CONTROL) >= 0 || s.wizard) return false;
  int step = 0;
  if (m.wParam == VK_TAB) step = GetKeyState(VK_SHIFT) < 0 ? -1 : 1;
  if (m.wParam == VK_NEXT) step = 1;
  if (m.wParam == VK_PRIOR) step = -1;
  if (!step || s.pages.empty()) return false;
  int n = int(s.pages.size());
  int to = ((s.cur + step) % n + n) % n;
  if (NotifyPage(dlg, Current(s), PSN_KILLACTIVE)) return true;
  ShowPage(dlg, s, to, step);
  return true;
}

HWND SheetAround(HWND w) {
  for (; w; w = GetParent(w))
    if (GetPropA(w, kSheetProp)) return w;
  return nullptr;
}

HHOOK g_key_hook = nullptr;
int g_sheets = 0;

LRESULT CALLBACK KeyHook(int code, WPARAM wp, LPARAM lp) {
  auto* m = reinterpret_cast<MSG*>(lp);
  if (code == HC_ACTION && wp == PM_REMOVE && m && m->message == WM_KEYDOWN) {
    HWND sheet = SheetAround(m->hwnd);
    if (sheet && SheetOf(sheet) && PageKey(sheet, *SheetOf(sheet), *m)) m->message = WM_NULL;
  }
  return CallNextHookEx(g_key_hook, code, wp, lp);
}

// Each page hears once that the sheet is over.
void ReleasePages(Sheet& s) {
  if (s.released) return;
  s.released = true;
  for (SheetPage& p : s.pages)
    if ((p.data->psp().dwFlags & PSP_USECALLBACK) && p.data->psp().pfnCallback)
      p.data->psp().pfnCallback(nullptr, PSPCB_RELEASE, &p.data->psp());
}

// The window no longer leads to its sheet's state; the last sheet takes the keyboard hook with it.
void LetGoOfSheet(HWND dlg) {
  RemovePropA(dlg, kSheetProp);
  if (--g_sheets == 0 && g_key_hook) UnhookWindowsHookEx(g_key_hook), g_key_hook = nullptr;
}

INT_PTR CALLBACK SheetProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  Sheet* s = SheetOf(dlg);
  switch (msg) {
    case WM_INITDIALOG: {
      s = reinterpret_cast<Sheet*>(lp);
      s->dlg = dlg;
      SetPropA(dlg, kSheetProp, s);
      if (g_sheets++ == 0) g_key_hook = SetWindowsHookExA(WH_GETMESSAGE, KeyHook, nullptr, GetCurrentThreadId());
      if (s->callback) s->callback(dlg, PSCB_INITIALIZED, 0);
      if (HWND tab = Item(dlg, VX_PSID_TAB)) {
        for (const SheetPage& p : s->pages) {
          TCITEMA it = {TCIF_TEXT};
          it.pszText = const_cast<char*>(p.data->title.c_str());
          SendMessageA(tab, TCM_INSERTITEMA, SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0), reinterpret_cast<LPARAM>(&it));
        }
        RECT r;
        GetClientRect(tab, &r);
        SendMessageA(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
        MapWindowPoints(tab, dlg, reinterpret_cast<POINT*>(&r), 2);
        s->page_rect = r;
      } else {
        RECT divider;
        GetWindowRect(Item(dlg, VX_PSID_DIVIDER), &divider);
        MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&divider), 2);
        RECT client;
        GetClientRect(dlg, &client);
        s->page_rect = {0, 0, client.right, divider.top - 4};
        ApplyWizardButtons(dlg, *s);
      }
      EnableWindow(Item(dlg, VX_PSID_APPLY), FALSE);
      int start = int(std::min<size_t>(s->start, s->pages.size() - 1));
      if (!s->start_title.empty())
        for (size_t k = 0; k < s->pages.size(); ++k)
          if (s->pages[k].data->title == s->start_title) start = int(k);
      ShowPage(dlg, *s, start);
      return FALSE;  // the page's first control has the focus, not the sheet's first button
    }
    case WM_COMMAND:
      if (!s) return FALSE;
      Press(dlg, *s, LOWORD(wp));
      return TRUE;
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lp);
      if (!s || !hdr || hdr->hwndFrom != Item(dlg, VX_PSID_TAB)) return FALSE;
      if (hdr->code == TCN_SELCHANGING) {
        SetWindowLongPtrA(dlg, DWLP_MSGRESULT, NotifyPage(dlg, Current(*s), PSN_KILLACTIVE) ? TRUE : FALSE);
        return TRUE;
      }
      if (hdr->code == TCN_SELCHANGE) ShowPage(dlg, *s, int(SendMessageA(hdr->hwndFrom, TCM_GETCURSEL, 0, 0)));
      return TRUE;
    }
    case PSM_SETCURSEL: {
      if (!s) return FALSE;
      int i = int(wp);
      if (lp)
        for (size_t k = 0; k < s->pages.size(); ++k)
          if (s->pages[k].data.get() == FindPage(reinterpret_cast<HPROPSHEETPAGE>(lp))) i = int(k);
      if (i < 0 || i >= int(s->pages.size()) || NotifyPage(dlg, Current(*s), PSN_KILLACTIVE)) return FALSE;
      SetWindowLongPtrA(dlg, DWLP_MSGRESULT, ShowPage(dlg, *s, i));
      return TRUE;
    }
    case PSM_SETCURSELID: {
      int i = s ? IndexOfId(*s, lp) : -1;
      SetWindowLongPtrA(dlg, DWLP_MSGRESULT, i >= 0 && ShowPage(dlg, *s, i));
      return TRUE;
    }
    case PSM_CHANGED:
    case PSM_UNCHANGED:
      if (!s) return FALSE;
      for (SheetPage& p : s->pages)
        if (p.hwnd == reinterpret_cast<HWND>(wp)) p.changed = msg == PSM_CHANGED;
      EnableWindow(Item(dlg, VX_PSID_APPLY),
                   std::any_of(s->pages.begin(), s->pages.end(), [](const SheetPage& p) { return p.changed; }));
      return TRUE;
    case PSM_SETWIZBUTTONS:
      if (!s) return FALSE;
      s->wiz_buttons = DWORD(lp);
      ApplyWizardButtons(dlg, *s);
      return TRUE;
    case PSM_SETFINISHTEXTA:
      SetWindowTextA(Item(dlg, VX_PSID_FINISH), reinterpret_cast<LPCSTR>(lp));
      ShowWindow(Item(dlg, VX_PSID_FINISH), SW_SHOWNA);
      EnableWindow(Item(dlg, VX_PSID_FINISH), TRUE);
      ShowWindow(Item(dlg, VX_PSID_NEXT), SW_HIDE);
      ShowWindow(Item(dlg, VX_PSID_BACK), SW_HIDE);
      return TRUE;
    case PSM_PRESSBUTTON: {
      static const int kIds[] = {VX_PSID_BACK, VX_PSID_NEXT, VX_PSID_FINISH, IDOK, VX_PSID_APPLY, IDCANCEL, IDHELP};
      if (s && wp < 7) Press(dlg, *s, kIds[wp]);
      return TRUE;
    }
    case PSM_GETCURRENTPAGEHWND:
      SetWindowLongPtrA(dlg, DWLP_MSGRESULT, reinterpret_cast<LONG_PTR>(s ? Current(*s) : nullptr));
      return TRUE;
    case PSM_GETTABCONTROL:
      SetWindowLongPtrA(dlg, DWLP_MSGRESULT, reinterpret_cast<LONG_PTR>(Item(dlg, VX_PSID_TAB)));
      return TRUE;
    case PSM_SETTITLEA: {
      std::string title = IS_INTRESOURCE(lp) ? std::string() : Text(reinterpret_cast<LPCSTR>(lp));
      if (wp & PSH_PROPTITLE) title = "Properties for " + title;
      SetWindowTextA(dlg, title.c_str());
      return TRUE;
    }
    case PSM_CANCELTOCLOSE:
      EnableWindow(Item(dlg, IDCANCEL), FALSE);
      SetWindowTextA(Item(dlg, IDOK), "Close");
      return TRUE;
    case PSM_RESTARTWINDOWS:
    case PSM_REBOOTSYSTEM:
      if (s) s->restart |= msg == PSM_RESTARTWINDOWS ? ID_PSRESTARTWINDOWS : ID_PSREBOOTSYSTEM;
      return TRUE;
    case PSM_QUERYSIBLINGS: {
      LRESULT r = 0;
      if (s)
        for (SheetPage& p : s->pages)
          if (p.hwnd && (r = SendMessageA(p.hwnd, PSM_QUERYSIBLINGS, wp, lp)) != 0) break;
      SetWindowLongPtrA(dlg, DWLP_MSGRESULT, r);
      return TRUE;
    }
    case PSM_ISDIALOGMESSAGE: {
      auto* m = reinterpret_cast<MSG*>(lp);
      BOOL handled = m && s && (PageKey(dlg, *s, *m) || IsDialogMessageA(dlg, m));
      SetWindowLongPtrA(dlg, DWLP_MSGRESULT, handled);
      return TRUE;
    }
    case WM_DESTROY:
      if (s) ReleasePages(*s);
      return FALSE;
    case WM_NCDESTROY:
      if (s) {
        LetGoOfSheet(dlg);
        if (s->flags & PSH_MODELESS) delete s;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

HWND CurrentModalSheet() {
  HWND dlg = vx::user::CurrentModalDialog();
  return dlg && GetPropA(dlg, kSheetProp) ? dlg : nullptr;
}

}  // namespace vx::comctl

using namespace vx::comctl;

HPROPSHEETPAGE CreatePropertySheetPageA(LPCPROPSHEETPAGEA page) {
  if (!page || page->dwSize < offsetof(PROPSHEETPAGEA, pfnCallback)) return nullptr;
  return Pages().Add(Describe(*page));
}

BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page) { return Pages().Remove(page); }

INT_PTR PropertySheetA(LPCPROPSHEETHEADERA header) {
  if (!header || header->nPages == 0 || header->nPages > 100) return -1;
  InitCommonControls();
  auto sheet = std::make_unique<Sheet>();
  sheet->flags = header->dwFlags;
  sheet->wizard = header->dwFlags & PSH_WIZARD;
  if (header->dwFlags & PSH_USECALLBACK) sheet->callback = header->pfnCallback;
  if (header->dwFlags & PSH_USEPSTARTPAGE) {
    if (header->pStartPage && !IS_INTRESOURCE(header->pStartPage)) sheet->start_title = header->pStartPage;
  } else {
    sheet->start = header->nStartPage;
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(header->ppsp);
  for (UINT k = 0; k < header->nPages; ++k) {
    SheetPage p;
    if (header->dwFlags & PSH_PROPSHEETPAGE) {
      // Each record may be larger than ours (callers append their own data); dwSize says how far.
      const auto* psp = reinterpret_cast<const PROPSHEETPAGEA*>(bytes);
      if (!psp || psp->dwSize < offsetof(PROPSHEETPAGEA, pfnCallback)) return -1;
      p.data = Describe(*psp);
      bytes += psp->dwSize;
    } else {
      PageData* d = FindPage(header->phpage ? header->phpage[k] : nullptr);
      if (!d) return -1;
      p.data = std::make_unique<PageData>(*d);
    }
    sheet->pages.push_back(std::move(p));
  }
  // The page area is the largest page.
  int cx = 0, cy = 0;
  for (const SheetPage& p : sheet->pages) cx = std::max<int>(cx, p.data->size_du.cx), cy = std::max<int>(cy, p.data->size_du.cy);
  cx = std::max(cx, 212);
  cy = std::max(cy, 60);
  std::string caption = Text(IS_INTRESOURCE(header->pszCaption) ? nullptr : header->pszCaption);
  if ((header->dwFlags & PSH_PROPTITLE) && !sheet->wizard) caption = "Properties for " + caption;
  bool help = header->dwFlags & PSH_HASHELP;
  DWORD frame = DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU;
  std::unique_ptr<DialogBuilder> d;
  if (sheet->wizard) {
    int w = cx + 14, buttons_y = 7 + cy + 4 + 7;
    d = std::make_unique<DialogBuilder>(frame, w, buttons_y + 14 + 7, caption);
    d->Add(kStaticClass, "", VX_PSID_DIVIDER, SS_ETCHEDHORZ, 0, 7 + cy + 4, w, 1);
    // Laid out from the right, made from the left: Tab walks the buttons as they stand.
    const int help_x = w - 7 - 50, cancel_x = help ? help_x - 54 : help_x, next_x = cancel_x - 60;
    d->Add(kButtonClass, "< &Back", VX_PSID_BACK, BS_PUSHBUTTON | WS_TABSTOP, next_x - 50, buttons_y, 50, 14);
    d->Add(kButtonClass, "&Next >", VX_PSID_NEXT, BS_DEFPUSHBUTTON | WS_TABSTOP, next_x, buttons_y, 50, 14);
    d->Add(kButtonClass, "Finish", VX_PSID_FINISH, BS_PUSHBUTTON | WS_TABSTOP, next_x, buttons_y, 50, 14);
    d->Add(kButtonClass, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, cancel_x, buttons_y, 50, 14);
    if (help) d->Add(kButtonClass, "Help", IDHELP, BS_PUSHBUTTON | WS_TABSTOP, help_x, buttons_y, 50, 14);
  } else {
    int tab_w = cx + 8, tab_h = cy + 20, buttons_y = 4 + tab_h + 7;
    int w = tab_w + 8;
    d = std::make_unique<DialogBuilder>(frame, w, buttons_y + 14 + 7, caption);
    // The tab control draws around the page, never over it.
    d->Add(std::string(WC_TABCONTROLA), "", VX_PSID_TAB, WS_TABSTOP | WS_CLIPSIBLINGS, 4, 4, tab_w, tab_h);
    // Laid out from the right, made from the left: Tab walks OK, Cancel, Apply, Help.
    const bool apply = !(header->dwFlags & PSH_NOAPPLYNOW);
    const int help_x = w - 4 - 50, apply_x = help ? help_x - 54 : help_x, cancel_x = apply ? apply_x - 54 : apply_x;
    d->Add(kButtonClass, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, cancel_x - 54, buttons_y, 50, 14);
    d->Add(kButtonClass, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, cancel_x, buttons_y, 50, 14);
    if (apply) d->Add(kButtonClass, "&Apply", VX_PSID_APPLY, BS_PUSHBUTTON | WS_TABSTOP, apply_x, buttons_y, 50, 14);
    if (help) d->Add(kButtonClass, "Help", IDHELP, BS_PUSHBUTTON | WS_TABSTOP, help_x, buttons_y, 50, 14);
  }
  if (sheet->callback) sheet->callback(nullptr, PSCB_PRECREATE, reinterpret_cast<LPARAM>(d->Template()));
  if (!(header->dwFlags & PSH_PROPSHEETPAGE) && header->phpage)
    for (UINT k = 0; k < header->nPages; ++k) DestroyPropertySheetPage(header->phpage[k]);
  if (header->dwFlags & PSH_MODELESS) {
    Sheet* raw = sheet.release();
    HWND dlg = CreateDialogIndirectParamA(header->hInstance, d->Template(), header->hwndParent, SheetProc,
                                          reinterpret_cast<LPARAM>(raw));
    if (!dlg) {
      delete raw;
      return -1;
    }
    ShowWindow(dlg, SW_SHOW);
    return reinterpret_cast<INT_PTR>(dlg);
  }
  INT_PTR r = DialogBoxIndirectParamA(header->hInstance, d->Template(), header->hwndParent, SheetProc,
                                      reinterpret_cast<LPARAM>(sheet.get()));
  // The state goes with this call. A window that outlives it (a CBT hook refused its destruction,
  // or it was already being destroyed further up) must not reach the state when it does go: it
  // lets go of it here, as its destruction would have.
  if (SheetOf(sheet->dlg) == sheet.get()) {
    ReleasePages(*sheet);
    LetGoOfSheet(sheet->dlg);
  }
  return r < 0 ? -1 : sheet->result;
}
