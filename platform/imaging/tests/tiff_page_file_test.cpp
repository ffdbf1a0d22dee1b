// Multi-page fax files written a page at a time, read back by libtiff: a page added to a file goes
// after its end without the old pages being copied, becomes part of the file only when it is
// whole, and a writer that fails or dies half way, or a second writer at once, never costs a page.
#include "platform/imaging/tiff_page_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/imaging/tests/tiff_oracle.h"
#include "tools/testmain/vx_test.h"

namespace vx::imaging {
namespace {

using testing::LibtiffReadPages;
using testing::MakePage;
using testing::Page;
using testing::Pattern;
using testing::TempPath;

BilevelRows Rows(const Page& p) { return {p.width, p.height, p.rows.data(), static_cast<ptrdiff_t>(p.stride())}; }

bool Append(const std::string& path, const Page& p) {
  std::string error;
  bool ok = WriteTiffPage(path, Rows(p), {}, TiffWriteMode::Append, &error);
  EXPECT_TRUE(ok || !error.empty());
  return ok;
}

std::vector<uint8_t> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ino_t Inode(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0);
  return st.st_ino;
}

// Nothing is left beside the file: no partial file of a write that did not finish.
void ExpectNothingBeside(const std::string& path) {
  const std::filesystem::path file(path);
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
    EXPECT_EQ(entry.path().filename().string().rfind(file.filename().string() + ".part", 0), std::string::npos)
        << entry.path();
}

TEST(TiffPageFile, AppendingAddsAfterTheOldBytesWithoutCopyingThem) {
  const std::string path = TempPath("pages.tif");
  const Page a = MakePage(Pattern::Text, 1728, 120, 1), b = MakePage(Pattern::Stripes, 1728, 80, 2),
             c = MakePage(Pattern::LongRuns, 1728, 60, 3);
  ASSERT_TRUE(Append(path, a));
  ASSERT_TRUE(Append(path, b));
  const std::vector<uint8_t> before = Bytes(path);
  const ino_t inode = Inode(path);
  ASSERT_TRUE(Append(path, c));
  // The same file, grown: of its old bytes only the link to the new page differs.
  EXPECT_EQ(Inode(path), inode);
  const std::vector<uint8_t> after = Bytes(path);
  ASSERT_GT(after.size(), before.size());
  size_t changed = 0;
  for (size_t i = 0; i < before.size(); ++i) changed += before[i] != after[i];
  EXPECT_LE(changed, 4u);
  EXPECT_EQ(LibtiffReadPages(path), (std::vector<Page>{a, b, c}));
}

TEST(TiffPageFile, PagesBecomePartOfTheFileOnlyAtCommit) {
  const std::string path = TempPath("batch.tif");
  const Page a = MakePage(Pattern::Text, 1728, 100, 4), b = MakePage(Pattern::Text, 1728, 100, 5);
  ASSERT_TRUE(Append(path, a));
  const std::vector<uint8_t> one_page = Bytes(path);
  for (TiffWriteMode mode : {TiffWriteMode::Append, TiffWriteMode::Replace}) {
    SCOPED_TRACE(mode == TiffWriteMode::Append ? "append" : "replace");
    std::string error;
    {
      auto file = TiffPageFile::Open(path, mode, &error);
      ASSERT_TRUE(file) << error;
      ASSERT_TRUE(file->AddPage(Rows(b), {}, &error)) << error;
      ASSERT_TRUE(file->AddPage(Rows(b), {}, &error)) << error;
      EXPECT_EQ(LibtiffReadPages(path), std::vector<Page>{a});
    }  // abandoned
    EXPECT_EQ(Bytes(path), one_page);
    ExpectNothingBeside(path);
  }
  std::string error;
  auto file = TiffPageFile::Open(path, TiffWriteMode::Append, &error);
  ASSERT_TRUE(file) << error;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(file->AddPage(Rows(b), {}, &error)) << error;
  ASSERT_TRUE(file->Commit(&error)) << error;
  EXPECT_EQ(LibtiffReadPages(path), (std::vector<Page>{a, b, b, b}));

  // A new file needs a page; a failed one leaves no file.
  const std::string empty = TempPath("empty.tif");
  file = TiffPageFile::Open(empty, TiffWriteMode::Replace, &error);
  ASSERT_TRUE(file) << error;
  EXPECT_FALSE(file->Commit(&error));
  EXPECT_FALSE(std::filesystem::exists(empty));
  ExpectNothingBeside(empty);
}

// The process dies in the middle of its write (the file size limit's signal stops it there): the
// pages before are whole, and the next writer adds its page after whatever the dead one left.
TEST(TiffPageFile, AWriterKilledHalfWayCostsNoPage) {
  const std::string path = TempPath("killed.tif");
  const Page a = MakePage(Pattern::Text, 1728, 200, 6), b = MakePage(Pattern::Text, 1728, 200, 7);
  ASSERT_TRUE(Append(path, a));
  const off_t size = static_cast<off_t>(Bytes(path).size());
  pid_t child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_DFL);
    rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    rlimit limit{static_cast<rlim_t>(size + 700), static_cast<rlim_t>(size + 700)};
    setrlimit(RLIMIT_FSIZE, &limit);
    Append(path, b);
    _exit(0);
  }
  EXPECT_EQ(vx::test::WaitChild(child), 128 + SIGXFSZ);
  EXPECT_GT(static_cast<off_t>(Bytes(path).size()), size);  // it did leave bytes
  EXPECT_EQ(LibtiffReadPages(path), std::vector<Page>{a});
  ASSERT_TRUE(Append(path, b));
  EXPECT_EQ(LibtiffReadPages(path), (std::vector<Page>{a, b}));
}

// Two processes adding pages to one file at once: every page of each is there, whole.
TEST(TiffPageFile, WritersAtOnceTakeTurns) {
  const std::string path = TempPath("shared.tif");
  const Page first = MakePage(Pattern::Text, 1728, 40, 8);
  ASSERT_TRUE(Append(path, first));
  constexpr int kEach = 15;
  std::vector<pid_t> children;
  for (int w = 0; w < 2; ++w) {
    pid_t child = fork();
    if (child == 0) {
      const Page mine = MakePage(Pattern::Stripes, 1728, 30 + 10 * w);
      for (int i = 0; i < kEach; ++i)
        if (!Append(path, mine)) _exit(1);
      _exit(0);
    }
    children.push_back(child);
  }
  for (pid_t child : children) EXPECT_EQ(vx::test::WaitChild(child), 0);
  std::vector<Page> pages = LibtiffReadPages(path);
  ASSERT_EQ(pages.size(), 1u + 2 * kEach);
  int heights[2] = {0, 0};
  for (size_t i = 1; i < pages.size(); ++i) {
    ASSERT_TRUE(pages[i].height == 30 || pages[i].height == 40) << i;
    EXPECT_EQ(pages[i], MakePage(Pattern::Stripes, 1728, pages[i].height)) << i;
    ++heights[pages[i].height == 40];
  }
  EXPECT_EQ(heights[0], kEach);
  EXPECT_EQ(heights[1], kEach);
}

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Where each page's link to the next lies in a little-endian classic TIFF, first page first.
std::vector<size_t> LinkOffsets(const std::vector<uint8_t>& b) {
  std::vector<size_t> links;
  for (uint32_t dir = Le32(b, 4); dir != 0 && links.size() < 100;) {
    const size_t link = dir + 2 + 12 * (b[dir] | b[dir + 1] << 8);
    links.push_back(link);
    dir = Le32(b, link);
  }
  return links;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()),
                                                                 std::streamsize(bytes.size()));
}

// A file rewritten in place by someone else since this process last added to it: the new page goes
// after the file's own last page, not where this process left the old one.
TEST(TiffPageFile, AFileRewrittenBehindTheWriterGetsItsPageAtItsOwnEnd) {
  const std::string path = TempPath("rewritten.tif"), other = TempPath("other.tif");
  const Page a = MakePage(Pattern::Text, 1728, 50, 9), b = MakePage(Pattern::Stripes, 1728, 60, 10),
             c = MakePage(Pattern::LongRuns, 1728, 70, 11);
  ASSERT_TRUE(Append(path, a));
  ASSERT_TRUE(Append(path, a));
  for (const Page& p : {b, b, b}) ASSERT_TRUE(Append(other, p));
  WriteBytes(path, Bytes(other));  // the same file (inode), other pages
  ASSERT_TRUE(Append(path, c));
  EXPECT_EQ(LibtiffReadPages(path), (std::vector<Page>{b, b, b, c}));
}

// A damaged file whose last page links back to its first: there is no end to add a page after
// (libtiff would go round the pages forever looking for one). Refused, the file left as it was.
TEST(TiffPageFile, AFileWhosePagesLinkInACircleIsRefused) {
  const std::string path = TempPath("circle.tif");
  const Page a = MakePage(Pattern::Text, 1728, 40, 12);
  ASSERT_TRUE(Append(path, a));
  ASSERT_TRUE(Append(path, a));
  std::vector<uint8_t> bytes = Bytes(path);
  const std::vector<size_t> links = LinkOffsets(bytes);
  ASSERT_EQ(links.size(), 2u);
  std::copy(bytes.begin() + 4, bytes.begin() + 8, bytes.begin() + std::ptrdiff_t(links[1]));
  WriteBytes(path, bytes);
  std::string error;
  EXPECT_FALSE(WriteTiffPage(path, Rows(a), {}, TiffWriteMode::Append, &error));
  EXPECT_NE(error.find("chain of its pages"), std::string::npos) << error;
  EXPECT_EQ(Bytes(path), bytes);
}

}  // namespace
}  // namespace vx::imaging
