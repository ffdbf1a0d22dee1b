/*
 * Processes that use the same name keep a common list of process ids in a named file mapping. List
 * operations create a ListLock, which takes the list mutex, maps the list and drops ended
 * processes before the caller sees it. The constructor opens the mutexes and the mapping and then
 * adds this process; the destructor removes it while those handles are still open. The extra area
 * behind the list has its own mutex and stays mapped between LockExtraArea and UnlockExtraArea, so
 * holding it does not block the list.
 */
#include "classlib/controls/WKInstanceManager.h"

#include <algorithm>
#include <vector>

#include "platform/kernel/kernel.h"

IMPLEMENT_DYNAMIC(CWKInstanceManager, CObject)

namespace {

constexpr DWORD kInitialisedMark = 1;
// Word indexes, not bytes: id i sits in word 2 + i, which is byte 8 + 4 * i, matching the 8 header
// bytes counted in kListBytes.
enum : int { kMarkWord = 0, kCountWord = 1, kFirstId = 2 };

bool ProcessRuns(DWORD process_id) {
  if (process_id == GetCurrentProcessId()) return true;
  // SYNCHRONIZE is the one right the wait below needs. A process that cannot be opened counts as
  // ended, so PruneEnded drops its id.
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, process_id);
  if (!process) return false;
  // A process handle is signalled once the process has ended (a child not yet reaped included).
  const bool runs = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return runs;
}

}  // namespace

// The list mapped and its mutex held for the lifetime of the lock. A mutex abandoned by a copy
// that died holding it is taken all the same: the list is checked and pruned before use.
class CWKInstanceManager::ListLock {
 public:
  // words_ stays null when any step fails, so callers must test words() before use. held_ is kept
  // apart from it because the mutex has to be released even when the mapping failed.
  explicit ListLock(CWKInstanceManager& owner) : owner_(owner) {
    DWORD wait = owner.m_hListMutex ? WaitForSingleObject(owner.m_hListMutex, INFINITE) : WAIT_FAILED;
    held_ = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
    if (!held_ || !owner.m_hMapping) return;
    words_ = static_cast<DWORD*>(
        MapViewOfFile(owner.m_hMapping, FILE_MAP_ALL_ACCESS, 0, 0, owner.m_dwListSize));
    if (!words_) return;
    // The first copy finds a zeroed block; a damaged one is started afresh rather than trusted.
    if (words_[kMarkWord] != kInitialisedMark || words_[kCountWord] > DWORD(kMaxInstances)) {
      std::fill(words_, words_ + kListBytes / 4, 0u);
      words_[kMarkWord] = kInitialisedMark;
    }
    owner.PruneEnded(words_);
  }
  ~ListLock() {
    if (words_) UnmapViewOfFile(words_);
    if (held_) ReleaseMutex(owner_.m_hListMutex);
  }
  ListLock(const ListLock&) = delete;
  ListLock& operator=(const ListLock&) = delete;

  DWORD* words() const { return words_; }

 private:
  CWKInstanceManager& owner_;
  bool held_ = false;
  DWORD* words_ = nullptr;
};

DWORD CWKInstanceManager::RoundToGranularity(DWORD size) {
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  const DWORD unit = info.dwAllocationGranularity ? info.dwAllocationGranularity : 1;
  // With a unit of 65536, 4008 becomes 65536 and 65537 becomes 131072; 0 stays 0, which
  // LockExtraArea reads as no extra area.
  return (size + unit - 1) / unit * unit;
}

CWKInstanceManager::CWKInstanceManager(LPCTSTR name, DWORD extra_size)
    : m_strName(name),
      m_dwListSize(RoundToGranularity(kListBytes)),
      m_dwExtraSize(RoundToGranularity(extra_size)) {
  m_hListMutex = CreateMutexA(nullptr, FALSE, "CWKInstanceManager_InstanceList_Mutex_" + m_strName);
  m_hExtraMutex = CreateMutexA(nullptr, FALSE, "CWKInstanceManager_Additional_Mutex_" + m_strName);
  m_hMapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE | SEC_COMMIT, 0,
                                  m_dwListSize + m_dwExtraSize,
                                  "CWKInstanceManager_FileMap_" + m_strName);
  AddInstance(GetCurrentProcessId());
}

CWKInstanceManager::~CWKInstanceManager() {
  RemoveInstance(GetCurrentProcessId());
  UnlockExtraArea();
  if (m_hMapping) CloseHandle(m_hMapping);
  if (m_hExtraMutex) CloseHandle(m_hExtraMutex);
  if (m_hListMutex) CloseHandle(m_hListMutex);
}

HWND CWKInstanceManager::FindMainWindow(DWORD process_id) {
  struct Search {
    DWORD process_id;
    HWND found;
  } search{process_id, nullptr};
  EnumWindows(
      [](HWND hwnd, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        DWORD owner_process = 0;
        GetWindowThreadProcessId(hwnd, &owner_process);
        if (owner_process != s->process_id || GetWindow(hwnd, GW_OWNER)) return TRUE;
        if (GetWindowLongA(hwnd, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) return TRUE;
        if (!(GetWindowLongA(hwnd, GWL_STYLE) & WS_VISIBLE)) return TRUE;
        s->found = hwnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Runs with the list mutex held by the caller. Notices are posted, not sent, so a busy receiver
// cannot keep the list locked.
void CWKInstanceManager::Notify(const DWORD* words, UINT message, DWORD process_id) {
  const DWORD self = GetCurrentProcessId();
  for (DWORD i = 0; i < words[kCountWord]; ++i) {
    const DWORD listed = words[kFirstId + i];
    if (listed == self) continue;
    // A copy without a main window cannot be told; posting without a window would land the
    // notice in this copy's own queue.
    if (HWND main = FindMainWindow(listed)) PostMessageA(main, message, 0, LPARAM(process_id));
  }
}

// Closes the gaps in place and keeps the order: for ids A, B, C with B ended, C moves to slot 1,
// slot 2 becomes 0 and the count 2. The count is stored before Notify runs, because Notify walks
// the list by it and must not meet the ended ids.
void CWKInstanceManager::PruneEnded(DWORD* words) {
  std::vector<DWORD> ended;
  DWORD kept = 0;
  for (DWORD i = 0; i < words[kCountWord]; ++i) {
    const DWORD id = words[kFirstId + i];
    if (ProcessRuns(id)) words[kFirstId + kept++] = id;
    else ended.push_back(id);
  }
  for (DWORD i = kept; i < words[kCountWord]; ++i) words[kFirstId + i] = 0;
  words[kCountWord] = kept;
  for (DWORD id : ended) Notify(words, WM_WK_INSTANCE_REMOVED, id);
}

BOOL CWKInstanceManager::AddInstance(DWORD process_id) {
  ListLock lock(*this);
  DWORD* words = lock.words();
  if (!words || words[kCountWord] >= DWORD(kMaxInstances)) return FALSE;
  Notify(words, WM_WK_INSTANCE_ADDED, process_id);
  words[kFirstId + words[kCountWord]] = process_id;
  ++words[kCountWord];
  return TRUE;
}

BOOL CWKInstanceManager::RemoveInstance(DWORD process_id) {
  ListLock lock(*this);
  DWORD* words = lock.words();
  if (!words) return FALSE;
  const DWORD count = words[kCountWord];
  for (DWORD i = 0; i < count; ++i) {
    if (words[kFirstId + i] != process_id) continue;
    for (DWORD j = i; j + 1 < count; ++j) words[kFirstId + j] = words[kFirstId + j + 1];
    words[kFirstId + count - 1] = 0;
    words[kCountWord] = count - 1;
    Notify(words, WM_WK_INSTANCE_REMOVED, process_id);
    return TRUE;
  }
  return FALSE;
}

int CWKInstanceManager::GetInstanceCount() {
  ListLock lock(*this);
  return lock.words() ? int(lock.words()[kCountWord]) : 0;
}

LPVOID CWKInstanceManager::LockExtraArea() {
  // A second call returns the same view without taking the mutex again, so calls are not counted
  // and one UnlockExtraArea ends them all.
  if (m_pExtraView) return m_pExtraView;
  if (!m_dwExtraSize || !m_hMapping || !m_hExtraMutex) return nullptr;
  DWORD wait = WaitForSingleObject(m_hExtraMutex, INFINITE);
  if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED) return nullptr;
  // The offset must be a multiple of the allocation granularity, which is why the constructor
  // rounds the list size up.
  m_pExtraView = MapViewOfFile(m_hMapping, FILE_MAP_ALL_ACCESS, 0, m_dwListSize, m_dwExtraSize);
  if (!m_pExtraView) ReleaseMutex(m_hExtraMutex);
  return m_pExtraView;
}

void CWKInstanceManager::UnlockExtraArea() {
  // A non-null view means the mutex is held. The thread that locked it has to unlock it, as a
  // Windows mutex belongs to a thread.
  if (!m_pExtraView) return;
  UnmapViewOfFile(m_pExtraView);
  m_pExtraView = nullptr;
  ReleaseMutex(m_hExtraMutex);
}
