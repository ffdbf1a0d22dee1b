/*
 * Works out where the client keeps its files and holds the resulting paths for the rest of the
 * program. InitDataFolders asks a DataFolderSystem for the application data folder, derives the
 * root and its subfolders and stores them in g_folders; the getters at the end only read that, so
 * they give empty strings until it has succeeded. PrepareDataFolders adds the creation on disk.
 * GetUserDataRoot and GetCommonDataRoot look their folder up afresh on each call and leave
 * g_folders alone.
 */
#include "client/core/DataFolders.h"

#include "classlib/controls/WKProcess.h"
#include "client/core/ShellFolders.h"
#include "platform/kernel/kernel.h"
#include "platform/mfc/winapp.h"
#include "platform/shell/shellapi.h"

namespace {

struct Folders {
  CString root, received, sending, imaging, scanned, printer, coverPages, color;
};
Folders g_folders;

// module_ and query_ are valid from LoadShellFolders to FreeShellFolders; a second load without a
// free in between would lose the first handle.
class RealDataFolderSystem : public DataFolderSystem {
 public:
  bool LoadShellFolders() override {
    module_ = LoadLibraryA("shfolder.dll");
    if (!module_) return false;
    query_ = reinterpret_cast<decltype(query_)>(GetProcAddress(module_, "SHGetFolderPathA"));
    // A library without the query fails here with module_ still loaded, so FreeShellFolders is due
    // after a failed load too.
    return query_ != nullptr;
  }
  bool GetFolderPath(int csidl, CString& path) override {
    char buffer[MAX_PATH] = {};
    if (!query_ || FAILED(query_(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer))) return false;
    path = buffer;
    return true;
  }
  void FreeShellFolders() override {
    if (module_) FreeLibrary(module_);
    module_ = nullptr;
    query_ = nullptr;
  }
  CString GetLoggedOnUserName() override {
    char name[256] = {};
    DWORD size = sizeof name;
    return GetUserNameA(name, &size) ? CString(name) : CString();
  }
  CString GetWindowsFolder() override {
    char folder[MAX_PATH] = {};
    GetWindowsDirectoryA(folder, sizeof folder);
    return folder;
  }
  CString GetProgramFolder() override {
    CString path;
    CWKProcess(GetCurrentProcessId()).GetExecutableName(path);
    // ReverseFind gives -1 when it finds nothing, so the later of the two separators wins. In
    // "C:\App\fax.exe" it is at 6, and Left(7) gives "C:\App\".
    const int cut = std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
    return path.Left(cut + 1);
  }
  DWORD GetAttributes(const CString& path) override { return GetFileAttributesA(path); }
  CString GetShellAppDataFolder() override { return ::GetShellAppDataFolder(); }

 private:
  HMODULE module_ = nullptr;
  HRESULT(WINAPI* query_)(HWND, int, HANDLE, DWORD, LPSTR) = nullptr;
};

// A folder under a service account or the default profile names the logged-on user's instead:
// the profile name, up to the next separator, is replaced by the user's name.
CString ForLoggedOnUser(DataFolderSystem& system, const CString& folder) {
  int at = folder.Find("LocalService");
  if (at < 0) at = folder.Find("Default User");
  if (at < 0) return folder;
  const CString user = system.GetLoggedOnUserName();
  int end = at;
  while (end < folder.GetLength() && folder[end] != '\\' && folder[end] != '/') ++end;
  const CString substituted = folder.Left(at) + user + folder.Mid(end);
  // The shell's own folder is asked for only when the substitute does not exist and a user name
  // was found; an empty answer leaves the substitute as the result.
  if (system.GetAttributes(substituted) == INVALID_FILE_ATTRIBUTES && !user.IsEmpty()) {
    // A substitute that names nothing keeps the substituted folder.
    const CString shell = system.GetShellAppDataFolder();
    if (!shell.IsEmpty()) return shell;
  }
  return substituted;
}

// The application data folder, or empty with `programFolder` set when the shell folder library is
// missing.
CString FindAppDataFolder(DataFolderSystem& system, bool* programFolder) {
  *programFolder = false;
  if (!system.LoadShellFolders()) {
    system.FreeShellFolders();
    *programFolder = true;
    return system.GetProgramFolder();
  }
  CString folder;
  // A query that succeeds with an empty path counts as a failure, so the all-users folder is tried
  // next and a path built from the Windows folder last.
  if ((system.GetFolderPath(CSIDL_APPDATA, folder) && !folder.IsEmpty()) ||
      (system.GetFolderPath(CSIDL_COMMON_APPDATA, folder) && !folder.IsEmpty())) {
    folder = ForLoggedOnUser(system, folder);
  } else {
    const CString windows = system.GetWindowsFolder();
    folder = windows + "\\Profiles\\" + system.GetLoggedOnUserName() + "\\Application Data";
    if (system.GetAttributes(folder) != FILE_ATTRIBUTE_DIRECTORY) folder = windows + "\\All Users\\Application Data";
  }
  system.FreeShellFolders();
  return folder;
}

}  // namespace

DataFolderSystem& SystemDataFolders() {
  static RealDataFolderSystem system;
  return system;
}

BOOL InitDataFolders() { return InitDataFolders(SystemDataFolders()); }

BOOL InitDataFolders(DataFolderSystem& system) {
  bool programFolder = false;
  const CString folder = FindAppDataFolder(system, &programFolder);
  if (folder.IsEmpty()) return FALSE;
  // The program folder already ends in a separator and serves as the root itself, without the root
  // name.
  const CString root = programFolder ? folder : folder + "\\" + kDataRootName + "\\";
  // The values must follow the member order of Folders. They are assigned together, so the early
  // return above leaves earlier paths as they were.
  g_folders = Folders{root,
                      root + "received\\",
                      root + "sending\\",
                      root + "pixolane\\",
                      root + "scanned\\",
                      root + "printer\\",
                      root + "coverpgs\\",
                      root + "color\\"};
  return TRUE;
}

void CreateDataFolders() {
  // CreateDirectoryA fails for a folder that already exists; the result is not read, so the
  // function can run at each start.
  for (const CString* f : {&g_folders.received, &g_folders.sending, &g_folders.imaging, &g_folders.scanned,
                           &g_folders.printer, &g_folders.coverPages, &g_folders.color})
    CreateDirectoryA(*f, nullptr);
}

BOOL PrepareDataFolders() {
  if (!InitDataFolders()) return FALSE;
  CreateDataFolders();
  return TRUE;
}

CString GetUserDataRoot() { return GetUserDataRoot(SystemDataFolders()); }
CString GetUserDataRoot(DataFolderSystem& system) {
  bool programFolder = false;
  return FindAppDataFolder(system, &programFolder);
}

CString GetCommonDataRoot() { return GetCommonDataRoot(SystemDataFolders()); }
CString GetCommonDataRoot(DataFolderSystem& system) {
  CString folder;
  const bool found = system.LoadShellFolders() && system.GetFolderPath(CSIDL_COMMON_APPDATA, folder) && !folder.IsEmpty();
  system.FreeShellFolders();
  if (found) return folder + "\\" + kDataRootName;
  const CString windows = system.GetWindowsFolder();
  const CString profiles = windows + "\\Profiles\\All Users\\Application Data\\" + kDataRootName;
  // INVALID_FILE_ATTRIBUTES has all bits set, so a test of the directory bit alone would also
  // succeed for a missing path.
  if (system.GetAttributes(profiles) != INVALID_FILE_ATTRIBUTES &&
      (system.GetAttributes(profiles) & FILE_ATTRIBUTE_DIRECTORY))
    return profiles;
  return windows + "\\All Users\\Application Data\\" + kDataRootName;
}

void SaveCurrentDirectory(LPCSTR key) {
  char folder[MAX_PATH] = {};
  GetCurrentDirectoryA(sizeof folder, folder);
  if (CWinApp* app = AfxGetApp()) app->WriteProfileString("Directories", key, folder);
}

CString GetDataRootFolder() { return g_folders.root; }
CString GetReceivedFolder() { return g_folders.received; }
CString GetSendingFolder() { return g_folders.sending; }
CString GetImagingWorkFolder() { return g_folders.imaging; }
CString GetScannedFolder() { return g_folders.scanned; }
CString GetPrinterFolder() { return g_folders.printer; }
CString GetCoverPagesFolder() { return g_folders.coverPages; }
CString GetColorFolder() { return g_folders.color; }
