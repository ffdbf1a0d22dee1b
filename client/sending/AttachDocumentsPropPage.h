// The send-fax wizard's third step: the job's documents, one line each. The user adds files,
// scans pages, views a document with its program, removes documents and changes their order.
// Leaving with Next (or a preview) makes the fax file of every document that needs one. Files of
// a stored job that the user removed are deleted only when the job is really submitted.
#pragma once

#include <cstdint>
#include <vector>

#include "classlib/controls/WKStatic.h"
#include "classlib/controls/WKStaticHyperLink.h"
#include "client/core/VendrixDialogTest.h"
#include "client/core/controls/ColorControls.h"
#include "client/records/FaxListBox.h"
#include "client/sending/AttachDocList.h"
#include "client/sending/PxImage.h"
#include "client/sending/VendrixWizard.h"

inline constexpr UINT kAttachDocumentsTemplate = 137;

class SelectCoverPagePropPage;

// The page posted to the sheet with a scan's image message, as an image of the imaging library;
// false when the handle names no page (it was taken already).
bool TakeScannedPage(DWORD scanHandle, PxImage& image);

class AttachDocumentsPropPage : public CVendrixWizardPropertyPage, public VendrixDialogTest {
  DECLARE_DYNAMIC(AttachDocumentsPropPage)

 public:
  AttachDocumentsPropPage();

  AttachDocList GetDocuments() const { return m_documents; }
  AttachDocList GetAddedDocuments() const { return m_convertedDocuments; }
  // The launcher's documents (a stored job's, a forwarded fax's pages, a printed document).
  void SetDocuments(AttachDocList documents);
  // Makes the fax file of every document that needs one; true when all succeeded. `sheet` null:
  // the page's own sheet.
  BOOL PrepareDocuments(CWnd* sheet);
  // Saves a scanned page as a TIFF in the "scanned" data folder and lists it.
  void AddScannedImage(PxImage& image);
  // After at least one job was queued: deletes the files the user removed from the stored job.
  void FinishSubmission();
  void ResetPage();

  // The sheet, when it changes a queued job or sends a stored one again as new, and the stored
  // job's record ID (0: none). The send wizard's sheet sets them by itself being what it is.
  BOOL m_bEditJob = FALSE;
  BOOL m_bSendAsNew = FALSE;
  BOOL m_bHasSourceRecord = FALSE;
  LONG m_nSourceJobId = 0;
  // The cover page step, which decides with the list whether Next is offered (null: none chosen).
  SelectCoverPagePropPage* m_pCoverPage = nullptr;
  // Set once the page's window was made: the sheet's Cancel then deletes this run's files.
  BYTE m_bChanged = 0;

  // The page's operations, reached through its links and menu commands.
  void AddDocumentEntry(const CString& path, int kind, BOOL addToLists);
  void UpdateDocumentLinks();
  void UpdateWizardButtons();
  void AddFiles();
  void ScanPages();
  void ViewSelected();
  void RemoveSelected();
  void MoveSelected(int step);

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  DECLARE_MESSAGE_MAP()

  CWKStatic m_title;
  CWKStaticHyperLink m_links[6];
  FaxListBox m_listBox;
  CTransparentStatic m_labels[3];
  AttachDocList m_documents;
  AttachDocList m_convertedDocuments;
  std::vector<CString> m_removedScans;
  std::vector<CString> m_scannedFiles;
  AttachDocList m_removedDocuments;
  int32_t m_nScanCounter = 0;

 private:
  // Takes the stored job's state from the send wizard's sheet, when the page is in one.
  void FollowSheet();
  SelectCoverPagePropPage* CoverPage() const;
  // The selected lines, in order.
  std::vector<int> SelectedLines() const;
  void RunLink(int linkId);
  void ShowContextMenu(CPoint point);
  // Where the sheet's operations go: the sheet, or the page's parent outside one.
  CWnd* SheetWindow() const;
};
