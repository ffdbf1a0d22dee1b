// The dialog that edits a stored group: its name and its members. Changes are kept per member and
// written to the group's store on OK, each reported as one line on the debug output.
#pragma once

#include <vector>

#include "client/records/Contact.h"
#include "client/records/MemberListDialog.h"
#include "client/records/OutlookPhoneBook.h"
#include "client/records/PhoneBookFolder.h"
#include "client/records/WabPhoneBook.h"
#include "platform/mfc/gdi_wrappers.h"

class GroupDialog : public MemberListDialog {
 public:
  enum MemberState : int32_t { kUnchanged = 0, kChanged = 1, kRemoved = 2, kAdded = 3 };
  struct MemberEntry {
    int32_t origin;  // 1: added in this dialog, 0: read from the store
    int32_t state;
    Contact contact;
    // An Outlook group's new member is written when it is typed; OK must not add it again.
    bool stored = false;
  };

  void SetTitle(const CString& title) { m_strTitle = title; }
  void SetGroup(const Contact& group);
  void SetFolder(const PhoneBookFolder& folder) { m_folder = folder; }
  int32_t IsNameWritten() const { return nameWritten; }
  const std::vector<MemberEntry>& GetMemberEntries() const { return memberEntries; }

  BOOL OnInitDialog() override;
  void OnOK() override;

 protected:
  void NewMember() override;
  void EditMember() override;
  void RemoveMembers() override;
  bool IsEditable(int item) override;

 private:
  // The entry behind a list item, or null.
  MemberEntry* EntryAt(int item);
  void AddItem(size_t entry);
  // Lists every entry not removed again, keeping the selected position.
  void RefreshList();
  // Writes one entry's change; true when the store took it (or there was nothing to write).
  bool WriteEntry(MemberEntry& entry);

  CString m_strTitle;
  int32_t nameWritten = 0;
  std::vector<Contact> storeMembers;
  Contact m_group;
  PhoneBookFolder m_folder;
  BYTE outlookGroup = 0;
  OutlookPhoneBook m_outlook;
  WabPhoneBook m_addressBook;
  CFont m_boldFont;
  std::vector<MemberEntry> memberEntries;
};
