// Files: CFile on disk, CMemFile in memory, CStdioFile lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "platform/mfc/mfc.h"

namespace {

// VENDRIX_ROOT must be set before these tests run, and its tmp directory must already exist, since
// nothing here creates it.
CString TempPath(const char* name) { return CString(std::getenv("VENDRIX_ROOT")) + "/tmp/" + name; }

TEST(Files, OpenReadWriteSeekAndErrors) {
  CFile missing;
  CFileException error;
  EXPECT_FALSE(missing.Open(TempPath("none/x.bin"), CFile::modeRead, &error));
  EXPECT_EQ(error.m_cause, CFileException::fileNotFound);

  // No cause has been caught yet; if the constructor does not throw, -1 stays and the check below
  // fails.
  int thrown = -1;
  TRY { CFile f(TempPath("absent.bin"), CFile::modeRead); }
  CATCH(CFileException, e) { thrown = e->m_cause; }
  END_CATCH
  EXPECT_EQ(thrown, CFileException::fileNotFound);

  CString path = TempPath("data.bin");
  {
    CFile f(path, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive);
    // An exclusive open keeps a second opener out.
    CFile second;
    CFileException busy;
    EXPECT_FALSE(second.Open(path, CFile::modeRead | CFile::shareDenyWrite, &busy));
    EXPECT_EQ(busy.m_cause, CFileException::sharingViolation);
    f.Write("0123456789", 10);
    // Three back from the end of ten bytes is offset 7, so "ab" replaces '7' and '8', the '9'
    // stays and the length is still 10.
    f.Seek(-3, CFile::end);
    f.Write("ab", 2);
    EXPECT_EQ(f.GetLength(), 10u);
    f.Close();
  }
  CFile f(path, CFile::modeRead);
  // Zero-filled and longer than the ten bytes read, so the text compared below is terminated.
  char buf[16] = {};
  EXPECT_EQ(f.Read(buf, sizeof buf), 10u);
  EXPECT_STREQ(buf, "0123456ab9");
  EXPECT_EQ(f.Seek(2, CFile::begin), 2u);
  EXPECT_EQ(f.Read(buf, 2), 2u);
  EXPECT_EQ(std::string(buf, 2), "23");
  EXPECT_EQ(f.GetFileName(), "data.bin");
  // Cleared so that the cause caught earlier cannot stand in for this one.
  thrown = -1;
  TRY { f.Write("x", 1); }
  CATCH(CFileException, e) { thrown = e->m_cause; }
  END_CATCH
  EXPECT_EQ(thrown, CFileException::invalidFile);  // written to a read-only descriptor (EBADF)
}

// A path in the system's own form, with backslashes, names the file the kernel opens there:
// written through one form, read through the other, and no file named with backslashes appears.
TEST(Files, BackslashedPathsNameTheSameFileAsTheKernels) {
  // Creation fails if the directory is already there, so the test needs a root without one left by
  // an earlier run.
  ASSERT_TRUE(CreateDirectoryA(TempPath("Halvyn"), nullptr));
  {
    CStdioFile f(TempPath("Halvyn\\list.csv"), CFile::modeCreate | CFile::modeWrite | CFile::typeText);
    f.WriteString("5550100,nuisance\n");
  }
  // Share mode 0 asks for sole use, so the writer above must be closed first; the end of its block
  // does that.
  HANDLE h = CreateFileA(TempPath("Halvyn/list.csv"), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  char text[32] = {};
  DWORD got = 0;
  ReadFile(h, text, sizeof text - 1, &got, nullptr);
  CloseHandle(h);
  EXPECT_STREQ(text, "5550100,nuisance\n");
  EXPECT_EQ(GetFileAttributesA(TempPath("Halvyn\\list.csv")), GetFileAttributesA(TempPath("Halvyn/list.csv")));
  const std::string root = std::string(std::getenv("VENDRIX_ROOT")) + "/tmp";
  // access() takes a backslash as an ordinary character of a name, so it would find a file
  // literally called "Halvyn\list.csv".
  EXPECT_EQ(access((root + "/Halvyn\\list.csv").c_str(), F_OK), -1) << "a file named with backslashes";
}

TEST(Files, MemoryFilesGrowDetachAndRespectFixedBuffers) {
  CMemFile grown(16);
  for (int i = 0; i < 100; ++i) grown.Write(&i, sizeof i);
  EXPECT_EQ(grown.GetLength(), 400u);
  // The data ends at 400, so bytes 400 to 403 become the gap and 'z' at 404 makes the length 405.
  grown.Seek(404, CFile::begin);
  grown.Write("z", 1);  // writing past the end fills the gap with zeros
  EXPECT_EQ(grown.GetLength(), 405u);
  // Detach hands the block to the caller, who must free it, and leaves the file empty.
  BYTE* block = grown.Detach();
  int fifty;
  // Each int takes four bytes, so the one written as 50 starts at offset 200.
  std::memcpy(&fifty, block + 200, sizeof fifty);
  EXPECT_EQ(fifty, 50);
  EXPECT_EQ(block[401], 0);
  EXPECT_EQ(block[404], 'z');
  std::free(block);
  EXPECT_EQ(grown.GetLength(), 0u);

  BYTE fixed[4] = {1, 2, 3, 4};
  CMemFile reader(fixed, sizeof fixed);
  BYTE out[8];
  EXPECT_EQ(reader.Read(out, 8), 4u);
  EXPECT_EQ(reader.Read(out, 8), 0u);
  reader.SeekToBegin();
  reader.Write("ab", 2);
  EXPECT_EQ(fixed[0], 'a');
  bool refused = false;
  // The position is 2 after "ab", so five more bytes would need seven in a buffer of four. The
  // last byte is checked below to show that nothing was written in part.
  TRY { reader.Write("abcde", 5); }
  CATCH(CMemoryException, e) { refused = true; }
  END_CATCH
  EXPECT_TRUE(refused);
  EXPECT_EQ(fixed[3], 4);

  int bad = -1;
  TRY { reader.Seek(-1, CFile::begin); }
  CATCH(CFileException, e) { bad = e->m_cause; }
  END_CATCH
  EXPECT_EQ(bad, CFileException::badSeek);
}

TEST(Files, TextLinesWithEitherEnding) {
  CString path = TempPath("lines.txt");
  {
    CStdioFile out(path, CFile::modeCreate | CFile::modeWrite | CFile::typeText);
    out.WriteString("first\r\nsecond\n");
    out.WriteString("last");
  }
  CStdioFile in(path, CFile::modeRead | CFile::typeText);
  CString line;
  std::vector<CString> lines;
  while (in.ReadString(line)) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<CString>{"first", "second", "last"}));

  in.SeekToBegin();
  // Room for four characters and the terminator: the first call stops inside "first", the next
  // returns the rest of that line. This overload keeps the newline, which the CString one drops.
  char buf[5];
  EXPECT_STREQ(in.ReadString(buf, sizeof buf), "firs");
  EXPECT_STREQ(in.ReadString(buf, sizeof buf), "t\n");
}

}  // namespace
