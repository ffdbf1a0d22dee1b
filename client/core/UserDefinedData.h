// The job user-data text: one line of 23 comma-separated fields that the server stores with every
// job record and hands back unchanged. The first seven fields are read by the server and its
// engine too (the engine takes the colour flag from field 6), so the format is fixed: fields are
// neither quoted nor escaped, and lists inside a field are joined with "+".
#pragma once

#include <vector>

#include "client/core/JobDocuments.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/oledatetime.h"

// Index of the last field; Parse(text, kLastUserDataField) reads the whole text.
inline constexpr int kLastUserDataField = 22;

// The entries of a "+"-joined list ("" gives none, "a+" gives "a" and "").
std::vector<CString> SplitPlus(const CString& list);

// The page files of a "+"-joined list of last-page names: each entry's last three characters are
// the hexadecimal index N of its last page, and it stands for the names 000 to N of the rest. An
// entry ending in "tif" is one file name as it stands; an entry too short or not ending in hex
// digits stands for nothing.
void ExpandPageFileNames(const CString& list, std::vector<CString>& files);

// The page files of one last-page name (without the "tif" rule).
std::vector<CString> ExpandLastPageName(const CString& entry);

// Whether a text can be stored in a field of the user-data text: a "," or "+" in it would shift
// every later field.
bool IsStorableInUserData(const CString& text);

class UserDefinedDataBase {
 public:
  UserDefinedDataBase() { ClearBase(); }
  virtual ~UserDefinedDataBase() = default;

  // Reads the fields 0 to lastField (fewer when the text ends first); a field not reached keeps
  // its cleared value.
  virtual void Parse(const CString& text, int lastField);
  virtual void Clear();

  void SetDeleted(bool deleted) { Deleted = deleted ? 1 : 0; }
  bool IsDeleted() const { return Deleted != 0; }
  void SetViewed(bool viewed) { Viewed = viewed ? 1 : 0; }
  bool IsViewed() const { return Viewed != 0; }
  bool IsColorFax() const { return ColorFax != 0; }
  void SetColorFax(int colour) { ColorFax = colour; }
  int GetFlagB() const { return FlagB; }
  void SetFlagB(int value) { FlagB = value; }
  long GetFaxSize() const { return FaxSize; }
  void SetFaxSize(long size) { FaxSize = size; }
  const CString& GetPageNames() const { return PageNames; }
  const std::vector<CString>& GetPageFiles() const { return PageFiles; }

 protected:
  void ClearBase();

  BYTE Deleted = 0;
  BYTE Viewed = 0;
  int ColorFax = 0;
  int FlagB = 0;
  CString PageNames;
  std::vector<CString> PageFiles;
  long FaxSize = 0;
};

class UserDefinedData : public UserDefinedDataBase {
 public:
  UserDefinedData() { ClearDerived(); }

  void Parse(const CString& text, int lastField) override;
  void Clear() override;
  CString Format() const;

  void SetTrailingValue(int value) { TrailingValue = value; }
  int GetTrailingValue() const { return TrailingValue; }
  // FALSE, and nothing changed, when a path, work path or page file holds "," or "+".
  BOOL SetAttachDocList(const AttachDocList& documents);
  AttachDocList GetAttachDocList() const { return Documents; }
  int GetDocumentCount() const { return Documents.GetCount(); }
  void SetLogoSettings(const SLogoSettings& logo) { Logo = logo; }
  SLogoSettings GetLogoSettings() const { return Logo; }
  CString GetComposedLogo() const { return Logo.Logo; }
  void SetDateTime(const COleDateTime& when) { DateTime = when; }
  COleDateTime GetDateTime() const { return DateTime; }

 private:
  void ClearDerived();

  AttachDocList Documents;
  DWORD Extra = 0;
  SLogoSettings Logo;
  COleDateTime DateTime;
  int TrailingValue = -1;
};
