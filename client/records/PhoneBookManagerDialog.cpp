/*
 * Runs the phone book manager window: it fills a list from the chosen store folder and turns
 * links, menu commands, double clicks and keys into phone book operations. OnInitDialog binds the
 * controls, and WindowProc receives what happens afterwards. The list's selection is the state
 * they share: the operations act on it, and UpdateLinks has to run after a change to it, because
 * the Edit and Delete links take their enabled state from there. A fax request leaves through
 * sendRequested and chosen, which the owner reads after the dialog has closed.
 */
#include "client/records/PhoneBookManagerDialog.h"

#include <algorithm>

#include "classlib/controls/WKHyperLinkAction.h"
#include "client/core/VendrixMessageBox.h"
#include "client/records/PhoneBookDialogStrings.h"
#include "client/records/PhoneBookStrings.h"
#include "client/records/SelectFromPhoneBookDialog.h"
#include "platform/comctl/listview.h"
#include "platform/mfc/winapp.h"

namespace {
constexpr UINT_PTR kTestTimer = 5;
constexpr UINT kTestDelayMs = 2000;
constexpr COLORREF kLinkColour = RGB(0x5C, 0x88, 0x65);
constexpr COLORREF kHoverTransparent = RGB(0x00, 0xFF, 0x00);
constexpr COLORREF kWhite = RGB(255, 255, 255);
struct LinkName {
  UINT id;
  const char* message;
};
// OnInitDialog pairs this table by index with its own array of link controls, so both must keep
// the same order. A row moved in only one of them would make a link send another link's message.
constexpr LinkName kLinks[] = {{kManagerNewContactLink, "NewContactLink"},
                               {kManagerNewGroupLink, "NewGroupLink"},
                               {kManagerEditLink, "EditLink"},
                               {kManagerDeleteLink, "DeleteLink"}};
// Registering a name again yields the same number within a Windows session, so the sender set up
// in OnInitDialog and the test in LinkOf agree without storing it.
UINT LinkMessage(const char* name) { return ::RegisterWindowMessageA(name); }
}  // namespace

// Both bitmaps are loaded once here and kept as members; PaintBackground checks for either one
// being absent.
PhoneBookManagerDialog::PhoneBookManagerDialog() : CDialog(kManagerTemplate), VendrixDialogTest(kManagerTemplate) {
  HINSTANCE module = AfxGetResourceHandle();
  m_band.Attach(::LoadBitmapA(module, MAKEINTRESOURCEA(kManagerBandBitmap)));
  m_bandPicture.Attach(::LoadBitmapA(module, MAKEINTRESOURCEA(kManagerBandPicture)));
}

PhoneBookManagerDialog::~PhoneBookManagerDialog() = default;

// The controls are subclassed first, because the later calls on the list, the title and the links
// need a window behind each object. Test mode fills in sample texts from the resources instead of
// loading a store.
BOOL PhoneBookManagerDialog::OnInitDialog() {
  CWaitCursor wait;
  sendRequested = 0;
  m_title.SubclassDlgItem(kManagerTitle, this);
  m_labelFolder.SubclassDlgItem(kManagerLabelFolder, this);
  m_labelEntries.SubclassDlgItem(kManagerLabelEntries, this);
  m_editLink.SubclassDlgItem(kManagerEditLink, this);
  m_deleteLink.SubclassDlgItem(kManagerDeleteLink, this);
  m_newGroupLink.SubclassDlgItem(kManagerNewGroupLink, this);
  m_newContactLink.SubclassDlgItem(kManagerNewContactLink, this);
  m_list.SubclassDlgItem(kManagerList, this);
  m_folderBox.SubclassDlgItem(kManagerFolderBox, this);
  m_okButton.NormalBitmap = 164;
  m_okButton.PressedBitmap = 163;
  m_okButton.DisabledBitmap = 162;
  m_okButton.TrackHover = TRUE;
  m_okButton.TransparentColor = kHoverTransparent;
  m_okButton.BackgroundColor = kWhite;
  // The pictures carry no words of their own: the captions are drawn over them.
  m_okButton.DrawCaption = TRUE;
  m_okButton.SubclassDlgItem(IDOK, this);
  m_helpButton.NormalBitmap = 215;
  m_helpButton.PressedBitmap = 216;
  m_helpButton.TransparentColor = kHoverTransparent;
  m_helpButton.FocusMargins = {4, 4, 4, 4};
  // Its round question mark says what it is: no caption over it, and the button takes the
  // picture's size at the template's right edge and middle.
  m_helpButton.DrawCaption = FALSE;
  m_helpButton.SubclassDlgItem(kManagerHelpButton, this);
  // The bitmap is loaded a second time only to learn its size, and deleted at once. If that fails,
  // the width stays 0 and the button keeps the template's rectangle.
  BITMAP help{};
  if (HBITMAP picture = ::LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(m_helpButton.NormalBitmap))) {
    ::GetObjectA(picture, sizeof help, &help);
    ::DeleteObject(picture);
  }
  if (help.bmWidth > 0 && m_helpButton.m_hWnd) {
    CRect r;
    m_helpButton.GetWindowRect(&r);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(&r), 2);
    // The right edge and the vertical middle stay fixed. A template rectangle of x 400 to 430 and
    // y 300 to 320 with a 24 by 24 picture puts the button at x 406, y 298.
    const int middle = (r.top + r.bottom) / 2;
    m_helpButton.MoveWindow(r.right - help.bmWidth, middle - help.bmHeight / 2, help.bmWidth, help.bmHeight, FALSE);
  }
  CDialog::OnInitDialog();

  m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
  LOGFONTA bold{};
  if (HFONT font = GetFont()) ::GetObjectA(font, sizeof bold, &bold);
  bold.lfWeight = FW_BOLD;
  // A positive height asks for a character cell of 20 units, internal leading included; a negative
  // one would measure the characters alone.
  bold.lfHeight = 20;
  m_title.SetTextLogFont(&bold);
  m_title.SetBkColor(COLORREF(-1));
  m_title.SetFitToText(TRUE);
  m_labelFolder.SetBkColor(COLORREF(-1));
  m_labelEntries.SetBkColor(COLORREF(-1));
  CWKStaticHyperLink* links[] = {&m_newContactLink, &m_newGroupLink, &m_editLink, &m_deleteLink};
  for (size_t i = 0; i < 4; ++i) {
    // The link gets its registered message and this window as the target, the two things LinkOf
    // compares when the message arrives.
    links[i]->SetAction(WKLINK_CALLBACK, nullptr, nullptr, nullptr, SW_SHOWNORMAL, LinkMessage(kLinks[i].message), m_hWnd);
    links[i]->SetVisitedColor(kLinkColour);
    links[i]->SetUnvisitedColor(kLinkColour);
    links[i]->SetBkColor(kWhite);
    links[i]->SetShowToolTip(FALSE);
  }
  if (IsTestMode()) {
    m_folderBox.AddString(LoadResourceString(kAddressBookStoreName));
    m_folderBox.AddString(LoadResourceString(kOutlookStoreName));
    m_folderBox.SetCurSel(0);
    m_list.AddColumn(LoadResourceString(kNameColumn), 0, 120);
    m_list.AddColumn(LoadResourceString(kCompanyColumn), 1, 100);
    m_list.AddColumn(LoadResourceString(kFaxColumn), 2, 120);
    const CString sample = LoadResourceString(kTestRowText);
    m_list.AddItem(0, 0, sample);
    m_list.AddItem(0, 1, sample);
    m_list.AddItem(0, 2, sample);
    // Case 232 continues in the WM_TIMER branch of WindowProc, 2000 ms later.
    if (GetTestCase() == 232) SetTimer(kTestTimer, kTestDelayMs);
  } else {
    SelectDefaultStore(m_folderBox);
    LoadDefaultStore(m_list);
    m_list.SetSelectedItem(0);
    UpdateLinks();
  }
  ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ::SetForegroundWindow(m_hWnd);
  // TRUE leaves the choice of the first focused control to the dialog manager.
  return TRUE;
}

// Editing needs exactly one row, deleting at least one: with three rows selected, Edit is disabled
// and Delete enabled.
void PhoneBookManagerDialog::UpdateLinks() {
  const UINT selected = m_list.GetSelectedCount();
  m_editLink.EnableWindow(selected == 1);
  m_deleteLink.EnableWindow(selected >= 1);
}

// Selects the first row whose name column matches, ignoring case. An empty name, or one not in the
// list, leaves the selection as it is.
void PhoneBookManagerDialog::SelectByName(const CString& name) {
  if (name.IsEmpty()) return;
  for (int row = 0; row < m_list.GetItemCount(); ++row) {
    if (m_list.GetItemText(row, 0).CompareNoCase(name) == 0) {
      m_list.SetSelectedItem(row);
      break;
    }
  }
}

void PhoneBookManagerDialog::NewContactByLink() {
  SelectByName(NewContact(m_folderBox, m_list).GetName());
  UpdateLinks();
}

void PhoneBookManagerDialog::NewGroupByLink() {
  SelectByName(NewGroup(m_folderBox, m_list));
  UpdateLinks();
}

void PhoneBookManagerDialog::DeleteEntries() {
  if (ShowMessageBox(kRemoveCaption, kRemoveQuestion, MB_YESNO, 0) != IDYES) return;
  DeleteSelected(m_folderBox, m_list);
  UpdateLinks();
  // If the deletion left nothing selected, UpdateLinks has disabled the Delete link, and a
  // disabled control should not hold the keyboard focus, so it moves on.
  if (m_deleteLink.IsWindowEnabled()) {
    GotoDlgCtrl(&m_deleteLink);
  } else {
    NextDlgCtrl();
  }
}

// Collects the recipients of the selected rows, all or nothing. If one of three recipients has an
// unsendable number, the message appears, chosen is emptied, sendRequested returns to 0 and the
// dialog stays open.
void PhoneBookManagerDialog::SendToSelection() {
  sendRequested = 1;
  chosen.clear();
  bool refused = false;
  for (int row = m_list.GetNextSelectedItem(-1); row >= 0; row = m_list.GetNextSelectedItem(row)) {
    // A row's item data is its index among the loaded entries, not its row number; an index out of
    // range is skipped.
    const size_t index = size_t(m_list.GetItemData(row));
    if (index >= GetEntryCount()) continue;
    for (const Contact& candidate : ExpandToRecipients(GetEntry(index), m_memberAddressBook, m_memberOutlook)) {
      if (IsSendableNumber(candidate.GetFaxNumber())) {
        chosen.push_back(candidate);
      } else if (!refused) {
        // Shown for the first bad number only, however many follow.
        ShowMessageBox(kBadNumberCaption, kBadNumberText, MB_ICONEXCLAMATION, 0);
        refused = true;
      }
    }
  }
  // No fax goes to a part of what the user selected.
  if (refused) chosen.clear();
  if (chosen.empty()) {
    sendRequested = 0;
    return;
  }
  // The result is IDCANCEL for a send too, so the owner has to ask IsSendRequested to tell it from
  // a plain cancel.
  EndDialog(IDCANCEL);
}

void PhoneBookManagerDialog::ChangeFolder() {
  // The qualifier is needed: this class's own ChangeFolder hides the base's version with two
  // arguments.
  PhoneBookDialogBase::ChangeFolder(m_folderBox, m_list);
  UpdateLinks();
}

// Paints the window white, then the band down the left side at its own width, stretched to the
// client height. A band of 120 by 300 in a client area 450 high is drawn 120 by 450.
void PhoneBookManagerDialog::PaintBackground(HDC dc) {
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  HBRUSH white = ::CreateSolidBrush(kWhite);
  ::FillRect(dc, &client, white);
  ::DeleteObject(white);
  BITMAP band{};
  if (!m_band.m_hObject || !::GetObjectA(m_band.m_hObject, sizeof band, &band)) return;
  HDC bandDc = ::CreateCompatibleDC(dc);
  HGDIOBJ oldBand = ::SelectObject(bandDc, m_band.m_hObject);
  BITMAP picture{};
  // The picture is copied into the top left corner of the band bitmap itself. Later paints put the
  // same pixels there again, so repeating it changes nothing.
  if (m_bandPicture.m_hObject && ::GetObjectA(m_bandPicture.m_hObject, sizeof picture, &picture)) {
    HDC pictureDc = ::CreateCompatibleDC(dc);
    HGDIOBJ oldPicture = ::SelectObject(pictureDc, m_bandPicture.m_hObject);
    ::BitBlt(bandDc, 0, 0, picture.bmWidth, picture.bmHeight, pictureDc, 0, 0, SRCCOPY);
    ::SelectObject(pictureDc, oldPicture);
    ::DeleteDC(pictureDc);
  }
  ::StretchBlt(dc, 0, 0, band.bmWidth, client.bottom, bandDc, 0, 0, band.bmWidth, band.bmHeight, SRCCOPY);
  ::SelectObject(bandDc, oldBand);
  ::DeleteDC(bandDc);
}

UINT PhoneBookManagerDialog::LinkOf(UINT message, LPARAM lParam) const {
  for (const LinkName& link : kLinks) {
    if (message != LinkMessage(link.message)) continue;
    const auto* action = reinterpret_cast<const CWKHyperLinkAction*>(lParam);
    // lParam is read as an action only after the message number has matched one of the four links.
    if (!action || action->m_nAction != WKLINK_CALLBACK) return 0;
    // Another window that registers the same name gets the same number, so the target window is
    // compared as well; a broadcast is accepted.
    if (action->m_hCallbackWindow != m_hWnd && action->m_hCallbackWindow != HWND_BROADCAST) return 0;
    return link.id;
  }
  return 0;
}

LRESULT PhoneBookManagerDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Registered messages start at 0xC000. One that is not a link for this dialog ends here with 0
  // and does not reach CDialog.
  if (message >= 0xC000) {
    switch (LinkOf(message, lParam)) {
      case kManagerNewContactLink: NewContactByLink(); return 1;
      case kManagerNewGroupLink: NewGroupByLink(); return 1;
      case kManagerEditLink: EditSelected(m_folderBox, m_list); return 1;
      case kManagerDeleteLink: DeleteEntries(); return 1;
      default: return 0;
    }
  }
  switch (message) {
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kManagerNewContactCommand:
          NewContact(m_folderBox, m_list);
          m_list.SetSelectedItem(0);
          UpdateLinks();
          return 0;
        case kManagerNewGroupCommand:
          NewGroup(m_folderBox, m_list);
          m_list.SetSelectedItem(0);
          UpdateLinks();
          return 0;
        case kManagerEditCommand: EditSelected(m_folderBox, m_list); return 0;
        case kManagerDeleteCommand: DeleteEntries(); return 0;
        case kManagerSendCommand: SendToSelection(); return 0;
        case kManagerFolderBox:
          if (OnFolderBoxNotify(HIWORD(wParam), m_folderBox, IsTestMode())) ChangeFolder();
          return 0;
        default: break;
      }
      break;
    case WM_NOTIFY: {
      const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
      if (!hdr || hdr->idFrom != kManagerList) break;
      if (hdr->code == UINT(NM_DBLCLK)) {
        EditSelected(m_folderBox, m_list);
      } else if (hdr->code == UINT(NM_RETURN)) {
        // Enter follows the Edit link's state, so it does nothing unless exactly one row is
        // selected.
        if (m_editLink.IsWindowEnabled()) EditSelected(m_folderBox, m_list);
      } else if (hdr->code == UINT(NM_CLICK) || hdr->code == UINT(NM_RCLICK) || hdr->code == UINT(LVN_ITEMCHANGED)) {
        // LVN_ITEMCHANGED covers selection changes made with the keyboard, which send no click.
        UpdateLinks();
      }
      break;
    }
    case WM_ERASEBKGND:
      PaintBackground(HDC(wParam));
      // TRUE reports the background as erased, so the default erase does not paint over the band.
      return TRUE;
    case WM_CONTEXTMENU:
      if (HWND(wParam) == m_list.m_hWnd) {
        // The casts to short keep the sign: coordinates are negative on a monitor left of or above
        // the main one, and -1, -1 when the menu is opened from the keyboard.
        ShowListMenu(*this, m_list, kManagerMenu, CPoint(short(LOWORD(lParam)), short(HIWORD(lParam))),
                     kManagerEditCommand, {kManagerDeleteCommand, kManagerSendCommand});
        return 0;
      }
      break;
    case WM_INITMENUPOPUP:
      return 0;
    case WM_TIMER:
      if (wParam == kTestTimer) {
        // A window timer repeats until it is killed, so this makes it fire once.
        KillTimer(kTestTimer);
        if (IsTestMode()) {
          m_folderBox.ShowDropDown(TRUE);
          ShowListMenu(*this, m_list, kManagerMenu, CPoint(-1, -1), kManagerEditCommand,
                       {kManagerDeleteCommand, kManagerSendCommand});
        }
        return 0;
      }
      break;
    default: break;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
