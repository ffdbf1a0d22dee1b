// The scanner sources: their names listed through the TWAIN source manager on the imaging
// library's TWAIN session, and the dialog in which the user picks the one to scan with and
// whether later scans use it without asking ("Sending"/"TwainDevice", "Sending"/"TwainNextTime").
#pragma once

#include <vector>

#include "client/core/VendrixDialogTest.h"
#include "platform/mfc/dialog.h"
#include "platform/twain/twain.h"

inline constexpr UINT kTwainSourceTemplate = 227;
inline constexpr int kTwainSourceList = 1277;
inline constexpr int kTwainNextTimeCheck = 1093;
// Preselected when the user never chose a source.
inline constexpr char kDefaultTwainSource[] = "Vendrix K31-K32";

// The imaging library's session record and what this program loaded for it: the manager's
// module and entry stay here, the record keeps the state, return and condition codes.
struct TwainSession {
  BYTE* record = nullptr;
  HMODULE module = nullptr;
  DSMENTRYPROC entry = nullptr;
};

// Appends every source's product name; nothing when there is no manager or it cannot be opened.
void EnumerateTwainSources(std::vector<CString>& list);
BOOL LoadSourceManager(TwainSession& session);
BOOL OpenSourceManager(TwainSession& session);
// The return code, also kept in the record; after a failure the record holds the condition.
TW_UINT16 CallSourceManager(TwainSession& session, TW_UINT32 group, TW_UINT16 type, TW_UINT16 message, TW_MEMREF data);

class SelectTwainSource : public CDialog, public VendrixDialogTest {
 public:
  explicit SelectTwainSource(CWnd* parent = nullptr);

  void SetSourceList(const std::vector<CString>* list) {
    if (list) Sources = list;
  }
  BOOL OnInitDialog() override;
  void OnOK() override;

  BOOL UseNextTime = FALSE;
  CString ChosenSource;

 protected:
  void DoDataExchange(CDataExchange* dx) override;

 private:
  const std::vector<CString>* Sources = nullptr;
};

// The sending page's scanner button: the sources listed and the dialog run.
void RunTwainSourceSelection();
