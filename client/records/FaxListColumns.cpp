/*
 * Turns a fax record into what a list cell shows and what a column sorts by, one column bit at a
 * time. Cell texts are put together from the record's fields, the data packed in its option text
 * and the preferences passed in. Sorting works on keys made beforehand, so dates and file sizes
 * are not worked out again at each comparison; text columns are read from the record while
 * comparing.
 */
#include "client/records/FaxListColumns.h"

#include <cstring>
#include <initializer_list>

#include "client/core/FaxRecordServices.h"
#include "client/core/JobRecord.h"
#include "client/core/UserDefinedData.h"
#include "client/core/VendrixMessageBox.h"
#include "client/records/FaxRecordDates.h"
#include "client/sending/HostFilePath.h"
#include "platform/mfc/winapp.h"

namespace {

// The attached documents and the cover choice both sit in the record's option text, which is
// parsed afresh for each cell that needs it.
UserDefinedData ReadUserData(LPCVOID record) {
  UserDefinedData data;
  data.Parse(RecordText(record, FaxText::kOptionText), kLastUserDataField);
  return data;
}


// A stored path as the list shows it: whole in the host's form, or its file name alone (after
// either separator: the data folders' names hold backslashes, the user's own files slashes).
CString LastComponent(const CString& path, bool whole) {
  const CString shown = ShownPath(path);
  // Without a slash ReverseFind gives -1, so Mid starts at 0 and keeps the whole name.
  return whole ? shown : shown.Mid(shown.ReverseFind('/') + 1);
}

CString DocumentsText(LPCVOID record, bool includePath) {
  const AttachDocList documents = ReadUserData(record).GetAttachDocList();
  if (documents.GetCount() == 0) return LoadResourceString(32923);
  const CString separator = LoadResourceString(32960);
  CString text;
  for (int i = 0; i < documents.GetCount(); ++i) {
    const AttachDoc doc = documents.GetAt(i);
    if (i) text += separator;
    // A document of kind 0 is shown by a fixed word and its path is not used.
    text += doc.kind == 0 ? LoadResourceString(57408) : LastComponent(doc.path, includePath);
  }
  return text;
}

CString CoverText(LPCVOID record, bool includePath) {
  // Indexed by the cover choice 0 to 3, so the order of these ids matters. A choice of -1 means
  // the record's cover file names the cover, and other values leave the cell empty.
  static const UINT words[] = {32811, 32810, 32813, 32812};
  const int choice = ReadUserData(record).GetTrailingValue();
  if (choice >= 0 && choice <= 3) return LoadResourceString(words[choice]);
  if (choice != -1) return CString();
  const CString file = RecordText(record, FaxText::kCoverFile);
  return file.IsEmpty() ? LoadResourceString(32814) : LastComponent(file, includePath);
}

// Takes the difference in 64 bits and returns its sign alone, since narrowing it to int could lose
// it: 4294967296 would become 0.
int Sign(long long d) { return d < 0 ? -1 : d > 0 ? 1 : 0; }
// Compares byte by byte and so by case: "Zebra" sorts before "apple".
int CompareText(const CString& a, const CString& b) { return Sign(std::strcmp(a, b)); }

}  // namespace

// Works in one pass and does not scan inserted text again, so a name that contains "%2" stays as
// it is. "%1 (%2)" with "Ann" and "555" gives "Ann (555)"; a "%3" with two arguments is copied
// unchanged.
CString FillPattern(const CString& pattern, std::initializer_list<CString> args) {
  CString out;
  for (int i = 0; i < pattern.GetLength(); ++i) {
    const int n = i + 1 < pattern.GetLength() ? pattern[i + 1] - '1' : -1;
    if (pattern[i] == '%' && n >= 0 && n < int(args.size())) {
      out += *(args.begin() + n);
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

FaxListPreferences FaxListPreferences::Read() {
  CWinApp* app = AfxGetApp();
  FaxListPreferences p;
  if (!app) return p;
  p.displayDeleted = app->GetProfileInt("Preference", "DisplayDel", 0) == 1;
  p.includePath = app->GetProfileInt("Preference", "IncludePath", 0) == 1;
  p.includeFaxNumber = app->GetProfileInt("Preference", "IncludeFaxNum", 1) == 1;
  return p;
}

UINT FaxColumnCaptionId(DWORD bit, bool sentList) {
  switch (bit) {
    case kColumnStatus: return 32820;
    case kColumnDate: return 32821;
    case kColumnParty: return sentList ? 32822 : 32823;
    case kColumnPages: return 32824;
    case kColumnSize: return 32845;
    case kColumnDocuments: return 32848;
    case kColumnCover: return 32885;
    default: return 0;
  }
}

// The position counts shown columns in bit order, not in the order the user dragged them to. With
// mask 29 (1, 4, 8 and 16), position 1 gives 4. A negative position or one past the last column
// gives 0.
DWORD FaxColumnBitAt(DWORD mask, int position) {
  for (DWORD bit = 1; bit <= kColumnCover; bit <<= 1)
    if (mask & bit) {
      if (position == 0) return bit;
      --position;
    }
  return 0;
}

CString FaxColumnText(LPCVOID record, DWORD bit, const FaxListPreferences& preferences) {
  CString text;
  switch (bit) {
    case kColumnStatus: return GetFaxStatusText(record);
    case kColumnDate: return FormatFaxRecordDateTime(record);
    case kColumnParty: {
      // Received faxes show the sending side, and the fax number preference does not affect them.
      if (RecordGet(record, fsr::kLog) == kLogReceived) return FormatStationAndName(record);
      const CString name = RecordText(record, FaxText::kDestName);
      if (!preferences.includeFaxNumber) return name;
      return FillPattern(LoadResourceString(32844), {name, RecordText(record, FaxText::kDestFax)});
    }
    case kColumnPages: text.Format("%d", int(RecordGet(record, fsr::kTotalPages))); return text;
    case kColumnSize: {
      const long size = GetFaxRecordSize(record);
      // Rounds up to whole units of 1024 bytes: 1 and 1024 bytes both give 1, 1025 gives 2, and 0
      // stays 0.
      text.Format(LoadResourceString(32959), (size + 1023) / 1024);
      return text;
    }
    case kColumnDocuments: return DocumentsText(record, preferences.includePath);
    case kColumnCover: return CoverText(record, preferences.includePath);
    default: return text;
  }
}

// The key borrows the record pointer, so the record must outlive it. For the text columns the
// number stays 0 and the comparison reads the record.
FaxSortKey MakeFaxSortKey(LPCVOID record, DWORD bit) {
  FaxSortKey key{record, 0};
  switch (bit) {
    case kColumnDate: key.number = FaxRecordDateKey(record); break;
    case kColumnPages: key.number = RecordGet(record, fsr::kTotalPages); break;
    case kColumnSize: key.number = GetFaxRecordSize(record); break;
    default: break;
  }
  return key;
}

int CompareFaxSortKeys(const FaxSortKey& a, const FaxSortKey& b, DWORD bit) {
  switch (bit) {
    case kColumnStatus: return CompareText(GetFaxStatusText(a.record), GetFaxStatusText(b.record));
    case kColumnDate: case kColumnPages: case kColumnSize: return Sign(a.number - b.number);
    case kColumnParty: return CompareText(RecordText(a.record, FaxText::kDestName), RecordText(b.record, FaxText::kDestName));
    // Documents and covers sort by the stored record texts rather than the cell texts, so the path
    // preference does not change their order.
    case kColumnDocuments: return CompareText(RecordText(a.record, FaxText::kFileList), RecordText(b.record, FaxText::kFileList));
    case kColumnCover: return CompareText(RecordText(a.record, FaxText::kCoverFile), RecordText(b.record, FaxText::kCoverFile));
    default: return 0;
  }
}
