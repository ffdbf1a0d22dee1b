#include "client/records/Contact.h"

#include "client/core/ClientUtilities.h"

Contact& Contact::operator=(const Contact& other) {
  if (this == &other) return *this;
  m_nGroup = other.m_nGroup;
  m_nOutlook = other.m_nOutlook;
  m_strName = other.m_strName;
  m_strCompany = other.m_strCompany;
  m_strFaxNumber = other.m_strFaxNumber;
  // Numbers of any length are cleaned in full: a store may hold longer ones than a dialog takes.
  if (IsRecipientsNextFlag()) StripDotsAndSpaces(m_strFaxNumber);
  m_strOutlookItemId = other.m_strOutlookItemId;
  m_strOutlookStoreId = other.m_strOutlookStoreId;
  m_entryId = other.m_entryId;
  return *this;
}

void Contact::SetEntryId(uint32_t length, const BYTE* bytes) {
  if (length == 0 || !bytes) m_entryId.Free();
  else m_entryId.Set(length, bytes);
}
