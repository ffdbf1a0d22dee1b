/*
 * Reads, searches and rewrites the CSV file of refused sender IDs. ReadEntry is the one walk that
 * loading, lookup and counting share, so they agree on which lines count as entries.
 */
#include "client/records/BlockList.h"

#include "client/core/DataFolders.h"
#include "platform/kernel/kernel.h"

csvBlockList::csvBlockList() : m_path(GetDataRootFolder() + kBlockListFileName) {}

void FreeBlockEntries(std::vector<FaxBlockStructure*>& entries) {
  for (FaxBlockStructure* e : entries) delete e;
  entries.clear();
}

// Only A to Z are folded, so "Fax1" equals "FAX1" whatever the system's locale.
bool SameSenderId(const CString& a, const CString& b) {
  if (a.GetLength() != b.GetLength()) return false;
  auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
  for (int i = 0; i < a.GetLength(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

namespace {
// A field as the list holds it: a text ends at a NUL byte (a damaged file may hold one), and a
// quoted field's blanks around it stay in the file, never in the list.
CString TextOfField(const CString& field) {
  CString text{static_cast<LPCSTR>(field)};
  text.Trim();
  return text;
}
}  // namespace

BOOL csvBlockList::OpenForReading() {
  if (!Open(m_path, CFile::modeRead | CFile::typeText)) return FALSE;
  SetColumnCount(2);
  return TRUE;
}

BOOL csvBlockList::ReadEntry(CString& id) {
  // A line with extra fields, or one whose quote never closes, still yields its first columns;
  // blank lines yield nothing.
  while (ReadLine() || GetError() == errTooManyFields || GetError() == errUnclosedQuote) {
    // A line whose ID is empty after trimming is passed over and the loop reads on.
    ReadColumn(0, id);
    id = TextOfField(id);
    if (!id.IsEmpty()) return TRUE;
  }
  return FALSE;
}

BOOL csvBlockList::ReadAll(std::vector<FaxBlockStructure*>& entries, const CString* seek, BOOL* found) {
  if (found) *found = FALSE;
  if (OpenForReading()) {
    try {
      CString id, description;
      while (ReadEntry(id)) {
        if (seek && SameSenderId(id, *seek)) {
          if (found) *found = TRUE;
          break;
        }
        // The description must be fetched before the next ReadEntry, which replaces the columns.
        ReadColumn(1, description);
        description = TextOfField(description);
        entries.push_back(new FaxBlockStructure{id, description});
      }
    } catch (CException* e) {
      e->Delete();
    }
    Close();
  }
  return entries.empty() ? FALSE : TRUE;
}

void csvBlockList::WriteString(LPCTSTR text) {
  CString out;
  for (const char* p = text; *p; ++p) {
    // "a\nb\r\n" becomes "a\r\nb\r\n": an existing CR is not doubled. The test for the first
    // character keeps p[-1] inside the text.
    if (*p == '\n' && (p == text || p[-1] != '\r')) out += '\r';
    out += *p;
  }
  CWKCsvFile::WriteString(out);
}

BOOL csvBlockList::WriteAll(const std::vector<FaxBlockStructure*>& entries) {
  const CString temp = m_path + ".new";
  if (!Open(temp, CFile::modeCreate | CFile::modeWrite | CFile::typeText)) return FALSE;
  SetColumnCount(2);
  BOOL written = TRUE;
  try {
    for (const FaxBlockStructure* e : entries) {
      SetColumnText(0, e->SenderId, FALSE);
      SetColumnText(1, e->Description, FALSE);
      WriteLine();
    }
    Flush();
  } catch (CException* e) {
    e->Delete();
    written = FALSE;
  }
  // Closing may still write buffered data, so a failure here counts as a failed save and the old
  // file is not replaced.
  try {
    Close();
  } catch (CException* e) {
    e->Delete();
    written = FALSE;
  }
  if (written && MoveFileExA(temp, m_path, MOVEFILE_REPLACE_EXISTING)) return TRUE;
  DeleteFileA(temp);
  return FALSE;
}

// The scratch list takes the entries passed before the match, which are freed again at once.
BOOL csvBlockList::IsBlocked(CString& senderId) {
  senderId.TrimRight();
  std::vector<FaxBlockStructure*> scratch;
  BOOL found = FALSE;
  ReadAll(scratch, &senderId, &found);
  FreeBlockEntries(scratch);
  return found;
}

int csvBlockList::CountEntries() {
  if (!OpenForReading()) return 0;
  int count = 0;
  try {
    CString id;
    while (ReadEntry(id)) ++count;
  } catch (CException* e) {
    e->Delete();
  }
  Close();
  return count;
}
