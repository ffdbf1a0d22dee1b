// The block list file: what the client writes, what other tools write, lookups, and a list the
// user may read but not write.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "client/records/BlockList.h"
#include "client/records/tests/PhoneBookFixture.h"
#include "tools/testmain/vx_test.h"

namespace vx::client::testing {
namespace {

namespace fs = std::filesystem;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Each helper builds its own csvBlockList, so what Read returns comes from the file and not from
// state kept by the object that wrote it.
class BlockListFile : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = vx::test::Root() + "/blocklist";
    fs::create_directories(folder_);
    path_ = folder_ + "/" + kBlockListFileName;
  }
  void TearDown() override {
    // Restore modes a case changed so the root can be removed.
    std::error_code ec;
    // The error code overload keeps a failure here from throwing out of the teardown.
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add, ec);
  }

  // The entries stay owned by the caller: they are allocated here, lent to WriteAll and freed
  // afterwards, whether or not the save worked.
  BOOL Write(const Pairs& pairs) {
    std::vector<FaxBlockStructure*> entries;
    for (const auto& [id, text] : pairs) entries.push_back(new FaxBlockStructure{id.c_str(), text.c_str()});
    csvBlockList list(path_.c_str());
    const BOOL ok = list.WriteAll(entries);
    FreeBlockEntries(entries);
    return ok;
  }
  Pairs Read() {
    std::vector<FaxBlockStructure*> entries;
    csvBlockList list(path_.c_str());
    list.ReadAll(entries);
    Pairs out;
    // The texts are copied out before the entries they belong to are freed.
    for (const FaxBlockStructure* e : entries) out.emplace_back(e->SenderId.str(), e->Description.str());
    FreeBlockEntries(entries);
    return out;
  }
  std::string Bytes() {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void Put(const std::string& bytes) { std::ofstream(path_, std::ios::binary) << bytes; }

  std::string folder_, path_;
};

TEST_F(BlockListFile, WritesQuotedFieldsWithCrLfAndReadsThemBack) {
  // The first three pairs each give a reason for quotes: a comma, blanks at the ends, then a quote
  // mark and a line break. The last needs none and has an empty description.
  const Pairs written = {{"ACME, Inc", "Spam"}, {" 12345 ", "pad"}, {"say \"hi\"", "two\nlines"}, {"plain", ""}};
  ASSERT_TRUE(Write(written));
  // A quote mark is doubled, a line feed inside a field is written as CR LF, and an empty
  // description still keeps its comma.
  EXPECT_EQ(Bytes(), "\"ACME, Inc\",Spam\r\n\" 12345 \",pad\r\n\"say \"\"hi\"\"\",\"two\r\nlines\"\r\nplain,\r\n");
  // Reading trims blanks around every field, quoted or not.
  EXPECT_EQ(Read(), (Pairs{{"ACME, Inc", "Spam"}, {"12345", "pad"}, {"say \"hi\"", "two\nlines"}, {"plain", ""}}));
  // The file has five line ends but four entries, as the one inside the quotes does not end a
  // record.
  EXPECT_EQ(csvBlockList(path_.c_str()).CountEntries(), 4);

  // Python's csv module reads the file as the same fields.
  int status = 0;
  // An empty newline argument stops Python from translating line ends, so it shows the CR LF that
  // Read turns into a line feed. The blanks around 12345 are visible too: they are dropped by
  // reading, not by writing.
  const std::string seen = vx::test::RunCommand(
      "python3 -c 'import csv,sys; [print(repr(r)) for r in csv.reader(open(sys.argv[1], newline=\"\"))]' " + path_,
      status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(seen,
            "['ACME, Inc', 'Spam']\n[' 12345 ', 'pad']\n['say \"hi\"', 'two\\r\\nlines']\n['plain', '']\n");
}

TEST_F(BlockListFile, ReadsWhatOtherToolsWrite) {
  int status = 0;
  vx::test::RunCommand("python3 -c 'import csv,sys; w=csv.writer(open(sys.argv[1], \"w\", newline=\"\"), "
                       "dialect=\"excel\"); w.writerows([[\"Fax, Ltd\", \"says \\\"no\\\"\"], "
                       "[\"555 1234\", \"a\\nb\", \"extra\"], [\"lone\"]])' " + path_, status);
  ASSERT_EQ(status, 0);
  // A third field is ignored, and a line with one field gets an empty description.
  EXPECT_EQ(Read(), (Pairs{{"Fax, Ltd", "says \"no\""}, {"555 1234", "a\nb"}, {"lone", ""}}));
  EXPECT_EQ(csvBlockList(path_.c_str()).CountEntries(), 3);

  // Line feeds alone, blank lines and a last line without its end.
  Put("one,first\n\ntwo,second");
  EXPECT_EQ(Read(), (Pairs{{"one", "first"}, {"two", "second"}}));
  // A damaged file: a text ends at a NUL byte.
  Put(std::string("nul\0tail,desc\r\n", 15));
  // The explicit length of 15 carries the NUL into the file. Only the rest of that field is lost:
  // the comma after "tail" still separates, so the description survives.
  EXPECT_EQ(Read(), (Pairs{{"nul", "desc"}}));
}

TEST_F(BlockListFile, LooksUpIdsAfterTrimmingTheEndIgnoringAsciiCase) {
  ASSERT_TRUE(Write({{"ABC-Fax", ""}, {"\xC3\x89tude", ""}, {"ACME, Inc", ""}}));
  // Case folding covers ASCII letters only: C3 89 and C3 A9 are the capital and small form of one
  // letter and do not match, while "TUDE" matches "tude". A leading blank is kept and prevents a
  // match, and an empty ID is not blocked.
  struct Case {
    std::string asked, trimmed;
    bool blocked;
  } cases[] = {{"abc-fax  \t", "abc-fax", true}, {"ABC-FAX", "ABC-FAX", true},  {" abc-fax", " abc-fax", false},
               {"abc-fa", "abc-fa", false},      {"acme, inc", "acme, inc", true}, {"\xC3\xA9tude", "\xC3\xA9tude", false},
               {"\xC3\x89TUDE", "\xC3\x89TUDE", true}, {"", "", false}};
  for (const Case& c : cases) {
    CString id = c.asked.c_str();
    EXPECT_EQ(csvBlockList(path_.c_str()).IsBlocked(id), c.blocked ? TRUE : FALSE) << c.asked;
    // IsBlocked trims the caller's string in place, tabs included, also when nothing matches.
    EXPECT_EQ(id.str(), c.trimmed);
  }
}

TEST_F(BlockListFile, AMissingFileIsAnEmptyList) {
  CString id = "anything";
  EXPECT_FALSE(csvBlockList(path_.c_str()).IsBlocked(id));
  EXPECT_EQ(csvBlockList(path_.c_str()).CountEntries(), 0);
  EXPECT_TRUE(Read().empty());
  // Saving no entries leaves an empty file.
  ASSERT_TRUE(Write({}));
  // Needed beside the next check, since Bytes gives "" for a missing file as well.
  EXPECT_TRUE(fs::exists(path_));
  EXPECT_EQ(Bytes(), "");
}

TEST_F(BlockListFile, AListTheUserMayNotWriteStillBlocksAndAFailedSaveKeepsIt) {
  ASSERT_TRUE(Write({{"Spammer", "junk"}}));
  const std::string before = Bytes();
  fs::permissions(path_, fs::perms(0444));
  // Without write permission on the folder, no temporary can be created there and no file renamed
  // over the list.
  fs::permissions(folder_, fs::perms(0555));
  // The other user must be able to pass through every folder above the list, up to and including
  // the test root. The list's own folder already has that right from 0555.
  for (fs::path p = folder_; p != fs::path(vx::test::Root()).parent_path(); p = p.parent_path())
    if (p != fs::path(folder_)) fs::permissions(p, fs::perms::others_exec, fs::perm_options::add);
  const std::string path = path_;
  // Permission bits do not hold back root, so the check runs as a user they bind. The code tells
  // which step failed: 1 the lookup, 2 the count, 3 a save that should have been refused.
  const int code = RunAsNobody([&] {
    csvBlockList list(path.c_str());
    CString id = "spammer ";
    if (!list.IsBlocked(id)) return 1;
    if (list.CountEntries() != 1) return 2;
    std::vector<FaxBlockStructure*> entries{new FaxBlockStructure{"Other", ""}};
    const BOOL saved = list.WriteAll(entries);
    FreeBlockEntries(entries);
    return saved ? 3 : 0;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Bytes(), before);
  // The one item left is the list itself, so no temporary stayed behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(BlockListFile, ASaveThatCannotReplaceTheFileReportsAndLeavesNoTemporary) {
  // A file cannot be renamed over a directory, which makes the replacement fail even for root.
  fs::create_directory(path_);  // a folder where the list should be
  EXPECT_FALSE(Write({{"one", ""}}));
  EXPECT_TRUE(fs::is_directory(path_));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace vx::client::testing
