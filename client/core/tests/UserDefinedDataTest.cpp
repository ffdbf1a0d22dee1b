/*
 * Checks the comma-separated record that describes a fax job, by parsing text, changing values
 * through setters and comparing the formatted result. Parse takes the zero-based index of the last
 * field to read, so a record can be read in part; 22 is the last field used here. Inside a field a
 * plus sign separates the entries of several documents. Page files are written as the last page's
 * name only and expanded into the full list on reading, which is why several tests compare both
 * forms.
 */
#include <gtest/gtest.h>

#include "client/core/UserDefinedData.h"

namespace {

// Converts to standard strings, so that the lists compare by content with plain literals.
std::vector<std::string> Strings(const std::vector<CString>& v) {
  std::vector<std::string> out;
  for (const CString& s : v) out.emplace_back(s.GetString());
  return out;
}

TEST(UserDefinedData, ClearedDeletedRecordHasTheStoredLayout) {
  UserDefinedData data;
  data.SetDeleted(true);
  // The date fields 1899,12,30,0,0,0 are the zero value of COleDateTime, which is what a record
  // without a date carries.
  EXPECT_STREQ(data.Format(), "1,1,0,0,,0,0,,,1,1,0,,1899,12,30,0,0,0,,,-1,");
}

struct ParseCase {
  const char* text;
  int lastField;
  bool deleted;
  bool viewed;
  long size;
  std::vector<std::string> pageFiles;
};

class UserDataParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(UserDataParse, ReadsTheLeadingFields) {
  const ParseCase& c = GetParam();
  UserDefinedData data;
  // The object is new for each case, so a field that Parse skips or rejects shows its initial
  // value: in "1,1,0,7" the size stays 0 although the text says 7.
  data.Parse(c.text, c.lastField);
  EXPECT_EQ(data.IsDeleted(), c.deleted);
  EXPECT_EQ(data.IsViewed(), c.viewed);
  EXPECT_EQ(data.GetFaxSize(), c.size);
  EXPECT_EQ(Strings(data.GetPageFiles()), c.pageFiles);
}

// The three-digit ending is read as hexadecimal and counted from zero: .002 gives three names, and
// .010 is 16 and gives seventeen.
INSTANTIATE_TEST_SUITE_P(
    Cases, UserDataParse,
    ::testing::Values(
        // Flags are taken only from one-character fields.
        ParseCase{"1,10,1,0", 22, false, true, 0, {}},
        // The size only from a field longer than one character.
        ParseCase{"1,1,0,7", 22, true, false, 0, {}},
        ParseCase{"1,0,1,12345", 22, false, true, 12345, {}},
        // The last page's name stands for pages 000 to 002, in its own folder.
        ParseCase{"1,0,0,0,/d/sending/tx4a.002,0,0", 22, false, false, 0,
                  {"/d/sending/tx4a.000", "/d/sending/tx4a.001", "/d/sending/tx4a.002"}},
        // Reading up to the size leaves the page files alone.
        ParseCase{"1,1,1,4096,/d/p.001,0,0", 3, true, true, 4096, {}},
        // Entries too short or without a hexadecimal end stand for nothing.
        ParseCase{"1,0,0,0,ab+x.tif+q.zz1,0,0", 22, false, false, 0, {}},
        // Page 16 is "010": the same three digits every writer uses.
        ParseCase{"1,0,0,0,p.010", 22, false, false, 0,
                  {"p.000", "p.001", "p.002", "p.003", "p.004", "p.005", "p.006", "p.007", "p.008", "p.009",
                   "p.00a", "p.00b", "p.00c", "p.00d", "p.00e", "p.00f", "p.010"}}));

TEST(UserDefinedData, KindsFieldEndsInItsSeparator) {
  UserDefinedData data;
  // The page field starts with a plus sign, so the first document has no page files and /s/a.001
  // belongs to the second. The kinds "2+1+" end in a separator, which must not produce a third
  // document, while the colour flags "0+1" have none at the end.
  data.Parse("1,0,0,0,+/s/a.001,0,0,/s/x.txt+/s/a.bmp,,1,1,0,,2026,12,12,10,20,30,2+1+,0+1,-1,+/s/w", 22);
  ASSERT_EQ(data.GetDocumentCount(), 2);
  AttachDocList docs = data.GetAttachDocList();
  EXPECT_EQ(docs.GetAt(0).kind, 2);
  EXPECT_EQ(docs.GetAt(1).kind, 1);
  EXPECT_EQ(docs.GetAt(0).isColour, 0);
  EXPECT_EQ(docs.GetAt(1).isColour, 1);
  EXPECT_TRUE(docs.GetAt(0).pageFiles.empty());
  EXPECT_EQ(Strings(docs.GetAt(1).pageFiles), (std::vector<std::string>{"/s/a.000", "/s/a.001"}));
  EXPECT_STREQ(docs.GetAt(1).workPath, "/s/w");
}

TEST(UserDefinedData, DateIsAppliedOnlyOnceAllSixPartsAreRead) {
  const char* text = "1,0,0,0,,0,0,,,1,1,0,,2026,3,4,5,6,7,,,-1,";
  UserDefinedData upToMinute;
  // Fields 13 to 18 hold year, month, day, hour, minute and second. Stopping at 17 leaves out the
  // seconds, so the date must keep its zero value and not become a partly filled one.
  upToMinute.Parse(text, 17);
  EXPECT_EQ(upToMinute.GetDateTime(), COleDateTime(0.0));
  UserDefinedData whole;
  whole.Parse(text, 22);
  EXPECT_EQ(whole.GetDateTime(), COleDateTime(2026, 3, 4, 5, 6, 7));
}

TEST(UserDefinedData, TwoDocumentJobWithLogoAndDateRoundTrips) {
  AttachDocList docs;
  AttachDoc text("/r/sending/letter.txt", 0);
  text.workPath = "/r/pixolane/w1";
  AttachDoc image("/r/sending/scan.tif", 2);
  // Only the last of these names is written, as s1.002, behind an empty entry for the text
  // document, which has no pages. Reading has to rebuild all three names from it.
  image.pageFiles = {"/r/sending/s1.000", "/r/sending/s1.001", "/r/sending/s1.002"};
  image.isColour = 1;
  docs.Append(text);
  docs.Append(image);
  SLogoSettings logo;
  logo.OriginalLogo = "/r/color/logo.bmp";
  logo.LogoPosition = 3;
  logo.Center = 0;
  logo.Rotation = 90;
  logo.Logo = "/r/color/logo_c.bmp";

  UserDefinedData data;
  ASSERT_TRUE(data.SetAttachDocList(docs));
  data.SetLogoSettings(logo);
  data.SetDateTime(COleDateTime(2026, 12, 13, 0, 5, 9));
  data.SetTrailingValue(4);
  const CString first = data.Format();
  EXPECT_STREQ(first,
               "1,0,0,0,+/r/sending/s1.002,0,0,/r/sending/letter.txt+/r/sending/scan.tif,/r/color/logo.bmp,3,0,90,"
               "/r/color/logo_c.bmp,2026,12,13,0,5,9,0+2+,0+1,4,/r/pixolane/w1+");

  UserDefinedData read;
  read.Parse(first, kLastUserDataField);
  // Formatting the parsed copy must give the identical text, so a field that is lost or changed in
  // either direction shows up here.
  EXPECT_STREQ(read.Format(), first);
  EXPECT_EQ(read.GetLogoSettings(), logo);
  EXPECT_EQ(Strings(read.GetAttachDocList().GetAt(1).pageFiles), Strings(image.pageFiles));
}

// A comma in a name would start a new field and a plus sign a new document, so SetAttachDocList
// refuses both. The refused lists leave the object without documents.
TEST(UserDefinedData, RefusesDocumentNamesThatWouldShiftTheFields) {
  UserDefinedData data;
  AttachDocList docs;
  docs.Append(AttachDoc("/home/u/Smith, J.doc", 1));
  EXPECT_FALSE(data.SetAttachDocList(docs));
  AttachDocList plus;
  plus.Append(AttachDoc("/home/u/a+b.txt", 0));
  EXPECT_FALSE(data.SetAttachDocList(plus));
  EXPECT_EQ(data.GetDocumentCount(), 0);
}

TEST(UserDefinedData, ReceivedFaxKeepsItsPageNamesWhenWrittenAgain) {
  UserDefinedData data;
  // rx01.003 stands for four pages. Changing the viewed flag and the size must leave that single
  // name, and the other fields, as they were read.
  data.Parse("1,0,0,0,/r/received/rx01.003,1,0,,,1,1,0,,1899,12,30,0,0,0,,,-1,", kLastUserDataField);
  data.SetViewed(true);
  data.SetFaxSize(80000);
  EXPECT_STREQ(data.Format(), "1,0,1,80000,/r/received/rx01.003,1,0,,,1,1,0,,1899,12,30,0,0,0,,,-1,");
}

TEST(ExpandPageFileNames, TifEntriesStandAsTheyAre) {
  std::vector<CString> files;
  // Results follow the order of the entries: one name from the .tif entry, then two from .001.
  ExpandPageFileNames("/a/doc.tif+/a/p.001", files);
  EXPECT_EQ(Strings(files), (std::vector<std::string>{"/a/doc.tif", "/a/p.000", "/a/p.001"}));
}

}  // namespace
