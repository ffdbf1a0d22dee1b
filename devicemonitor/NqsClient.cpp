/*
 * Brackets calls into a dynamically loaded library with two counts: one keeps the library
 * initialised, the other keeps the client id. beginCalls takes both and endCalls gives them back
 * in reverse. A successful open keeps its pair until closeCall releases it, so the library stays
 * loaded while handles are open. Library, client id and handle table have separate locks;
 * getClientId takes the library lock inside the client lock, so code holding the library lock must
 * not ask for the client lock.
 */
#include "devicemonitor/NqsClient.h"

#include <vector>

#include "devicemonitor/ModulePrefix.h"

NqsClient::NqsClient(const std::string& libraryPath, const std::string& hostName, int keepLoaded)
    : hostName(hostName), libraryPath_(libraryPath), keepLoaded(keepLoaded) {}

NqsClient::NqsClient(HMODULE module, const std::string& hostName, int keepLoaded)
    : hostName(hostName), libraryPath_(getModulePrefix(module) + "ralq"), keepLoaded(keepLoaded) {}

NqsClient::~NqsClient() {
  // Unloads whatever the counts and keepLoaded say, so no other thread may still be in a call.
  if (library) {
    if (FARPROC done = GetProcAddress(library, "NqsUninitialize")) asFunction<int (*)()>(done)();
    FreeLibrary(library);
  }
}

std::string NqsClient::libraryPathFor(const std::string& moduleFileName) {
  return prefixOfModuleName(moduleFileName) + "ralq";
}

int NqsClient::initialize() {
  ScopedCriticalSection hold(libraryLock);
  // A loaded library with a count of 0 is one that keepLoaded left in place; it is already
  // started, so NqsInitialize must not run again.
  if (initCount > 0 || library) {
    ++initCount;
    return 0;
  }
  library = LoadLibraryA(libraryPath_.c_str());
  if (!library) {
    DWORD error = GetLastError();
    return error ? static_cast<int>(error) : ERROR_MOD_NOT_FOUND;
  }
  FARPROC start = GetProcAddress(library, "NqsInitialize");
  int rc = start ? asFunction<int (*)()>(start)() : kMissingFunction;
  if (rc != 0) {
    // A library that cannot start is not kept: the next call loads it afresh.
    FreeLibrary(library);
    library = nullptr;
    return rc;
  }
  ++initCount;
  return 0;
}

void NqsClient::uninitialize() {
  ScopedCriticalSection hold(libraryLock);
  if (initCount > 0) --initCount;
  // With keepLoaded set, the library outlives its last user and the destructor unloads it.
  if (initCount == 0 && library && !keepLoaded) {
    if (FARPROC done = GetProcAddress(library, "NqsUninitialize")) asFunction<int (*)()>(done)();
    FreeLibrary(library);
    library = nullptr;
  }
}

int NqsClient::resolvePortLocation(const std::string& name) {
  if (name.empty()) return 0;
  // "\\PC1" and "pc1" both match a computer called PC1: the leading backslashes are dropped and
  // case is ignored. An empty name counts as this computer.
  std::string host = name.rfind("\\\\", 0) == 0 ? name.substr(2) : name;
  char computer[256] = {};
  DWORD size = sizeof computer;
  if (GetComputerNameA(computer, &size) && lstrcmpiA(host.c_str(), computer) == 0) return 0;
  // Devices of other computers are not reachable from here.
  return ERROR_BAD_NETPATH;
}

int NqsClient::getClientId() {
  ScopedCriticalSection hold(clientLock);
  int rc = resolvePortLocation(hostName);
  if (rc) return rc;
  // The library is asked for an id on the first reference; later callers share it. A failure
  // leaves the count unchanged, so beginCalls has just the initialisation to undo.
  if (clientRefCount == 0) {
    FARPROC get = lookUp("NqsGetClientId");
    if (!get) return kMissingFunction;
    int id = 0;
    rc = asFunction<int (*)(int*, const char*)>(get)(&id, hostName.c_str());
    if (rc) {
      clientId = 0;
      return rc;
    }
    clientId = id;
  }
  ++clientRefCount;
  return 0;
}

void NqsClient::releaseClientId() {
  ScopedCriticalSection hold(clientLock);
  if (clientRefCount > 0) --clientRefCount;
  if (clientRefCount == 0) clientId = 0;
}

int NqsClient::beginCalls() {
  int rc = initialize();
  if (rc) return rc;
  rc = getClientId();
  if (rc) uninitialize();
  return rc;
}

void NqsClient::endCalls() {
  releaseClientId();
  uninitialize();
}

FARPROC NqsClient::lookUp(const char* name) {
  ScopedCriticalSection hold(libraryLock);
  return library ? GetProcAddress(library, name) : nullptr;
}

int NqsClient::clientIdNow() {
  ScopedCriticalSection hold(clientLock);
  return clientId;
}

void NqsClient::rememberOpen(int handle, int id) {
  ScopedCriticalSection hold(handleLock);
  auto it = openHandles.find(handle);
  // A repeated open raises the count and keeps the id stored by the first one.
  if (it == openHandles.end())
    openHandles[handle] = OpenHandleRecord{handle, id, 1};
  else
    ++it->second.openCount;
}

bool NqsClient::openedBy(int handle, int* id) {
  ScopedCriticalSection hold(handleLock);
  auto it = openHandles.find(handle);
  if (it == openHandles.end()) return false;
  *id = it->second.clientId;
  return true;
}

int NqsClient::closeCall(const char* name, int handle) {
  int id = 0;
  if (!openedBy(handle, &id)) return kNotOpened;
  int rc = invoke(name, id, handle);
  {
    ScopedCriticalSection hold(handleLock);
    auto it = openHandles.find(handle);
    if (it != openHandles.end() && --it->second.openCount <= 0) openHandles.erase(it);
  }
  // Gives back the pair openCall kept, whatever the library answered. An unknown handle returned
  // earlier, so it cannot release another caller's hold.
  endCalls();
  return rc;
}

int NqsClient::closeAll(const char* closeName) {
  int rc = beginCalls();
  if (rc) return rc;
  // closeCall erases records, so the loop walks a copy. A handle opened twice is closed twice, and
  // the outer beginCalls keeps the library loaded in between.
  std::vector<OpenHandleRecord> snapshot;
  {
    ScopedCriticalSection hold(handleLock);
    for (const auto& [handle, record] : openHandles) snapshot.push_back(record);
  }
  for (const auto& record : snapshot)
    for (int i = 0; i < record.openCount; ++i) closeCall(closeName, record.handle);
  endCalls();
  return 0;
}

bool NqsClient::libraryLoaded() {
  ScopedCriticalSection hold(libraryLock);
  return library != nullptr;
}

int NqsClient::openCount(int handle) {
  ScopedCriticalSection hold(handleLock);
  auto it = openHandles.find(handle);
  return it == openHandles.end() ? 0 : it->second.openCount;
}
