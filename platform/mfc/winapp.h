// The application and its threads: InitInstance, the message loop with idle processing, the
// application's settings (registry or INI file), message boxes, worker threads.
#pragma once

#include "platform/mfc/cmdtarget.h"
#include "platform/mfc/collections.h"
#include "platform/mfc/cstring.h"
#include "platform/user/dialogs.h"

class CWnd;
class CDocManager;
class CDocTemplate;
class CDocument;

#ifndef HELP_CONTEXT
#define HELP_CONTEXT 0x0001
#define HELP_QUIT 0x0002
#define HELP_INDEX 0x0003
#define HELP_FINDER 0x000B
#endif

typedef UINT (*AFX_THREADPROC)(LPVOID);

class CWinThread : public CCmdTarget {
  DECLARE_DYNAMIC(CWinThread)

 public:
  CWinThread() = default;
  CWinThread(AFX_THREADPROC proc, LPVOID param) : m_pfnThreadProc(proc), m_pThreadParams(param) {}
  ~CWinThread() override;

  CWnd* m_pMainWnd = nullptr;
  BOOL m_bAutoDelete = TRUE;
  HANDLE m_hThread = nullptr;
  DWORD m_nThreadID = 0;
  AFX_THREADPROC m_pfnThreadProc = nullptr;
  LPVOID m_pThreadParams = nullptr;

  BOOL CreateThread(DWORD flags = 0, UINT stack_size = 0);
  DWORD ResumeThread();

  virtual BOOL InitInstance() { return FALSE; }
  // The message loop: each message goes through PreTranslateMessage, then to its window; idle
  // time runs OnIdle with a growing count until it says there is nothing more to do. Ends at
  // WM_QUIT with ExitInstance's code.
  virtual int Run();
  virtual BOOL PreTranslateMessage(MSG* msg);
  virtual BOOL OnIdle(LONG count);
  virtual int ExitInstance();
  virtual BOOL PumpMessage();

 protected:
  int exit_code_ = 0;
};

class CWinApp : public CWinThread {
  DECLARE_DYNAMIC(CWinApp)

 public:
  explicit CWinApp(LPCSTR app_name = nullptr);
  ~CWinApp() override;

  CString m_strAppName;
  LPCSTR m_pszAppName = nullptr;
  LPCSTR m_pszRegistryKey = nullptr;
  LPCSTR m_pszProfileName = nullptr;
  HINSTANCE m_hInstance = nullptr;

  // Settings go under HKEY_CURRENT_USER\Software\<key>\<application>\<section> from now on
  // (without a key: the INI file m_pszProfileName, "<application>.INI" by default).
  void SetRegistryKey(LPCSTR key);
  UINT GetProfileInt(LPCSTR section, LPCSTR entry, int default_value);
  BOOL WriteProfileInt(LPCSTR section, LPCSTR entry, int value);
  CString GetProfileString(LPCSTR section, LPCSTR entry, LPCSTR default_value = nullptr);
  BOOL WriteProfileString(LPCSTR section, LPCSTR entry, LPCSTR value);
  // Bytes: a binary value in the registry, hexadecimal digits in an INI file. GetProfileBinary
  // gives a new[] block the caller deletes; FALSE when the entry is missing or not bytes.
  BOOL GetProfileBinary(LPCSTR section, LPCSTR entry, BYTE** data, UINT* bytes);
  BOOL WriteProfileBinary(LPCSTR section, LPCSTR entry, const BYTE* data, UINT bytes);

  virtual int DoMessageBox(LPCSTR prompt, UINT type, UINT help_id);
  // The once-per-machine part of the start, before InitInstance. Every process here is the first
  // instance (there is no previous-instance handle), so it always runs; FALSE ends the start.
  virtual BOOL InitApplication() { return TRUE; }

  // Documents: the templates (the application owns them), opening a file with the one that fits,
  // saving and closing all.
  void AddDocTemplate(CDocTemplate* tmpl);
  POSITION GetFirstDocTemplatePosition() const;
  CDocTemplate* GetNextDocTemplate(POSITION& pos) const;
  virtual CDocument* OpenDocumentFile(LPCSTR path);
  // Asks for every modified document; FALSE when the user cancels one.
  virtual BOOL SaveAllModified();
  virtual void CloseAllDocuments(BOOL end_session);
  // Hides the main window (and the frames it owns) while the program closes.
  virtual void HideApplication();
  void OnFileNew();
  CDocManager* m_pDocManager = nullptr;
  // How the main window is first shown (SW_...); the first ActivateFrame uses it up.
  int m_nCmdShow = SW_SHOWNORMAL;
  // Help: the request goes to the platform's WinHelpA for the program's help ("<program>.hlp"):
  // the installed page, or a message box that none is installed. The last one is kept for tests.
  virtual void WinHelp(DWORD_PTR data, UINT cmd = HELP_CONTEXT);
  DWORD_PTR m_dwLastHelpData = 0;
  UINT m_nLastHelpCommand = 0;
  // 1 shows the wait cursor (calls nest), -1 takes one back (the arrow returns with the last),
  // 0 shows it again after something else set the cursor.
  virtual void DoWaitCursor(int code);
  void BeginWaitCursor() { DoWaitCursor(1); }
  void EndWaitCursor() { DoWaitCursor(-1); }
  void RestoreWaitCursor() { DoWaitCursor(0); }
  int m_nWaitCursorCount = 0;
  int Run() override;

 private:
  CString registry_key_, profile_name_;
};

CWinApp* AfxGetApp();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE module);
int AfxMessageBox(LPCSTR text, UINT type = MB_OK, UINT help_id = 0);
int AfxMessageBox(UINT prompt_id, UINT type = MB_OK, UINT help_id = UINT(-1));
// A worker thread running `proc(param)`; the object deletes itself when the thread ends unless
// m_bAutoDelete is cleared (start it suspended to do that safely).
CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority = 0, UINT stack_size = 0,
                           DWORD flags = 0, void* security = nullptr);
// The wait cursor for as long as the object lives.
class CWaitCursor {
 public:
  CWaitCursor();
  ~CWaitCursor();
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;
  void Restore();
};

// Runs the application: InitApplication and InitInstance, then Run (or ExitInstance when either
// fails).
int AfxRunApplication(CWinApp* app);
