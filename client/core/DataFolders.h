// The client's data folders: one data root "Halvyn" in the user's application data folder, and
// its seven subfolders. Every path ends in a separator. The job clean-up refuses to delete any file
// outside them.
#pragma once

#include "platform/mfc/cstring.h"
#include "shared/MonitorMessages.h"

// The print monitor writes only below this root, so both take the one name.
inline constexpr const char (&kDataRootName)[sizeof vx::shared::monitor::kClientDataRootName] =
    vx::shared::monitor::kClientDataRootName;

// What finding the application data folder asks of the system; tests give their own.
class DataFolderSystem {
 public:
  virtual ~DataFolderSystem() = default;
  // Loads the shell folder library and binds its query; FALSE when either is missing.
  virtual bool LoadShellFolders() = 0;
  // The folder of a CSIDL value; false when the query fails.
  virtual bool GetFolderPath(int csidl, CString& path) = 0;
  virtual void FreeShellFolders() = 0;
  virtual CString GetLoggedOnUserName() = 0;  // empty when none
  virtual CString GetWindowsFolder() = 0;
  virtual CString GetProgramFolder() = 0;      // ends in a separator
  virtual DWORD GetAttributes(const CString& path) = 0;
  virtual CString GetShellAppDataFolder() = 0;
};
DataFolderSystem& SystemDataFolders();

BOOL PrepareDataFolders();
BOOL InitDataFolders();
BOOL InitDataFolders(DataFolderSystem& system);
void CreateDataFolders();

// The user's application data folder (without "Halvyn").
CString GetUserDataRoot();
CString GetUserDataRoot(DataFolderSystem& system);
// The all-users data root (no trailing separator).
CString GetCommonDataRoot();
CString GetCommonDataRoot(DataFolderSystem& system);
// Writes the process's current folder to profile "Directories"/key.
void SaveCurrentDirectory(LPCSTR key);

CString GetDataRootFolder();
CString GetReceivedFolder();
CString GetSendingFolder();
CString GetImagingWorkFolder();
CString GetScannedFolder();
CString GetPrinterFolder();
CString GetCoverPagesFolder();
CString GetColorFolder();
