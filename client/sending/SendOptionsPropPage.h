// The send-fax wizard's last step: send now or at a chosen date and time, black and white or
// colour (colour only when a document has colour pages), and a printed copy. Finish submits the
// fax; the wizard stays open when nothing was queued.
#pragma once

#include "classlib/controls/WKStatic.h"
#include "client/core/VendrixDialogTest.h"
#include "client/core/controls/ColorControls.h"
#include "client/sending/VendrixWizard.h"
#include "platform/mfc/common_ctrls.h"
#include "platform/mfc/oledatetime.h"

inline constexpr UINT kSendOptionsTemplate = 140;
inline constexpr UINT kFinishButtonText = 32905;
inline constexpr int kSendNowButton = 1039;
inline constexpr int kSendLaterButton = 1040;
inline constexpr int kBlackAndWhiteButton = 1043;
inline constexpr int kColourButton = 1044;
inline constexpr int kPrintCopyBox = 1045;
inline constexpr int kLaterTimeControl = 1131;
inline constexpr int kLaterDateControl = 1132;
inline constexpr int kPreviewButton = 1069;

class SendFaxPropertySheet;

// The pickers' pictures from the user's locale: the short date led by the weekday, and the time
// of day without seconds.
CString LaterDatePicture();
CString LaterTimePicture();

class SendOptionsPropPage : public CVendrixWizardPropertyPage, public VendrixDialogTest {
  DECLARE_DYNAMIC(SendOptionsPropPage)

 public:
  SendOptionsPropPage();

  void InitValues();
  COleDateTime GetLaterTime() const { return m_laterTime; }
  COleDateTime GetLaterDate() const { return m_laterDate; }
  // A stored job's send time, set by the launcher before the wizard runs.
  void SetLaterDateTime(const COleDateTime& when) {
    m_laterTime = when;
    m_laterDate = when;
  }
  // Whether the stored job was sent in black and white (its colour field 0).
  void SetStoredJobBlackAndWhite(bool blackAndWhite) { storedBlackAndWhite = blackAndWhite; }

  // The sheet's buttons for this last step: Send in place of Next, Back beside it and the
  // preview. The sheet calls it again once it has made its own buttons, when it opens on this step.
  void ShowStepButtons();

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnWizardFinish() override;

  CWKStatic title;
  CWKStatic whenLabel;
  CWKStatic howLabel;
  CDateTimeCtrl timeControl;
  CDateTimeCtrl dateControl;
  CTransparentButton sendNowButton;
  CTransparentButton sendLaterButton;
  CTransparentButton blackAndWhiteButton;
  CTransparentButton colourButton;
  CTransparentButton printCopyBox;
  int m_bPrintCopy = 0;
  COleDateTime m_laterTime;
  COleDateTime m_laterDate;
  int m_bSendNow = 1;
  int m_bBlackAndWhite = 1;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  void UpdateSchedule();
  void ReadPickers();
  void RefreshAsActive();
  SendFaxPropertySheet* Sheet() const;
  void OnSendNow();
  void OnSendLater();
  void OnBlackAndWhite();
  void OnColour();
  void OnPrintCopy();
  void OnDateChange(NMHDR* header, LRESULT* result);
  DECLARE_MESSAGE_MAP()

  bool storedBlackAndWhite = true;
};
