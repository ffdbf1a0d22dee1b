// CWKRegistryItem: one registry value, on this or another machine, named by one path text, read
// and written through it. The client keeps its sound scheme with it.
//
// Path form: an optional machine (two backslashes and its name), a hive, a key path and a value
// name, each part starting with a backslash: "\\srv\LocalMachine\Software\X\Y" has the machine
// \\srv, the hive \LocalMachine, the key \Software\X\ and the value Y. Hives are \ClassesRoot,
// \CurrentUser, \LocalMachine, \Users, \PerformanceData, \CurrentConfig and \DynData, matched
// without case; a path without one is in \CurrentUser.
//
// Every operation records its outcome as an HRESULT (0, or 0x80070000 + a system error code) and
// reports success when it is not negative. The value name "NoName" (any case) is the key's
// default value; an empty name is the item's own value.
#pragma once

#include "platform/mfc/archive.h"
#include "platform/mfc/collections.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/object.h"
#include "platform/registry/registry.h"

class CWKRegistryItem : public CObject {
  DECLARE_SERIAL(CWKRegistryItem)

 public:
  CWKRegistryItem();
  explicit CWKRegistryItem(LPCTSTR full_path);
  ~CWKRegistryItem() override;
  CWKRegistryItem(const CWKRegistryItem&) = delete;
  CWKRegistryItem& operator=(const CWKRegistryItem&) = delete;

  // Stores the full path and loads it again (one counted text).
  void Serialize(CArchive& ar) override;

  // Sets the path as a whole (a leading backslash is added; only backslashes make it empty) and
  // closes the keys. The parts are split from it when one is asked for.
  void SetFullPath(LPCTSTR path);
  // Sets the parts; they are normalised and the full path is built from them.
  void SetParts(LPCTSTR machine, LPCTSTR hive, LPCTSTR key, LPCTSTR value_name);
  CString GetFullPath();
  CString GetMachine();
  CString GetHive();
  CString GetKey();
  CString GetValueName();

  // Opens the key (creates it with `create`); the root is the hive's key, connected on the
  // machine when the path names one.
  BOOL Open(BOOL create, REGSAM access, LPSTR key_class = nullptr, DWORD options = 0,
            LPSECURITY_ATTRIBUTES security = nullptr, LPDWORD disposition = nullptr);
  void Close();
  BOOL IsOpen() const { return m_hKey != nullptr; }

  // Reads a value of `expected_type` (0: any). Type and size are reported when asked for; the
  // bytes go to `data` when given.
  BOOL ReadValue(LPCTSTR name, DWORD expected_type, CByteArray* data, DWORD* type, DWORD* size);
  // Reads a string value (REG_SZ; also REG_EXPAND_SZ when accepted, its variables expanded when
  // asked). A value that cannot be read gives the default (taken as expandable) and FALSE.
  BOOL ReadString(CString& text, LPCTSTR name = nullptr, BOOL accept_expandable = TRUE,
                  BOOL expand = TRUE, LPCTSTR default_text = nullptr);
  BOOL WriteString(LPCTSTR text, LPCTSTR name = nullptr, BOOL expandable = FALSE);
  BOOL ReadDword(DWORD& value, LPCTSTR name = nullptr);
  BOOL WriteDword(DWORD value, LPCTSTR name = nullptr);
  BOOL WriteValue(LPCTSTR name, DWORD type, const void* data, DWORD size);

  // The number of the key's subkeys, or -1 on error.
  int GetSubKeyCount();

  HRESULT GetLastResult() const { return m_hrLast; }

 private:
  void EnsureParts();
  void NormaliseParts();
  // Opens the key when it is closed: first with full access, then with `fallback_access`.
  BOOL EnsureOpen(BOOL create, REGSAM fallback_access);
  // The registry's name for a value: the item's own for an empty name, the default for "NoName".
  CString RegistryValueName(LPCTSTR name);
  BOOL Record(LONG error);

  CString m_strFullPath;
  CString m_strMachine, m_strHive, m_strKey, m_strValueName;
  BOOL m_bPartsCurrent = TRUE;
  HKEY m_hRoot = nullptr;
  HKEY m_hKey = nullptr;
  HRESULT m_hrLast = 0;
};
