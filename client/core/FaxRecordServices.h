// What every client window does with fax job records: their status icon and text, the gates of
// the list commands, copies, marking records deleted with the files only they use, the purge of
// old log entries, and the unique file names of the data folders.
#pragma once

#include <vector>

#include "platform/mfc/cstring.h"

class UserDefinedData;

// Log states of a record.
inline constexpr int kLogPending = 1;
inline constexpr int kLogSending = 2;
inline constexpr int kLogCompleted = 4;
inline constexpr int kLogFailed = 8;
inline constexpr int kLogReceived = 16;
inline constexpr DWORD kLogAllStates = 31;

inline constexpr UINT kDeleteCaption = 57415;
inline constexpr UINT kDeleteWhileSending = 57416;

// --- status of one record (no record is changed) ---
int GetFaxStatusImageIndex(LPCVOID record);
UINT GetFaxStatusTextId(LPCVOID record);  // 0: no text
CString GetFaxStatusText(LPCVOID record);
CString FormatStationAndName(LPCVOID record);
// The record's date in the user's locale (empty for no record), and its transmission time as
// minutes and seconds for a sent or received job, else the not-applicable text.
CString FormatFaxRecordDateTime(LPCVOID record);
CString FormatFaxDuration(LPCVOID record);

// --- gates of list commands: job IDs, or the selected rows of a list view whose item data are
// job IDs ---
std::vector<LONG> GetSelectedJobIds(HWND list);
BOOL CanRetryFaxes(const std::vector<LONG>& ids);
BOOL CanPrintFaxes(const std::vector<LONG>& ids);
BOOL CanModifyReceivedFaxes(const std::vector<LONG>& ids);
BOOL CanModifySentFaxes(const std::vector<LONG>& ids);
BOOL CanViewFaxes(const std::vector<LONG>& ids);
BOOL CanDeleteFaxes(const std::vector<LONG>& ids);
BOOL CanRetrySelectedFax(HWND list);
BOOL CanPrintSelectedFaxes(HWND list);
BOOL CanModifySelectedReceivedFax(HWND list);
BOOL CanModifySelectedSentFax(HWND list);
BOOL CanViewSelectedFax(HWND list);
inline BOOL IsSelectedFaxViewable(HWND list) { return CanViewSelectedFax(list); }
BOOL CanDeleteSelectedFaxes(HWND list);

// --- records ---
BOOL IsFaxRecordDeleted(LPCVOID record);
// A 214-byte copy whose texts are its own; FreeFaxRecordCopy releases it.
LPVOID CopyFaxRecord(LPCVOID record);
void FreeFaxRecordCopy(LPVOID record);
// Empties the texts the client set on a record it built; the block stays.
void FreeSendRecordStrings(LPVOID record);
// The library's defaults, then the sender from the profile section "UserInformation".
void InitSendRecordWithSender(LPVOID record);
// Sets the viewed flag of a received fax on the server; TRUE when it was stored (or already set).
BOOL MarkReceivedFaxViewed(LPCVOID record);
BOOL DeleteFaxRecordById(LONG jobId);
// Flags the stored record deleted, then removes the files no other job uses. FALSE when nothing
// was changed (not found, being sent, or the server refused the flag).
BOOL MarkFaxRecordDeleted(LPCVOID record);
long GetReceivedFaxSize(LPCVOID record);
// The size in bytes a record's list row shows: the size stored in its user data, else that of the
// files it names (its pages and its cover page file).
long GetFaxRecordSize(LPCVOID record);

// --- log walks ---
BOOL IsFileUnusedByOtherJobs(const CString& fileName, LONG jobId);
void DeleteQueriedFaxRecords(LPCSTR filter);
// The three filters of the purge for the profile's settings (none when the purge is off).
std::vector<CString> PurgeFilters();
void PurgeOldLogEntries();
// Removes what a client killed mid-submission or a refused job left in the working folders:
// every file of the sending, printer, scanned, colour and imaging folders, and the job copies
// (".qvc", ".tif") and dialog scratch files of the cover pages folder, that was last written
// before this client started and that neither a job of the log (deleted ones too), nor the
// logo settings, nor `kept` (what an open wizard holds) names. The cover pages folder's
// templates stay whatever their names. Nothing is removed when the log cannot be walked. The
// number of files removed.
int RemoveLeftOverFiles(const std::vector<CString>& kept);

// --- job files ---
void DeleteFaxJobFiles(const UserDefinedData& data, LPCVOID record);
void DeleteUnusedJobFiles(const std::vector<CString>& names, LONG jobId);
// Deletes a file only when it lies inside one of the data folders, ".." resolved first.
BOOL DeleteIfInDataFolder(const CString& path);
// The page files 000..count-1 of a last-page name (its last three characters dropped).
void AppendPageFileNames(const CString& baseName, int count, std::vector<CString>& list);
DWORD GetFileLength(const CString& path);
// A new, empty file in `folder` that no other caller got; its path. Empty when the folder does not
// take new files.
CString MakeUniqueFileName(const CString& folder, const CString& extension);

// --- documents ---
int ClassifyDocumentFile(const CString& path);
BOOL IsPlainTextFile(const CString& path);
