// One folder of a phone book store as the folder boxes list it: an address-book list (or the
// book's root) or an Outlook contacts folder, with its depth below the store's root.
#pragma once

#include <cstdint>

#include "client/records/EntryIdBlock.h"
#include "platform/mfc/cstring.h"

class PhoneBookFolder {
 public:
  enum : uint32_t { kAddressBook = 0, kOutlook = 1 };

  uint32_t GetStoreKind() const { return m_nStoreKind; }
  void SetStoreKind(uint32_t kind) { m_nStoreKind = kind; }
  // Nonzero: not offered in the folder box (the list shows further down the tree).
  uint32_t GetHidden() const { return m_nHidden; }
  void SetHidden(uint32_t hidden) { m_nHidden = hidden; }
  uint32_t GetDepth() const { return m_nDepth; }
  void SetDepth(uint32_t depth) { m_nDepth = depth; }
  CString GetName() const { return m_strName; }
  void SetName(const CString& name) { m_strName = name; }
  CString GetOutlookFolderId() const { return m_strOutlookFolderId; }
  void SetOutlookFolderId(const CString& id) { m_strOutlookFolderId = id; }

  uint32_t GetEntryIdSize() const { return m_entryId.Size(); }
  const BYTE* GetEntryId() const { return m_entryId.Bytes(); }
  // Keeps the length as given; copies the bytes when there are any.
  void SetEntryId(uint32_t length, const BYTE* bytes) { m_entryId.Set(length, bytes); }
  void FreeEntryId() { m_entryId.Free(); }

 private:
  uint32_t m_nStoreKind = kAddressBook;
  uint32_t m_nHidden = 0;
  uint32_t m_nDepth = 0;
  CString m_strName;
  CString m_strOutlookFolderId;
  EntryIdBlock m_entryId;
};
