// The program's door to the communication library: loads it by name, binds each function at
// each call, brackets calls with a reference-counted initialisation and client id, and remembers
// which handles it opened so that later calls on a handle use the client id that opened it.
// Safe to use from several threads at once.
#pragma once

#include <map>
#include <string>

#include "devicemonitor/Common/CriticalSection.h"
#include "platform/hid/nqs_api.h"
#include "platform/kernel/kernel.h"

struct OpenHandleRecord {
  int handle = 0;
  int clientId = 0;
  int openCount = 1;
};

class NqsClient {
 public:
  // The library file is used as given.
  NqsClient(const std::string& libraryPath, const std::string& hostName, int keepLoaded);
  // The library is "<prefix of the module's file name>ralq".
  NqsClient(HMODULE module, const std::string& hostName, int keepLoaded);
  virtual ~NqsClient();
  NqsClient(const NqsClient&) = delete;
  NqsClient& operator=(const NqsClient&) = delete;

  // "<first four characters of the file name>ralq".
  static std::string libraryPathFor(const std::string& moduleFileName);

  int initialize();
  void uninitialize();
  int getClientId();
  void releaseClientId();
  int resolvePortLocation(const std::string& hostName);
  int beginCalls();
  void endCalls();

  // What the monitor uses.
  virtual int NqsEnumWindowsHids(const char* transport, NqsEnumHidCallback callback) {
    return plainCall("NqsEnumWindowsHids", transport, callback);
  }
  virtual int NqsEnumSpecificHid(const char* port, int* handle) { return plainCall("NqsEnumSpecificHid", port, handle); }
  virtual int NqsGetStringHid(int handle, const char* property, char* buffer, int size, int* length) {
    return plainCall("NqsGetStringHid", handle, property, buffer, size, length);
  }
  virtual int NqsGetStringScanner(int handle, const char* property, char* buffer, int size, int* length) {
    return plainCall("NqsGetStringScanner", handle, property, buffer, size, length);
  }
  virtual int NqsGetCurrentStateHid(int handle, int* state) {
    return plainCall("NqsGetCurrentStateHid", handle, state);
  }
  virtual int NqsOpenHid(int handle) { return openCall("NqsOpenHid", handle); }
  virtual int NqsCloseHid(int handle) { return closeCall("NqsCloseHid", handle); }
  virtual int NqsRegisterForReportsHid(int handle, NqsReportCallback callback) {
    return handleCall("NqsRegisterForReportsHid", handle, callback);
  }
  virtual int NqsUnregisterForReportsHid(int handle) { return handleCall("NqsUnregisterForReportsHid", handle); }
  virtual int NqsRegisterForNotificationsHid(int handle, NqsNotificationCallback callback) {
    return handleCall("NqsRegisterForNotificationsHid", handle, callback);
  }
  virtual int NqsUnregisterForNotificationsHid(int handle) {
    return handleCall("NqsUnregisterForNotificationsHid", handle);
  }
  virtual int NqsEnumSpecificScanner(const char* port, int* handle) {
    return plainCall("NqsEnumSpecificScanner", port, handle);
  }
  virtual int NqsOpenScanner(int handle) { return openCall("NqsOpenScanner", handle); }
  virtual int NqsCloseScanner(int handle) { return closeCall("NqsCloseScanner", handle); }
  int closeAllHids() { return closeAll("NqsCloseHid"); }
  int closeAllPrinters() { return closeAll("NqsClosePrinter"); }

  // The library's other functions, which the monitor does not call: each follows its call
  // pattern and passes its arguments through as given.
#define NQS_PLAIN(name) \
  template <typename... A> int name(A... a) { return plainCall(#name, a...); }
#define NQS_ON_HANDLE(name) \
  template <typename... A> int name(int handle, A... a) { return handleCall(#name, handle, a...); }
#define NQS_OPEN(name) \
  template <typename... A> int name(int handle, A... a) { return openCall(#name, handle, a...); }
#define NQS_CLOSE(name) \
  int name(int handle) { return closeCall(#name, handle); }
  NQS_PLAIN(NqsGetHostInfo) NQS_PLAIN(NqsSetHostInfo) NQS_PLAIN(NqsDeletePrinter) NQS_PLAIN(NqsDiscovery)
  NQS_PLAIN(NqsEnumPrinters) NQS_PLAIN(NqsEnumSpecificPrinter) NQS_PLAIN(NqsGetByteArrayPrinter)
  NQS_PLAIN(NqsGetCachePrinter) NQS_PLAIN(NqsGetCurrentStatePrinter) NQS_PLAIN(NqsGetDiscoveryDefaults)
  NQS_PLAIN(NqsGetLongPrinter) NQS_PLAIN(NqsGetStringPrinter) NQS_PLAIN(NqsSetByteArrayPrinter)
  NQS_PLAIN(NqsSetDiscoveryDefaults) NQS_PLAIN(NqsSetClientInfo) NQS_PLAIN(NqsSetLongPrinter)
  NQS_PLAIN(NqsSetStringPrinter) NQS_PLAIN(NqsEnumHids) NQS_PLAIN(NqsGetLongHid) NQS_PLAIN(NqsDeleteHid)
  NQS_PLAIN(NqsEnumWindowsScanners) NQS_PLAIN(NqsEnumScanners) NQS_PLAIN(NqsGetLongScanner)
  NQS_PLAIN(NqsGetCurrentStateScanner) NQS_PLAIN(NqsValidatePortName) NQS_PLAIN(NqsInstall)
  NQS_PLAIN(NqsUninstall) NQS_PLAIN(NqsResume) NQS_PLAIN(NqsSuspend) NQS_PLAIN(NqsAddTransport)
  NQS_PLAIN(NqsAddMonitor)
  NQS_ON_HANDLE(NqsCancelJobPrinter) NQS_ON_HANDLE(NqsEndJobPrinter) NQS_ON_HANDLE(NqsExchangeNpaPrinter)
  NQS_ON_HANDLE(NqsRegisterForAlertsPrinter) NQS_ON_HANDLE(NqsRegisterForNotificationsPrinter)
  NQS_ON_HANDLE(NqsStartJobPrinter) NQS_ON_HANDLE(NqsEndJobScanner) NQS_ON_HANDLE(NqsCancelJobScanner)
  NQS_ON_HANDLE(NqsExchangeDataScanner) NQS_ON_HANDLE(NqsStartJobScanner)
  NQS_ON_HANDLE(NqsRegisterForAsyncDataScanner) NQS_ON_HANDLE(NqsUnregisterForAsyncDataScanner)
  NQS_ON_HANDLE(NqsUnregisterForAlertsPrinter) NQS_ON_HANDLE(NqsUnregisterForNotificationsPrinter)
  NQS_ON_HANDLE(NqsWritePrinter)
  NQS_OPEN(NqsOpenPrinter)
  NQS_CLOSE(NqsClosePrinter)
#undef NQS_PLAIN
#undef NQS_ON_HANDLE
#undef NQS_OPEN
#undef NQS_CLOSE

  // For tests and logs.
  bool libraryLoaded();
  int openCount(int handle);
  const std::string& libraryPath() const { return libraryPath_; }

 private:
  FARPROC lookUp(const char* name);
  template <typename F>
  static F asFunction(FARPROC function) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(function));
  }

  // Pattern 1: everything acquired around the call and released after it.
  template <typename... A>
  int plainCall(const char* name, A... a) {
    int rc = beginCalls();
    if (rc) return rc;
    rc = invoke(name, clientIdNow(), a...);
    endCalls();
    return rc;
  }
  // Pattern 2: on success the library and the client id stay held for the handle.
  template <typename... A>
  int openCall(const char* name, int handle, A... a) {
    int rc = beginCalls();
    if (rc) return rc;
    int id = clientIdNow();
    rc = invoke(name, id, handle, a...);
    if (rc == 0)
      rememberOpen(handle, id);
    else
      endCalls();
    return rc;
  }
  // Pattern 3: only on a handle this client opened, under the id that opened it.
  template <typename... A>
  int handleCall(const char* name, int handle, A... a) {
    int id = 0;
    if (!openedBy(handle, &id)) return kNotOpened;
    return invoke(name, id, handle, a...);
  }
  // Pattern 4: the close balances one open.
  int closeCall(const char* name, int handle);
  int closeAll(const char* closeName);

  template <typename... A>
  int invoke(const char* name, A... a) {
    FARPROC function = lookUp(name);
    if (!function) return kMissingFunction;
    return asFunction<int (*)(A...)>(function)(a...);
  }

  int clientIdNow();
  void rememberOpen(int handle, int clientId);
  bool openedBy(int handle, int* clientId);

  static constexpr int kMissingFunction = 127;  // ERROR_PROC_NOT_FOUND
  static constexpr int kNotOpened = 6;          // ERROR_INVALID_HANDLE

  int clientId = 0;
  std::string hostName;
  std::string libraryPath_;
  std::map<int, OpenHandleRecord> openHandles;
  int clientRefCount = 0;
  CriticalSection clientLock;
  CriticalSection handleLock;
  CriticalSection libraryLock;
  HMODULE library = nullptr;
  int initCount = 0;
  int keepLoaded = 0;
};
