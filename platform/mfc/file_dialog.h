// CFileDialog: the open or save-as dialog with the framework's filter text ("Name|*.ext||").
#pragma once

#include <vector>

#include "platform/mfc/dialog.h"
#include "platform/comdlg/file_dialogs.h"

// Set up by the constructor, run by DoModal, then read through the accessors, which describe the
// user's choice only after DoModal has returned IDOK.
class CFileDialog : public CDialog {
  DECLARE_DYNAMIC(CFileDialog)

 public:
  explicit CFileDialog(BOOL open, LPCSTR default_ext = nullptr, LPCSTR file_name = nullptr,
                       DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR filter = nullptr,
                       CWnd* parent = nullptr);
  INT_PTR DoModal() override;
  CString GetPathName() const { return m_ofn.lpstrFile; }
  CString GetFileName() const { return CString(m_ofn.lpstrFile + m_ofn.nFileOffset); }
  CString GetFileExt() const;

  // Its pointers lead into file_, default_ext_ and filter_pairs_, so those must not be reallocated
  // while it is in use.
  OPENFILENAMEA m_ofn = {};

 private:
  BOOL open_;
  CString default_ext_, filter_;
  std::vector<char> filter_pairs_;
  char file_[MAX_PATH] = {};
};
