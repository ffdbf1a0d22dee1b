// Address book access: CWKWABook opens a session through the address-book library found through
// the registry (else in the system folder) and opens or deletes entries; CWKMailUser reads and
// writes one entry's properties; WabPropValue is an independent copy of one property value.
#pragma once

#include "platform/mfc/mfc.h"
#include "platform/wab/mapi.h"

// One property value, deep-copied by its type, with a cache for its text.
class WabPropValue {
 public:
  WabPropValue();
  explicit WabPropValue(const SPropValue& source);
  WabPropValue(const WabPropValue& other);
  WabPropValue& operator=(const WabPropValue& other);
  ~WabPropValue();

  // Type 30 gives its characters, type 31 its characters in 8 bits, anything else "".
  const CString& GetText();
  ULONG GetTag() const { return m_value.ulPropTag; }
  const SPropValue& GetValue() const { return m_value; }

  // Copies `source` into `target` (which holds nothing of its own), and frees what a copy holds.
  static void CopyValue(SPropValue& target, const SPropValue& source);
  static void FreeValue(SPropValue& value);

 private:
  SPropValue m_value;
  CString m_strText;
};

class CWKMailUser : public CObject {
 public:
  // Holds a reference on both.
  CWKMailUser(IWABObject* pWABObject, IMailUser* pMailUser);
  ~CWKMailUser() override;
  CWKMailUser(const CWKMailUser&) = delete;
  CWKMailUser& operator=(const CWKMailUser&) = delete;

  // The values asked for (delete[] them), NULL on failure with the error kept.
  WabPropValue* GetProps(const SPropTagArray* pTags, ULONG* pCount);
  // Writes and saves the values; FALSE when a value was refused or the write or save failed.
  BOOL SetProps(ULONG count, const SPropValue* pValues);
  LPENTRYID GetEntryID(ULONG* pSize);
  CString GetDisplayName() { return GetText(PR_DISPLAY_NAME); }
  CString GetCompanyName() { return GetText(PR_COMPANY_NAME); }
  CString GetHomeFaxNumber() { return GetText(PR_HOME_FAX_NUMBER); }
  BOOL SetDisplayName(LPCTSTR text) { return SetText(PR_DISPLAY_NAME, text); }
  BOOL SetCompanyName(LPCTSTR text) { return SetText(PR_COMPANY_NAME, text); }
  BOOL SetHomeFaxNumber(LPCTSTR text) { return SetText(PR_HOME_FAX_NUMBER, text); }
  // The low 16 bits of the last failing call's result (0 after none).
  WORD GetLastError() const { return m_wLastError; }
  const SPropProblemArray* GetLastProblems() const { return m_pProblems; }

 private:
  CString GetText(ULONG tag);
  BOOL SetText(ULONG tag, LPCTSTR text);
  BOOL Failed(HRESULT hr);

  ULONG m_cbEntryID = 0;
  LPENTRYID m_pEntryID = nullptr;
  SPropProblemArray* m_pProblems = nullptr;
  IMailUser* m_pMailUser;
  WORD m_wLastError = 0;
  IWABObject* m_pWABObject;
};

class CWKWABook : public CObject {
 public:
  explicit CWKWABook(LPCTSTR lpszFileName = nullptr, HWND hWndOwner = nullptr);
  ~CWKWABook() override;
  CWKWABook(const CWKWABook&) = delete;
  CWKWABook& operator=(const CWKWABook&) = delete;

  // Loads the library and opens the session; FALSE when one is open already (it stays).
  BOOL Open();
  // A new mail user for the entry (delete it), NULL on failure with the error kept.
  CWKMailUser* OpenEntry(ULONG cbEntryID, LPENTRYID pEntryID, ULONG flags = MAPI_BEST_ACCESS);
  // The personal address book (Release it), NULL on failure with the error kept.
  IABContainer* OpenPAB(ULONG flags = MAPI_BEST_ACCESS);
  BOOL DeleteEntry(ULONG cbEntryID, LPENTRYID pEntryID);
  WORD GetLastError() const { return m_wLastError; }
  // The session's address-book object: what the book hands out (rows, property values) is freed
  // through it. Null before the session is open.
  IWABObject* GetWABObject() const { return m_pWABObject; }
  // Where the library is looked for: HKLM "SOFTWARE\Microsoft\WAB\DLLPath", else the system folder.
  static CString LibraryPath();

 private:
  BOOL Failed(HRESULT hr);

  WORD m_wLastError = 0;
  CString m_strFileName;
  HWND m_hWndOwner;
  IWABObject* m_pWABObject = nullptr;
  IAddrBook* m_pAddrBook = nullptr;
  LPWABOPEN m_pfnWABOpen = nullptr;
  HMODULE m_hLibrary = nullptr;
};
