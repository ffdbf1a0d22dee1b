// What the two group dialogs share: the member list with its new, edit and remove buttons, their
// states and default button, the list's context menu and the test mode's timer.
#pragma once

#include <vector>

#include "client/core/VendrixDialogTest.h"
#include "client/core/controls/VendrixEdit.h"
#include "client/records/FaxListBox.h"
#include "platform/mfc/dialog.h"

inline constexpr UINT kGroupTemplate = 141;
inline constexpr UINT kGroupCountText = 1077;
inline constexpr UINT kGroupNameEdit = 1078;
inline constexpr UINT kGroupMemberList = 1079;
inline constexpr UINT kGroupNewMemberButton = 1080;
inline constexpr UINT kGroupRemoveButton = 1081;
inline constexpr UINT kGroupEditMemberButton = 1266;
inline constexpr UINT kGroupMemberMenu = 248;
inline constexpr UINT kGroupNewMemberCommand = 45226;
inline constexpr UINT kGroupEditMemberCommand = 45227;
inline constexpr UINT kGroupRemoveCommand = 45228;
inline constexpr int kGroupNameMaxChars = 128;
inline constexpr UINT_PTR kGroupTestTimer = 5;
inline constexpr UINT kGroupTestDelayMs = 2000;

class MemberListDialog : public CDialog, public VendrixDialogTest {
 public:
  MemberListDialog() : CDialog(kGroupTemplate), VendrixDialogTest(kGroupTemplate) {}

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void DoDataExchange(CDataExchange* dx) override;
  CString GetGroupName() const { return m_strGroupName; }

 protected:
  virtual void NewMember() = 0;
  virtual void EditMember() = 0;
  virtual void RemoveMembers() = 0;
  // Whether the member shown at `item` may be edited (a group may not).
  virtual bool IsEditable(int item) { return item >= 0; }

  void SubclassControls();
  // Edit with exactly one editable selected member, remove with at least one.
  void UpdateButtons();
  void SetCount(int count);
  // The selected items, top to bottom.
  std::vector<int> SelectedItems() const;
  // Asks whether the selected members go (Yes) or stay.
  bool ConfirmRemove();
  // After a removal: the first removed position selected, or new member the default when the
  // list is empty.
  void AfterRemove(int firstRemoved);
  void ShowMemberMenu(CPoint point);
  void MakeDefault(UINT id);
  // Takes the typed name; false (told, focus on the name) when it fails its rules or is blank.
  bool AcceptTypedName();

  FaxListBox m_memberList;
  CVendrixEdit m_nameEdit;
  CString m_strGroupName;
};
