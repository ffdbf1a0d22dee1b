// Saving and loading a cool tool bar's buttons, custom button places, the control's own state,
// the process-wide custom button settings and the bar's display properties.
#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "classlib/frames/toolbar/WKBarStateBlobs.h"
#include "classlib/frames/toolbar/WKCoolToolBar.h"
#include "classlib/frames/toolbar/WKCustomButton.h"
#include "platform/registry/registry.h"

namespace {
using vx::frames::SavedBarButton;
using vx::frames::SavedCustomButtonPosition;

// The process-wide table goes out with the first bar that saves and comes in with the first that
// loads.
bool g_tableSaved = false;
bool g_tableLoaded = false;

// The name holds no bar name, because the table belongs to the whole process.
constexpr char kTableName[] = "Toolbars_CustomButtonsSettings";
// Fixed part of a table entry: the control id and the four placement values.
constexpr size_t kTableEntryFixed = 5 * 4;

CString Format(LPCSTR pattern, LPCSTR a) {
  CString out;
  out.Format(pattern, a);
  return out;
}

// The application key (HKEY_CURRENT_USER\Software\<key>\<application>), or null when the
// application keeps no registry profile.
HKEY OpenAppKey(CWinApp* app) {
  // An empty part would shorten the path and open a key above the application's own. The caller
  // must close the key it receives.
  if (!app || !app->m_pszRegistryKey || !*app->m_pszRegistryKey || !app->m_pszAppName || !*app->m_pszAppName)
    return nullptr;
  std::string path = std::string("Software\\") + app->m_pszRegistryKey + "\\" + app->m_pszAppName;
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return nullptr;
  return key;
}

void WriteBlob(CWinApp* app, LPCSTR section, const CString& name, const std::vector<BYTE>& bytes) {
  app->WriteProfileBinary(section, name, bytes.data(), UINT(bytes.size()));
  // The size is stored apart from the data so that a reader can notice when the two no longer
  // agree.
  app->WriteProfileInt(section, name + "_Size", int(bytes.size()));
}

// The stored blob and its "_Size"; FALSE when no size is stored (nothing was saved).
BOOL ReadBlob(CWinApp* app, LPCSTR section, const CString& name, std::vector<BYTE>* bytes, size_t* declared) {
  // GetProfileInt returns this default when the value is missing, which tells "never saved" from a
  // stored size of 0.
  constexpr int kAbsent = -0x7FFFFFFF;
  const int size = int(app->GetProfileInt(section, name + "_Size", kAbsent));
  if (size == kAbsent) return FALSE;
  BYTE* data = nullptr;
  UINT length = 0;
  // If the size exists but the data does not, the vector stays empty and the call still returns
  // TRUE; comparing it with the declared size is up to the caller. GetProfileBinary allocates the
  // buffer, so it is freed here.
  bytes->clear();
  if (app->GetProfileBinary(section, name, &data, &length)) {
    bytes->assign(data, data + length);
    delete[] data;
  }
  *declared = size < 0 ? size_t(-1) : size_t(size);
  return TRUE;
}

// Colour value names in the order the bar keeps them (state by state: text, background, border).
const char* const kColourNames[12] = {
    "DefaultTextColor",  "DefaultBkColor",  "DefaultBorderColor",  "HotTextColor",     "HotBkColor",
    "HotBorderColor",    "SelectedTextColor", "SelectedBkColor",   "SelectedBorderColor", "CheckedTextColor",
    "CheckedBkColor",    "CheckedBorderColor"};
// The order the profile lists them: texts, backgrounds, borders, each for the four states.
constexpr int kColourOrder[12] = {0, 3, 6, 9, 1, 4, 7, 10, 2, 5, 8, 11};

void SaveCustomButtonTable(CWinApp* app, LPCSTR section) {
  auto table = vx::frames::RegisteredCustomButtons();
  std::vector<BYTE> bytes = vx::frames::ArchiveBytes([&](CArchive& ar) {
    // The layout is the count, then for each entry five DWORDs and whatever the button object
    // writes. LoadCustomButtonTable must read in exactly this order.
    ar << DWORD(table.size());
    for (const WKCUSTOMBUTTONDESCRIPTOR& d : table) {
      ar << DWORD(d.nControlID) << DWORD(d.nPlaceWidth) << DWORD(d.nWindowWidth) << DWORD(d.nModeMask)
         << DWORD(d.nSubstituteImage);
      if (d.pButton) d.pButton->Save(ar);
    }
  });
  WriteBlob(app, section, kTableName, bytes);
}

// Reads the table into the registered descriptors. An entry whose control id is not registered
// (or has no object to read its own data) ends the reading: its data cannot be skipped.
void LoadCustomButtonTable(CWinApp* app, LPCSTR section) {
  std::vector<BYTE> bytes;
  size_t declared = 0;
  if (!ReadBlob(app, section, kTableName, &bytes, &declared)) return;
  if (bytes.size() != declared || bytes.size() < 4) return;
  CMemFile file(bytes.data(), UINT(bytes.size()));
  CArchive ar(&file, CArchive::load, 4096);
  try {
    DWORD count = 0;
    ar >> count;
    // Limits the count by what the bytes can hold: 44 bytes leave 40 after the count, room for at
    // most two entries of 20.
    if (count > (bytes.size() - 4) / kTableEntryFixed) return;
    for (DWORD i = 0; i < count; ++i) {
      DWORD id = 0, place = 0, window = 0, mask = 0, image = 0;
      ar >> id >> place >> window >> mask >> image;
      WKCUSTOMBUTTONDESCRIPTOR d;
      if (!vx::frames::LookupRegisteredCustomButton(id, &d) || !d.pButton) return;
      // The object's own data follows the five values directly, so it must be read before the next
      // entry can be found.
      d.pButton->Load(ar);
      d.nPlaceWidth = int(place);
      d.nWindowWidth = int(window);
      d.nModeMask = mask;
      d.nSubstituteImage = int(image);
      // d is a copy, so the table changes only here. Entries stored before a later one fails keep
      // their loaded values.
      vx::frames::SetRegisteredCustomButton(id, d);
    }
  } catch (CException* e) {
    e->Delete();
  }
}
}  // namespace

BOOL CWKCoolToolBar::SaveBarState(LPCSTR pszSection, LPCSTR pszName, BOOL bProperties) {
  CWinApp* app = AfxGetApp();
  if (!app || !m_hWnd) return FALSE;
  // Section "Bars" and name "Main" give "Bars_Main", a section of its own for the display
  // properties.
  const CString props = CString(pszSection) + "_" + pszName;
  // Buttons are stored only for a bar that can be customised, and LoadBarState puts them back
  // under the same condition.
  if (IsCustomizable(TRUE) || IsCustomizable(FALSE)) {
    HKEY key = OpenAppKey(app);
    if (!key) return FALSE;
    std::vector<SavedBarButton> buttons;
    std::vector<SavedCustomButtonPosition> positions;
    for (int i = 0; i < GetCount(); ++i) {
      TBBUTTON b{};
      SendMessage(TB_GETBUTTON, WPARAM(i), reinterpret_cast<LPARAM>(&b));
      SavedBarButton s;
      s.nID = UINT(b.idCommand);
      s.nImage = b.iBitmap;
      s.nStyle = b.fsStyle;
      s.strText = GetButtonText(i);
      // Tells a text on show from a hidden one. Both are stored in strText, and the flag lets
      // loading decide whether to show the text or only remember it.
      s.bOwnText = !s.strText.IsEmpty();
      if (!s.bOwnText) s.strText = GetHiddenText(s.nID);
      buttons.push_back(s);
    }
    for (const auto& [index, desc] : CustomButtonsByIndex()) {
      CWnd* wnd = desc->pButton ? desc->pButton->GetWnd() : nullptr;
      // The live window's control id is preferred over the descriptor's. LoadBarState computes its
      // key in the same way, so the two must stay alike.
      positions.push_back({index, wnd && wnd->m_hWnd ? UINT(::GetDlgCtrlID(wnd->m_hWnd)) : desc->nControlID});
    }
    WriteBlob(app, pszSection, Format("%s_ButtonsSettings", pszName), vx::frames::EncodeBarButtons(buttons));
    WriteBlob(app, pszSection, Format("%s_CustomButtonsPositions", pszName),
              vx::frames::EncodeCustomButtonPositions(positions));
    // The control writes its own state as a value named pszName under the subkey pszSection of the
    // application key.
    TBSAVEPARAMSA where{key, pszSection, pszName};
    SendMessage(TB_SAVERESTOREA, TRUE, reinterpret_cast<LPARAM>(&where));
    RegCloseKey(key);
  }
  if (!g_tableSaved) {
    SaveCustomButtonTable(app, pszSection);
    g_tableSaved = true;
  }
  if (!bProperties) return TRUE;

  auto put = [&](LPCSTR name, int value) { app->WriteProfileInt(props, name, value); };
  const DWORD style = GetStyle();
  put("Cool", m_bCool ? 1 : 0);
  put("Gripper", (m_dwStyle & CBRS_GRIPPER) ? 1 : 0);
  put("Separator", m_bDrawSeparators ? 1 : 0);
  put("Flat", (style & TBSTYLE_FLAT) ? 1 : 0);
  put("List", (style & TBSTYLE_LIST) ? 1 : 0);
  put("DropDownArrow", GetDropDownArrow() ? 1 : 0);
  put("Indent", m_nIndent);
  // Writes the four text colours first, then backgrounds, then borders. Each value has its own
  // name, so loading does not depend on this order.
  for (int k : kColourOrder) put(kColourNames[k], int(m_clrColors[k]));
  put("TextType", m_nTextType);
  put("TextRows", int(SendMessage(TB_GETTEXTROWS)));
  put("MinButtonsWidth", m_nMinButtonWidth);
  put("MaxButtonsWidth", m_nMaxButtonWidth);
  put("Customizable", IsCustomizable(TRUE) ? 1 : 0);
  return TRUE;
}

BOOL CWKCoolToolBar::LoadBarState(LPCSTR pszSection, LPCSTR pszName, BOOL bProperties) {
  CWinApp* app = AfxGetApp();
  if (!app || !m_hWnd) return FALSE;
  const CString props = CString(pszSection) + "_" + pszName;
  const CString buttons_name = Format("%s_ButtonsSettings", pszName);
  const CString positions_name = Format("%s_CustomButtonsPositions", pszName);

  // The stored blobs are checked before anything changes: a blob that does not fit its size is
  // refused and the bar stays as it was.
  std::vector<SavedBarButton> saved_buttons;
  std::vector<SavedCustomButtonPosition> saved_positions;
  bool have_buttons = false, have_positions = false;
  size_t positions_size = 0;
  {
    std::vector<BYTE> bytes;
    size_t declared = 0;
    if (ReadBlob(app, pszSection, buttons_name, &bytes, &declared)) {
      // Refused before any member or button has been touched. A blob that was never stored is no
      // error and only leaves its flag false.
      if (!vx::frames::DecodeBarButtons(bytes.data(), bytes.size(), declared, &saved_buttons)) return FALSE;
      have_buttons = true;
    }
    if (ReadBlob(app, pszSection, positions_name, &bytes, &declared)) {
      if (!vx::frames::DecodeCustomButtonPositions(bytes.data(), bytes.size(), declared, &saved_positions))
        return FALSE;
      have_positions = true;
      positions_size = declared;
    }
  }

  BOOL relayout = FALSE;
  if (bProperties) {
    // -1 stands for a missing value, so each property without a stored value keeps its present
    // setting.
    auto get = [&](LPCSTR name) { return int(app->GetProfileInt(props, name, -1)); };
    // Comes before the button section, which runs only if the bar is customisable by then. It can
    // turn customising on only when the bar already has its command list.
    if (int v = get("Customizable"); v != -1) SetCustomizable(v, TRUE);
    if (int v = get("Cool"); v != -1) m_bCool = v;
    if (int v = get("Gripper"); v != -1) m_dwStyle = v ? (m_dwStyle | CBRS_GRIPPER) : (m_dwStyle & ~DWORD(CBRS_GRIPPER));
    if (int v = get("Separator"); v != -1) m_bDrawSeparators = v;
    if (int v = get("Flat"); v != -1) v ? ModifyStyle(0, TBSTYLE_FLAT) : ModifyStyle(TBSTYLE_FLAT, 0);
    if (int v = get("List"); v != -1) {
      v ? ModifyStyle(0, TBSTYLE_LIST) : ModifyStyle(TBSTYLE_LIST, 0);
      relayout = TRUE;
    }
    if (int v = get("DropDownArrow"); v != -1) SetDropDownArrow(v);
    // The member follows only if the control accepted the indent.
    if (int v = get("Indent"); v != -1 && SendMessage(TB_SETINDENT, WPARAM(v))) m_nIndent = v;
    for (int k = 0; k < 12; ++k) {
      // Every colour, WK_TBCOLOR_DEFAULT included, is a value the bar keeps as it is.
      const UINT absent = 0xFFFFFFFFu;
      const UINT v = app->GetProfileInt(props, kColourNames[k], int(absent));
      if (v != absent) m_clrColors[k] = COLORREF(v);
    }
    if (int v = get("TextType"); v != -1 && v != m_nTextType) {
      // Custom texts start from none, as the no-text type would leave them.
      if (v == WK_TBTEXT_CUSTOM) SetButtonsText(0, 65535, WK_TBTEXT_NONE);
      SetButtonsText(0, 65535, v);
      relayout = TRUE;
    }
    if (int v = get("TextRows"); v != -1 && v != int(SendMessage(TB_GETTEXTROWS))) {
      SendMessage(TB_SETMAXTEXTROWS, WPARAM(v));
      relayout = TRUE;
    }
    const int min_width = get("MinButtonsWidth"), max_width = get("MaxButtonsWidth");
    if ((min_width != -1 && min_width != m_nMinButtonWidth) || (max_width != -1 && max_width != m_nMaxButtonWidth)) {
      if (min_width != -1) m_nMinButtonWidth = min_width;
      if (max_width != -1 && max_width != m_nMaxButtonWidth) {
        m_nMaxButtonWidth = max_width;
        relayout = TRUE;
      }
      // The minimum goes in the low word and the maximum in the high word. Both are sent even if
      // only one changed.
      SendMessage(TB_SETBUTTONWIDTH, 0, MAKELONG(m_nMinButtonWidth, m_nMaxButtonWidth));
    }
  }

  if (!g_tableLoaded) {
    // Set before reading, so a table that is missing or refused is not tried again. The read has
    // to precede the custom buttons below, which take their widths and mode mask from the
    // registered descriptors.
    g_tableLoaded = true;
    LoadCustomButtonTable(app, pszSection);
  }

  if (IsCustomizable(TRUE) || IsCustomizable(FALSE)) {
    HKEY key = OpenAppKey(app);
    if (!key) return FALSE;
    // Keeps AfterDelete from trimming separators at the ends while buttons are taken off and put
    // back.
    m_bRestoring = TRUE;
    // Taken off the bar by the control id of their windows; what is not put back is freed.
    std::map<UINT, std::unique_ptr<WKCUSTOMBUTTONDESCRIPTOR>> taken;
    if (have_positions && positions_size > 4) {
      auto hosted = CustomButtonsByIndex();
      // Emptied before the deletions, so AfterDelete finds no descriptors to free; they belong to
      // taken from here on.
      m_mapCustomButtons.RemoveAll();
      // From the highest index down, so the remaining indexes stay right: with buttons at 2 and 5,
      // deleting 5 first leaves 2 where it was.
      for (auto it = hosted.rbegin(); it != hosted.rend(); ++it) {
        WKCUSTOMBUTTONDESCRIPTOR* desc = it->second;
        CWnd* wnd = desc->pButton ? desc->pButton->GetWnd() : nullptr;
        taken[wnd && wnd->m_hWnd ? UINT(::GetDlgCtrlID(wnd->m_hWnd)) : desc->nControlID].reset(desc);
        SendMessage(TB_DELETEBUTTON, WPARAM(it->first));
      }
    }
    TBSAVEPARAMSA where{key, pszSection, pszName};
    SendMessage(TB_SAVERESTOREA, FALSE, reinterpret_cast<LPARAM>(&where));
    RegCloseKey(key);
    // The control's own state brings the custom buttons' places back as bare buttons; the
    // positions below put them back whole, so the bare ones go.
    for (int i = GetCount() - 1; i >= 0; --i) {
      const UINT id = GetItemID(i);
      const bool stored_place = std::any_of(saved_positions.begin(), saved_positions.end(),
                                            [id](const SavedCustomButtonPosition& p) { return p.nCtrlID == id; });
      // Id 0 is left out, and so is a place that still hosts a custom button. Going backwards
      // keeps the indexes still to be visited valid.
      if (id != 0 && stored_place && !HostsCustomButton(i)) SendMessage(TB_DELETEBUTTON, WPARAM(i));
    }

    if (have_buttons) {
      for (const SavedBarButton& s : saved_buttons) {
        // Separators are skipped because the saved entries are matched to buttons by command id,
        // not by position.
        if (s.nStyle & TBSTYLE_SEP) continue;
        const int index = CommandToIndex(s.nID);
        if (index < 0) continue;
        TBBUTTONINFOA info = {sizeof info, TBIF_BYINDEX | TBIF_COMMAND | TBIF_STYLE | TBIF_IMAGE};
        info.idCommand = int(s.nID);
        info.fsStyle = s.nStyle;
        info.iImage = s.nImage;
        SendMessage(TB_SETBUTTONINFOA, WPARAM(index), reinterpret_cast<LPARAM>(&info));
        // A visible text goes back on the button. A hidden one goes into the map and the button is
        // blanked, so Show text can find it. An entry with no text leaves the button's text alone.
        if (s.bOwnText) {
          SetButtonText(index, s.strText);
        } else if (!s.strText.IsEmpty()) {
          m_mapHiddenTexts.SetAt(s.nID, s.strText);
          SetButtonText(index, "");
        }
      }
    }

    // SaveBarState wrote the positions in ascending order, so each index already counts the custom
    // buttons placed before it.
    for (const SavedCustomButtonPosition& p : saved_positions) {
      if (p.nIndex > GetCount()) continue;
      auto found = taken.find(p.nCtrlID);
      const WKCUSTOMBUTTONDESCRIPTOR* was = found != taken.end() ? found->second.get() : nullptr;
      // The old button is used again only if its window still exists and the object is not
      // disposable; otherwise a new one is made from the registered table.
      const bool reuse = was && was->pButton && was->pButton->GetWnd() && ::IsWindow(was->pButton->GetWnd()->m_hWnd) &&
                         !was->pButton->IsDisposable();
      if (reuse) {
        TBBUTTON place{};
        place.iBitmap = -1;
        place.fsStyle = TBSTYLE_SEP;
        place.iString = -1;
        if (!SendMessage(TB_INSERTBUTTONA, WPARAM(p.nIndex), reinterpret_cast<LPARAM>(&place))) continue;
        WKCUSTOMBUTTONDESCRIPTOR registered;
        vx::frames::LookupRegisteredCustomButton(p.nCtrlID, &registered);
        // Ownership passes from taken to the bar's map. Without release() the erase below would
        // delete a descriptor still in use.
        WKCUSTOMBUTTONDESCRIPTOR* desc = found->second.release();
        // The window is kept, but its placement values come from the table, which may just have
        // been loaded.
        desc->nPlaceWidth = registered.nPlaceWidth;
        desc->nWindowWidth = registered.nWindowWidth;
        desc->nModeMask = registered.nModeMask;
        desc->nSubstituteImage = registered.nSubstituteImage;
        m_mapCustomButtons.SetAt(p.nIndex, desc);
        taken.erase(found);
        continue;
      }
      for (int reg = 0; reg < vx::frames::GetRegisteredCustomButtonCount(); ++reg) {
        // An id that is no longer registered matches nothing, and its position stays without a
        // button.
        if (vx::frames::GetRegisteredCustomButtonID(reg) != p.nCtrlID) continue;
        InsertCustomButton(p.nIndex, reg, WS_CHILD | WS_VISIBLE, this, AfxRegisterWndClass(CS_DBLCLKS), "");
        break;
      }
    }
    if (m_nTextType != WK_TBTEXT_CUSTOM) SetButtonsText(0, 65535, m_nTextType);
  }
  m_bRestoring = FALSE;

  if (relayout) {
    bool any_text = false;
    for (int i = 0; i < GetCount() && !any_text; ++i) any_text = !GetButtonText(i).IsEmpty();
    if (any_text) {
      // With text on any button the control's present button size is kept, since a size worked out
      // from the image alone takes no account of the text.
      const DWORD size = DWORD(SendMessage(TB_GETBUTTONSIZE));
      SetSizes(CSize(LOWORD(size), HIWORD(size)), m_sizeImage);
    } else {
      // MFC requires a button to be at least 7 wider and 6 higher than its image: 16 by 15 gives
      // 23 by 21.
      SetSizes(CSize(m_sizeImage.cx + 7, m_sizeImage.cy + 6), m_sizeImage);
    }
    SendMessage(TB_AUTOSIZE);
    RedrawWithLayout();
  } else {
    // Without a new layout it is enough to lay the custom windows over their places again.
    PlaceCustomButtons();
  }
  return TRUE;
}
