/*
 * Carries out one link action and keeps its outcome. Execute picks the branch by m_nAction: a
 * window message whose receiver may refuse, or a shell verb run by the local lambda. The outcome
 * goes into m_nError and m_hInstance after the other fields are put back from a copy, and
 * ReportError turns m_nError into the text of a message box.
 */
#include "classlib/controls/WKHyperLinkAction.h"

#include "classlib/controls/ClassLibResources.h"
#include "platform/mfc/winapp.h"
#include "platform/shell/shellapi.h"
#include "platform/user/user.h"

namespace {

constexpr UINT kActionNames = 26623;  // + action
// These texts double as action names: WKLINK_OPEN is 2, and kActionNames + 2 is 26625, kVerbOpen.
constexpr UINT kVerbOpen = 26625, kVerbPrint = 26626, kVerbExplore = 26627;
constexpr UINT kGenericError = 26629, kBadAction = 26630, kRefused = 26631;
constexpr UINT kMailPrefix = 26645;

}  // namespace

// Execute saves and restores the object through this operator, so a field missing here would not
// be put back after a run that changes it.
CWKHyperLinkAction& CWKHyperLinkAction::operator=(const CWKHyperLinkAction& other) {
  if (this == &other) return *this;
  m_nAction = other.m_nAction;
  m_strFile = other.m_strFile;
  m_strParameters = other.m_strParameters;
  m_strDirectory = other.m_strDirectory;
  m_nShowCommand = other.m_nShowCommand;
  m_nCallbackMessage = other.m_nCallbackMessage;
  m_hCallbackWindow = other.m_hCallbackWindow;
  m_nError = other.m_nError;
  m_hInstance = other.m_hInstance;
  return *this;
}

void CWKHyperLinkAction::Set(UINT action, LPCSTR file, LPCSTR parameters, LPCSTR directory, int show_command,
                             UINT callback_message, HWND callback_window) {
  // The outcome fields are left alone: m_nError and m_hInstance keep the last run's values until
  // the next Execute.
  m_nAction = action;
  m_strFile = file ? file : "";
  m_strParameters = parameters ? parameters : "";
  m_strDirectory = directory ? directory : "";
  m_nShowCommand = show_command;
  m_nCallbackMessage = callback_message;
  m_hCallbackWindow = callback_window;
}

BOOL CWKHyperLinkAction::Execute(BOOL report) {
  const CWKHyperLinkAction saved(*this);
  m_hInstance = nullptr;
  int error = WKLINK_NO_ERROR;
  auto shell = [&](UINT verb_id, const CString& file) {
    CString verb = vx::classlib::LoadLibraryText(verb_id);
    HINSTANCE result = ::ShellExecuteA(nullptr, verb, file, m_strParameters.IsEmpty() ? nullptr : LPCSTR(m_strParameters),
                                       m_strDirectory.IsEmpty() ? nullptr : LPCSTR(m_strDirectory), m_nShowCommand);
    // ShellExecute answers more than 32 on success and an error code otherwise. Zero is one of
    // those codes, so success needs a value outside the range, -1.
    intptr_t code = reinterpret_cast<intptr_t>(result);
    if (code <= 32)
      error = int(code);
    else
      m_hInstance = result;
  };
  switch (m_nAction) {
    case WKLINK_NOTHING:
      break;
    case WKLINK_CALLBACK:
      if (m_hCallbackWindow == HWND_BROADCAST) {
        ::PostMessageA(HWND_BROADCAST, m_nCallbackMessage, 0, reinterpret_cast<LPARAM>(this));
      } else if (::SendMessageA(m_hCallbackWindow, m_nCallbackMessage, 0, reinterpret_cast<LPARAM>(this)) == 0) {
        // Zero means refusal, and a window that passes an unknown message to DefWindowProc gives
        // zero as well.
        error = WKLINK_REFUSED;
      }
      break;
    case WKLINK_OPEN:
      shell(kVerbOpen, m_strFile);
      break;
    case WKLINK_PRINT:
      shell(kVerbPrint, m_strFile);
      break;
    case WKLINK_EXPLORE:
      shell(kVerbExplore, m_strFile);
      break;
    case WKLINK_MAIL:
      // The prefix is for this run only: the file is put back below.
      m_strFile = vx::classlib::LoadLibraryText(kMailPrefix) + m_strFile;
      shell(kVerbOpen, m_strFile);
      break;
    default:
      error = WKLINK_BAD_ACTION;
      break;
  }
  // Kept aside because the assignment below brings back the handle from before this run.
  HINSTANCE instance = m_hInstance;
  *this = saved;
  m_nError = error;
  m_hInstance = error == WKLINK_NO_ERROR ? instance : nullptr;
  if (error == WKLINK_NO_ERROR) return TRUE;
  if (report) ReportError();
  return FALSE;
}

// Shell code 2, for example, gives text 26634. A code not listed gets the general text, and so
// would WKLINK_NO_ERROR, which ReportError filters out first.
UINT CWKHyperLinkAction::ErrorStringId(int error) {
  switch (error) {
    case WKLINK_REFUSED: return kRefused;
    case WKLINK_BAD_ACTION: return kBadAction;
    case 0: return 26632;
    case 2: return 26634;
    case 3: return 26633;
    case 5: return 26636;
    case 8: return 26643;
    case 11: return 26635;
    case 26: return 26644;
    case 27: return 26637;
    case 28: return 26640;
    case 29: return 26639;
    case 30: return 26638;
    case 31: return 26642;
    case 32: return 26641;
    default: return kGenericError;
  }
}

void CWKHyperLinkAction::ReportError() {
  if (m_nError == WKLINK_NO_ERROR) return;
  ::MessageBeep(0);
  CString text;
  // Execute sets this outcome for WKLINK_CALLBACK alone, so the name put into the text is 26623 +
  // 1 = 26624.
  if (m_nError == WKLINK_REFUSED)
    text.Format(vx::classlib::LoadLibraryText(kRefused), LPCSTR(vx::classlib::LoadLibraryText(kActionNames + m_nAction)));
  else
    text = vx::classlib::LoadLibraryText(ErrorStringId(m_nError));
  AfxMessageBox(text, MB_ICONERROR);
}
