// The block list's two dialogs: the manager (template 155), which lists the entries and saves
// them all on OK, and the entry dialog (template 156), which edits one sender ID and its
// description.
#pragma once

#include <vector>

#include "client/core/VendrixDialogTest.h"
#include "client/core/controls/ListCtrlEx.h"
#include "client/core/controls/VendrixEdit.h"
#include "client/records/BlockList.h"
#include "platform/mfc/dialog.h"

inline constexpr UINT kManageBlockTemplate = 155;
inline constexpr UINT kBlockSourceTemplate = 156;
inline constexpr UINT kBlockListControl = 1163;
inline constexpr UINT kBlockAddButton = 1085;
inline constexpr UINT kBlockEditButton = 1086;
inline constexpr UINT kBlockDeleteButton = 1087;
inline constexpr UINT kBlockIdEdit = 1007;
inline constexpr UINT kBlockDescriptionEdit = 1042;
inline constexpr UINT kBlockContextMenu = 250;
inline constexpr UINT kBlockAddCommand = 45233;
inline constexpr UINT kBlockEditCommand = 45234;
inline constexpr UINT kBlockDeleteCommand = 45235;
inline constexpr UINT_PTR kBlockTestTimer = 5;
inline constexpr UINT kBlockTestDelayMs = 3000;

class BlockSourceDialog : public CDialog, public FaxBlockStructure {
 public:
  BlockSourceDialog() : CDialog(kBlockSourceTemplate) {}
  void SetTitle(const CString& title) { Title = title; }

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  CVendrixEdit DescriptionEdit;
  CVendrixEdit SenderIdEdit;
  CString Title;
};

class ManageBlockDialog : public CDialog, public VendrixDialogTest {
 public:
  // The list file may be given (tools, tests); by default the one in the data root folder.
  explicit ManageBlockDialog(const CString& listPath = CString());
  ~ManageBlockDialog() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  const std::vector<FaxBlockStructure*>& GetEntries() const { return Entries; }

 private:
  void UpdateButtons();
  void AddEntry();
  void EditEntry();
  void DeleteEntries();
  void ShowContextMenu(CPoint point);
  // The list file this dialog reads and writes.
  csvBlockList OpenList() const;

  CListCtrlEx List;
  std::vector<FaxBlockStructure*> Entries;
  CString ListPath;
};
