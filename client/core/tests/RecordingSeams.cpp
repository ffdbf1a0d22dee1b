/*
 * Swaps the client's dialog, main window, cover page and printer repair hooks for lambdas that log
 * to one shared list, until destruction clears them.
 */
#include "client/core/tests/RecordingSeams.h"

#include "client/core/ClientSeams.h"
#include "client/core/DataFolders.h"
#include "client/core/ServerLink.h"
#include "platform/mfc/winapp.h"

RecordingSeams::RecordingSeams() {
  SetDialogTestSeam([this](int number) -> INT_PTR {
    calls.push_back("dialog " + std::to_string(number));
    // Sampled anew at each dialog, so the last one's state remains.
    registryKeySetAtDialog = AfxGetApp() && AfxGetApp()->m_pszRegistryKey != nullptr;
    dataFoldersReadyAtDialog = !GetDataRootFolder().IsEmpty();
    serverLinkedAtDialog = IsFaxServerLibraryLoaded() != FALSE;
    return dialogAnswer;
  });
  SetMainWindowSeam([this] {
    calls.push_back("main window");
    return std::make_unique<CDialog>(kMainWindowTemplate);
  });
  SetCoverPageLocaliserSeam([this](const CString& path) {
    const std::string p = path.GetString();
    // Without a separator, npos + 1 wraps to 0 and the whole name is kept.
    calls.push_back("cover page " + p.substr(p.find_last_of("\\/") + 1));
  });
  SetDefaultPrinterRepairSeam([this] { calls.push_back("printer repair"); });
}

RecordingSeams::~RecordingSeams() {
  // The lambdas capture this object's address, so none may outlive it.
  SetDialogTestSeam(nullptr);
  SetMainWindowSeam(nullptr);
  SetCoverPageLocaliserSeam(nullptr);
  SetDefaultPrinterRepairSeam(nullptr);
}
