// The columns a fax list can show: one bit each, shown in the order of their bits. What a cell
// holds and what a column sorts by come from the record and the user's display preferences.
#pragma once

#include <initializer_list>

#include "platform/mfc/cstring.h"

inline constexpr DWORD kColumnStatus = 1;
inline constexpr DWORD kColumnDate = 2;
inline constexpr DWORD kColumnParty = 4;
inline constexpr DWORD kColumnPages = 8;
inline constexpr DWORD kColumnSize = 16;
inline constexpr DWORD kColumnDocuments = 32;  // sent lists only
inline constexpr DWORD kColumnCover = 64;      // sent lists only
inline constexpr DWORD kColumnBitsAll = 127;
inline constexpr DWORD kColumnsSentOnly = kColumnDocuments | kColumnCover;
inline constexpr int kFaxListColumnWidth = 113;

// The preferences that shape cell texts, each on only when its profile value is 1.
struct FaxListPreferences {
  bool displayDeleted = false;  // "Preference"/"DisplayDel", default 0
  bool includePath = false;     // "Preference"/"IncludePath", default 0
  bool includeFaxNumber = true; // "Preference"/"IncludeFaxNum", default 1
  static FaxListPreferences Read();
};

// The caption string of a column on a sent or received list.
UINT FaxColumnCaptionId(DWORD bit, bool sentList);
// The bit of the n-th shown column of `mask` (0 when there is none).
DWORD FaxColumnBitAt(DWORD mask, int position);
// The cell text of one column for a record.
CString FaxColumnText(LPCVOID record, DWORD bit, const FaxListPreferences& preferences);
// What a record sorts by in one column, worked out once for a whole sort: the date, pages and
// size columns sort by a number (a size is the fax file's, asked of the file system), the others
// by the record's texts.
struct FaxSortKey {
  LPCVOID record = nullptr;
  long long number = 0;
};
FaxSortKey MakeFaxSortKey(LPCVOID record, DWORD bit);
// -1, 0 or 1 as a's sort key is smaller, equal or larger than b's (keys made for the same column).
int CompareFaxSortKeys(const FaxSortKey& a, const FaxSortKey& b, DWORD bit);
// The pattern with %1, %2, ... replaced by the arguments.
CString FillPattern(const CString& pattern, std::initializer_list<CString> args);
