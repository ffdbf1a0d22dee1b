/*
 * Checks the list of documents attached to a fax: the "+" separated texts built from it, the
 * merging of conversion results, and which files disappear with a document. The first tests work
 * on paths that need not exist. Those on DocumentFiles create real files in the data folders,
 * because whether a file is deleted depends on the document's kind, the folder it lies in and the
 * jobs in the log that still use it.
 */
#include <gtest/gtest.h>

#include <string>

#include "client/core/FaxRecordServices.h"
#include "client/core/tests/RecordFixture.h"
#include "client/sending/AttachDocList.h"
#include "tools/testmain/vx_test.h"

namespace vx::client::testing {
namespace {

AttachDoc Doc(const char* path, int kind, BYTE colour = 0) {
  AttachDoc doc(path, kind);
  doc.isColour = colour;
  return doc;
}

TEST(AttachDocList, EmptyListGivesEmptyTextsAndZeroSums) {
  const AttachDocList list;
  EXPECT_STREQ(list.GetFlagString(), "");
  EXPECT_STREQ(list.GetWorkPathString(), "");
  EXPECT_STREQ(list.GetPathString(), "");
  EXPECT_STREQ(list.GetKindString(), "");
  EXPECT_EQ(list.GetPageFileCount(), 0);
  EXPECT_EQ(list.GetTotalPageFileSize(), 0u);
  EXPECT_FALSE(list.HasColourDocument());
}

TEST(AttachDocList, KindTextEndsInItsSeparatorAndFlagTextDoesNot) {
  AttachDocList list;
  AttachDoc user = Doc("/a/x.txt", kDocUserFile);
  user.workPath = "/w/1";
  list.Append(user);
  EXPECT_EQ(list.AddDocument("/a/scan.tif", kDocScanned), 2);
  // Two equal swaps restore the order, so the texts below also show that swapping loses nothing.
  list.SwapDocuments(0, 1);
  list.SwapDocuments(0, 1);
  AttachDocList colour;
  colour.Append(Doc("/a", 1));
  colour.Append(Doc("/b", 2, 1));
  EXPECT_STREQ(list.GetKindString(), "1+3+");
  EXPECT_STREQ(colour.GetFlagString(), "0+1");
  EXPECT_STREQ(list.GetPathString(), "/a/x.txt+/a/scan.tif");
  // An empty work path keeps its place, so entries still match their documents by position: "/w/1"
  // and "" give "/w/1+".
  EXPECT_STREQ(list.GetWorkPathString(), "/w/1+");
  EXPECT_EQ(list.GetScannedCount(), 1);
  EXPECT_FALSE(list.HasColourDocument());
  EXPECT_TRUE(colour.HasColourDocument());
  const AttachDoc added = list.GetAt(1);
  EXPECT_EQ(added.needsConversion, 1);
  EXPECT_EQ(added.colourPageCount, 0u);
}

TEST(AttachDocList, SwapExchangesTwoDocuments) {
  AttachDocList list;
  for (const char* p : {"/a", "/b", "/c"}) list.AddDocument(p, kDocUserFile);
  list.SwapDocuments(0, 2);
  EXPECT_STREQ(list.GetPathString(), "/c+/b+/a");
}

TEST(AttachDocList, UpdateFromPrefersAnExactPathOverOneDifferingInCase) {
  AttachDocList mine;
  mine.AddDocument("/Home/Letter.TXT", kDocUserFile);
  mine.AddDocument("/home/only-case.txt", kDocUserFile);
  mine.AddDocument("/home/unmatched.txt", kDocUserFile);
  AttachDocList converted;
  AttachDoc caseTwin = Doc("/home/letter.txt", kDocPrinted);
  caseTwin.workPath = "/w/wrong";
  AttachDoc exact = Doc("/Home/Letter.TXT", kDocPrinted, 1);
  exact.workPath = "/w/right";
  exact.pageFiles = {"/c/p.000", "/c/p.001"};
  exact.colourPageCount = 2;
  exact.needsConversion = 0;
  AttachDoc other = Doc("/HOME/ONLY-CASE.TXT", kDocConverted);
  other.workPath = "/w/case";
  // The twin differing in case goes in ahead of the exact match, so a search that stopped at the
  // first case-insensitive hit would take "/w/wrong".
  converted.Append(caseTwin);
  converted.Append(exact);
  converted.Append(other);

  mine.UpdateFrom(converted);
  EXPECT_EQ(mine.GetAt(0), exact);
  EXPECT_EQ(mine.GetAt(1), other);
  // A document without a counterpart in the converted list keeps its own kind and its empty work
  // path.
  EXPECT_STREQ(mine.GetAt(2).workPath, "");
  EXPECT_EQ(mine.GetAt(2).kind, kDocUserFile);
}

TEST(AttachDocList, ResetConversionsKeepsOnlyBlackAndWhiteReadyDocuments) {
  AttachDocList list;
  // The pairs are kind and colour flag. Kind 0 without colour alone keeps its conversion, so the
  // work paths "/w", "" and "" join to "/w++" and one page file of three is left.
  for (auto [kind, colour] : {std::pair{0, 0}, {0, 1}, {2, 0}}) {
    AttachDoc doc = Doc("/s", kind, BYTE(colour));
    doc.workPath = "/w";
    doc.pageFiles = {"/p.000"};
    list.Append(doc);
  }
  list.ResetConversions();
  EXPECT_STREQ(list.GetWorkPathString(), "/w++");
  EXPECT_EQ(list.GetPageFileCount(), 1);
}

class DocumentFiles : public RecordFixture {
 protected:
  // The name is appended directly, so the folder has to end in its own separator.
  static std::string In(const CString& folder, const char* name) { return std::string(folder.GetString()) + name; }
};

TEST_F(DocumentFiles, RemovingAScannedPageWithKeepFilesLeavesItAlone) {
  const std::string scan = Touch(In(GetScannedFolder(), "scan1.tif"));
  AttachDocList list;
  list.AddDocument(scan.c_str(), kDocScanned);
  list.RemoveAt(0, 7, 1);
  EXPECT_EQ(list.GetCount(), 0);
  // With files kept, the scanned count stays at 1 although the list is empty, so it cannot be read
  // as the number of scanned documents in the list.
  EXPECT_EQ(list.GetScannedCount(), 1);
  EXPECT_TRUE(Exists(scan));
}

TEST_F(DocumentFiles, RemovingDeletesByKindOnlyUnusedFilesInsideTheDataFolders) {
  const std::string scan = Touch(In(GetScannedFolder(), "scan2.tif"));
  // The five bytes written here are the whole page file total checked below, as no other document
  // in that test lists page files.
  const std::string scanPage = Touch(In(GetColorFolder(), "scan2.000"), "12345");
  const std::string work = Touch(In(GetImagingWorkFolder(), "user.tif"));
  const std::string shared = Touch(In(GetImagingWorkFolder(), "shared.tif"));
  const std::string outside = Touch(vx::test::Root() + "/tmp/outside.tif");
  const std::string earlier = Touch(In(GetSendingFolder(), "earlier.tif"));
  // Another job in the log still sends the shared work file.
  fake_.Store(MakeJob({.id = 9, .log = 1, .fileList = shared}));

  AttachDocList list;
  AttachDoc scanned = Doc(scan.c_str(), kDocScanned);
  scanned.pageFiles = {scanPage.c_str()};
  list.Append(scanned);
  AttachDoc user = Doc("/home/u/letter.doc", kDocUserFile);
  user.workPath = work.c_str();
  list.Append(user);
  // This work file lies in the same folder as the user document's, which is deleted; the job
  // stored above is what keeps it.
  AttachDoc printed = Doc("/home/u/other.doc", kDocPrinted);
  printed.workPath = shared.c_str();
  list.Append(printed);
  AttachDoc foreign = Doc("/home/u/x.doc", kDocConverted);
  foreign.workPath = outside.c_str();
  list.Append(foreign);
  // Here the document's own path lies inside a data folder and no job is stored for it, so its
  // kind is what protects the file.
  list.Append(Doc(earlier.c_str(), kDocEarlierFax));
  EXPECT_EQ(list.GetTotalPageFileSize(), 5u);

  while (list.GetCount()) list.RemoveAt(0, 7, 0);
  // Unlike removal with files kept, deleting the scan brings the scanned count back down.
  EXPECT_EQ(list.GetScannedCount(), 0);
  EXPECT_FALSE(Exists(scan));
  EXPECT_FALSE(Exists(scanPage));
  EXPECT_FALSE(Exists(work));
  EXPECT_TRUE(Exists(shared)) << "used by job 9";
  EXPECT_TRUE(Exists(outside)) << "outside the data folders";
  EXPECT_TRUE(Exists(earlier)) << "an earlier fax owns its pages";
}

TEST_F(DocumentFiles, RemoveAllDeletesWorkFilesExceptOfReadyDocuments) {
  const std::string ready = Touch(In(GetImagingWorkFolder(), "ready.tif"));
  const std::string made = Touch(In(GetImagingWorkFolder(), "made.tif"));
  AttachDocList list;
  // Both work files lie in the same folder and belong to no stored job, so the kind alone decides:
  // the converted document's file stays and the scanned one's goes.
  AttachDoc a = Doc("/s/a", kDocConverted);
  a.workPath = ready.c_str();
  AttachDoc b = Doc("/s/b", kDocScanned);
  b.workPath = made.c_str();
  list.Append(a);
  list.Append(b);
  list.RemoveAll(TRUE);
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetScannedCount(), 0);
  EXPECT_TRUE(Exists(ready));
  EXPECT_FALSE(Exists(made));
}

}  // namespace
}  // namespace vx::client::testing
