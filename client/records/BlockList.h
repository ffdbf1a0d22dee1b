// The block list: sender fax IDs whose calls the client refuses, each with a description, kept in
// "blkidlst.csv" in the data root folder (two columns, CR LF line ends, LF accepted on reading).
// Every operation opens and closes the file itself, so a list saved by the manager applies to the
// next call.
#pragma once

#include <vector>

#include "classlib/controls/WKCsvFile.h"
#include "platform/mfc/cstring.h"

inline constexpr int kBlockIdMaxChars = 32;
inline constexpr int kBlockDescriptionMaxChars = 128;
inline constexpr char kBlockListFileName[] = "blkidlst.csv";

struct FaxBlockStructure {
  CString SenderId;
  CString Description;
};

class csvBlockList : public CWKCsvFile {
 public:
  // The file in the data root folder; another path (tests, tools) may be given.
  csvBlockList();
  explicit csvBlockList(const CString& path) : m_path(path) {}

  // Appends the file's entries (heap entries the caller frees) to `entries`. When `seek` is given
  // the walk stops at the first entry whose ID equals it, ASCII case ignored, and sets `found`;
  // that entry is not appended. The file is opened for reading only, so a list the user may not
  // write still blocks. TRUE when `entries` is not empty afterwards.
  BOOL ReadAll(std::vector<FaxBlockStructure*>& entries, const CString* seek = nullptr, BOOL* found = nullptr);
  // Replaces the file with `entries`: written to a temporary file beside it and renamed over it,
  // so a failed write keeps the old list. FALSE when the list could not be saved.
  BOOL WriteAll(const std::vector<FaxBlockStructure*>& entries);
  // Drops trailing white space from `senderId` (in place), then looks it up.
  BOOL IsBlocked(CString& senderId);
  // The number of entries (a quoted field spread over lines counts once); 0 without a file.
  int CountEntries();

  const CString& GetPath() const { return m_path; }

  // On disk every line ends with CR LF, also the line breaks inside quoted fields.
  void WriteString(LPCTSTR text) override;

 private:
  // Opens the file for reading with two columns; FALSE when it cannot be opened.
  BOOL OpenForReading();
  // The next entry's ID (its description stays in column 1); FALSE at the end of the file.
  BOOL ReadEntry(CString& id);

  CString m_path;
};

void FreeBlockEntries(std::vector<FaxBlockStructure*>& entries);
// IDs compare equal when they match with ASCII letters folded; other bytes must be equal.
bool SameSenderId(const CString& a, const CString& b);
