// Printing from views: the print dialog (printer, copies, page range) and the state of one print
// run (CPrintInfo). The printer is a CUPS queue; GetDefaults names the system's default queue.
#pragma once

#include "platform/gdi/print.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/gdi_wrappers.h"

#ifndef PD_ALLPAGES
#define PD_ALLPAGES 0x00000000
#define PD_SELECTION 0x00000001
#define PD_PAGENUMS 0x00000002
#define PD_NOSELECTION 0x00000004
#define PD_NOPAGENUMS 0x00000008
#define PD_COLLATE 0x00000010
#define PD_PRINTTOFILE 0x00000020
#define PD_PRINTSETUP 0x00000040
#define PD_NOWARNING 0x00000080
#define PD_RETURNDC 0x00000100
#define PD_RETURNIC 0x00000200
#define PD_RETURNDEFAULT 0x00000400
#define PD_SHOWHELP 0x00000800
#define PD_USEDEVMODECOPIES 0x00040000
#define PD_USEDEVMODECOPIESANDCOLLATE 0x00040000
#define PD_DISABLEPRINTTOFILE 0x00080000
#define PD_HIDEPRINTTOFILE 0x00100000
#define PD_NONETWORKBUTTON 0x00200000
#endif

// The print dialog's template id, by which a modal hook tells it from other dialogs.
#ifndef PRINTDLGORD
#define PRINTDLGORD 1538
#define PRNSETUPDLGORD 1539
#endif

struct PRINTDLGA {
  DWORD lStructSize;
  HWND hwndOwner;
  HANDLE hDevMode;   // not used: the queue's own defaults apply
  HANDLE hDevNames;  // not used: GetDeviceName gives the queue
  HDC hDC;
  DWORD Flags;
  WORD nFromPage;
  WORD nToPage;
  WORD nMinPage;
  WORD nMaxPage;
  WORD nCopies;
};

class CPrintDialog : public CDialog {
  DECLARE_DYNAMIC(CPrintDialog)

 public:
  explicit CPrintDialog(BOOL print_setup_only,
                        DWORD flags = PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE | PD_NOSELECTION,
                        CWnd* parent = nullptr);
  ~CPrintDialog() override;

  // The modal request names the printer, pages and copies; IDOK takes them (a hook may change
  // m_pd first). Without a display and a hook the answer is IDCANCEL.
  INT_PTR DoModal() override;
  // The default printer without asking: its name, and a DC for it with PD_RETURNDC. FALSE when
  // the system has no default printer.
  BOOL GetDefaults();
  CString GetDeviceName() const { return m_strDevice; }
  void SetDeviceName(LPCSTR name) { m_strDevice = name ? name : ""; }
  int GetCopies() const { return m_pd.nCopies ? m_pd.nCopies : 1; }
  BOOL PrintCollate() const { return (m_pd.Flags & PD_COLLATE) != 0; }
  BOOL PrintAll() const { return !(m_pd.Flags & (PD_PAGENUMS | PD_SELECTION)); }
  BOOL PrintRange() const { return (m_pd.Flags & PD_PAGENUMS) != 0; }
  BOOL PrintSelection() const { return (m_pd.Flags & PD_SELECTION) != 0; }
  int GetFromPage() const { return PrintRange() ? m_pd.nFromPage : m_pd.nMinPage; }
  int GetToPage() const { return PrintRange() ? m_pd.nToPage : m_pd.nMaxPage; }
  // The DC made for the chosen printer (the caller owns it), or a new one for it.
  HDC GetPrinterDC() const { return m_pd.hDC; }
  HDC CreatePrinterDC();

  PRINTDLGA m_pd = {};

 private:
  BOOL setup_only_;
  CString m_strDevice;
};

class CPrintInfo {
 public:
  CPrintInfo();
  ~CPrintInfo();
  CPrintInfo(const CPrintInfo&) = delete;
  CPrintInfo& operator=(const CPrintInfo&) = delete;

  void SetMinPage(UINT page) { m_pPD->m_pd.nMinPage = WORD(page); }
  void SetMaxPage(UINT page) { m_pPD->m_pd.nMaxPage = WORD(page); }
  UINT GetMinPage() const { return m_pPD->m_pd.nMinPage; }
  UINT GetMaxPage() const { return m_pPD->m_pd.nMaxPage; }
  UINT GetFromPage() const { return UINT(m_pPD->GetFromPage()); }
  UINT GetToPage() const { return UINT(m_pPD->GetToPage()); }

  CPrintDialog* m_pPD;
  BOOL m_bDirect = FALSE;   // print at once on the default printer
  BOOL m_bPreview = FALSE;
  BOOL m_bContinuePrinting = TRUE;  // OnPrepareDC clears it to end a document of unknown length
  UINT m_nCurPage = 1;
  UINT m_nNumPreviewPages = 1;
  CString m_strPageDesc;
  CRect m_rectDraw;  // the printable area of the current page, in device units
  void* m_lpUserData = nullptr;
};
