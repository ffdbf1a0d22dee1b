// The files of fax jobs: which ones other jobs still use, deleting them inside the data folders
// only, the purge of old log entries, unique names and the kind of a document file.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>

#include "client/core/DataFolders.h"
#include "client/core/FaxRecordServices.h"
#include "client/core/JobRecord.h"
#include "client/core/ServerLink.h"
#include "client/core/UserDefinedData.h"
#include "faxservices/DateTexts.h"
#include "platform/kernel/folder_claim.h"
#include "platform/mfc/oledatetime.h"
#include "platform/mfc/winapp.h"
#include "shared/CoverFile.h"
#include "shared/PageFileName.h"

namespace {

// One spelling per file: separators unified, "." and ".." resolved.
std::string CanonicalPath(const CString& path) {
  std::string p = path.GetString();
  std::replace(p.begin(), p.end(), '\\', '/');
  return std::filesystem::path(p).lexically_normal().string();
}

// Every file a record names: its file list, the page files of its page-name list, its documents
// with their work paths and page files, its cover page and its composed logo.
std::set<std::string> FilesOfRecord(LPCVOID record) {
  std::set<std::string> files;
  auto add = [&](const CString& f) {
    if (!f.IsEmpty()) files.insert(CanonicalPath(f));
  };
  UserDefinedData data;
  data.Parse(RecordText(record, FaxText::kOptionText), kLastUserDataField);
  for (const CString& f : data.GetPageFiles()) add(f);
  const AttachDocList docs = data.GetAttachDocList();
  for (int i = 0; i < docs.GetCount(); ++i) {
    add(docs.GetAt(i).path);
    add(docs.GetAt(i).workPath);
    for (const CString& f : docs.GetAt(i).pageFiles) add(f);
  }
  const CString fileList = RecordText(record, FaxText::kFileList);
  for (const CString& f : SplitPlus(fileList)) add(f);
  std::vector<CString> expanded;
  ExpandPageFileNames(fileList, expanded);
  for (const CString& f : expanded) add(f);
  add(RecordText(record, FaxText::kCoverFile));
  add(data.GetComposedLogo());
  return files;
}

const char* const kPurgeFilters[] = {
    "SentDate <= CTOD(\"%s\") .AND. Log = 4",
    "(SentDate <= CTOD(\"%s\") .AND. Log = 16)",
    "(SentDate <= CTOD(\"%s\") .AND. Log = 8)",
};

int PurgeAgeDays(int delTime) {
  switch (delTime) {
    case 32801: return 13;
    case 32802: return 29;
    case 32803: return 59;
    case 32804: return 179;
    default: return -1;
  }
}

}  // namespace

BOOL IsFileUnusedByOtherJobs(const CString& fileName, LONG jobId) {
  if (CallFaxLogInit(kLogAllStates) != 1) return TRUE;
  const std::string wanted = CanonicalPath(fileName);
  for (;;) {
    ServerRecord record;
    if (CallFaxLogNext(record.out()) != 103 || !record) return TRUE;
    if (RecordGet(record.get(), fsr::kID) == jobId || IsFaxRecordDeleted(record.get())) continue;
    if (FilesOfRecord(record.get()).count(wanted)) return FALSE;
  }
}

void DeleteQueriedFaxRecords(LPCSTR filter) {
  if ((CallFaxLogQuery(filter) & 0xFFFF) != 1) return;
  std::vector<LPVOID> records;
  for (LPVOID record = nullptr; CallFaxLogNext(&record) == 103 && record; record = nullptr) records.push_back(record);
  for (LPVOID record : records) {
    // Rows flagged before stay as they are: a purge must not walk the log again for each of them.
    if (!IsFaxRecordDeleted(record)) MarkFaxRecordDeleted(record);
    FreeFaxServerRecord(record);
  }
}

std::vector<CString> PurgeFilters() {
  std::vector<CString> filters;
  CWinApp* app = AfxGetApp();
  if (!app || !app->GetProfileInt("Preference", "AutoDel", 0)) return filters;
  const int days = PurgeAgeDays(static_cast<int>(app->GetProfileInt("Preference", "DelTime", 32803)));
  if (days < 0) return filters;
  const COleDateTime cutoff = COleDateTime::GetCurrentTime() - COleDateTimeSpan(days, 0, 0, 0);
  const CString date = vx::server::FormatNumericDate(cutoff);
  for (const char* pattern : kPurgeFilters) {
    CString filter;
    filter.Format(pattern, date.GetString());
    filters.push_back(filter);
  }
  return filters;
}

void PurgeOldLogEntries() {
  for (const CString& filter : PurgeFilters()) DeleteQueriedFaxRecords(filter);
}

void DeleteFaxJobFiles(const UserDefinedData& data, LPCVOID record) {
  const LONG id = RecordGet(record, fsr::kID);
  const std::vector<CString> fileList = SplitPlus(RecordText(record, FaxText::kFileList));
  if (RecordGet(record, fsr::kLog) == kLogReceived) {
    DeleteUnusedJobFiles(fileList, id);
    return;
  }
  // The cover page as sent is this job's alone, its place made from the data folder and the ID.
  const std::string sentCover = vx::shared::SentCoverPagePath(std::string(GetDataRootFolder()), id);
  if (!sentCover.empty()) DeleteFileA(sentCover.c_str());
  std::vector<CString> names = {RecordText(record, FaxText::kCoverFile), data.GetComposedLogo()};
  const AttachDocList docs = data.GetAttachDocList();
  for (int i = 0; i < docs.GetCount(); ++i) {
    const AttachDoc doc = docs.GetAt(i);
    // A document's place in the list is its place in the record's file list.
    if (i < static_cast<int>(fileList.size())) names.push_back(fileList[static_cast<size_t>(i)]);
    names.push_back(doc.path);
    if (!doc.pageFiles.empty())
      AppendPageFileNames(doc.pageFiles.back(), static_cast<int>(doc.pageFiles.size()), names);
  }
  DeleteUnusedJobFiles(names, id);
}

void DeleteUnusedJobFiles(const std::vector<CString>& names, LONG jobId) {
  for (const CString& name : names)
    if (!name.IsEmpty() && IsFileUnusedByOtherJobs(name, jobId)) DeleteIfInDataFolder(name);
}

namespace {

// Set when the program is loaded: files written since are this session's own.
const std::filesystem::file_time_type g_clientStart = std::filesystem::file_time_type::clock::now();

bool IsCoverPagesScratch(const std::filesystem::path& file) {
  std::string ext = file.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  const std::string name = file.filename().string();
  // The job copies of a template and logo, and what the cover page dialog draws its preview from.
  return ext == ".qvc" || ext == ".tif" || name == "cvrpg.pg" || name == "~tmpFile";
}

}  // namespace

int RemoveLeftOverFiles(const std::vector<CString>& kept) {
  std::set<std::string> named;
  for (const CString& f : kept)
    if (!f.IsEmpty()) named.insert(CanonicalPath(f));
  // A log without a job names no file; only a log that cannot be read keeps them all.
  const LONG walk = CallFaxLogInit(kLogAllStates) & 0xFFFF;
  if (walk != kLogWalkStarted && walk != kLogWalkNoMatch) return 0;
  while (walk == kLogWalkStarted) {
    ServerRecord record;
    if (CallFaxLogNext(record.out()) != 103 || !record) break;
    const std::set<std::string> files = FilesOfRecord(record.get());
    named.insert(files.begin(), files.end());
  }
  if (CWinApp* app = AfxGetApp()) {
    for (const char* entry : {"Logo", "OriginalLogo"}) {
      const CString logo = app->GetProfileString("Sending", entry, "");
      if (!logo.IsEmpty()) named.insert(CanonicalPath(logo));
    }
  }
  named.insert(CanonicalPath(GetCoverPagesFolder() + "custom.tif"));

  int removed = 0;
  const CString coverPages = GetCoverPagesFolder();
  for (const CString& folder : {GetSendingFolder(), GetPrinterFolder(), GetScannedFolder(), GetColorFolder(),
                                GetImagingWorkFolder(), coverPages}) {
    if (folder.IsEmpty()) continue;
    // A print job that writes its pages there claims the folder until the pages are taken.
    if (folder == GetPrinterFolder() && !vx::kernel::FolderUnclaimed(CanonicalPath(folder))) continue;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(CanonicalPath(folder), error)) {
      std::error_code fault;
      if (!entry.is_regular_file(fault) || entry.last_write_time(fault) >= g_clientStart || fault) continue;
      if (folder == coverPages && !IsCoverPagesScratch(entry.path())) continue;
      const std::string path = CanonicalPath(entry.path().string().c_str());
      if (named.count(path)) continue;
      if (DeleteIfInDataFolder(path.c_str())) ++removed;
    }
  }
  return removed;
}

BOOL DeleteIfInDataFolder(const CString& path) {
  if (path.IsEmpty()) return FALSE;
  const std::string file = CanonicalPath(path);
  for (const CString& folder : {GetColorFolder(), GetCoverPagesFolder(), GetImagingWorkFolder(), GetPrinterFolder(),
                                GetReceivedFolder(), GetSendingFolder(), GetScannedFolder()}) {
    if (folder.IsEmpty()) continue;
    std::string prefix = CanonicalPath(folder);
    if (prefix.empty() || prefix.back() != '/') prefix += '/';
    if (file.size() > prefix.size() && file.compare(0, prefix.size(), prefix) == 0)
      return DeleteFileA(file.c_str());
  }
  return FALSE;
}

void AppendPageFileNames(const CString& baseName, int count, std::vector<CString>& list) {
  const std::string base = baseName.Left(baseName.GetLength() - 3).GetString();
  for (int page = 0; page < count; ++page)
    list.push_back(CString(vx::shared::PageFileName(base, static_cast<unsigned>(page)).c_str()));
}

DWORD GetFileLength(const CString& path) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  const DWORD size = GetFileSize(file, nullptr);
  CloseHandle(file);
  return size == INVALID_FILE_SIZE ? 0 : size;
}

// Seeded once: seeding before every attempt gave every caller of one second the same name. The
// exclusive create claims the name, so two callers never share a file.
CString MakeUniqueFileName(const CString& folder, const CString& extension) {
  static std::once_flag seeded;
  std::call_once(seeded, [] { std::srand(static_cast<unsigned>(std::time(nullptr))); });
  for (int attempt = 0; attempt < 100000; ++attempt) {
    CString name;
    name.Format("%s%s_%d.%s", folder.GetString(), COleDateTime::GetCurrentTime().Format("%S").GetString(), std::rand(),
                extension.GetString());
    HANDLE file = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      return name;
    }
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) return CString();
  }
  return CString();
}

int ClassifyDocumentFile(const CString& path) {
  static const char* const kImages[] = {"TXF", "BMP", "CMP", "DCX", "DIB", "FPX", "IMG", "JPG", "JPE",
                                        "JPEG", "MSP", "PCD", "PCX", "PNG", "PSD", "TIF", "TIFF", "WMF"};
  static const char* const kPrinted[] = {"EPS", "RTF", "MHT"};
  const int dot = path.ReverseFind('.');
  CString ext = dot < 0 ? CString() : path.Mid(dot + 1);
  ext.MakeUpper();
  for (const char* e : kImages)
    if (ext == e) return 2;
  for (const char* e : kPrinted)
    if (ext == e) return 1;
  return IsPlainTextFile(path) ? 0 : 1;
}

BOOL IsPlainTextFile(const CString& path) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  unsigned char buffer[4096];
  DWORD got = 0;
  BOOL text = TRUE;
  while (text && ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got) {
    for (DWORD i = 0; i < got && text; ++i) {
      const unsigned char c = buffer[i];
      // Bytes of other scripts (UTF-8, code pages) count as text; control characters do not.
      text = c >= 0x80 || std::isprint(c) || std::isspace(c);
    }
  }
  CloseHandle(file);
  return text;
}
