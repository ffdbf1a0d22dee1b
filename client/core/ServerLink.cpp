#include "client/core/ServerLink.h"

#include <array>

#include "classlib/controls/WKProcess.h"
#include "client/core/VendrixMessageBox.h"
#include "platform/kernel/kernel.h"
#include "platform/sarvlib/sarvlib.h"

const char* const kServerExportNames[kServerExportCount] = {
    "_FaxRegisterApp@8",   "_FaxUnregisterApp@4",   "_FaxCloseServer@4",   "_FaxInitSendStruct@8",
    "_FaxSchedule@8",      "_FaxUpdate@8",          "_FaxCancel@8",        "_FaxEnumDevices@4",
    "_FaxAddDevice@8",     "_FaxRemoveDevice@8",    "_FaxConfigureDevice@8", "_FaxLogFind@12",
    "_FaxLogInit@8",       "_FaxLogNext@8",         "_FaxLogGetCount@8",   "_FaxLogNextBlock@12",
    "_FaxLogQuery@8",      "_FaxLogDelete@12",      "_FaxSetConfig@12",    "_FaxGetConfig@16",
    "_FaxSubscribe@8",     "_FaxCreate@16",         "_FaxCopy@4",
};

namespace {

enum Export {
  kRegisterApp, kUnregisterApp, kCloseServer, kInitSendStruct, kSchedule, kUpdate, kCancel, kEnumDevices,
  kAddDevice, kRemoveDevice, kConfigureDevice, kLogFind, kLogInit, kLogNext, kLogGetCount, kLogNextBlock,
  kLogQuery, kLogDelete, kSetConfig, kGetConfig, kSubscribe, kCreate, kCopy,
};

const char* const kConfigKeys[kCfgKeyCount] = {
    "AnswerMode", "AnswerNow", "AutoReceive", "ReceiveID", "AutoShutdown",
    "ReceivePath", "RingCount", "BannerFont", "BannerSize", "Hidden",
};

HMODULE g_library = nullptr;
HANDLE g_app = nullptr;
std::array<FARPROC, kServerExportCount> g_exports{};

// The bound export as the type of the library's own declaration.
template <auto Function>
auto Bound(Export which) {
  return reinterpret_cast<decltype(Function)>(g_exports[which]);
}

CString ProgramFolder() {
  CString path;
  CWKProcess(GetCurrentProcessId()).GetExecutableName(path);
  const int cut = path.FindOneOf("\\/") < 0 ? -1 : std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
  return path.Left(cut + 1);
}

}  // namespace

LPCSTR FaxConfigKeyName(int index) { return index >= 0 && index < kCfgKeyCount ? kConfigKeys[index] : nullptr; }

BOOL LoadFaxServerLibrary(const CString& appName, HWND eventWindow) {
  g_library = nullptr;
  g_exports.fill(nullptr);
  g_library = LoadLibraryA(ProgramFolder() + "sarvlib.dll");
  if (g_library) {
    for (int i = 0; i < kServerExportCount; ++i) g_exports[i] = GetProcAddress(g_library, kServerExportNames[i]);
  } else {
    ShowMessageBox(kServerLinkCaption, kServerLinkMissing, MB_ICONEXCLAMATION, 0);
  }
  if (auto reg = Bound<&_FaxRegisterApp>(kRegisterApp)) g_app = reg(appName, eventWindow);
  return g_library != nullptr;
}

void UnloadFaxServerLibrary() {
  if (g_app) {
    if (auto unreg = Bound<&_FaxUnregisterApp>(kUnregisterApp)) unreg(g_app);
    g_app = nullptr;
  }
  g_exports.fill(nullptr);
  if (g_library) FreeLibrary(g_library);
  g_library = nullptr;
}

BOOL IsFaxServerLibraryLoaded() { return g_library != nullptr; }
HANDLE GetFaxServerApp() { return g_app; }

void CallFaxCloseServer() {
  if (auto f = Bound<&_FaxCloseServer>(kCloseServer)) f(g_app);
}

void CallFaxInitSendStruct(LPVOID record) {
  if (auto f = Bound<&_FaxInitSendStruct>(kInitSendStruct)) f(g_app, record);
}

LONG CallFaxSchedule(LPVOID record) {
  auto f = Bound<&_FaxSchedule>(kSchedule);
  return f ? f(g_app, record) : 0;
}

BOOL CallFaxUpdate(LPVOID record) {
  auto f = Bound<&_FaxUpdate>(kUpdate);
  return f && record ? f(g_app, record) : FALSE;
}

BOOL CallFaxCancel(LONG jobId) {
  auto f = Bound<&_FaxCancel>(kCancel);
  return f ? f(g_app, jobId) : FALSE;
}

BOOL CallFaxEnumDevices() {
  auto f = Bound<&_FaxEnumDevices>(kEnumDevices);
  return f ? f(g_app) : FALSE;
}

BOOL CallFaxAddDevice(LPVOID device) {
  auto f = Bound<&_FaxAddDevice>(kAddDevice);
  return f ? f(g_app, device) : FALSE;
}

LONG CallFaxRemoveDevice(LONG port) {
  auto f = Bound<&_FaxRemoveDevice>(kRemoveDevice);
  return f ? f(g_app, port) : 0;
}

LONG CallFaxConfigureDevice(LPVOID device) {
  auto f = Bound<&_FaxConfigureDevice>(kConfigureDevice);
  return f ? f(g_app, device) : 0;
}

LONG CallFaxLogFind(LPVOID* record, LONG jobId) {
  auto f = Bound<&_FaxLogFind>(kLogFind);
  return f ? f(g_app, record, jobId) : 0;
}

LONG CallFaxLogInit(DWORD mask) {
  auto f = Bound<&_FaxLogInit>(kLogInit);
  return f ? f(g_app, mask) : 0;
}

LONG CallFaxLogNext(LPVOID* record) {
  auto f = Bound<&_FaxLogNext>(kLogNext);
  return f ? f(g_app, record) : 0;
}

LONG CallFaxLogGetCount(DWORD mask) {
  auto f = Bound<&_FaxLogGetCount>(kLogGetCount);
  return f ? f(g_app, mask) : 0;
}

LONG CallFaxLogQuery(LPCSTR filter) {
  auto f = Bound<&_FaxLogQuery>(kLogQuery);
  return f ? f(g_app, filter) : 0;
}

LONG CallFaxLogDelete(LONG jobId, LONG state) {
  auto f = Bound<&_FaxLogDelete>(kLogDelete);
  return f ? f(g_app, jobId, state) : 0;
}

LONG CallFaxSetConfig(int keyIndex, LPCSTR value) {
  auto f = Bound<&_FaxSetConfig>(kSetConfig);
  LPCSTR key = FaxConfigKeyName(keyIndex);
  return f && key ? f(g_app, key, value) & 0xFFFF : 0;
}

BOOL CallFaxSubscribe(DWORD mask) {
  auto f = Bound<&_FaxSubscribe>(kSubscribe);
  return f ? f(g_app, mask) : FALSE;
}

LONG CallFaxCreate(LPCSTR source, LPCSTR target) {
  auto f = Bound<&_FaxCreate>(kCreate);
  return f ? f(g_app, source, target, 0) : 0;
}

LPVOID CallFaxCopy(LPVOID record) {
  auto f = Bound<&_FaxCopy>(kCopy);
  return f ? f(record) : nullptr;
}

void FreeFaxServerRecord(LPVOID record) {
  if (!record) return;
  HGLOBAL handle = GlobalHandle(record);
  if (!handle) return;
  GlobalUnlock(handle);
  GlobalFree(handle);
}
