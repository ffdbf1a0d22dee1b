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

}  // namespace
}  // namespace vx::imaging
