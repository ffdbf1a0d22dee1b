/*
 * Runs property sheets and wizards by turning page objects into the records PropertySheetA takes,
 * and the sheet's notifications into calls of the pages' virtuals. BuildHeader stores each page's
 * address in its record; PageProc reads it back when the page's dialog is made and subclasses the
 * window, after which OnNotify receives the PSN_ codes. Sheet and pages point at each other
 * without owning, and each destructor removes the pointer held by the other side. Methods such as
 * SetActivePage change m_psh before the window exists and send PSM_ messages afterwards.
 */
#include "platform/mfc/propsheet.h"

#include <algorithm>

#include "platform/mfc/winapp.h"

IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)
IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

// ---- CPropertyPage ------------------------------------------------------------------------------

CPropertyPage::CPropertyPage(UINT template_id, UINT caption_id) : CDialog(template_id) {
  m_psp = {};
  m_psp.dwSize = sizeof m_psp;
  m_psp.pszTemplate = MAKEINTRESOURCEA(template_id);
  // The title flag is set only if the string loads; otherwise the tab takes its text from the
  // dialog template. The pointer itself is filled in by BuildHeader.
  if (caption_id && m_strCaption.LoadString(caption_id)) {
    m_psp.dwFlags |= PSP_USETITLE;
  }
}

INT_PTR CALLBACK CPropertyPage::PageProc(HWND page, UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_INITDIALOG) return FALSE;
  // The page's dialog exists now: from here on its messages go through the page's object.
  auto* self = reinterpret_cast<CPropertyPage*>(reinterpret_cast<PROPSHEETPAGEA*>(lParam)->lParam);
  // Subclassing comes before OnInitDialog, which needs m_hWnd to reach the controls.
  self->SubclassWindow(page);
  self->m_bFirstSetActive = TRUE;
  return self->OnInitDialog();
}

void CPropertyPage::SetModified(BOOL changed) {
  HWND sheet = ::GetParent(m_hWnd);
  if (sheet) ::SendMessageA(sheet, changed ? PSM_CHANGED : PSM_UNCHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

BOOL CPropertyPage::OnSetActive() {
  // The first activation comes right after OnInitDialog, so only later ones refill the controls.
  if (m_bFirstSetActive) m_bFirstSetActive = FALSE;
  else UpdateData(FALSE);
  return TRUE;
}

BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }

BOOL CPropertyPage::PreTranslateMessage(MSG* msg) {
  HWND sheet = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
  return sheet && ::SendMessageA(sheet, PSM_ISDIALOGMESSAGE, 0, reinterpret_cast<LPARAM>(msg));
}

// The sheet sends PSN_KILLACTIVE to the active page before PSN_APPLY, so the default has no values
// left to fetch.
BOOL CPropertyPage::OnApply() {
  OnOK();
  return TRUE;
}

void CPropertyPage::OnReset() { OnCancel(); }

BOOL CPropertyPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* nm = reinterpret_cast<NMHDR*>(lParam);
  // Only the sheet's own notifications are handled here; those from controls in the page go to
  // CDialog.
  if (!nm || nm->hwndFrom != ::GetParent(m_hWnd)) return CDialog::OnNotify(wParam, lParam, result);
  // The virtuals answer TRUE to go on, but for leaving, cancelling and finishing the sheet expects
  // FALSE to go on, hence the swapped values. Returning TRUE says that *result holds the answer.
  switch (nm->code) {
    case PSN_SETACTIVE: *result = OnSetActive() ? 0 : -1; return TRUE;
    case PSN_KILLACTIVE: *result = OnKillActive() ? FALSE : TRUE; return TRUE;
    case PSN_APPLY: *result = OnApply() ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE; return TRUE;
    case PSN_RESET: OnReset(); *result = 0; return TRUE;
    case PSN_QUERYCANCEL: *result = OnQueryCancel() ? FALSE : TRUE; return TRUE;
    // A wizard leaves a page only with its values taken: a value that fails keeps the page.
    case PSN_WIZBACK: *result = OnKillActive() ? OnWizardBack() : -1; return TRUE;
    case PSN_WIZNEXT: *result = OnKillActive() ? OnWizardNext() : -1; return TRUE;
    // OnWizardFinish is not called when OnKillActive refuses, so it can rely on the members being
    // up to date.
    case PSN_WIZFINISH: *result = OnKillActive() && OnWizardFinish() ? FALSE : TRUE; return TRUE;
    default: return CDialog::OnNotify(wParam, lParam, result);
  }
}

// ---- CPropertySheet -----------------------------------------------------------------------------

CPropertySheet::CPropertySheet(LPCSTR caption, CWnd* parent, UINT select_page) : m_pParentWnd(parent) {
  m_psh = {};
  m_psh.dwSize = sizeof m_psh;
  m_psh.nStartPage = select_page;
  if (caption) m_strCaption = caption;
}

CPropertySheet::CPropertySheet(UINT caption_id, CWnd* parent, UINT select_page)
    : CPropertySheet(static_cast<LPCSTR>(nullptr), parent, select_page) {
  m_strCaption.LoadString(caption_id);
}

CPropertyPage::~CPropertyPage() {
  if (!m_pSheet) return;
  std::vector<CPropertyPage*>& pages = m_pSheet->m_pages;
  pages.erase(std::remove(pages.begin(), pages.end(), this), pages.end());
}

CPropertySheet::~CPropertySheet() {
  // A page since added to another sheet keeps its pointer to that one.
  for (CPropertyPage* page : m_pages)
    if (page->m_pSheet == this) page->m_pSheet = nullptr;
}

void CPropertySheet::AddPage(CPropertyPage* page) {
  page->m_pSheet = this;
  m_pages.push_back(page);
  if (m_hWnd) {
    // All records are rebuilt in the order of m_pages, so the last one belongs to the page just
    // added.
    BuildHeader(m_psh, m_records);
    HPROPSHEETPAGE h = CreatePropertySheetPageA(&m_records.back());
    if (h) SendMessage(PSM_ADDPAGE, 0, reinterpret_cast<LPARAM>(h));
  }
}

void CPropertySheet::RemovePage(CPropertyPage* page) { RemovePage(GetPageIndex(page)); }

void CPropertySheet::RemovePage(int index) {
  // This also catches the -1 that GetPageIndex gives for a page not in the sheet.
  if (index < 0 || index >= GetPageCount()) return;
  // The control drops its page first, while the index still means the same page on both sides.
  if (m_hWnd) SendMessage(PSM_REMOVEPAGE, WPARAM(index));
  m_pages[size_t(index)]->m_pSheet = nullptr;
  m_pages.erase(m_pages.begin() + index);
}

int CPropertySheet::GetPageIndex(const CPropertyPage* page) const {
  auto it = std::find(m_pages.begin(), m_pages.end(), page);
  return it == m_pages.end() ? -1 : int(it - m_pages.begin());
}

int CPropertySheet::GetActiveIndex() const {
  if (!m_hWnd) return int(m_psh.nStartPage);
  // The sheet names its current page by window. Pages not yet shown have a null m_hWnd, so a null
  // answer must not be compared, or it would match one of them.
  HWND current = reinterpret_cast<HWND>(SendMessage(PSM_GETCURRENTPAGEHWND));
  for (int i = 0; i < GetPageCount(); ++i)
    if (current && m_pages[size_t(i)]->m_hWnd == current) return i;
  return -1;
}

CPropertyPage* CPropertySheet::GetActivePage() const { return GetPage(GetActiveIndex()); }

BOOL CPropertySheet::SetActivePage(int index) {
  if (index < 0 || index >= GetPageCount()) return FALSE;
  if (!m_hWnd) {
    m_psh.nStartPage = UINT(index);
    return TRUE;
  }
  return BOOL(SendMessage(PSM_SETCURSEL, WPARAM(index)));
}

// DoModal also reads PSH_WIZARD, to choose between ID_WIZFINISH and IDOK.
void CPropertySheet::SetWizardMode() {
  m_psh.dwFlags |= PSH_WIZARD;
  m_psh.dwFlags &= ~PSH_HASHELP;
}

void CPropertySheet::SetTitle(LPCSTR title, UINT style) {
  m_strCaption = title;
  if (style & PSH_PROPTITLE) m_psh.dwFlags |= PSH_PROPTITLE;
  else m_psh.dwFlags &= ~PSH_PROPTITLE;
  if (m_hWnd) SendMessage(PSM_SETTITLEA, style, reinterpret_cast<LPARAM>(LPCSTR(m_strCaption)));
}

// The records hold pointers into the pages' captions and the header points into the vector, so
// both must stay in place while the control reads them. That is why callers pass the member
// m_records.
void CPropertySheet::BuildHeader(PROPSHEETHEADERA& header, std::vector<PROPSHEETPAGEA>& pages) {
  pages.clear();
  for (CPropertyPage* page : m_pages) {
    // Defaults are filled into a copy, leaving the page's public m_psp as the program set it.
    PROPSHEETPAGEA p = page->m_psp;
    p.dwSize = sizeof p;
    if (!p.hInstance) p.hInstance = AfxGetResourceHandle();
    if (p.dwFlags & PSP_USETITLE) p.pszTitle = page->m_strCaption;
    p.pfnDlgProc = &CPropertyPage::PageProc;
    p.lParam = reinterpret_cast<LPARAM>(page);
    pages.push_back(p);
  }
  header.dwSize = sizeof header;
  header.dwFlags |= PSH_PROPSHEETPAGE;
  header.hwndParent = vx::mfc::OwnerOfModal(m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr);
  header.hInstance = AfxGetResourceHandle();
  header.pszCaption = m_strCaption;
  header.nPages = UINT(pages.size());
  // A start page out of range falls back to the first: with 3 pages, 5 becomes 0.
  if (header.nStartPage >= header.nPages) header.nStartPage = 0;
  // Taken after the last push_back, since a growing vector moves its records.
  header.ppsp = pages.data();
}

INT_PTR CPropertySheet::DoModal() {
  // Working on a copy keeps m_psh unchanged by the run, and a PSH_MODELESS left by Create does not
  // apply here.
  PROPSHEETHEADERA header = m_psh;
  header.dwFlags &= ~PSH_MODELESS;
  BuildHeader(header, m_records);
  vx::mfc::BeginBinding(this);
  INT_PTR r = PropertySheetA(&header);
  // The binding ends before the result is looked at, so a failed call ends it too.
  vx::mfc::EndBinding();
  if (m_hWnd) Detach();
  if (r < 0) return -1;
  if (r == 0) return IDCANCEL;
  return (m_psh.dwFlags & PSH_WIZARD) ? ID_WIZFINISH : IDOK;
}

BOOL CPropertySheet::Create(CWnd* parent, DWORD style, DWORD ex_style) {
  if (parent) m_pParentWnd = parent;
  // Here m_psh itself is the header, and the call returns at once with the sheet's window instead
  // of a result.
  m_psh.dwFlags |= PSH_MODELESS;
  BuildHeader(m_psh, m_records);
  vx::mfc::BeginBinding(this);
  HWND sheet = reinterpret_cast<HWND>(PropertySheetA(&m_psh));
  vx::mfc::EndBinding();
  if (!sheet) return FALSE;
  // A style of -1, the default, keeps the one the control chose; an ex_style of 0 does likewise.
  if (style != DWORD(-1)) ::SetWindowLongA(sheet, GWL_STYLE, LONG(style));
  if (ex_style) ::SetWindowLongA(sheet, GWL_EXSTYLE, LONG(ex_style));
  return TRUE;
}
