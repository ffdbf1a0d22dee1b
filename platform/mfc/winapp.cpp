/*
 * Runs an application and its threads, and stores the application's settings. AfxRunApplication
 * initializes the application object and enters its message loop, where a message is first offered
 * to the window objects and then dispatched, with command updates done in idle time. The first
 * application object constructed becomes the global one, which message boxes and resource lookups
 * go through. Settings go to the registry once a registry key is set and to an INI file otherwise,
 * and each profile method makes that choice on its own by testing m_pszRegistryKey.
 */
#include "platform/mfc/winapp.h"

#include <atomic>
#include <cstring>
#include <string>

#include "platform/kernel/kernel.h"
#include "platform/mfc/controlbar.h"
#include "platform/mfc/docview.h"
#include "platform/mfc/framework_strings.h"
#include "platform/mfc/wnd.h"
#include "platform/registry/registry.h"
#include "platform/user/dialogs.h"

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

namespace {
// Atomic, since threads other than the one that constructs the application may read it.
std::atomic<CWinApp*> g_app{nullptr};
std::atomic<HINSTANCE> g_resources{nullptr};
// Kept apart from the handle so that a null module set on purpose is told from none set. Until one
// is set, resources come from the application's instance.
bool g_resources_set = false;
}  // namespace

CWinApp* AfxGetApp() { return g_app.load(); }
HINSTANCE AfxGetInstanceHandle() {
  CWinApp* app = AfxGetApp();
  return app ? app->m_hInstance : nullptr;
}
HINSTANCE AfxGetResourceHandle() { return g_resources_set ? g_resources.load() : AfxGetInstanceHandle(); }
void AfxSetResourceHandle(HINSTANCE module) {
  g_resources = module;
  g_resources_set = true;
  // CString::LoadString reads the same module.
  vx::mfc::SetResourceModule(module);
}

int AfxMessageBox(LPCSTR text, UINT type, UINT help_id) {
  CWinApp* app = AfxGetApp();
  // Goes through the virtual method, so an application can replace all its message boxes in one
  // place. Without an application the box has no owner and the system's default caption.
  if (app) return app->DoMessageBox(text, type, help_id);
  return ::MessageBoxA(nullptr, text, nullptr, type);
}

int AfxMessageBox(UINT prompt_id, UINT type, UINT help_id) {
  char text[1024] = {};
  // The module's own string wins, and the framework's built-in text is used only if the module has
  // none. If neither has one, the box is shown with empty text.
  if (LoadStringA(AfxGetResourceHandle(), prompt_id, text, sizeof text) <= 0) {
    if (const char* own = vx::mfc::FrameworkString(prompt_id)) snprintf(text, sizeof text, "%s", own);
  }
  // The default help_id of -1 stands for the prompt's own id.
  return AfxMessageBox(text, type, help_id == UINT(-1) ? prompt_id : help_id);
}

// ---- Threads ---------------------------------------------------------------------------------

CWinThread::~CWinThread() {
  // Closing the handle does not stop the thread; it only gives up this object's reference to it.
  if (m_hThread) CloseHandle(m_hThread);
}

namespace {
DWORD WINAPI ThreadStart(LPVOID param) {
  auto* t = static_cast<CWinThread*>(param);
  int code;
  // Runs on the new thread. A worker's result is what its procedure returns; without a procedure
  // the object runs its own message loop, or goes straight to ExitInstance if InitInstance
  // refuses.
  if (t->m_pfnThreadProc) {
    code = int(t->m_pfnThreadProc(t->m_pThreadParams));
  } else {
    code = t->InitInstance() ? t->Run() : t->ExitInstance();
  }
  // The code was copied to a local beforehand, because `t` no longer exists after this.
  if (t->m_bAutoDelete) delete t;
  return DWORD(code);
}
}  // namespace

BOOL CWinThread::CreateThread(DWORD flags, UINT stack_size) {
  m_hThread = ::CreateThread(nullptr, stack_size, ThreadStart, this, flags, &m_nThreadID);
  return m_hThread != nullptr;
}

DWORD CWinThread::ResumeThread() { return ::ResumeThread(m_hThread); }

CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int, UINT stack_size, DWORD flags, void*) {
  auto* t = new CWinThread(proc, param);
  // Created suspended whatever the caller asked for, so that m_hThread and m_nThreadID are stored
  // before the thread can run and delete the object. It is resumed below unless the caller wanted
  // it suspended.
  if (!t->CreateThread(flags | CREATE_SUSPENDED, stack_size)) {
    delete t;
    return nullptr;
  }
  if (!(flags & CREATE_SUSPENDED)) t->ResumeThread();
  return t;
}

BOOL CWinThread::PreTranslateMessage(MSG* msg) {
  // From the window the message is for up to its top-level window, each bound object may take it.
  for (HWND h = msg->hwnd; h; h = ::GetParent(h)) {
    CWnd* w = CWnd::FromHandlePermanent(h);
    if (w && w->PreTranslateMessage(msg)) return TRUE;
    // GetParent gives the owner for a popup window, so the walk can pass from a dialog to the main
    // window; it ends there, after the main window has had its turn. A message without a window
    // skips the loop.
    if (m_pMainWnd && h == m_pMainWnd->m_hWnd) break;
  }
  return FALSE;
}

BOOL CWinThread::OnIdle(LONG count) {
  // All the work is done on the first idle call after messages, and the FALSE below says no
  // further calls are needed.
  if (count == 0) {
    // Bars and their items show what their commands can do now.
    if (m_pMainWnd && m_pMainWnd->m_hWnd) {
      m_pMainWnd->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
      AfxSendMessageToDescendants(m_pMainWnd->m_hWnd, WM_IDLEUPDATECMDUI, TRUE, 0, TRUE);
    }
    // Temporary window objects are dropped here, so a pointer to one must not be kept beyond the
    // message in which it was obtained.
    AfxDeleteTempMap();
  }
  return FALSE;
}

int CWinThread::ExitInstance() { return exit_code_; }

BOOL CWinThread::PumpMessage() {
  MSG msg;
  // GetMessage gives zero only for WM_QUIT, whose wParam is the code passed to PostQuitMessage. It
  // is stored for ExitInstance to return.
  if (!::GetMessageA(&msg, nullptr, 0, 0)) {
    exit_code_ = int(msg.wParam);
    return FALSE;
  }
  if (!PreTranslateMessage(&msg)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
  return TRUE;
}

int CWinThread::Run() {
  // The hook holds `this`, so it is taken off as soon as the loop ends: ThreadStart may delete the
  // object right after Run.
  vx::user::SetThreadIdleHook([this](LONG count) { return OnIdle(count) != FALSE; });
  while (PumpMessage()) {
  }
  vx::user::SetThreadIdleHook(nullptr);
  return ExitInstance();
}

// ---- The application -------------------------------------------------------------------------

CWinApp::CWinApp(LPCSTR app_name) {
  if (app_name) m_strAppName = app_name;
  // Points into m_strAppName, so that string must not be changed later without setting this
  // pointer again. It stays null when no name was given.
  m_pszAppName = app_name ? m_strAppName.GetString() : nullptr;
  CWinApp* expected = nullptr;
  // Takes the global place only if it is empty, so a second application object does not displace
  // the first.
  g_app.compare_exchange_strong(expected, this);
}

CWinApp::~CWinApp() {
  // Done while AfxGetApp still returns this object, so documents being destroyed can reach the
  // application.
  delete m_pDocManager;  // with the templates and their documents
  CWinApp* self = this;
  // Clears the global pointer only if it is this object, leaving another registered application in
  // place.
  g_app.compare_exchange_strong(self, nullptr);
}

int CWinApp::Run() {
  // An application without a main window has nothing to wait for.
  if (!m_pMainWnd) return ExitInstance();
  return CWinThread::Run();
}

int CWinApp::DoMessageBox(LPCSTR prompt, UINT type, UINT) {
  return ::MessageBoxA(vx::mfc::OwnerOfModal(nullptr), prompt, m_pszAppName, type);
}

void CWinApp::SetRegistryKey(LPCSTR key) {
  registry_key_ = key ? key : "";
  // A non-null m_pszRegistryKey is what switches the profile methods to the registry. It points
  // into registry_key_, which lives as long as the application.
  m_pszRegistryKey = registry_key_.GetString();
}

namespace {

std::string SectionPath(const CWinApp& app, LPCSTR section) {
  // For key "Key", application "App" and section "View" this gives Software\Key\App\View. The
  // registry key must not be null here; callers test it first.
  return std::string("Software\\") + app.m_pszRegistryKey + "\\" + (app.m_pszAppName ? app.m_pszAppName : "") + "\\" +
         section;
}

// The key of a section of the application's settings (created when `create`); null when absent.
HKEY SectionKey(const CWinApp& app, LPCSTR section, bool create) {
  std::string path = SectionPath(app, section);
  HKEY key = nullptr;
  // Reading only opens the key, so asking for a setting never creates empty keys. Writing creates
  // missing levels of the path. The caller closes the key it gets.
  LONG r = create ? RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr)
                  : RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key);
  return r == ERROR_SUCCESS ? key : nullptr;
}

CString ProfileFile(const CWinApp& app) {
  if (app.m_pszProfileName) return app.m_pszProfileName;
  return CString(app.m_pszAppName ? app.m_pszAppName : "application") + ".INI";
}

}  // namespace

UINT CWinApp::GetProfileInt(LPCSTR section, LPCSTR entry, int default_value) {
  if (!m_pszRegistryKey) return ::GetPrivateProfileIntA(section, entry, default_value, ProfileFile(*this));
  HKEY key = SectionKey(*this, section, false);
  if (!key) return UINT(default_value);
  // The size is that of a DWORD, so a longer value makes the query fail and yields the default, as
  // does a value of another type.
  DWORD value = 0, type = 0, size = sizeof value;
  LONG r = RegQueryValueExA(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return r == ERROR_SUCCESS && type == REG_DWORD ? UINT(value) : UINT(default_value);
}

BOOL CWinApp::WriteProfileInt(LPCSTR section, LPCSTR entry, int value) {
  if (!m_pszRegistryKey) {
    return ::WritePrivateProfileStringA(section, entry, std::to_string(value).c_str(), ProfileFile(*this));
  }
  HKEY key = SectionKey(*this, section, true);
  if (!key) return FALSE;
  // A negative number is stored as its unsigned pattern: -1 becomes 0xFFFFFFFF and turns back into
  // -1 when the result of GetProfileInt is converted to int.
  DWORD v = DWORD(value);
  LONG r = RegSetValueExA(key, entry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
  RegCloseKey(key);
  return r == ERROR_SUCCESS;
}

CString CWinApp::GetProfileString(LPCSTR section, LPCSTR entry, LPCSTR default_value) {
  if (!default_value) default_value = "";
  if (!m_pszRegistryKey) {
    // An INI value longer than 4095 characters is cut to fit.
    std::string buf(4096, '\0');
    DWORD n = ::GetPrivateProfileStringA(section, entry, default_value, buf.data(), DWORD(buf.size()), ProfileFile(*this));
    return CString(buf.data(), int(n));
  }
  HKEY key = SectionKey(*this, section, false);
  if (!key) return default_value;
  DWORD type = 0, size = 0;
  CString out = default_value;
  // The first query gets only type and size. The buffer is one byte larger and zeroed, so the text
  // ends properly even if it was stored without its terminator.
  if (RegQueryValueExA(key, entry, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ) {
    std::string buf(size + 1, '\0');
    if (RegQueryValueExA(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &size) == ERROR_SUCCESS)
      out = buf.c_str();
  }
  RegCloseKey(key);
  return out;
}

BOOL CWinApp::WriteProfileString(LPCSTR section, LPCSTR entry, LPCSTR value) {
  if (!m_pszRegistryKey) return ::WritePrivateProfileStringA(section, entry, value, ProfileFile(*this));
  if (!entry) {  // a null entry removes the whole section
    // RegDeleteKey does not remove a key that has subkeys, so such a section stays and the result
    // is FALSE.
    return RegDeleteKeyA(HKEY_CURRENT_USER, SectionPath(*this, section).c_str()) == ERROR_SUCCESS;
  }
  HKEY key = SectionKey(*this, section, true);
  if (!key) return FALSE;
  LONG r;
  // A null value removes the entry, the same convention WritePrivateProfileString has for INI
  // files.
  if (!value) {
    r = RegDeleteValueA(key, entry);
  } else {
    r = RegSetValueExA(key, entry, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), DWORD(strlen(value) + 1));
  }
  RegCloseKey(key);
  return r == ERROR_SUCCESS;
}

BOOL CWinApp::GetProfileBinary(LPCSTR section, LPCSTR entry, BYTE** data, UINT* bytes) {
  *data = nullptr;
  *bytes = 0;
  if (!m_pszRegistryKey) {
    CString hex = GetProfileString(section, entry);
    int n = hex.GetLength();
    // Two digits make a byte, so an odd length cannot be valid. A missing entry reads as an empty
    // string and ends here too.
    if (n == 0 || n % 2) return FALSE;
    auto nibble = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
    auto* out = new BYTE[size_t(n / 2)];
    for (int i = 0; i < n / 2; ++i) {
      int hi = nibble(hex[2 * i]), lo = nibble(hex[2 * i + 1]);
      if (hi < 0 || lo < 0) {
        delete[] out;
        return FALSE;
      }
      // "1F" gives 1 * 16 + 15 = 31. Upper and lower case digits are both accepted.
      out[i] = BYTE(hi * 16 + lo);
    }
    *data = out;
    *bytes = UINT(n / 2);
    return TRUE;
  }
  HKEY key = SectionKey(*this, section, false);
  if (!key) return FALSE;
  DWORD type = 0, size = 0;
  BOOL ok = FALSE;
  if (RegQueryValueExA(key, entry, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_BINARY) {
    // An empty registry value counts as found: the caller gets a block to delete and a length of
    // 0.
    auto* out = new BYTE[size ? size : 1];
    if (RegQueryValueExA(key, entry, nullptr, &type, out, &size) == ERROR_SUCCESS) {
      *data = out;
      *bytes = UINT(size);
      ok = TRUE;
    } else {
      // The block is handed over only on success, so after FALSE the caller has nothing to delete.
      delete[] out;
    }
  }
  RegCloseKey(key);
  return ok;
}

BOOL CWinApp::WriteProfileBinary(LPCSTR section, LPCSTR entry, const BYTE* data, UINT bytes) {
  if (!m_pszRegistryKey) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (UINT i = 0; i < bytes; ++i) {
      // High digit first, as GetProfileBinary reads them: byte 31 becomes "1F".
      hex += digits[data[i] >> 4];
      hex += digits[data[i] & 15];
    }
    return WriteProfileString(section, entry, hex.c_str());
  }
  HKEY key = SectionKey(*this, section, true);
  if (!key) return FALSE;
  LONG r = RegSetValueExA(key, entry, 0, REG_BINARY, data, bytes);
  RegCloseKey(key);
  return r == ERROR_SUCCESS;
}

int AfxRunApplication(CWinApp* app) {
  // InitInstance is not called if InitApplication fails. ExitInstance runs in either case and
  // supplies the exit code.
  if (!app->InitApplication() || !app->InitInstance()) return app->ExitInstance();
  return app->Run();
}
