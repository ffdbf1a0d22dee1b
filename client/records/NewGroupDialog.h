// The dialog that makes a new group in a folder of either store: its name and the members typed
// in, written on OK (the group first, then each member).
#pragma once

#include "client/records/Contact.h"
#include "client/records/MemberListDialog.h"
#include "client/records/PhoneBookFolder.h"
#include "platform/mfc/collections.h"

class NewGroupDialog : public MemberListDialog {
 public:
  void SetFolder(const PhoneBookFolder& folder) { m_folder = folder; }
  const CArray<Contact, const Contact&>& GetMembers() const { return members; }

  BOOL OnInitDialog() override;
  void OnOK() override;

 protected:
  void NewMember() override;
  void EditMember() override;
  void RemoveMembers() override;

 private:
  // Makes the group once; a later OK after a failed member addition reuses it.
  bool CreateGroup();
  // Adds the members not added yet; false (reported) at the first one the store refuses.
  bool AddMembers();

  PhoneBookFolder m_folder;
  CArray<Contact, const Contact&> members;
  Contact m_group;
  bool m_groupCreated = false;
  INT_PTR m_membersAdded = 0;
};
