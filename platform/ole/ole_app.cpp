// The application's OLE state, the message filter and registration of servers.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <string>

#include "platform/ole/afxole.h"
#include "platform/registry/registry.h"

namespace {
std::atomic<bool> g_user_ctrl{true};
std::atomic<int> g_locks{0};
// One slot a thread, so each thread can have its own filter and Current sees just the calling
// thread's.
thread_local COleMessageFilter* t_filter = nullptr;

// Created on first use and never deleted, so factories that are static objects can enter
// themselves before this file's globals are set up and leave during shutdown.
std::vector<COleObjectFactory*>& Factories() {
  static auto* list = new std::vector<COleObjectFactory*>;
  return *list;
}
}  // namespace

// Everything OLE does here stays in the process: there is nothing to start.
BOOL AfxOleInit() { return TRUE; }
void AfxOleSetUserCtrl(BOOL user_ctrl) { g_user_ctrl = user_ctrl != FALSE; }
BOOL AfxOleGetUserCtrl() { return g_user_ctrl.load(); }
void AfxOleLockApp() { ++g_locks; }
void AfxOleUnlockApp() {
  int n = g_locks.load();
  // A failed exchange reloads `n`; an unlock without a matching lock leaves the count at zero.
  while (n > 0 && !g_locks.compare_exchange_weak(n, n - 1)) {
  }
}
BOOL AfxOleCanExitApp() { return g_locks.load() == 0; }

// ---- Message filter ------------------------------------------------------------------------------

COleMessageFilter::~COleMessageFilter() { Revoke(); }

// Refuses when the thread already has a filter, even if it is this one; Revoke must come first.
BOOL COleMessageFilter::Register() {
  if (t_filter) return FALSE;
  t_filter = this;
  registered_ = true;
  return TRUE;
}

void COleMessageFilter::Revoke() {
  // The slot is cleared only if it names this filter, so destroying one that was never registered
  // does not remove another.
  if (registered_ && t_filter == this) t_filter = nullptr;
  registered_ = false;
}

COleMessageFilter* COleMessageFilter::Current() { return t_filter; }

// TRUE asks for another try and FALSE gives up. A null `server` shows as an empty name in the
// message.
BOOL COleMessageFilter::OnCallRejected(LPCSTR server) {
  if (!busy_dialog_ || !vx::user::ModalAnsweredOnScreen()) return TRUE;  // nobody to ask: try again
  std::string text = std::string("The program \"") + (server ? server : "") +
                     "\" is busy. Retry to try again, Cancel to give up.";
  return ::MessageBoxA(nullptr, text.c_str(), "Server Busy", MB_RETRYCANCEL | MB_ICONEXCLAMATION) == IDRETRY;
}

// ---- Registration -------------------------------------------------------------------------------

COleObjectFactory::COleObjectFactory(LPCSTR class_id, CRuntimeClass* runtime_class, BOOL multi_instance, LPCSTR prog_id)
    : m_clsid(class_id ? class_id : ""), m_strProgID(prog_id ? prog_id : ""), m_pRuntimeClass(runtime_class),
      m_bMultiInstance(multi_instance) {
  // The list holds plain pointers and does not own the factories; the destructor takes the pointer
  // out again.
  Factories().push_back(this);
}

COleObjectFactory::~COleObjectFactory() {
  auto& list = Factories();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

namespace {
// Creates the key or opens an existing one, then writes its default value, which is what the null
// value name selects. The size includes the closing zero: "Fax" is stored as 4 bytes.
bool SetDefault(const std::string& path, const std::string& value) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  LONG r = RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
  RegCloseKey(key);
  return r == ERROR_SUCCESS;
}
// The result is dropped, so unregistering goes on when a key is already absent.
void DeleteKey(const std::string& path) { RegDeleteKeyA(HKEY_CLASSES_ROOT, path.c_str()); }
}  // namespace

BOOL COleObjectFactory::UpdateRegistry(BOOL do_register) {
  if (m_clsid.empty()) return FALSE;
  std::string clsid_key = "CLSID\\" + m_clsid;
  if (!do_register) {
    // Innermost keys first: a key goes only when it has no sub-keys left.
    DeleteKey(clsid_key + "\\LocalServer32");
    DeleteKey(clsid_key + "\\ProgID");
    DeleteKey(clsid_key);
    if (!m_strProgID.empty()) {
      DeleteKey(m_strProgID + "\\CLSID");
      DeleteKey(m_strProgID);
    }
    return TRUE;
  }
  char exe[1024] = {};
  ::GetModuleFileNameA(nullptr, exe, sizeof exe);
  // The readable name is the runtime class's name, or the program id when there is no class.
  std::string name = m_pRuntimeClass ? m_pRuntimeClass->m_lpszClassName : m_strProgID;
  // The writes stop at the first failure, and keys written before it stay.
  bool ok = SetDefault(clsid_key, name) && SetDefault(clsid_key + "\\LocalServer32", exe);
  if (!m_strProgID.empty()) {
    ok = ok && SetDefault(clsid_key + "\\ProgID", m_strProgID) && SetDefault(m_strProgID, name) &&
         SetDefault(m_strProgID + "\\CLSID", m_clsid);
  }
  return ok;
}

BOOL COleObjectFactory::UpdateRegistryAll(BOOL do_register) {
  BOOL ok = TRUE;
  // The call stands before `&& ok`, so one factory's failure does not keep the later ones from
  // being updated.
  for (COleObjectFactory* f : Factories()) ok = f->UpdateRegistry(do_register) && ok;
  return ok;
}

// TRUE means that a registration switch was found, not that the registry was updated: the result
// of UpdateRegistryAll is not passed on.
BOOL AfxOleProcessRegistrationCommand(LPCSTR command_line) {
  std::string line = command_line ? command_line : "";
  // Lower case makes the switches match in any spelling; the unsigned char parameter keeps bytes
  // above 127 from reaching tolower as negative values.
  std::transform(line.begin(), line.end(), line.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  auto has = [&](const char* word) {
    for (const char* lead : {"/", "-"}) {
      std::string w = std::string(lead) + word;
      size_t at = line.find(w);
      // The switch must stand as a whole word. In "app.exe /RegServer" it is found at 8 after a
      // space and ends with the line at 18, while "/regserverx" does not count.
      if (at != std::string::npos && (at == 0 || std::isspace(static_cast<unsigned char>(line[at - 1]))) &&
          (at + w.size() == line.size() || std::isspace(static_cast<unsigned char>(line[at + w.size()])))) {
        return true;
      }
    }
    return false;
  };
  // Tested first, so unregistering wins when both switches are given.
  if (has("unregserver")) {
    COleObjectFactory::UpdateRegistryAll(FALSE);
    return TRUE;
  }
  if (has("regserver")) {
    COleObjectFactory::UpdateRegistryAll(TRUE);
    return TRUE;
  }
  return FALSE;
}
