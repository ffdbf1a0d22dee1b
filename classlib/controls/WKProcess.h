// CWKProcess: names the executable of a process given its id, on both system families: through
// the process-status functions on the NT family and through a process snapshot on 95/98/Me. The
// functions are bound at the first lookup that needs them and forgotten when a CWKProcess ends.
#pragma once

#include "platform/mfc/cstring.h"

class CWKProcess {
 public:
  explicit CWKProcess(DWORD process_id = 0) : m_dwProcessId(process_id) {}
  virtual ~CWKProcess();

  DWORD GetProcessId() const { return m_dwProcessId; }
  void SetProcessId(DWORD process_id) { m_dwProcessId = process_id; }

  // The executable of the process (at most 260 characters). A process that cannot be opened on
  // the NT family is still named when it is the idle process (id 0) or the system (ids 2 and 8).
  BOOL GetExecutableName(CString& name) const;

  // Whether the lookup functions are bound now.
  static BOOL IsBound();

 private:
  static BOOL Bind();

  DWORD m_dwProcessId;
};
