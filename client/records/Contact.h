// One phone book entry as the client passes it around: a contact (name, company, fax number) or a
// group, with the identifiers by which its store finds it again. A plain value: copies own their
// entry identifier.
#pragma once

#include <cstdint>

#include "client/records/EntryIdBlock.h"
#include "platform/mfc/cstring.h"

class Contact {
 public:
  Contact() = default;
  // Copying assigns, so the number cleaning below applies to copies too.
  Contact(const Contact& other) { *this = other; }
  // Copies every field. While the recipients page's Next flag is set the copied fax number loses
  // every '.' and ' ' (the source keeps them), so numbers leave that page ready to dial.
  Contact& operator=(const Contact& other);
  ~Contact() = default;

  CString GetName() const { return m_strName; }
  void SetName(const CString& name) { m_strName = name; }
  CString GetCompany() const { return m_strCompany; }
  void SetCompany(const CString& company) { m_strCompany = company; }
  CString GetFaxNumber() const { return m_strFaxNumber; }
  void SetFaxNumber(const CString& number) { m_strFaxNumber = number; }
  // The Outlook store's item id and store id; together they find the item again.
  CString GetFirstOutlookId() const { return m_strOutlookItemId; }
  void SetFirstOutlookId(const CString& id) { m_strOutlookItemId = id; }
  CString GetSecondOutlookId() const { return m_strOutlookStoreId; }
  void SetSecondOutlookId(const CString& id) { m_strOutlookStoreId = id; }
  BOOL IsGroup() const { return m_nGroup != 0; }
  void SetGroup(BOOL group) { m_nGroup = group ? 1 : 0; }
  // Nonzero: the entry lives in the Outlook store; 0: in the address book (or in none).
  BOOL IsOutlookEntry() const { return m_nOutlook != 0; }
  void SetOutlookEntry(BOOL outlook) { m_nOutlook = outlook ? 1 : 0; }

  // The address book's entry identifier.
  uint32_t GetEntryIdSize() const { return m_entryId.Size(); }
  const BYTE* GetEntryId() const { return m_entryId.Bytes(); }
  // Length 0 stores none whatever the bytes; otherwise a copy of `length` bytes.
  void SetEntryId(uint32_t length, const BYTE* bytes);
  void FreeEntryId() { m_entryId.Free(); }

 private:
  uint32_t m_nGroup = 0;
  uint32_t m_nOutlook = 0;
  CString m_strName;
  CString m_strCompany;
  CString m_strFaxNumber;
  CString m_strOutlookItemId;
  CString m_strOutlookStoreId;
  EntryIdBlock m_entryId;
};
