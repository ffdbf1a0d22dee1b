// The send-fax wizard: recipients, cover page, documents and options in one wizard sheet. Finish
// on the options page submits the fax: one job record per recipient, the documents converted into
// one fax file each, queued with the fax server, or, for a queued job being changed, its first
// recipient written back over the stored job.
#pragma once

#include "classlib/controls/WKStatic.h"
#include "client/core/controls/VendrixHoverButton.h"
#include "client/records/Contact.h"
#include "client/sending/AttachDocList.h"
#include "client/sending/VendrixWizard.h"

class SelectRecipientsPropPage;
class SelectCoverPagePropPage;
class AttachDocumentsPropPage;
class SendOptionsPropPage;
class ViewFaxFrame;

// Texts of the wizard and of submitting a fax.
inline constexpr UINT kNewFaxCaption = 32901;
inline constexpr UINT kChangeFaxCaption = 32937;
inline constexpr UINT kForwardedFaxNote = 32935;
inline constexpr UINT kPreviewTitle = 32881;
inline constexpr UINT kPreviewCaption = 32903;
inline constexpr UINT kHelpCaption = 32904;
inline constexpr UINT kDocumentFailedText = 32940;
inline constexpr UINT kBannerText = 32943;
inline constexpr UINT kDocumentFailedCaption = 57356;
inline constexpr UINT kSubmitCaption = 57360;
inline constexpr UINT kNotQueuedText = 57361;
// Says whose fax the server refused: the recipient's name and number.
inline constexpr UINT kRefusedForText = 32973;
inline constexpr UINT kNoRecordText = 57362;
inline constexpr UINT kChangeRefusedText = 32996;
// Names a fax without documents where a submission is described by its documents.
inline constexpr UINT kCoverPageAloneText = 33107;
inline constexpr UINT kSubmitHelpId = 32886;
inline constexpr UINT WM_SCANNED_IMAGE = 2025;
inline constexpr int kPreviewButtonId = 1069;
inline constexpr int kHelpButtonId = 57670;

// Seconds between the jobs of one submission: none for one recipient, then 30, 60 and 120.
int SubmissionSpacing(int recipients);

class SendFaxPropertySheet : public CVendrixWizardPropertySheet {
  DECLARE_DYNAMIC(SendFaxPropertySheet)

 public:
  explicit SendFaxPropertySheet(UINT captionId, CWnd* parent = nullptr);
  explicit SendFaxPropertySheet(LPCSTR caption, CWnd* parent = nullptr);
  ~SendFaxPropertySheet() override;
  SendFaxPropertySheet(const SendFaxPropertySheet&) = delete;
  SendFaxPropertySheet& operator=(const SendFaxPropertySheet&) = delete;

  // 1 when at least one recipient's job was queued or the changed job written back.
  int SubmitFax();
  // A new record for one recipient, filled from the pages; the caller frees it with
  // FreeFaxRecord. Null when no block could be made.
  static LPVOID BuildSendRecord(const CString& faxFile, const Contact& recipient, SelectCoverPagePropPage* coverPage,
                                SendOptionsPropPage* optionsPage, AttachDocumentsPropPage* documentsPage,
                                BOOL preview, int spacing);
  static LPVOID BuildSendRecord(const CString& faxFile, const Contact& recipient, SelectCoverPagePropPage* coverPage,
                                SendOptionsPropPage* optionsPage, const AttachDocList& documents, BOOL preview,
                                int spacing);
  // Keeps its own copy of a stored job's record (none for null).
  void SetSourceRecord(LPCVOID record);
  LPVOID GetSourceRecord() const { return m_pSourceRecord; }
  void EnablePreview() { m_bPreviewEnabled = 1; }

  // What the submission and the options page read from the recipients and documents pages.
  virtual int GetRecipientCount() const;
  virtual Contact GetRecipient(int index) const;
  virtual AttachDocList GetDocumentList() const;

  SelectRecipientsPropPage* RecipientsPage() const;
  SelectCoverPagePropPage* CoverPage() const;
  AttachDocumentsPropPage* DocumentsPage() const;
  SendOptionsPropPage* OptionsPage() const;
  // The preview window while it is open (it deletes itself when closed); null otherwise.
  ViewFaxFrame* PreviewFrame() const;

  BYTE m_bEditJob = 0;
  BYTE m_bSendAsNew = 0;
  BYTE m_bPreviewEnabled = 0;

 protected:
  virtual BOOL OnInitDialog();
  // The user's answers to what the submission shows (tests record them).
  virtual int ShowSubmitMessage(UINT captionId, const CString& text, UINT style, UINT helpId);
  // Prints the kept records on the printer the user picks.
  virtual void PrintCopies(const std::vector<LPCVOID>& records);
  // Writes the changed job back over the stored one; false (and nothing deleted) when the stored
  // job is being sent, is gone, or the server did not take the record.
  bool RewriteStoredJob(LPVOID record, const AttachDocList& documents);
  void OnCancel();
  void OnPreview();
  LRESULT OnScannedImage(WPARAM wParam, LPARAM lParam);
  LRESULT OnInitDialogMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

  LPVOID m_pSourceRecord = nullptr;
  CVendrixHoverButton m_btnPreview;
  CVendrixHoverButton m_btnHelp;
  CVendrixHoverButton m_btnBack;
  CVendrixHoverButton m_btnNext;
  CVendrixHoverButton m_btnCancel;
  CVendrixHoverButton m_btnFinish;
  CWKStatic m_helpLabel;
  ViewFaxFrame* m_pPreviewFrame = nullptr;
  HWND m_hPreviewFrame = nullptr;
};
