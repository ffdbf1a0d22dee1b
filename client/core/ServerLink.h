// The client's one link to the fax server: the server's client library "sarvlib.dll", loaded from
// the program's folder, its 23 exports bound by their decorated names, and one wrapper per export.
// Every wrapper returns 0 (FALSE, null) and does nothing when the library or its export is
// missing, so a client without a server runs on with empty lists.
//
// Records the library hands out (CallFaxLogFind, CallFaxLogNext, CallFaxCopy) are locked global
// blocks; the receiver frees each with FreeFaxServerRecord on every path.
#pragma once

#include "platform/mfc/cstring.h"

// Keys of CallFaxSetConfig, by index.
enum FaxConfigKey {
  kCfgAnswerMode = 0,
  kCfgAnswerNow,
  kCfgAutoReceive,
  kCfgReceiveID,
  kCfgAutoShutdown,
  kCfgReceivePath,
  kCfgRingCount,
  kCfgBannerFont,
  kCfgBannerSize,
  kCfgHidden,
  kCfgKeyCount
};
// The key text of an index; nullptr outside the table.
LPCSTR FaxConfigKeyName(int index);

// The names the client binds, in binding order.
inline constexpr int kServerExportCount = 23;
extern const char* const kServerExportNames[kServerExportCount];

inline constexpr UINT kServerLinkCaption = 57355;
inline constexpr UINT kServerLinkMissing = 57376;

// Loads and binds the library and registers `appName` with `eventWindow`; on failure shows the
// one message that the server cannot be reached. TRUE when the library loaded.
BOOL LoadFaxServerLibrary(const CString& appName, HWND eventWindow);
void UnloadFaxServerLibrary();
BOOL IsFaxServerLibraryLoaded();
// The registration handle (0 when not registered).
HANDLE GetFaxServerApp();

void CallFaxCloseServer();
void CallFaxInitSendStruct(LPVOID record);
LONG CallFaxSchedule(LPVOID record);
// The library's answer: FALSE when the record was not stored (or is null).
BOOL CallFaxUpdate(LPVOID record);
BOOL CallFaxCancel(LONG jobId);
BOOL CallFaxEnumDevices();
BOOL CallFaxAddDevice(LPVOID device);
LONG CallFaxRemoveDevice(LONG port);
LONG CallFaxConfigureDevice(LPVOID device);
LONG CallFaxLogFind(LPVOID* record, LONG jobId);
// What starting a walk of the log answers (CallFaxLogInit, CallFaxLogQuery), in its low 16 bits:
// started, or no job of the log matches; anything else means the log could not be read.
inline constexpr LONG kLogWalkStarted = 1, kLogWalkNoMatch = 105;
LONG CallFaxLogInit(DWORD mask);
LONG CallFaxLogNext(LPVOID* record);
LONG CallFaxLogGetCount(DWORD mask);
LONG CallFaxLogQuery(LPCSTR filter);
LONG CallFaxLogDelete(LONG jobId, LONG state);
// The low 16 bits of the library's answer; 0 for an index outside the key table.
LONG CallFaxSetConfig(int keyIndex, LPCSTR value);
BOOL CallFaxSubscribe(DWORD mask);
LONG CallFaxCreate(LPCSTR source, LPCSTR target);
LPVOID CallFaxCopy(LPVOID record);

// Releases a record that the library handed out (null is ignored).
void FreeFaxServerRecord(LPVOID record);

// A record handed out by the library, released when the holder goes out of scope.
class ServerRecord {
 public:
  ServerRecord() = default;
  explicit ServerRecord(LPVOID record) : record_(record) {}
  ~ServerRecord() { FreeFaxServerRecord(record_); }
  ServerRecord(const ServerRecord&) = delete;
  ServerRecord& operator=(const ServerRecord&) = delete;
  LPVOID get() const { return record_; }
  LPVOID* out() { Reset(); return &record_; }
  void Reset() { FreeFaxServerRecord(record_); record_ = nullptr; }
  explicit operator bool() const { return record_ != nullptr; }

 private:
  LPVOID record_ = nullptr;
};
