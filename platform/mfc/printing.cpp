/*
 * Picks a printer, by dialog or by default, and prints a view on it page by page. OnFilePrint
 * drives the run: OnPreparePrinting, StartDocA, OnBeginPrinting, the page loop, OnEndPrinting,
 * then EndDoc or AbortDoc. CPrintInfo carries the state of the run and owns both the CPrintDialog
 * and the printer DC in m_pd.hDC. The CDC handed to the view only borrows that DC, so it is
 * detached before CPrintInfo goes.
 */
#include "platform/mfc/printing.h"

#include <vector>

#include "platform/mfc/docview.h"
#include "platform/user/dialogs.h"

IMPLEMENT_DYNAMIC(CPrintDialog, CDialog)

CPrintDialog::CPrintDialog(BOOL print_setup_only, DWORD flags, CWnd* parent) : setup_only_(print_setup_only) {
  m_pParentWnd = parent;
  m_pd.lStructSize = sizeof m_pd;
  m_pd.Flags = flags | (print_setup_only ? PD_PRINTSETUP : 0);
  m_pd.nCopies = 1;
  m_pd.nMinPage = 1;
  // The range starts wide open, 1 to 65535; a view that knows its length narrows it with
  // SetMaxPage.
  m_pd.nMaxPage = 0xFFFF;
  m_pd.nFromPage = 1;
  m_pd.nToPage = 0xFFFF;
}

CPrintDialog::~CPrintDialog() = default;

BOOL CPrintDialog::GetDefaults() {
  // The first call only asks for the length; it stays 0 when there is no default printer.
  DWORD size = 0;
  ::GetDefaultPrinterA(nullptr, &size);
  if (size == 0) return FALSE;
  std::vector<char> name(size + 1, '\0');
  if (!::GetDefaultPrinterA(name.data(), &size)) return FALSE;
  m_strDevice = name.data();
  if (m_pd.Flags & PD_RETURNDC) {
    m_pd.hDC = CreatePrinterDC();
    if (!m_pd.hDC) return FALSE;
  }
  return TRUE;
}

HDC CPrintDialog::CreatePrinterDC() {
  if (m_strDevice.IsEmpty()) return nullptr;
  return ::CreateDCA(nullptr, m_strDevice, nullptr, nullptr);
}

INT_PTR CPrintDialog::DoModal() {
  if (m_strDevice.IsEmpty()) {
    DWORD flags = m_pd.Flags;
    // Without PD_RETURNDC GetDefaults fills in the name alone. The DC is made after IDOK, for the
    // printer finally chosen.
    m_pd.Flags &= ~PD_RETURNDC;
    GetDefaults();  // the dialog starts on the default printer
    m_pd.Flags = flags;
  }
  vx::user::ModalRequest request;
  request.kind = vx::user::ModalRequest::Kind::Dialog;
  request.owner = vx::mfc::OwnerOfModal(m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr);
  CString text;
  text.Format("%s: printer \"%s\", %s, %d cop%s", setup_only_ ? "Print Setup" : "Print", m_strDevice.GetString(),
              (m_pd.Flags & PD_NOPAGENUMS) ? "all pages" : "pages selectable", int(GetCopies()), GetCopies() == 1 ? "y" : "ies");
  request.text = text.GetString();
  request.flags = m_pd.Flags;
  request.default_answer = IDCANCEL;
  // A named local, so that it lives until RunModal has returned.
  const vx::user::WindowlessDialog shown(setup_only_ ? PRNSETUPDLGORD : PRINTDLGORD);
  int answer = vx::user::RunModal(request);
  if (answer != IDOK) return IDCANCEL;
  if (m_strDevice.IsEmpty()) return IDCANCEL;  // nothing to print on
  if (m_pd.Flags & PD_RETURNDC) m_pd.hDC = CreatePrinterDC();
  return IDOK;
}

CPrintInfo::CPrintInfo() : m_pPD(new CPrintDialog(FALSE, PD_ALLPAGES | PD_USEDEVMODECOPIESANDCOLLATE | PD_NOSELECTION)) {
  m_pPD->m_pd.Flags |= PD_RETURNDC;
}

CPrintInfo::~CPrintInfo() {
  if (m_pPD->m_pd.hDC) ::DeleteDC(m_pPD->m_pd.hDC);
  delete m_pPD;
}

// ---- View printing ---------------------------------------------------------------------------

BOOL CView::DoPreparePrinting(CPrintInfo* info) {
  CPrintDialog* pd = info->m_pPD;
  pd->m_pd.Flags |= PD_RETURNDC;
  if (info->m_bDirect) {
    if (!pd->GetDefaults()) {
      AfxMessageBox("No printer is set up as the default.", MB_OK | MB_ICONEXCLAMATION);
      return FALSE;
    }
  } else if (pd->DoModal() != IDOK) {
    return FALSE;
  }
  // IDOK alone is not enough: DoModal returns it even when CreatePrinterDC gave no DC.
  return pd->m_pd.hDC != nullptr;
}

void CView::OnFilePrint() {
  CPrintInfo info;
  info.m_bDirect = AfxGetThreadState()->m_lastSentMsg.message == WM_COMMAND &&
                   LOWORD(AfxGetThreadState()->m_lastSentMsg.wParam) == ID_FILE_PRINT_DIRECT;
  if (!OnPreparePrinting(&info)) return;
  CDC dc;
  dc.Attach(info.m_pPD->m_pd.hDC);
  dc.m_bPrinting = TRUE;
  CString title = m_pDocument ? m_pDocument->GetTitle() : CString("Document");
  DOCINFOA di = {sizeof di, title, nullptr, nullptr, 0};
  if (::StartDocA(dc, &di) <= 0) {
    // The DC is still deleted by info on this way out, so dc must let go of it first.
    dc.Detach();
    AfxMessageBox("The document could not be started on the printer.", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  OnBeginPrinting(&dc, &info);
  bool failed = false;
  // The bounds are read after OnBeginPrinting, the upper one again on each turn, so a SetMaxPage
  // made there counts. With PD_PAGENUMS and 2 to 4 this prints pages 2, 3 and 4.
  for (UINT page = info.GetFromPage(); page <= info.GetToPage() && info.m_bContinuePrinting; ++page) {
    info.m_nCurPage = page;
    OnPrepareDC(&dc, &info);
    // Tested before StartPage so that ending adds no blank page: a view with three pages clears
    // the flag when asked to prepare page 4.
    if (!info.m_bContinuePrinting) break;
    if (::StartPage(dc) <= 0) {
      failed = true;
      break;
    }
    info.m_rectDraw.SetRect(0, 0, ::GetDeviceCaps(dc, HORZRES), ::GetDeviceCaps(dc, VERTRES));
    // Whatever OnPrint selects or maps in the DC must not carry over to the next page.
    int saved = dc.SaveDC();
    OnPrint(&dc, &info);
    dc.RestoreDC(saved);
    if (::EndPage(dc) <= 0) {
      failed = true;
      break;
    }
  }
  // Called after a failed page too, so that it pairs with OnBeginPrinting.
  OnEndPrinting(&dc, &info);
  if (failed) {
    ::AbortDoc(dc);
  } else {
    ::EndDoc(dc);
  }
  dc.Detach();  // CPrintInfo deletes the DC
}
