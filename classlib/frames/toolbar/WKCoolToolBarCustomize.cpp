// The cool tool bar's customisation (a selected button, the context menu of edit commands, hidden
// texts, separators) and its custom buttons, kept in step with inserted, deleted and moved buttons.
#include <algorithm>
#include <string>

#include "classlib/frames/toolbar/WKCoolToolBar.h"
#include "classlib/frames/toolbar/WKCustomButton.h"

namespace {
// Keeps a map from button index to custom button descriptor and follows the changes made to the
// control's buttons. CustomizeWindowProc lets the base class carry out an insert, delete or move,
// then AfterInsert, AfterDelete or AfterMove renumbers the map. In customise mode the mouse
// selects a button, and the context menu's choice returns as WM_COMMAND to OnCustomizeCommand,
// which asks the owner before acting. Edits are made by sending toolbar messages, so the same
// bookkeeping follows them. A custom button stands on a separator that PlaceCustomButton covers
// with a child window, or becomes an ordinary button where its mode mask hides that window.
TBBUTTON ButtonAt(const CWnd* bar, int index) {
  TBBUTTON b{};
  // After a failed read the structure is zero except for the command, so callers see neither a
  // separator nor a pressed button, and -1 cannot be mistaken for command 0.
  if (!bar->SendMessage(TB_GETBUTTON, WPARAM(index), reinterpret_cast<LPARAM>(&b))) b.idCommand = -1;
  return b;
}

// The part of a command's string after its first newline, or the whole string without one.
CString TooltipPart(UINT id, bool whole_without_newline, const char* fallback) {
  CString full;
  if (!full.LoadString(id)) return CString(fallback);
  std::string s(static_cast<LPCSTR>(full));
  const size_t nl = s.find('\n');
  // "Open a file\nOpen" gives "Open". Without a newline the flag decides: Show text accepts the
  // whole string, while the customise dialog wants its fallback instead.
  if (nl == std::string::npos) return whole_without_newline ? full : CString(fallback);
  return CString(s.substr(nl + 1).c_str());
}

// A mask with all three bits shows the window wherever the bar is, so PlaceCustomButton accepts it
// without looking at the docking side.
constexpr UINT kAllModes = WK_CBM_DOCKED_VERT | WK_CBM_DOCKED_HORZ | WK_CBM_FLOATING;

CString MenuText(UINT id, const char* fallback) {
  CString text;
  return text.LoadString(id) ? text : CString(fallback);
}
}  // namespace

// The advanced kind is a flag of this class; the standard kind is the control's own CCS_ADJUSTABLE
// style and can be true only while the window exists.
BOOL CWKCoolToolBar::IsCustomizable(BOOL bAdvanced) const {
  if (bAdvanced) return m_bAdvancedCustomizable;
  return m_hWnd && (::GetWindowLongA(m_hWnd, GWL_STYLE) & CCS_ADJUSTABLE) != 0;
}

// The two kinds exclude each other, and neither can be turned on until SetCustomizeCommands has
// supplied a non-empty list. With an empty list the call turns both off.
void CWKCoolToolBar::SetCustomizable(BOOL bCustomizable, BOOL bAdvanced) {
  const bool has_list = !m_customizeCommands.empty();
  if (m_hWnd) {
    if (has_list && bCustomizable && !bAdvanced)
      ModifyStyle(0, CCS_ADJUSTABLE);
    else
      ModifyStyle(CCS_ADJUSTABLE, 0);
  }
  m_bAdvancedCustomizable = has_list && bCustomizable && bAdvanced;
}

void CWKCoolToolBar::SetCustomizeCommands(const UINT* pIDs, int nCount) {
  // A negative count gives an empty list. The order matters, because OnCustomizeNotify uses a
  // command's position here as its image index.
  m_customizeCommands.assign(pIDs, pIDs + std::max(nCount, 0));
}

// SendMessage returns only after the target has answered, so the structure can live on the stack.
// TRUE means the target answered non-zero; a missing or windowless target counts as no answer.
BOOL CWKCoolToolBar::NotifyOwner(DWORD dwCommand, DWORD dwParam) {
  CWnd* target = m_pNotifyWnd ? m_pNotifyWnd : GetParent();
  if (!target || !target->m_hWnd) return FALSE;
  WKTBCUSTOMIZE notify{{m_hWnd, UINT_PTR(GetDlgCtrlID()), WM_WKTB_CUSTOMIZE}, dwCommand, dwParam};
  return target->SendMessage(WM_NOTIFY, WPARAM(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&notify)) != 0;
}

void CWKCoolToolBar::RedrawWithLayout() { RedrawToolBar(TRUE, TRUE); }

int CWKCoolToolBar::SelectCustomizedButton(int nIndex) {
  const int old = m_nCustomizedButton;
  // -1 is a valid argument that clears the selection. Any other index off the bar changes nothing
  // and sends no notification.
  if (nIndex < -1 || nIndex >= GetCount()) return old;
  auto redraw = [this](int index) {
    // Checked again here because the old selection can be -1.
    if (index < 0 || index >= GetCount()) return;
    CRect r;
    GetItemRect(index, &r);
    ::InvalidateRect(m_hWnd, &r, TRUE);
  };
  redraw(old);
  m_nCustomizedButton = nIndex;
  if (nIndex >= 0) {
    TBBUTTON b = ButtonAt(this, nIndex);
    if (b.fsState & TBSTATE_PRESSED) {
      TBBUTTONINFOA info = {sizeof info, TBIF_BYINDEX | TBIF_STATE};
      info.fsState = BYTE(b.fsState & ~TBSTATE_PRESSED);
      SendMessage(TB_SETBUTTONINFOA, WPARAM(nIndex), reinterpret_cast<LPARAM>(&info));
    } else {
      redraw(nIndex);
    }
  }
  // Sent once m_nCustomizedButton holds the new index, also when the selection was cleared or did
  // not change. The answer is ignored.
  NotifyOwner(ID_WKTB_SELECT);
  return old;
}

// Texts are kept by command id, not by index, so they stay with a button that moves. An unknown id
// gives an empty string.
CString CWKCoolToolBar::GetHiddenText(UINT nID) const {
  CString text;
  m_mapHiddenTexts.Lookup(nID, text);
  return text;
}

// Gives the entries in ascending index order, which the MFC map does not promise, and drops null
// descriptors. The descriptors are shared with the map, but callers can rewrite the map while they
// walk this copy.
std::map<int, WKCUSTOMBUTTONDESCRIPTOR*> CWKCoolToolBar::CustomButtonsByIndex() const {
  std::map<int, WKCUSTOMBUTTONDESCRIPTOR*> out;
  POSITION pos = m_mapCustomButtons.GetStartPosition();
  while (pos) {
    int index = 0;
    WKCUSTOMBUTTONDESCRIPTOR* desc = nullptr;
    m_mapCustomButtons.GetNextAssoc(pos, index, desc);
    if (desc) out[index] = desc;
  }
  return out;
}

// Deletes no descriptor: one that is missing from byIndex must already have been freed or handed
// to another owner.
void CWKCoolToolBar::SetCustomButtons(const std::map<int, WKCUSTOMBUTTONDESCRIPTOR*>& byIndex) {
  m_mapCustomButtons.RemoveAll();
  for (const auto& [index, desc] : byIndex) m_mapCustomButtons.SetAt(index, desc);
}

BOOL CWKCoolToolBar::HostsCustomButton(int nIndex) const {
  WKCUSTOMBUTTONDESCRIPTOR* desc = nullptr;
  return m_mapCustomButtons.Lookup(nIndex, desc) && desc;
}

void CWKCoolToolBar::FreeCustomButtons() {
  for (const auto& [index, desc] : CustomButtonsByIndex()) delete desc;
  m_mapCustomButtons.RemoveAll();
}

BOOL CWKCoolToolBar::IsPlainSeparator(int nIndex) const {
  if (nIndex < 0 || nIndex >= GetCount()) return FALSE;
  TBBUTTON b = ButtonAt(this, nIndex);
  // The place of a shown custom button is a separator to the control as well, so only the map
  // tells the two apart.
  return (b.fsStyle & TBSTYLE_SEP) && !HostsCustomButton(nIndex);
}

HMENU CWKCoolToolBar::BuildCustomizeMenu(int nIndex) {
  const int count = GetCount();
  if (nIndex < 0 || nIndex >= count) return nullptr;
  HMENU menu = ::CreatePopupMenu();
  // The string resources must run in the same order as the commands: the command two above
  // ID_WKTB_DELETE loads the string two above IDS_WKTB_DELETE.
  auto add = [menu](UINT id, const char* fallback, bool greyed) {
    ::AppendMenuA(menu, MF_STRING | (greyed ? MF_GRAYED : 0), id, MenuText(id - ID_WKTB_DELETE + IDS_WKTB_DELETE, fallback));
  };
  add(ID_WKTB_DELETE, "Delete", false);
  ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  add(ID_WKTB_OWNER, "Customize...", false);
  TBBUTTON b = ButtonAt(this, nIndex);
  // Separators and custom button places are not offered the text commands.
  if (!(b.fsStyle & TBSTYLE_SEP) && !HostsCustomButton(nIndex)) {
    const bool no_text = GetButtonText(nIndex).IsEmpty();
    const bool no_image = b.iBitmap < 0;
    add(ID_WKTB_HIDETEXT, "Hide text", no_text);
    add(ID_WKTB_SHOWTEXT, "Show text", !(no_text || no_image));
  }
  ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  // Greyed at the bar's ends and next to a plain separator, so the menu offers no outer or doubled
  // one. On a bar of five, index 4 cannot have a separator after it.
  add(ID_WKTB_SEPARATORBEFORE, "Insert separator before", nIndex == 0 || IsPlainSeparator(nIndex - 1));
  add(ID_WKTB_SEPARATORAFTER, "Insert separator after", nIndex == count - 1 || IsPlainSeparator(nIndex + 1));
  return menu;
}

void CWKCoolToolBar::ShowCustomizeMenu(int nIndex, int x, int y) {
  // TrackPopupMenu returns when the menu closes, and the choice reaches the bar as a separate
  // WM_COMMAND, so the menu can be destroyed straight away.
  HMENU menu = BuildCustomizeMenu(nIndex);
  if (!menu) return;
  ::TrackPopupMenu(menu, TPM_RIGHTBUTTON, x, y, 0, m_hWnd, nullptr);
  ::DestroyMenu(menu);
}

void CWKCoolToolBar::OnCustomizeCommand(UINT nID) {
  // The owner comes first: a non-zero answer means it has dealt with the command, and the built-in
  // action is skipped.
  if (NotifyOwner(nID)) return;
  const int sel = m_nCustomizedButton;
  if (sel < 0 || sel >= GetCount()) return;
  const UINT cmd = GetItemID(sel);
  switch (nID) {
    case ID_WKTB_DELETE:
      // CustomizeWindowProc handles this message, and AfterDelete then sets the selection to -1.
      SendMessage(TB_DELETEBUTTON, WPARAM(sel));
      break;
    case ID_WKTB_HIDETEXT: {
      CString text = GetButtonText(sel);
      // Storing an empty text would overwrite the one hidden earlier under the same command.
      if (text.IsEmpty()) break;
      m_mapHiddenTexts.SetAt(cmd, text);
      SetButtonText(sel, "");
      RedrawWithLayout();
      break;
    }
    case ID_WKTB_SHOWTEXT: {
      if (!GetButtonText(sel).IsEmpty()) break;
      CString text = GetHiddenText(cmd);
      // A button whose text was never hidden takes one from its command's string resource.
      if (text.IsEmpty()) text = TooltipPart(cmd, true, "");
      if (text.IsEmpty()) break;
      SetButtonText(sel, text);
      RedrawWithLayout();
      break;
    }
    case ID_WKTB_SEPARATORBEFORE:
    case ID_WKTB_SEPARATORAFTER: {
      TBBUTTON sep{};
      sep.iBitmap = -1;
      sep.fsStyle = TBSTYLE_SEP;
      sep.iString = -1;
      // With button 3 selected, "before" inserts at 3 and AfterInsert moves the selection to 4;
      // "after" inserts at 4 and the selection stays 3. Either way the same button remains
      // selected.
      const int at = nID == ID_WKTB_SEPARATORBEFORE ? sel : sel + 1;
      SendMessage(TB_INSERTBUTTONA, WPARAM(at), reinterpret_cast<LPARAM>(&sep));
      break;
    }
    default: break;  // the owner's own command
  }
}

int CWKCoolToolBar::HitCustomizeIndex(CPoint point) {
  const int hit = int(SendMessage(TB_HITTEST, 0, reinterpret_cast<LPARAM>(&point)));
  if (hit >= 0 && hit < GetCount()) return hit;
  // A negative answer also names an item: -4 becomes index 3. It does not prove that the point
  // lies on that item, so the rectangle is tested too. Plain separators end up as -1 and cannot be
  // selected with the mouse.
  const int place = -hit - 1;
  if (hit < 0 && HostsCustomButton(place)) {
    CRect r;
    GetItemRect(place, &r);
    if (r.PtInRect(point)) return place;
  }
  return -1;
}

// Runs when the control already holds the new button. Stored indexes from nIndex up rise by one:
// after an insert at 2, custom button 2 becomes 3 and 1 stays. That leaves key nIndex free, which
// InsertCustomButton relies on.
void CWKCoolToolBar::AfterInsert(int nIndex) {
  ::ValidateRect(m_hWnd, nullptr);
  if (m_nCustomizedButton >= nIndex) ++m_nCustomizedButton;
  if (m_nDropIndex >= nIndex) ++m_nDropIndex;
  std::map<int, WKCUSTOMBUTTONDESCRIPTOR*> moved;
  for (const auto& [index, desc] : CustomButtonsByIndex()) moved[index >= nIndex ? index + 1 : index] = desc;
  SetCustomButtons(moved);
  RedrawWithLayout();
}

void CWKCoolToolBar::AfterDelete(int nIndex) {
  ::ValidateRect(m_hWnd, nullptr);
  std::map<int, WKCUSTOMBUTTONDESCRIPTOR*> moved;
  for (const auto& [index, desc] : CustomButtonsByIndex()) {
    if (index == nIndex) {
      // The button object hears of the loss before its descriptor is deleted, and the entry is
      // left out of the new map.
      if (desc->pButton) desc->pButton->OnPlaceDeleted();
      delete desc;
      continue;
    }
    moved[index > nIndex ? index - 1 : index] = desc;
  }
  SetCustomButtons(moved);
  auto follow = [nIndex](int& index) {
    // With index 2 deleted, a stored 5 becomes 4, a stored 2 becomes -1 (none) and a stored 1
    // stays.
    if (index > nIndex) --index;
    else if (index == nIndex) index = -1;
  };
  follow(m_nCustomizedButton);
  follow(m_nDropIndex);
  // A separator left at either end separates nothing.
  // (Not while the bar puts a stored layout back: that layout's separators are wanted.)
  const int count = GetCount();
  if (!m_bRestoring) {
    m_bRestoring = TRUE;
    // The count is already the new one: deleting index 4 of five leaves 4, so equality means the
    // last button went. m_bRestoring is set during the nested delete to stop its own AfterDelete
    // from trimming again, so one separator at most goes with each deletion.
    if (nIndex == count && count > 0 && IsPlainSeparator(count - 1))
      SendMessage(TB_DELETEBUTTON, WPARAM(count - 1));
    else if (nIndex == 0 && count > 0 && IsPlainSeparator(0))
      SendMessage(TB_DELETEBUTTON, 0);
    m_bRestoring = FALSE;
  }
  RedrawWithLayout();
}

void CWKCoolToolBar::AfterMove(int nFrom, int nTo) {
  std::map<int, WKCUSTOMBUTTONDESCRIPTOR*> moved;
  // Moving 1 to 4 turns 2, 3 and 4 into 1, 2 and 3; moving 4 to 1 turns 1, 2 and 3 into 2, 3 and
  // 4. Indexes outside lo to hi keep their value.
  const int lo = std::min(nFrom, nTo), hi = std::max(nFrom, nTo);
  for (const auto& [index, desc] : CustomButtonsByIndex()) {
    int to = index;
    if (index == nFrom) to = nTo;
    else if (index >= lo && index <= hi) to = nFrom < nTo ? index - 1 : index + 1;
    moved[to] = desc;
  }
  SetCustomButtons(moved);
  PlaceCustomButtons(lo, hi);
}

// TRUE means the message is finished and *pResult holds its answer; FALSE leaves it to the caller,
// with *pResult not set here.
BOOL CWKCoolToolBar::CustomizeWindowProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  switch (message) {
    case WM_DESTROY:
      FreeCustomButtons();
      return FALSE;
    case TB_INSERTBUTTONA: {
      *pResult = CMFCToolBar::WindowProc(message, wParam, lParam);
      // The base class runs first, so GetCount() includes the new button. An index past the end is
      // brought back to the last one: 99 on a bar that now has six buttons becomes 5.
      if (*pResult) AfterInsert(std::clamp(int(wParam), 0, GetCount() - 1));
      return TRUE;
    }
    case TB_DELETEBUTTON: {
      *pResult = CMFCToolBar::WindowProc(message, wParam, lParam);
      if (*pResult)
        AfterDelete(int(wParam));
      else
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
      return TRUE;
    }
    case TB_MOVEBUTTON: {
      *pResult = CMFCToolBar::WindowProc(message, wParam, lParam);
      if (*pResult && wParam != WPARAM(lParam)) AfterMove(int(wParam), int(lParam));
      return TRUE;
    }
    case WM_COMMAND:
      // lParam is zero for menu choices; a child control's notification carries its window handle
      // there and is passed on.
      if (lParam == 0 && LOWORD(wParam) >= ID_WKTB_DELETE && LOWORD(wParam) <= ID_WKTB_SEPARATORAFTER) {
        OnCustomizeCommand(LOWORD(wParam));
        *pResult = 0;
        return TRUE;
      }
      return FALSE;
    case WM_SHB_DRAGENTER:
    case WM_SHB_DRAGOVER:
    case WM_SHB_DRAGLEAVE:
    case WM_SHB_DROP:
      // The bar itself accepts no drop; a derived bar supplies acceptance.
      *pResult = 0;
      if (!m_bAdvancedCustomizable) return TRUE;
      if (message == WM_SHB_DRAGENTER) m_bDragging = TRUE;
      if (message == WM_SHB_DRAGLEAVE) {
        TBINSERTMARK none{-1, 0};
        SendMessage(TB_SETINSERTMARK, 0, reinterpret_cast<LPARAM>(&none));
        m_bDragging = FALSE;
      }
      if (message == WM_SHB_DROP) m_bDragging = FALSE;
      return TRUE;
    default: break;
  }

  const bool customizing = m_bCustomizeMode && m_bAdvancedCustomizable;
  if (!customizing) {
    if (message == WM_LBUTTONUP) {
      *pResult = CMFCToolBar::WindowProc(message, wParam, lParam);
      // The click handled by the base class may have destroyed the bar, hence the window test
      // before the command states are refreshed.
      if (::IsWindow(m_hWnd)) SendMessage(WM_IDLEUPDATECMDUI, TRUE);
      return TRUE;
    }
    return FALSE;
  }
  // The casts to short keep the sign: a low word of 0xFFFB is -5, not 65531.
  const CPoint point(short(LOWORD(lParam)), short(HIWORD(lParam)));
  switch (message) {
    case WM_LBUTTONDOWN: {
      const int hit = HitCustomizeIndex(point);
      SelectCustomizedButton(hit);
      *pResult = CMFCToolBar::WindowProc(message, wParam, lParam);
      // The base class has just handled the press, so the pressed state is taken off again and the
      // index is checked against the current count.
      if (hit >= 0 && hit < GetCount()) {
        TBBUTTON b = ButtonAt(this, hit);
        TBBUTTONINFOA info = {sizeof info, TBIF_BYINDEX | TBIF_STATE};
        info.fsState = BYTE(b.fsState & ~TBSTATE_PRESSED);
        SendMessage(TB_SETBUTTONINFOA, WPARAM(hit), reinterpret_cast<LPARAM>(&info));
      }
      return TRUE;
    }
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      SelectCustomizedButton(HitCustomizeIndex(point));
      *pResult = 0;
      return TRUE;
    case WM_RBUTTONUP:
      // The menu belongs to the button selected on the way down, not to the one under the pointer
      // on release.
      if (m_nCustomizedButton < 0) return FALSE;
      {
        CPoint screen = point;
        ClientToScreen(&screen);
        ShowCustomizeMenu(m_nCustomizedButton, screen.x, screen.y);
      }
      *pResult = 0;
      return TRUE;
    // Swallowed, so the base class does not see the release, double click or movement while the
    // bar is being customised.
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
      *pResult = 0;
      return TRUE;
    default: return FALSE;
  }
}

void CWKCoolToolBar::ApplyTextType() {
  if (m_nTextType != WK_TBTEXT_CUSTOM) SetButtonsText(0, 65535, m_nTextType);
}

BOOL CWKCoolToolBar::OnCustomizeNotify(NMHDR* pHdr, LRESULT* pResult) {
  LRESULT result = 0;
  switch (pHdr->code) {
    case UINT(TBN_QUERYINSERT):
    case UINT(TBN_QUERYDELETE): result = TRUE; break;
    case UINT(TBN_BEGINDRAG):
    case UINT(TBN_ENDDRAG): result = 0; break;
    case UINT(TBN_TOOLBARCHANGE): ApplyTextType(); break;
    case UINT(TBN_GETBUTTONINFOA): {
      auto* info = reinterpret_cast<NMTOOLBARA*>(pHdr);
      // An index past the list answers FALSE, which tells the customise dialog that there are no
      // more buttons.
      if (info->iItem < 0 || info->iItem >= int(m_customizeCommands.size())) {
        result = FALSE;
        break;
      }
      const UINT id = m_customizeCommands[size_t(info->iItem)];
      info->tbButton = TBBUTTON{};
      info->tbButton.iBitmap = info->iItem;
      info->tbButton.idCommand = int(id);
      info->tbButton.fsState = TBSTATE_ENABLED;
      info->tbButton.iString = -1;
      if (info->pszText && info->cchText > 0) {
        CString text = TooltipPart(id, false, "???");
        lstrcpynA(info->pszText, text, info->cchText);
      }
      result = TRUE;
      break;
    }
    default: return FALSE;
  }
  if (pResult) *pResult = result;
  return TRUE;
}

// ---- custom buttons ----

const WKCUSTOMBUTTONDESCRIPTOR* CWKCoolToolBar::GetCustomButton(int nIndex) const {
  WKCUSTOMBUTTONDESCRIPTOR* desc = nullptr;
  return m_mapCustomButtons.Lookup(nIndex, desc) ? desc : nullptr;
}

int CWKCoolToolBar::FindCustomButton(UINT nCtrlID) const {
  // The walk is in index order, so the leftmost button wins if two share a control id.
  for (const auto& [index, desc] : CustomButtonsByIndex())
    if (desc->nControlID == nCtrlID) return index;
  return -1;
}

BOOL CWKCoolToolBar::InsertCustomButton(int nIndex, int nRegIndex, DWORD dwStyle, CWnd* pParent, LPCSTR pszClass,
                                        LPCSTR pszName) {
  if (nIndex < 0 || nIndex > GetCount() || nRegIndex < 0 || nRegIndex >= vx::frames::GetRegisteredCustomButtonCount())
    return FALSE;
  TBBUTTON place{};
  place.iBitmap = -1;
  place.fsStyle = TBSTYLE_SEP;
  place.iString = -1;
  // LoadBarState calls this with the flag already set, so the former value is put back instead of
  // FALSE.
  const BOOL was_restoring = m_bRestoring;
  m_bRestoring = TRUE;
  const BOOL inserted = BOOL(SendMessage(TB_INSERTBUTTONA, WPARAM(nIndex), reinterpret_cast<LPARAM>(&place)));
  m_bRestoring = was_restoring;
  if (!inserted) return FALSE;

  const UINT id = vx::frames::GetRegisteredCustomButtonID(nRegIndex);
  WKCUSTOMBUTTONDESCRIPTOR desc;
  vx::frames::LookupRegisteredCustomButton(id, &desc);
  desc.nControlID = id;
  BOOL ok = FALSE;
  if (desc.pButton && desc.pButton->GetWnd() && desc.pButton->GetWnd()->m_hWnd) {
    // The registered object already serves another bar: this bar gets a copy.
    if (CWKCustomButton* copy = desc.pButton->Clone(this)) {
      desc.pButton = copy;
      ok = TRUE;
    }
  } else if (desc.pButton) {
    ok = desc.pButton->CreateWnd(id, this, dwStyle, pParent ? pParent : this, pszClass, pszName);
    // The table now holds the object with its window, so the next insertion of this id takes the
    // cloning branch.
    if (ok) vx::frames::SetRegisteredCustomButton(id, desc);
  }
  if (!ok) {
    // Takes the empty place out again. The flag keeps AfterDelete from also trimming a separator
    // at the bar's end, and no descriptor is mapped at nIndex yet.
    m_bRestoring = TRUE;
    SendMessage(TB_DELETEBUTTON, WPARAM(nIndex));
    m_bRestoring = was_restoring;
    return FALSE;
  }
  // The map owns this heap copy; AfterDelete or FreeCustomButtons deletes it.
  m_mapCustomButtons.SetAt(nIndex, new WKCUSTOMBUTTONDESCRIPTOR(desc));
  PlaceCustomButton(nIndex);
  RedrawWithLayout();
  return TRUE;
}

void CWKCoolToolBar::PlaceCustomButton(int nIndex) {
  const WKCUSTOMBUTTONDESCRIPTOR* hosted = GetCustomButton(nIndex);
  if (!hosted || nIndex >= GetCount()) return;
  const WKCUSTOMBUTTONDESCRIPTOR& desc = *hosted;
  const UINT mask = desc.nModeMask;
  const bool floating = (m_dwStyle & CBRS_FLOATING) != 0;
  const bool horizontal = (m_dwStyle & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) != 0;
  // The mask must allow the bar's present state: a bar docked at the top needs WK_CBM_DOCKED_HORZ,
  // one docked at a side WK_CBM_DOCKED_VERT.
  const bool show = (mask & kAllModes) == kAllModes || (floating && (mask & WK_CBM_FLOATING)) ||
                    (!floating && horizontal && (mask & WK_CBM_DOCKED_HORZ)) ||
                    (!floating && !horizontal && (mask & WK_CBM_DOCKED_VERT));
  const LONG style_before = ::GetWindowLongA(m_hWnd, GWL_STYLE);
  CWnd* wnd = desc.pButton ? desc.pButton->GetWnd() : nullptr;
  const TBBUTTON b = ButtonAt(this, nIndex);
  if (show) {
    // For a separator iBitmap is its width in pixels, so a place that already fits is left alone.
    if (!((b.fsStyle & TBSTYLE_SEP) && b.iBitmap == desc.nPlaceWidth))
      SetButtonInfo(nIndex, desc.nControlID, TBBS_SEPARATOR, desc.nPlaceWidth);
    if (wnd && wnd->m_hWnd) {
      CRect r;
      GetItemRect(nIndex, &r);
      r.top += 2;
      r.bottom -= 2;
      if (desc.nWindowWidth > 0) {
        // Centres the window in a wider place: 100 in 120 moves the left edge by 10. In a narrower
        // place it starts at the left edge and runs past the right one.
        if (r.Width() > desc.nWindowWidth) r.left += (r.Width() - desc.nWindowWidth) / 2;
        r.right = r.left + desc.nWindowWidth;
      }
      char cls[32] = {};
      ::GetClassNameA(wnd->m_hWnd, cls, sizeof cls);
      if (lstrcmpiA(cls, "ComboBox") == 0) r.OffsetRect(0, 1);
      ::SetWindowPos(wnd->m_hWnd, nullptr, r.left, r.top, r.Width(), r.Height(),
                     SWP_NOZORDER | SWP_NOACTIVATE | ((style_before & WS_VISIBLE) ? 0 : SWP_NOREDRAW));
      ::ShowWindow(wnd->m_hWnd, SW_SHOWNA);
    }
  } else {
    // Where the window may not show, the place becomes an ordinary button with the substitute
    // image and the same command. One already converted is skipped.
    if ((b.fsStyle & TBSTYLE_SEP) || UINT(b.idCommand) != desc.nControlID) {
      SetButtonInfo(nIndex, desc.nControlID, TBBS_BUTTON, desc.nSubstituteImage);
      TBBUTTONINFOA info = {sizeof info, TBIF_BYINDEX | TBIF_STYLE};
      const BYTE style = SendMessage(TB_GETBUTTONINFOA, WPARAM(nIndex), reinterpret_cast<LPARAM>(&info)) >= 0
                             ? BYTE(info.fsStyle | TBSTYLE_AUTOSIZE)
                             : BYTE(TBSTYLE_AUTOSIZE);
      info.dwMask = TBIF_BYINDEX | TBIF_STYLE;
      info.fsStyle = style;
      SendMessage(TB_SETBUTTONINFOA, WPARAM(nIndex), reinterpret_cast<LPARAM>(&info));
    }
    if (wnd && wnd->m_hWnd) ::ShowWindow(wnd->m_hWnd, SW_HIDE);
  }
  const LONG style_after = ::GetWindowLongA(m_hWnd, GWL_STYLE);
  // Puts the bar's visible bit back as it was on entry, whatever the calls above did to it.
  if ((style_after ^ style_before) & WS_VISIBLE)
    ::SetWindowLongA(m_hWnd, GWL_STYLE, (style_after & ~WS_VISIBLE) | (style_before & WS_VISIBLE));
}

void CWKCoolToolBar::PlaceCustomButtons(int nFirst, int nLast) {
  // -1 stands for the last button.
  if (nLast == -1) nLast = GetCount() - 1;
  for (int i = std::max(nFirst, 0); i <= nLast && i < GetCount(); ++i) PlaceCustomButton(i);
}
