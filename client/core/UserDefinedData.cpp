/*
 * Reads and writes the comma-separated text that holds a fax's flags, page names, logo, time and
 * documents. UserDefinedDataBase::Parse takes fields 1 to 6, and UserDefinedData::Parse adds the
 * later ones and rebuilds the document list; Format writes all 23 fields back in the same
 * positions. Some fields are themselves lists joined by "+", in which entry i belongs to document
 * i. A comma or plus inside a stored text would therefore shift what follows, which is why
 * SetAttachDocList refuses such texts.
 */
#include "client/core/UserDefinedData.h"

#include <cctype>
#include <cstdlib>

#include "shared/PageFileName.h"

namespace {

// The fields of the text up to lastField, as the walk collects them: a text of n commas has n + 1
// fields, the last of which may be empty.
std::vector<CString> SplitFields(const CString& text, int lastField) {
  // Stops once lastField + 1 fields are collected: with lastField 4, "1,0,1,20,a,1" gives the five
  // fields up to "a". An empty text gives one empty field.
  std::vector<CString> fields;
  CString field;
  const int length = text.GetLength();
  for (int i = 0; i <= length && static_cast<int>(fields.size()) <= lastField; ++i) {
    // The end of the text closes a field just as a comma does, so the last one is not lost.
    if (i == length || text[i] == ',') {
      fields.push_back(field);
      field = CString();
    } else {
      field += text[i];
    }
  }
  return fields;
}

// A list that ends in its separator ("2+1+") has no entry after the last "+".
std::vector<CString> SplitTerminated(const CString& list) {
  std::vector<CString> parts = SplitPlus(list);
  // Only one empty entry is dropped; empty entries further in stay, so that the positions still
  // match the documents.
  if (!parts.empty() && parts.back().IsEmpty()) parts.pop_back();
  return parts;
}

}  // namespace

std::vector<CString> SplitPlus(const CString& list) {
  std::vector<CString> parts;
  // An empty list has no entries, not one empty entry. Otherwise empty parts are kept: "a++b"
  // gives "a", "" and "b".
  if (list.IsEmpty()) return parts;
  int start = 0;
  for (;;) {
    int plus = list.Find('+', start);
    if (plus < 0) {
      parts.push_back(list.Mid(start));
      return parts;
    }
    parts.push_back(list.Mid(start, plus - start));
    start = plus + 1;
  }
}

// The last three characters are the number of the last page in hexadecimal, and pages count from
// 0. "job002" stands for the base "job" with pages 0, 1 and 2, and "job01f" for 32 pages. An entry
// that is too short or does not end in three hex digits gives no names.
std::vector<CString> ExpandLastPageName(const CString& entry) {
  std::vector<CString> names;
  const int length = entry.GetLength();
  if (length < 3) return names;
  unsigned last = 0;
  for (int i = length - 3; i < length; ++i) {
    // isxdigit is undefined for negative values, which a plain char above 0x7F may have.
    const unsigned char c = static_cast<unsigned char>(entry[i]);
    if (!std::isxdigit(c)) return names;
    last = last * 16 + (std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10);
  }
  const std::string base = entry.Left(length - 3).GetString();
  for (unsigned page = 0; page <= last; ++page)
    names.push_back(CString(vx::shared::PageFileName(base, page).c_str()));
  return names;
}

void ExpandPageFileNames(const CString& list, std::vector<CString>& files) {
  for (const CString& entry : SplitPlus(list)) {
    // An entry ending in "tif" names a file itself and is taken whole; "tif" is not hexadecimal,
    // so expanding it would give nothing. Names are added to what `files` already holds.
    if (entry.GetLength() >= 3 && entry.Right(3) == "tif") {
      files.push_back(entry);
      continue;
    }
    for (const CString& name : ExpandLastPageName(entry)) files.push_back(name);
  }
}

bool IsStorableInUserData(const CString& text) { return text.FindOneOf(",+") < 0; }

// --- the seven base fields -----------------------------------------------------------------------

void UserDefinedDataBase::ClearBase() {
  Deleted = 0;
  Viewed = 0;
  ColorFax = 0;
  FlagB = 0;
  PageNames = CString();
  PageFiles.clear();
  FaxSize = 0;
}

void UserDefinedDataBase::Clear() { ClearBase(); }

void UserDefinedDataBase::Parse(const CString& text, int lastField) {
  // Everything is reset first, so fields that a short text lacks keep their cleared values and
  // nothing remains of an earlier record.
  Clear();
  const std::vector<CString> fields = SplitFields(text, lastField);
  // Field 0 is passed over; Format writes a constant 1 there.
  for (size_t index = 0; index < fields.size() && index <= 6; ++index) {
    const CString& f = fields[index];
    switch (index) {
      case 1:
        // A flag counts only when it is exactly one character long; otherwise it stays 0.
        if (f.GetLength() == 1) Deleted = std::atoi(f) != 0;
        break;
      case 2:
        if (f.GetLength() == 1) Viewed = std::atoi(f) != 0;
        break;
      case 3:
        if (f.GetLength() > 1) FaxSize = std::atol(f);
        break;
      case 4:
        PageNames = f;
        break;
      case 5:
        ColorFax = std::atoi(f) == 1;
        break;
      case 6:
        FlagB = std::atoi(f) == 1;
        break;
      default:
        break;
    }
  }
  if (fields.size() > 4) {
    for (const CString& entry : SplitPlus(PageNames))
      for (const CString& name : ExpandLastPageName(entry)) PageFiles.push_back(name);
  }
}

// --- the whole text ------------------------------------------------------------------------------

void UserDefinedData::ClearDerived() {
  Documents.RemoveAll(FALSE);
  Extra = 0;
  Logo.Reset();
  DateTime = COleDateTime(0.0);
  // -1 marks the value as not read; Format writes it out again as it stands.
  TrailingValue = -1;
}

void UserDefinedData::Clear() {
  ClearBase();
  ClearDerived();
}

void UserDefinedData::Parse(const CString& text, int lastField) {
  ClearDerived();
  UserDefinedDataBase::Parse(text, lastField);

  // The text is split again because the base class keeps no fields.
  const std::vector<CString> fields = SplitFields(text, lastField);
  auto field = [&](size_t index) { return index < fields.size() ? fields[index] : CString(); };
  if (fields.size() > 8) Logo.OriginalLogo = fields[8];
  if (fields.size() > 9) Logo.LogoPosition = std::atoi(fields[9]);
  if (fields.size() > 10) Logo.Center = std::atoi(fields[10]) != 0;
  if (fields.size() > 11) Logo.Rotation = std::atoi(fields[11]);
  if (fields.size() > 12) Logo.Logo = fields[12];
  // The time is set only when all six parts, fields 13 to 18, were read.
  if (fields.size() > 18) {
    int part[6];
    for (int i = 0; i < 6; ++i) part[i] = std::atoi(fields[13 + static_cast<size_t>(i)]);
    DateTime.SetDateTime(part[0], part[1], part[2], part[3], part[4], part[5]);
  }
  if (fields.size() > 21) TrailingValue = std::atoi(fields[21]);

  // A caller that wants only the first fields gets no documents. With lastField 5 or 6 the list
  // stays empty too, because the paths are in field 7.
  if (lastField < 5) return;
  const std::vector<CString> pages = SplitPlus(field(4));
  const std::vector<CString> paths = SplitPlus(field(7));
  const std::vector<CString> kinds = SplitTerminated(field(19));
  const std::vector<CString> flags = SplitPlus(field(20));
  const std::vector<CString> work = SplitPlus(field(22));
  // The paths decide how many documents there are; shorter lists are filled with defaults. Paths
  // "a.doc+b.doc" with kinds "2+" and flags "1" give a colour document of kind 2 and one of kind 5
  // without colour.
  for (size_t i = 0; i < paths.size(); ++i) {
    AttachDoc doc;
    doc.path = paths[i];
    doc.kind = i < kinds.size() ? std::atoi(kinds[i]) : 5;
    doc.workPath = i < work.size() ? work[i] : CString();
    // Not read from the text: each document parsed is marked this way.
    doc.needsConversion = 1;
    doc.isColour = i < flags.size() && flags[i] == "1";
    if (i < pages.size()) doc.pageFiles = ExpandLastPageName(pages[i]);
    if (doc.isColour) doc.colourPageCount = static_cast<UINT>(doc.pageFiles.size());
    Documents.Append(doc);
  }
}

// Every text is checked before the list is assigned, so a refusal leaves Documents as it was.
BOOL UserDefinedData::SetAttachDocList(const AttachDocList& documents) {
  for (int i = 0; i < documents.GetCount(); ++i) {
    const AttachDoc& doc = documents.GetAt(i);
    if (!IsStorableInUserData(doc.path) || !IsStorableInUserData(doc.workPath)) return FALSE;
    for (const CString& page : doc.pageFiles)
      if (!IsStorableInUserData(page)) return FALSE;
  }
  Documents = documents;
  return TRUE;
}

CString UserDefinedData::Format() const {
  // A record read without documents (a received fax) keeps the page names it was read with.
  CString pageNames = Documents.GetCount() ? CString() : PageNames;
  for (int i = 0; i < Documents.GetCount(); ++i) {
    // The separator is written even for a document without pages, so that later entries keep their
    // place: last pages "job002" and none give "job002+".
    if (i) pageNames += '+';
    const AttachDoc& doc = Documents.GetAt(i);
    // The last name is enough, since ExpandLastPageName rebuilds the earlier ones from its number;
    // the pages must therefore be in ascending order.
    if (!doc.pageFiles.empty()) pageNames += doc.pageFiles.back();
  }
  CString text;
  // The order here is the field numbering that both Parse methods rely on: page names are field 4,
  // paths 7, the time 13 to 18, kinds 19 and work paths 22. A field put in between would shift all
  // the later ones.
  text.Format("%d,%d,%d,%d,%s,%d,%d,%s,%s,%d,%d,%d,%s,%d,%d,%d,%d,%d,%d,%s,%s,%d,%s", 1, Deleted, Viewed,
              static_cast<int>(FaxSize), pageNames.GetString(), ColorFax, FlagB,
              Documents.GetPathString().GetString(), Logo.OriginalLogo.GetString(), Logo.LogoPosition,
              Logo.Center, Logo.Rotation, Logo.Logo.GetString(), DateTime.GetYear(), DateTime.GetMonth(),
              DateTime.GetDay(), DateTime.GetHour(), DateTime.GetMinute(), DateTime.GetSecond(),
              Documents.GetKindString().GetString(), Documents.GetFlagString().GetString(), TrailingValue,
              Documents.GetWorkPathString().GetString());
  return text;
}
