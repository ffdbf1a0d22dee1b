// CWKInstanceManager: lets every running copy of a program know the others. The copies of one
// program share a list of process ids in a named shared-memory block; each new copy adds itself
// and tells the others, each copy that ends removes itself and tells the rest.
//
// Shared list (little-endian 32-bit words at the start of the block): 1 once initialised; the
// number of ids in use (0 to 1000); the process ids in order of arrival, 1000 slots. The list is
// read and changed only under the named list mutex.
//
// Notices go, posted, to the main window of each other copy (wParam 0, lParam = the process id
// concerned): 0x80C8 when a copy was added, 0x80C9 when one was removed. A copy that has no main
// window is not told, and a copy never tells itself. Ids of copies that ended without removing
// themselves (killed, crashed) are dropped from the list at its next use, and the others are told
// of their removal.
#pragma once

#include "platform/mfc/cstring.h"
#include "platform/mfc/object.h"
#include "platform/user/user.h"

class CWKInstanceManager : public CObject {
  DECLARE_DYNAMIC(CWKInstanceManager)

 public:
  static constexpr UINT WM_WK_INSTANCE_ADDED = WM_APP + 200;    // 0x80C8
  static constexpr UINT WM_WK_INSTANCE_REMOVED = WM_APP + 201;  // 0x80C9
  static constexpr int kMaxInstances = 1000;
  static constexpr DWORD kListBytes = 8 + 4 * kMaxInstances;  // 4008

  // Opens (or creates) the shared list of `name` and adds the current process to it. The extra
  // area of `extra_size` bytes follows the list in the block, for the program's own use.
  explicit CWKInstanceManager(LPCTSTR name, DWORD extra_size = 0);
  ~CWKInstanceManager() override;  // removes the current process
  CWKInstanceManager(const CWKInstanceManager&) = delete;
  CWKInstanceManager& operator=(const CWKInstanceManager&) = delete;

  // Appends a process id and tells the copies already listed; FALSE when the list is full.
  BOOL AddInstance(DWORD process_id);
  // Removes the first entry of a process id and tells the copies still listed; FALSE when absent.
  BOOL RemoveInstance(DWORD process_id);
  // The number of listed copies (0 when the list cannot be reached).
  int GetInstanceCount();
  BOOL IsAnotherInstanceRunning() { return GetInstanceCount() > 1; }

  // The extra area, mapped and guarded by its own named mutex until UnlockExtraArea; NULL when
  // there is none.
  LPVOID LockExtraArea();
  void UnlockExtraArea();

  // The main window of a process: its first top-level window that is visible, has no owner and
  // is not a tool window; NULL when it has none.
  static HWND FindMainWindow(DWORD process_id);

  // A size rounded up to a whole number of allocation units of the system.
  static DWORD RoundToGranularity(DWORD size);

 private:
  class ListLock;
  void PruneEnded(DWORD* words);
  void Notify(const DWORD* words, UINT message, DWORD process_id);

  CString m_strName;
  DWORD m_dwListSize;
  DWORD m_dwExtraSize;
  HANDLE m_hListMutex = nullptr;
  HANDLE m_hExtraMutex = nullptr;
  HANDLE m_hMapping = nullptr;
  LPVOID m_pExtraView = nullptr;
};
