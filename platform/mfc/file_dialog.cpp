/*
 * Fills an OPENFILENAMEA in the constructor, runs the system's open or save dialog on it in
 * DoModal, and reads the extension back from the same structure.
 */
#include "platform/mfc/file_dialog.h"

#include <cstdio>

#include "platform/mfc/winapp.h"

IMPLEMENT_DYNAMIC(CFileDialog, CDialog)

CFileDialog::CFileDialog(BOOL open, LPCSTR default_ext, LPCSTR file_name, DWORD flags, LPCSTR filter, CWnd* parent)
    : open_(open) {
  m_pParentWnd = parent;
  if (default_ext) default_ext_ = default_ext;
  if (file_name) snprintf(file_, sizeof file_, "%s", file_name);
  // "Name|*.ext|Other|*.*||" becomes the pairs of 0-ended texts the dialog reads.
  if (filter) {
    // "Text|*.txt||" becomes Text, 0, *.txt, 0, 0; the two zeros added below end the list even
    // when the filter lacks its closing bars.
    for (const char* p = filter; *p; ++p) filter_pairs_.push_back(*p == '|' ? '\0' : *p);
    filter_pairs_.push_back('\0');
    filter_pairs_.push_back('\0');
  }
  m_ofn.lStructSize = sizeof m_ofn;
  m_ofn.lpstrFile = file_;
  m_ofn.nMaxFile = sizeof file_;
  m_ofn.Flags = flags | OFN_EXPLORER;
  m_ofn.lpstrDefExt = default_ext ? default_ext_.GetString() : nullptr;
  m_ofn.lpstrFilter = filter ? filter_pairs_.data() : nullptr;
  m_ofn.nFilterIndex = 1;
}

INT_PTR CFileDialog::DoModal() {
  if (!m_ofn.hwndOwner && m_pParentWnd) m_ofn.hwndOwner = m_pParentWnd->m_hWnd;
  m_ofn.hwndOwner = vx::mfc::OwnerOfModal(m_ofn.hwndOwner);
  BOOL ok = open_ ? GetOpenFileNameA(&m_ofn) : GetSaveFileNameA(&m_ofn);
  return ok ? IDOK : IDCANCEL;
}

CString CFileDialog::GetFileExt() const {
  // nFileExtension is the offset just past the dot: 9 for C:\dir\a.txt, giving txt; 0 means no
  // extension.
  if (m_ofn.nFileExtension == 0 || !m_ofn.lpstrFile[m_ofn.nFileExtension - 1]) return CString();
  return CString(m_ofn.lpstrFile + m_ofn.nFileExtension);
}
