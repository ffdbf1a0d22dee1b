/*
 * Loads the fax server's client library, finds its exports by name and forwards the client's calls
 * to them. LoadFaxServerLibrary fills g_library, g_exports and g_app, the state that the wrappers
 * share; UnloadFaxServerLibrary empties it again. Most wrappers go through CallBound, which passes
 * the arguments to the bound function or answers zero when there is none. Until the load has run,
 * and again after the unload, g_exports holds only nulls, so a wrapper called then does nothing.
 */
#include "client/core/ServerLink.h"

#include <array>
#include <type_traits>

#include "classlib/controls/WKProcess.h"
#include "client/core/VendrixMessageBox.h"
#include "platform/kernel/kernel.h"
#include "platform/sarvlib/sarvlib.h"

// The number after @ is the size of the arguments in bytes, as 32-bit stdcall names carry it:
// _FaxLogFind@12 takes three arguments of four bytes.
const char* const kServerExportNames[kServerExportCount] = {
    "_FaxRegisterApp@8",   "_FaxUnregisterApp@4",   "_FaxCloseServer@4",   "_FaxInitSendStruct@8",
    "_FaxSchedule@8",      "_FaxUpdate@8",          "_FaxCancel@8",        "_FaxEnumDevices@4",
    "_FaxAddDevice@8",     "_FaxRemoveDevice@8",    "_FaxConfigureDevice@8", "_FaxLogFind@12",
    "_FaxLogInit@8",       "_FaxLogNext@8",         "_FaxLogGetCount@8",   "_FaxLogNextBlock@12",
    "_FaxLogQuery@8",      "_FaxLogDelete@12",      "_FaxSetConfig@12",    "_FaxGetConfig@16",
    "_FaxSubscribe@8",     "_FaxCreate@16",         "_FaxCopy@4",
};

namespace {

// Indexes into g_exports, and so into kServerExportNames: both lists must keep the same order. An
// entry moved in one alone would send calls to another function; kLogFind, for example, is 11, the
// place of "_FaxLogFind@12".
enum Export {
  kRegisterApp, kUnregisterApp, kCloseServer, kInitSendStruct, kSchedule, kUpdate, kCancel, kEnumDevices,
  kAddDevice, kRemoveDevice, kConfigureDevice, kLogFind, kLogInit, kLogNext, kLogGetCount, kLogNextBlock,
  kLogQuery, kLogDelete, kSetConfig, kGetConfig, kSubscribe, kCreate, kCopy,
};

// In the order of FaxConfigKey, whose values index this table.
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
  // Nothing checks that Function and `which` name the same export; a wrong pair would call through
  // the wrong signature.
  return reinterpret_cast<decltype(Function)>(g_exports[which]);
}

// Calls the export when it is bound; 0 (or nothing) when it is not.
template <auto Function, class... Args>
auto CallBound(Export which, Args... args) {
  using Result = decltype(Function(args...));
  auto f = Bound<Function>(which);
  // A void function has no result to hand back, so it needs a branch without Result{}.
  if constexpr (std::is_void_v<Result>) {
    if (f) f(args...);
  } else {
    return f ? f(args...) : Result{};
  }
}

CString ProgramFolder() {
  CString path;
  CWKProcess(GetCurrentProcessId()).GetExecutableName(path);
  // The later of the two separators counts, and it stays in the result: "C:\App\client.exe" is cut
  // at 6 and gives "C:\App\", ready for a file name.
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
    // An export that is not found leaves a null in its slot; the others still work.
    for (int i = 0; i < kServerExportCount; ++i) g_exports[i] = GetProcAddress(g_library, kServerExportNames[i]);
  } else {
    ShowMessageBox(kServerLinkCaption, kServerLinkMissing, MB_ICONEXCLAMATION, 0);
  }
  // Without the library the slot is null and no registration is tried. A registration that yields
  // no handle does not change the answer, which tells only of the library.
  if (auto reg = Bound<&_FaxRegisterApp>(kRegisterApp)) g_app = reg(appName, eventWindow);
  return g_library != nullptr;
}

void UnloadFaxServerLibrary() {
  if (g_app) {
    // Unregistering comes first, while the export is still bound and the library still loaded.
    if (auto unreg = Bound<&_FaxUnregisterApp>(kUnregisterApp)) unreg(g_app);
    g_app = nullptr;
  }
  g_exports.fill(nullptr);
  if (g_library) FreeLibrary(g_library);
  g_library = nullptr;
}

BOOL IsFaxServerLibraryLoaded() { return g_library != nullptr; }
HANDLE GetFaxServerApp() { return g_app; }

void CallFaxCloseServer() { CallBound<&_FaxCloseServer>(kCloseServer, g_app); }

void CallFaxInitSendStruct(LPVOID record) { CallBound<&_FaxInitSendStruct>(kInitSendStruct, g_app, record); }

LONG CallFaxSchedule(LPVOID record) { return CallBound<&_FaxSchedule>(kSchedule, g_app, record); }

BOOL CallFaxUpdate(LPVOID record) {
  auto f = Bound<&_FaxUpdate>(kUpdate);
  // The null record is stopped here, before the library sees it.
  return f && record ? f(g_app, record) : FALSE;
}

BOOL CallFaxCancel(LONG jobId) { return CallBound<&_FaxCancel>(kCancel, g_app, jobId); }

BOOL CallFaxEnumDevices() { return CallBound<&_FaxEnumDevices>(kEnumDevices, g_app); }

BOOL CallFaxAddDevice(LPVOID device) { return CallBound<&_FaxAddDevice>(kAddDevice, g_app, device); }

LONG CallFaxRemoveDevice(LONG port) { return CallBound<&_FaxRemoveDevice>(kRemoveDevice, g_app, port); }

LONG CallFaxConfigureDevice(LPVOID device) { return CallBound<&_FaxConfigureDevice>(kConfigureDevice, g_app, device); }

LONG CallFaxLogFind(LPVOID* record, LONG jobId) { return CallBound<&_FaxLogFind>(kLogFind, g_app, record, jobId); }

LONG CallFaxLogInit(DWORD mask) { return CallBound<&_FaxLogInit>(kLogInit, g_app, mask); }

LONG CallFaxLogNext(LPVOID* record) { return CallBound<&_FaxLogNext>(kLogNext, g_app, record); }

LONG CallFaxLogGetCount(DWORD mask) { return CallBound<&_FaxLogGetCount>(kLogGetCount, g_app, mask); }

LONG CallFaxLogQuery(LPCSTR filter) { return CallBound<&_FaxLogQuery>(kLogQuery, g_app, filter); }

LONG CallFaxLogDelete(LONG jobId, LONG state) { return CallBound<&_FaxLogDelete>(kLogDelete, g_app, jobId, state); }

LONG CallFaxSetConfig(int keyIndex, LPCSTR value) {
  auto f = Bound<&_FaxSetConfig>(kSetConfig);
  LPCSTR key = FaxConfigKeyName(keyIndex);
  // An answer of 0x00010001 comes back as 1.
  return f && key ? f(g_app, key, value) & 0xFFFF : 0;
}

BOOL CallFaxSubscribe(DWORD mask) { return CallBound<&_FaxSubscribe>(kSubscribe, g_app, mask); }

LONG CallFaxCreate(LPCSTR source, LPCSTR target) { return CallBound<&_FaxCreate>(kCreate, g_app, source, target, DWORD(0)); }

// The one wrapper for an export that takes no registration handle.
LPVOID CallFaxCopy(LPVOID record) { return CallBound<&_FaxCopy>(kCopy, record); }

void FreeFaxServerRecord(LPVOID record) {
  if (!record) return;
  // The caller holds only the locked pointer, so the handle is looked up from it; a pointer that
  // belongs to no global block is left alone.
  HGLOBAL handle = GlobalHandle(record);
  if (!handle) return;
  GlobalUnlock(handle);
  GlobalFree(handle);
}
