// Customising a tool bar: the customise dialog, and the bar's layout saved to and restored from a
// registry value in a versioned format of ours. The parent decides through TBN_QUERYINSERT and
// TBN_QUERYDELETE; TBN_TOOLBARCHANGE follows every change.
#include <algorithm>
#include <cstring>

#include "platform/comctl/dialog_builder.h"
#include "platform/comctl/stream_bytes.h"
#include "platform/comctl/toolbar_internal.h"
#include "platform/registry/registry.h"

namespace vx::comctl::tb {
namespace {

// Edits a tool bar's buttons through a modal dialog and turns the button list into a registry
// value and back. The dialog has no pending copy: each add, remove or move changes the live State
// at once, sends TBN_TOOLBARCHANGE and has Fill rebuild both lists, so a row in the current list
// is also an index into the buttons. Saving encodes the buttons into bytes; restoring decodes the
// whole value first and replaces the bar's buttons only if that succeeds.
constexpr uint16_t kLayoutVersion = 1;
// The reader refuses a larger count before it builds any button: 4096 passes, 4097 fails.
constexpr uint32_t kMaxButtons = 4096;
// The writer cuts texts to this length and the reader is given the same limit, so the two must
// change together.
constexpr size_t kMaxText = 260;
// A style bit outside this mask makes DecodeLayout refuse the whole layout. TBSTYLE_BUTTON is
// zero, so a plain button passes.
constexpr BYTE kKnownStyles = TBSTYLE_SEP | TBSTYLE_CHECK | TBSTYLE_GROUP | TBSTYLE_DROPDOWN | TBSTYLE_AUTOSIZE |
                              TBSTYLE_NOPREFIX;

// What the parent offers: every button it describes through TBN_GETBUTTONINFO, with its text.
struct Offer {
  TBBUTTON button;
  std::string text;
};

// Asks for item 0, 1, 2 and so on until the parent answers zero. The cap of 1000 ends the loop for
// a parent that answers yes to every index.
std::vector<Offer> AskOffers(HWND h, State& s) {
  std::vector<Offer> offers;
  for (int i = 0; i < 1000; ++i) {
    char text[128] = "";
    NMTOOLBARA nm = {};
    nm.iItem = i;
    nm.pszText = text;
    nm.cchText = sizeof text;
    if (!SendNotify(h, TBN_GETBUTTONINFOA, &nm.hdr, NotifyTarget(h, s))) break;
    // Ends the text even if the parent filled all 128 bytes.
    text[sizeof text - 1] = 0;
    // The parent may fill the buffer or point pszText at a string of its own. Either is copied
    // now, and null becomes an empty text.
    offers.push_back({nm.tbButton, nm.pszText == text ? std::string(text) : std::string(nm.pszText ? nm.pszText : "")});
  }
  return offers;
}

// Lives on Customize's stack. The dialog keeps a pointer to it in DWLP_USER, which holds because
// the dialog is modal.
struct CustomizeSession {
  HWND bar;
  State* s;
  std::vector<Offer> offers;
  // Runs parallel to the rows of the available list. Each entry is an index into offers, or -1 for
  // the separator in row 0.
  std::vector<int> available;  // offers not on the bar
};

std::string Describe(const State& s, const Button& b) {
  if (IsSeparator(b)) return "Separator";
  std::string t = ButtonText(s, b);
  return t.empty() ? "Button " + std::to_string(b.command) : t;
}

void Fill(HWND dlg, CustomizeSession& c) {
  HWND avail = GetDlgItem(dlg, VX_TBCUST_AVAILABLE), cur = GetDlgItem(dlg, VX_TBCUST_CURRENT);
  // Read before the reset, which would lose the selection.
  int cur_sel = int(SendMessageA(cur, LB_GETCURSEL, 0, 0));
  SendMessageA(avail, LB_RESETCONTENT, 0, 0);
  SendMessageA(cur, LB_RESETCONTENT, 0, 0);
  c.available.clear();
  SendMessageA(avail, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Separator"));
  c.available.push_back(-1);
  for (int k = 0; k < int(c.offers.size()); ++k) {
    const Offer& o = c.offers[size_t(k)];
    // Offers are matched to the bar by command id. Separators are left out of the match, since
    // their command says nothing about an offer.
    bool on_bar = std::any_of(c.s->buttons.begin(), c.s->buttons.end(),
                              [&](const Button& b) { return !IsSeparator(b) && b.command == o.button.idCommand; });
    if (on_bar || (o.button.fsStyle & TBSTYLE_SEP)) continue;
    SendMessageA(avail, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(o.text.c_str()));
    c.available.push_back(k);
  }
  for (const Button& b : c.s->buttons)
    SendMessageA(cur, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Describe(*c.s, b).c_str()));
  // Keeps the old row, clamped to the list: with row 4 of five removed, row 3 is selected. No
  // earlier selection (-1) becomes row 0, and an empty bar gives -1, which selects nothing.
  SendMessageA(cur, LB_SETCURSEL, WPARAM(std::min(std::max(cur_sel, 0), Count(*c.s) - 1)), 0);
}

// Inserts before the selected row of the current list, or at the end if none is selected. A
// separator stays on offer afterwards, while an added button drops out of the available list.
void AddSelected(HWND dlg, CustomizeSession& c) {
  int a = int(SendDlgItemMessageA(dlg, VX_TBCUST_AVAILABLE, LB_GETCURSEL, 0, 0));
  if (a < 0 || a >= int(c.available.size())) return;
  int at = int(SendDlgItemMessageA(dlg, VX_TBCUST_CURRENT, LB_GETCURSEL, 0, 0));
  if (at < 0) at = Count(*c.s);
  TBBUTTON b = {};
  std::string text;
  if (c.available[size_t(a)] < 0) {
    b.fsStyle = TBSTYLE_SEP;
  } else {
    b = c.offers[size_t(c.available[size_t(a)])].button;
    text = c.offers[size_t(c.available[size_t(a)])].text;
  }
  // The parent is asked before the bar changes, so it gets a temporary button with just the
  // command and style. A zero answer cancels the insertion.
  Button probe;
  probe.command = b.idCommand;
  probe.style = b.fsStyle;
  if (!NotifyToolbar(c.bar, *c.s, TBN_QUERYINSERT, at, &probe)) return;
  // The text travels as its own argument, so the button carries no string index.
  b.iString = -1;
  InsertButton(c.bar, *c.s, at, b, text.empty() ? nullptr : text.c_str());
  NotifyToolbar(c.bar, *c.s, TBN_TOOLBARCHANGE, -1);
  Fill(dlg, c);
}

void RemoveSelected(HWND dlg, CustomizeSession& c) {
  int i = int(SendDlgItemMessageA(dlg, VX_TBCUST_CURRENT, LB_GETCURSEL, 0, 0));
  if (!Valid(*c.s, i)) return;
  // Asked while the button is still in the list, because the parent is handed that very entry.
  // Once deleted, a button can be added again from the dialog only if it is among the offers.
  if (!NotifyToolbar(c.bar, *c.s, TBN_QUERYDELETE, i, &c.s->buttons[size_t(i)])) return;
  DeleteButton(c.bar, *c.s, i);
  NotifyToolbar(c.bar, *c.s, TBN_TOOLBARCHANGE, -1);
  Fill(dlg, c);
}

// `by` is -1 for up and 1 for down. Moving row 0 up gives -1, which Valid rejects, so the ends of
// the list need no other check.
void MoveSelected(HWND dlg, CustomizeSession& c, int by) {
  int i = int(SendDlgItemMessageA(dlg, VX_TBCUST_CURRENT, LB_GETCURSEL, 0, 0));
  if (!Valid(*c.s, i) || !Valid(*c.s, i + by)) return;
  MoveButton(c.bar, *c.s, i, i + by);
  NotifyToolbar(c.bar, *c.s, TBN_TOOLBARCHANGE, -1);
  Fill(dlg, c);
  // Fill selects row i again, which now holds the neighbour. Selecting i + by lets repeated clicks
  // carry the same button along.
  SendDlgItemMessageA(dlg, VX_TBCUST_CURRENT, LB_SETCURSEL, WPARAM(i + by), 0);
}

INT_PTR CALLBACK CustomizeProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  auto* c = reinterpret_cast<CustomizeSession*>(GetWindowLongPtrA(dlg, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dlg, DWLP_USER, lp);
      Fill(dlg, *reinterpret_cast<CustomizeSession*>(lp));
      return TRUE;
    case WM_COMMAND:
      // Messages that arrive before WM_INITDIALOG find no session stored yet.
      if (!c) return FALSE;
      switch (LOWORD(wp)) {
        case VX_TBCUST_ADD: AddSelected(dlg, *c); return TRUE;
        case VX_TBCUST_REMOVE: RemoveSelected(dlg, *c); return TRUE;
        case VX_TBCUST_UP: MoveSelected(dlg, *c, -1); return TRUE;
        case VX_TBCUST_DOWN: MoveSelected(dlg, *c, 1); return TRUE;
        case IDOK:
        // Both ways out are the same: the changes are already on the bar, so closing undoes
        // nothing.
        case IDCANCEL: EndDialog(dlg, IDOK); return TRUE;
        default: return FALSE;
      }
    default:
      return FALSE;
  }
}

}  // namespace

void Customize(HWND h, State& s) {
  NotifyToolbar(h, s, TBN_BEGINADJUST, -1);
  // The offers are collected once, before the dialog opens, and stay fixed while it is up.
  CustomizeSession c{h, &s, AskOffers(h, s), {}};
  DialogBuilder d(DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 280, 150, "Customize Toolbar");
  d.Add(kStaticClass, "A&vailable buttons:", -1, SS_LEFT, 7, 7, 100, 8);
  // Neither list has LBS_SORT. The handlers use row numbers as indices, so sorting would make them
  // act on the wrong button.
  d.Add(kListBoxClass, "", VX_TBCUST_AVAILABLE, LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 7, 18, 100, 125);
  d.Add(kButtonClass, "&Add ->", VX_TBCUST_ADD, BS_PUSHBUTTON | WS_TABSTOP, 112, 40, 50, 14);
  d.Add(kButtonClass, "<- &Remove", VX_TBCUST_REMOVE, BS_PUSHBUTTON | WS_TABSTOP, 112, 60, 50, 14);
  d.Add(kStaticClass, "&Toolbar buttons:", -1, SS_LEFT, 167, 7, 100, 8);
  d.Add(kListBoxClass, "", VX_TBCUST_CURRENT, LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 167, 18, 106, 105);
  d.Add(kButtonClass, "Move &Up", VX_TBCUST_UP, BS_PUSHBUTTON | WS_TABSTOP, 167, 129, 50, 14);
  d.Add(kButtonClass, "Move &Down", VX_TBCUST_DOWN, BS_PUSHBUTTON | WS_TABSTOP, 223, 129, 50, 14);
  // With IDCANCEL as its id, the button shares its path with Escape and the caption's close box.
  d.Add(kButtonClass, "Close", IDCANCEL, BS_DEFPUSHBUTTON | WS_TABSTOP, 112, 129, 50, 14);
  DialogBoxIndirectParamA(nullptr, d.Template(), GetAncestor(h, GA_ROOT), CustomizeProc, reinterpret_cast<LPARAM>(&c));
  NotifyToolbar(h, s, TBN_ENDADJUST, -1);
}

// Writes a 12-byte header, then for each button 20 bytes of fixed fields and its text. The string
// index, the set width and the rectangle are not written.
std::vector<uint8_t> EncodeLayout(const std::vector<Button>& buttons) {
  std::vector<uint8_t> out;
  ByteWriter w(&out);
  w.Bytes("VXTB", 4);
  w.U16(kLayoutVersion);
  w.U16(0);
  w.U32(uint32_t(buttons.size()));
  for (const Button& b : buttons) {
    w.U32(uint32_t(b.image));
    w.U32(uint32_t(b.command));
    w.Bytes(&b.state, 1);
    w.Bytes(&b.style, 1);
    w.U16(0);
    // The data is written as two 32-bit halves, so the format is the same in 32-bit and 64-bit
    // builds. It is widened before the shift, because shifting a 32-bit value by 32 is undefined.
    w.U32(uint32_t(uint64_t(b.data)));
    w.U32(uint32_t(uint64_t(b.data) >> 32));
    w.Str(b.text.substr(0, kMaxText));
  }
  return out;
}

bool DecodeLayout(const uint8_t* data, size_t size, std::vector<Button>* out) {
  ByteReader r(data, size);
  char magic[4];
  uint16_t version = 0, reserved = 0;
  uint32_t count = 0;
  if (!r.Bytes(magic, 4) || memcmp(magic, "VXTB", 4) != 0) return false;
  if (!r.U16(&version) || version != kLayoutVersion || !r.U16(&reserved) || !r.U32(&count)) return false;
  if (count > kMaxButtons) return false;
  // Buttons collect in a local list, so a failure halfway leaves the caller's list as it was.
  std::vector<Button> buttons;
  for (uint32_t k = 0; k < count; ++k) {
    Button b;
    uint32_t image, command, lo, hi;
    uint16_t pad;
    r.U32(&image);
    r.U32(&command);
    r.Bytes(&b.state, 1);
    r.Bytes(&b.style, 1);
    r.U16(&pad);
    r.U32(&lo);
    if (!r.U32(&hi) || !r.Str(&b.text, kMaxText)) return false;
    if (b.style & ~kKnownStyles) return false;
    b.image = int(image);
    b.command = int(command);
    b.data = DWORD_PTR(uint64_t(lo) | uint64_t(hi) << 32);
    buttons.push_back(b);
  }
  // Bytes left over after the last button also make the layout invalid.
  if (!r.ok() || r.Remaining() != 0) return false;
  *out = std::move(buttons);
  return true;
}

bool Save(HWND h, State& s, const TBSAVEPARAMSA& where) {
  (void)h;
  HKEY key;
  if (RegCreateKeyExA(where.hkr, where.pszSubKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  std::vector<uint8_t> bytes = EncodeLayout(s.buttons);
  LONG rc = RegSetValueExA(key, where.pszValueName, 0, REG_BINARY, bytes.data(), DWORD(bytes.size()));
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

bool Restore(HWND h, State& s, const TBSAVEPARAMSA& where) {
  HKEY key;
  if (RegOpenKeyExA(where.hkr, where.pszSubKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0, size = 0;
  // The first query asks for the size alone and the second fetches the bytes. An empty value skips
  // the second and then fails in DecodeLayout for want of a header.
  LONG rc = RegQueryValueExA(key, where.pszValueName, nullptr, &type, nullptr, &size);
  std::vector<uint8_t> bytes(size);
  if (rc == ERROR_SUCCESS && size) rc = RegQueryValueExA(key, where.pszValueName, nullptr, &type, bytes.data(), &size);
  RegCloseKey(key);
  std::vector<Button> restored;
  if (rc != ERROR_SUCCESS || type != REG_BINARY || !DecodeLayout(bytes.data(), size, &restored)) return false;
  // A restored button keeps the string index and width of the button it was, if it is still there.
  for (Button& b : restored) {
    // Matching is by command. If several old buttons share one, the last of them wins; a button
    // with no match keeps index -1 and a computed width. This has to run before the old list is
    // replaced.
    for (const Button& old : s.buttons)
      if (!IsSeparator(old) && old.command == b.command && !IsSeparator(b)) {
        b.string = old.string;
        b.cx = old.cx;
      }
  }
  s.buttons = std::move(restored);
  // The hot index referred to the old list.
  s.hot = -1;
  AutoSize(h, s);
  InvalidateRect(h, nullptr, TRUE);
  NotifyToolbar(h, s, TBN_TOOLBARCHANGE, -1);
  return true;
}

}  // namespace vx::comctl::tb
