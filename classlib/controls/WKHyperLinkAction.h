// CWKHyperLinkAction: what following a link does. It sends a message to a window (or posts it to
// every top-level window), or runs a shell verb on a target, and tells the user why it failed.
// Every field but the outcome is put back after each run.
#pragma once

#include "platform/mfc/cstring.h"
#include "platform/user/user.h"

// Actions.
#define WKLINK_NOTHING 0
#define WKLINK_CALLBACK 1
#define WKLINK_OPEN 2
#define WKLINK_PRINT 3
#define WKLINK_EXPLORE 4
#define WKLINK_MAIL 5

// Outcomes besides the shell's own codes (0 to 32).
#define WKLINK_NO_ERROR (-1)
#define WKLINK_BAD_ACTION (-2)
#define WKLINK_REFUSED (-3)

class CWKHyperLinkAction {
 public:
  CWKHyperLinkAction() = default;
  CWKHyperLinkAction(const CWKHyperLinkAction& other) { *this = other; }
  virtual ~CWKHyperLinkAction() = default;
  CWKHyperLinkAction& operator=(const CWKHyperLinkAction& other);

  void Set(UINT action, LPCSTR file, LPCSTR parameters = nullptr, LPCSTR directory = nullptr,
           int show_command = SW_SHOWNORMAL, UINT callback_message = 0, HWND callback_window = nullptr);
  CString GetFile() const { return m_strFile; }
  BOOL Execute(BOOL report = TRUE);
  virtual void ReportError();

  // The string resource that explains an outcome.
  static UINT ErrorStringId(int error);

  UINT m_nAction = WKLINK_OPEN;
  CString m_strFile;
  CString m_strParameters;
  CString m_strDirectory;
  int m_nShowCommand = SW_SHOWNORMAL;
  UINT m_nCallbackMessage = 0;
  HWND m_hCallbackWindow = nullptr;
  int m_nError = WKLINK_NO_ERROR;
  HINSTANCE m_hInstance = nullptr;
};
