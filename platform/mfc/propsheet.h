// Property sheets and wizards over the common control's sheet: each page an object whose dialog
// is made the first time the page is shown (a page never shown has no window), its virtuals
// answering the sheet's notifications.
#pragma once

#include <vector>

#include "platform/comctl/comctl.h"
#include "platform/mfc/dialog.h"

#define ID_WIZBACK VX_PSID_BACK
#define ID_WIZNEXT VX_PSID_NEXT
#define ID_WIZFINISH VX_PSID_FINISH
#define ID_APPLY_NOW VX_PSID_APPLY

class CPropertySheet;

class CPropertyPage : public CDialog {
  DECLARE_DYNAMIC(CPropertyPage)

 public:
  explicit CPropertyPage(UINT template_id, UINT caption_id = 0);
  // A page that goes before its sheet leaves the sheet's list.
  ~CPropertyPage() override;

  PROPSHEETPAGEA m_psp;
  // Marks the page changed (the sheet's Apply button comes on) or unchanged.
  void SetModified(BOOL changed = TRUE);
  CPropertySheet* GetSheet() const { return m_pSheet; }

  // The page is about to show; FALSE (or a page refused by the sheet) skips it. The default
  // refills the controls from the members each time after the first.
  virtual BOOL OnSetActive();
  // The page is about to be left: the default moves the controls' values into the members and
  // keeps the page when a value fails its checks.
  virtual BOOL OnKillActive();
  virtual BOOL OnApply();
  virtual void OnReset();
  void OnOK() override {}
  void OnCancel() override {}
  // FALSE keeps the sheet open when the user cancels.
  virtual BOOL OnQueryCancel() { return TRUE; }
  // 0 goes to the neighbouring page, -1 stays, another value is the template id of the page to
  // go to.
  virtual LRESULT OnWizardBack() { return 0; }
  virtual LRESULT OnWizardNext() { return 0; }
  // FALSE keeps the wizard open.
  virtual BOOL OnWizardFinish() { return TRUE; }
  // Keys in the page are the sheet's to navigate (Tab reaches the tab control and the sheet's
  // buttons too, Ctrl+Tab turns the page), not the page's alone as in a dialog of its own.
  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  friend class CPropertySheet;
  static INT_PTR CALLBACK PageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
  CPropertySheet* m_pSheet = nullptr;
  BOOL m_bFirstSetActive = TRUE;
  CString m_strCaption;
};

class CPropertySheet : public CWnd {
  DECLARE_DYNAMIC(CPropertySheet)
  friend class CPropertyPage;

 public:
  explicit CPropertySheet(LPCSTR caption = nullptr, CWnd* parent = nullptr, UINT select_page = 0);
  explicit CPropertySheet(UINT caption_id, CWnd* parent = nullptr, UINT select_page = 0);
  // Pages that outlive it no longer name it.
  ~CPropertySheet() override;

  PROPSHEETHEADERA m_psh;

  void AddPage(CPropertyPage* page);
  void RemovePage(CPropertyPage* page);
  void RemovePage(int index);
  int GetPageCount() const { return int(m_pages.size()); }
  CPropertyPage* GetPage(int index) const { return index >= 0 && index < GetPageCount() ? m_pages[size_t(index)] : nullptr; }
  int GetPageIndex(const CPropertyPage* page) const;
  CPropertyPage* GetActivePage() const;
  int GetActiveIndex() const;
  // Before the sheet runs: the page it opens on; while it runs: shows that page.
  BOOL SetActivePage(int index);
  BOOL SetActivePage(CPropertyPage* page) { return SetActivePage(GetPageIndex(page)); }

  // Back, Next and Finish instead of the tabs and OK/Cancel/Apply (before the sheet runs).
  void SetWizardMode();
  void SetWizardButtons(DWORD flags) { SendMessage(PSM_SETWIZBUTTONS, 0, LPARAM(flags)); }
  // Finish in place of Next and Back, with this text.
  void SetFinishText(LPCSTR text) { SendMessage(PSM_SETFINISHTEXTA, 0, reinterpret_cast<LPARAM>(text)); }
  void SetTitle(LPCSTR title, UINT style = 0);
  BOOL PressButton(int button) { return BOOL(SendMessage(PSM_PRESSBUTTON, WPARAM(button))); }
  HWND GetTabControl() const { return reinterpret_cast<HWND>(SendMessage(PSM_GETTABCONTROL)); }

  // IDOK (ID_WIZFINISH for a wizard) when the sheet was closed by OK or Finish, IDCANCEL when
  // cancelled, -1 when it could not be made.
  virtual INT_PTR DoModal();
  // A modeless sheet; it stays until destroyed (its OK and Cancel hide the pages).
  virtual BOOL Create(CWnd* parent = nullptr, DWORD style = DWORD(-1), DWORD ex_style = 0);
  void EndDialog(int result) { ::EndDialog(m_hWnd, result); }

 protected:
  // The header and page records for a run of the sheet.
  void BuildHeader(PROPSHEETHEADERA& header, std::vector<PROPSHEETPAGEA>& pages);

  std::vector<CPropertyPage*> m_pages;
  std::vector<PROPSHEETPAGEA> m_records;
  CString m_strCaption;
  CWnd* m_pParentWnd = nullptr;
};
