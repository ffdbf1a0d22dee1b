/*
 * Takes the source names from TWAIN_32.DLL in the Windows directory and lets the user choose one,
 * whose name goes into the profile. The names are gathered before the dialog runs: a session
 * record is opened, the manager is loaded, then opened, then asked for one identity after another,
 * and the session and library are released again. The functions share a state number in the
 * record, and a step is judged by comparing that number with the state it leads to. The dialog
 * works on a borrowed list and writes the result itself on OK.
 */
#include "client/core/settings/TwainSourceSelection.h"

#include <cstring>

#include "client/core/VendrixMessageBox.h"
#include "platform/mfc/ddx.h"
#include "platform/mfc/winapp.h"
#include "platform/twain/twain_session.h"

namespace {
constexpr const char* kSection = "Sending";
// TWAIN's state numbers; they are compared with >=, so a session further along also passes.
constexpr UINT kManagerLoaded = 2;
constexpr UINT kManagerOpen = 3;
constexpr UINT kStateMessage = 2026;
constexpr UINT kNoSourceCaption = 32936;
constexpr UINT kNoSourceText = 32879;

// The record is raw bytes, so fields are copied with memcpy, which needs no alignment; T must be
// trivially copyable and have the field's exact size.
template <class T>
T Field(const BYTE* record, size_t offset) {
  T value;
  std::memcpy(&value, record + offset, sizeof value);
  return value;
}
template <class T>
void SetField(BYTE* record, size_t offset, T value) {
  std::memcpy(record + offset, &value, sizeof value);
}

UINT State(const TwainSession& s) { return Field<uint32_t>(s.record, vx::twain::kSessionState); }
HWND SessionWindow(const TwainSession& s) {
  return reinterpret_cast<HWND>(uintptr_t(Field<uint32_t>(s.record, vx::twain::kSessionWindow)));
}
// The state is stored before the message is sent, so a handler that looks into the record sees the
// new one.
void EnterState(TwainSession& s, UINT state) {
  SetField<uint32_t>(s.record, vx::twain::kSessionState, state);
  ::SendMessageA(SessionWindow(s), kStateMessage, state, reinterpret_cast<LPARAM>(s.record));
}
}  // namespace

BOOL LoadSourceManager(TwainSession& session) {
  if (State(session) >= kManagerLoaded) return TRUE;
  char folder[129] = {};
  // When the buffer is too small the call returns the size it needs, so the length is capped to
  // stay inside the 129 bytes.
  const UINT length = std::min<UINT>(::GetWindowsDirectoryA(folder, sizeof folder), 128);
  CString path(folder, int(length));
  if (!path.IsEmpty() && path.Right(1) != ":") path += "\\";
  path += "TWAIN_32.DLL";
  OFSTRUCT of = {};
  // OF_EXIST just tests for the file and leaves no handle open.
  session.module = ::OpenFile(path, &of, OF_EXIST) != HFILE_ERROR ? ::LoadLibraryA(path) : nullptr;
  if (!session.module) {
    session.entry = nullptr;
    return State(session) >= kManagerLoaded;
  }
  // The entry point is fetched by ordinal 1, not by name.
  session.entry = reinterpret_cast<DSMENTRYPROC>(::GetProcAddress(session.module, MAKEINTRESOURCEA(1)));
  if (!session.entry) {
    ::FreeLibrary(session.module);
    session.module = nullptr;
    return State(session) >= kManagerLoaded;
  }
  EnterState(session, kManagerLoaded);
  return TRUE;
}

BOOL OpenSourceManager(TwainSession& session) {
  if (LoadSourceManager(session)) {
    HWND window = SessionWindow(session);
    if (CallSourceManager(session, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &window) == TWRC_SUCCESS) {
      EnterState(session, kManagerOpen);
      return TRUE;
    }
    // A sequence error fails whatever the state; after another failure a record already at state 3
    // or above still counts as open.
    if (Field<uint16_t>(session.record, vx::twain::kSessionCondition) == TWCC_SEQERROR) return FALSE;
  }
  return State(session) >= kManagerOpen;
}

TW_UINT16 CallSourceManager(TwainSession& session, TW_UINT32 group, TW_UINT16 type, TW_UINT16 message, TW_MEMREF data) {
  // Failure is preset, so a session without an entry point reports TWRC_FAILURE instead of an
  // older code.
  SetField<uint16_t>(session.record, vx::twain::kSessionReturnCode, TWRC_FAILURE);
  TW_IDENTITY app = Field<TW_IDENTITY>(session.record, vx::twain::kSessionAppIdentity);
  if (session.entry)
    SetField<uint16_t>(session.record, vx::twain::kSessionReturnCode, session.entry(&app, nullptr, group, type, message, data));
  const TW_UINT16 result = Field<uint16_t>(session.record, vx::twain::kSessionReturnCode);
  if (result == TWRC_FAILURE) {
    SetField<uint16_t>(session.record, vx::twain::kSessionCondition, TWCC_SUCCESS);
    TW_IDENTITY source = Field<TW_IDENTITY>(session.record, vx::twain::kSessionSourceIdentity);
    TW_STATUS status = {};
    // Asks through the entry directly: going through this function would overwrite the return code
    // and could recurse on failure.
    if (session.entry && session.entry(&app, &source, DG_CONTROL, DAT_STATUS, MSG_GET, &status) == TWRC_SUCCESS)
      SetField<uint16_t>(session.record, vx::twain::kSessionCondition, status.ConditionCode);
  }
  return result;
}

void EnumerateTwainSources(std::vector<CString>& list) {
  CWinApp* app = AfxGetApp();
  HWND window = app && app->m_pMainWnd ? app->m_pMainWnd->GetSafeHwnd() : nullptr;
  TwainSession session;
  session.record = PxTwainOpenSession(window);
  if (!session.record) return;
  if (LoadSourceManager(session) && OpenSourceManager(session)) {
    TW_IDENTITY identity = {};
    // Any code but success ends the loop, the end of the list as well as an error; names already
    // added stay.
    for (TW_UINT16 message = MSG_GETFIRST;
         CallSourceManager(session, DG_CONTROL, DAT_IDENTITY, message, &identity) == TWRC_SUCCESS;
         message = MSG_GETNEXT)
      list.push_back(CString(identity.ProductName));
  }
  PxTwainCloseSession(session.record);
  if (session.module) ::FreeLibrary(session.module);
}

SelectTwainSource::SelectTwainSource(CWnd* parent)
    : CDialog(kTwainSourceTemplate, parent), VendrixDialogTest(kTwainSourceTemplate) {}

void SelectTwainSource::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Check(dx, kTwainNextTimeCheck, UseNextTime);
}

BOOL SelectTwainSource::OnInitDialog() {
  CDialog::OnInitDialog();
  if (!IsTestMode()) {
    if (!Sources || Sources->empty()) {
      ShowMessageBox(kNoSourceCaption, kNoSourceText, MB_ICONEXCLAMATION, kNoSourceText + 0x30000);
      EndDialog(IDCANCEL);
      return FALSE;
    }
    // The list index is taken from the position in Sources, so the list box must keep the order of
    // adding. Without a match -1 leaves nothing selected.
    CWinApp* app = AfxGetApp();
    const CString stored = app->GetProfileString(kSection, "TwainDevice", "");
    const CString wanted = stored.IsEmpty() ? CString(kDefaultTwainSource) : stored;
    int preselected = -1;
    for (size_t k = 0; k < Sources->size(); ++k) {
      const CString& name = (*Sources)[k];
      SendDlgItemMessage(kTwainSourceList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LPCSTR(name)));
      if (name.CompareNoCase(wanted) == 0) preselected = int(k);  // the later of equal names
    }
    if (SendDlgItemMessage(kTwainSourceList, LB_GETCOUNT) > 0)
      SendDlgItemMessage(kTwainSourceList, LB_SETCURSEL, WPARAM(preselected));
    // Must precede UpdateData(FALSE), which carries the flag to the check box.
    if (app->GetProfileInt(kSection, "TwainNextTime", 0)) UseNextTime = TRUE;
  }
  UpdateData(FALSE);
  return TRUE;
}

void SelectTwainSource::OnOK() {
  UpdateData(TRUE);
  const int index = int(SendDlgItemMessage(kTwainSourceList, LB_GETCURSEL));
  if (index >= 0) {
    char name[64] = {};
    // LB_GETTEXT takes no buffer size, hence the check first: 63 characters and the terminator
    // fit, a longer name leaves the text empty.
    if (SendDlgItemMessage(kTwainSourceList, LB_GETTEXTLEN, WPARAM(index)) < LRESULT(sizeof name))
      SendDlgItemMessage(kTwainSourceList, LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(name));
    ChosenSource = name;
  }
  CWinApp* app = AfxGetApp();
  app->WriteProfileInt(kSection, "TwainNextTime", UseNextTime ? 1 : 0);
  app->WriteProfileString(kSection, "TwainDevice", ChosenSource);
  CDialog::OnOK();
}

// The dialog keeps a pointer to the vector, which must therefore outlive DoModal.
void RunTwainSourceSelection() {
  SelectTwainSource dialog;
  std::vector<CString> sources;
  EnumerateTwainSources(sources);
  dialog.SetSourceList(&sources);
  dialog.DoModal();
}
