// Dialog data exchange: DoDataExchange lists DDX_ calls that move each member to its control (or
// back, when saving) and DDV_ calls that check what was saved. A failed check tells the user,
// puts the focus on the control and ends the exchange (UpdateData gives FALSE). Members exchanged
// before the failure keep what they received, the failing one included, as the framework's
// callers expect; a dialog that refuses OK is not ended with IDOK.
#pragma once

#include "platform/mfc/cstring.h"

class CWnd;

class CDataExchange {
 public:
  CDataExchange(CWnd* dialog, BOOL save_and_validate) : m_pDlgWnd(dialog), m_bSaveAndValidate(save_and_validate) {}
  CWnd* m_pDlgWnd;
  BOOL m_bSaveAndValidate;
  // The control of `id` (remembered for Fail); a missing control is a programming fault and fails.
  HWND PrepareCtrl(int id);
  HWND PrepareEditCtrl(int id) { return PrepareCtrl(id); }
  // Focuses the last prepared control and ends the exchange.
  [[noreturn]] void Fail();
  // The control prepared last (null before any).
  HWND LastControl() const { return last_; }

 private:
  HWND last_ = nullptr;
};

void DDX_Text(CDataExchange* dx, int id, CString& value);
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, UINT& value);  // DWORD too: the same type here
void DDX_Text(CDataExchange* dx, int id, long& value);
void DDX_Check(CDataExchange* dx, int id, int& value);
// The index of the checked button of the radio group that starts at `id` (-1: none).
void DDX_Radio(CDataExchange* dx, int id, int& value);
void DDX_LBIndex(CDataExchange* dx, int id, int& index);
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
void DDX_LBString(CDataExchange* dx, int id, CString& value);
void DDX_CBString(CDataExchange* dx, int id, CString& value);
// Binds a control object to its control (once).
void DDX_Control(CDataExchange* dx, int id, CWnd& control);

void DDV_MaxChars(CDataExchange* dx, const CString& value, int max_chars);
void DDV_MinMaxInt(CDataExchange* dx, int value, int min, int max);
void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT min, UINT max);
void DDV_MinMaxLong(CDataExchange* dx, long value, long min, long max);
