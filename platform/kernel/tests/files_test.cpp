// Files through handles, path operations, searches, temp names and OpenFile's probes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/kernel.h"
#include "tools/testmain/vx_test.h"

namespace {

namespace fs = std::filesystem;

// VENDRIX_ROOT must be set before the tests run, since a null pointer cannot become a string.
std::string Root() { return std::getenv("VENDRIX_ROOT"); }

// A file that cannot be opened reads as an empty string, so the checks compare with text that is
// not empty.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Files, CreateReadWriteSeekAndSize) {
  std::string path = Root() + "/tmp/a.bin";
  // The share mode of 0 holds until the handle is closed; the refused opens further down depend on
  // it.
  HANDLE f = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  EXPECT_TRUE(WriteFile(f, "hello world", 11, &n, nullptr));
  EXPECT_EQ(n, 11u);
  EXPECT_EQ(GetFileSize(f, nullptr), 11u);
  // Writing left the position at 11, so it has to go back to 6 before "world" can be read.
  EXPECT_EQ(SetFilePointer(f, 6, nullptr, FILE_BEGIN), 6u);
  char buf[16] = {};
  EXPECT_TRUE(ReadFile(f, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(std::string(buf, n), "world");
  EXPECT_TRUE(ReadFile(f, buf, sizeof buf, &n, nullptr));  // at the end: success, no bytes
  EXPECT_EQ(n, 0u);
  // Five back from the end of 11 bytes is 6. The next move, 100 back from there, would land at -94
  // and is refused.
  EXPECT_EQ(SetFilePointer(f, -5, nullptr, FILE_END), 6u);
  EXPECT_EQ(SetFilePointer(f, -100, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NEGATIVE_SEEK);
  // SetEndOfFile cuts at the current position, so moving to 5 first keeps "hello" and drops the
  // rest.
  SetFilePointer(f, 5, nullptr, FILE_BEGIN);
  EXPECT_TRUE(SetEndOfFile(f));
  EXPECT_EQ(GetFileSize(f, nullptr), 5u);
  // A second open that shares nothing is refused while the first is open.
  EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
  // Nor may a refused CREATE_ALWAYS empty the file on its way.
  EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr),
            INVALID_HANDLE_VALUE);
  // The size is asked through the first handle, which is still open: 5 shows that the refused open
  // did not truncate the file.
  EXPECT_EQ(GetFileSize(f, nullptr), 5u);
  EXPECT_TRUE(CloseHandle(f));
  EXPECT_EQ(Slurp(path), "hello");

  // Dispositions against an existing and a missing file.
  struct Case {
    DWORD disposition;
    bool exists;
    bool opens;
    // The error is checked on success too: CREATE_ALWAYS and OPEN_ALWAYS open an existing file and
    // still report ERROR_ALREADY_EXISTS, which is how a caller learns that the file was there.
    DWORD error;
  } cases[] = {
      {CREATE_NEW, true, false, ERROR_FILE_EXISTS},   {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS},
      {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND}, {OPEN_ALWAYS, false, true, ERROR_SUCCESS},
      {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS}, {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    std::string p = Root() + "/tmp/case.bin";
    // The row before may have left the file behind, so each row starts by removing it and then
    // makes it only if the case wants one.
    fs::remove(p);
    if (c.exists) std::ofstream(p) << "x";
    HANDLE h = CreateFileA(p.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, c.disposition, 0, nullptr);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens) << c.disposition;
    // The last error is read before CloseHandle, which is a call of its own and might change it.
    EXPECT_EQ(GetLastError(), c.error) << c.disposition;
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  // A missing folder on the way is told apart from a missing file in an existing folder, which
  // gives ERROR_FILE_NOT_FOUND in the table above.
  EXPECT_EQ(CreateFileA((Root() + "/no/dir/x").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
}

TEST(Files, OverlappedIoOnFilesCompletesAtOnce) {
  std::string path = Root() + "/tmp/o.bin";
  HANDLE f = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_FLAG_OVERLAPPED, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  OVERLAPPED ov{};
  // The event is manual-reset and starts unsignalled, so a wait of zero milliseconds succeeds only
  // if the write itself has signalled it.
  ov.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // Writing 4 bytes at offset 4 of an empty file makes it 8 bytes long, the first 4 being a gap.
  // The size check below shows that the offset was used and not the file position.
  ov.Offset = 4;
  // No count pointer is passed, so the number of bytes has to come from GetOverlappedResult.
  EXPECT_TRUE(WriteFile(f, "data", 4, nullptr, &ov));
  EXPECT_EQ(WaitForSingleObject(ov.hEvent, 0), WAIT_OBJECT_0);
  DWORD n = 0;
  EXPECT_TRUE(GetOverlappedResult(f, &ov, &n, FALSE));
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(GetFileSize(f, nullptr), 8u);
  CloseHandle(ov.hEvent);
  CloseHandle(f);
}

TEST(Files, PathOperationsAndTheirErrors) {
  std::string dir = Root() + "/tmp/d";
  EXPECT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
  EXPECT_FALSE(CreateDirectoryA(dir.c_str(), nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  // Neither "x" nor "y" exists. Only the last folder of a path is created, so the missing parent
  // is an error.
  EXPECT_FALSE(CreateDirectoryA((dir + "/x/y").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(GetFileAttributesA(dir.c_str()), (DWORD)FILE_ATTRIBUTE_DIRECTORY);

  // The first path has a backslash before its file name, while the file itself is made with a
  // slash on the next line. The calls must treat both as the same separator.
  std::string a = dir + "\\a.txt", b = dir + "/b.txt", c = dir + "/c.txt";
  std::ofstream(dir + "/a.txt") << "alpha";
  std::ofstream(b) << "beta";
  EXPECT_EQ(GetFileAttributesA(a.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_FALSE(MoveFileA(a.c_str(), b.c_str()));  // never replaces
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  EXPECT_EQ(Slurp(b), "beta");
  EXPECT_TRUE(MoveFileExA(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(Slurp(b), "alpha");
  // The last argument of TRUE forbids replacing, so the first copy succeeds and the same call
  // again fails on the file it has just made.
  EXPECT_TRUE(CopyFileA(b.c_str(), c.c_str(), TRUE));
  EXPECT_FALSE(CopyFileA(b.c_str(), c.c_str(), TRUE));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_EXISTS);
  EXPECT_EQ(Slurp(c), "alpha");
  EXPECT_TRUE(DeleteFileA(c.c_str()));
  EXPECT_FALSE(DeleteFileA(c.c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  // DeleteFileA is for files; a folder is refused with an access error and stays where it is.
  EXPECT_FALSE(DeleteFileA(dir.c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  // With only the last part missing the error names the file; with "missing" itself absent as a
  // parent, two checks down, it names the path.
  EXPECT_EQ(GetFileAttributesA((dir + "/missing").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetFileAttributesA((dir + "/missing/x").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
  // b.txt is still inside: a.txt was moved over it and c.txt was deleted.
  EXPECT_FALSE(RemoveDirectoryA(dir.c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_DIR_NOT_EMPTY);
}

TEST(Files, FindMatchesWildcardsWithoutCase) {
  std::string dir = Root() + "/tmp/f";
  fs::create_directories(dir + "/Sub");
  for (const char* name : {"one.TXF", "two.txf", "three.tif", "noext"}) std::ofstream(dir + "/" + name) << name;
  // Collects the names into a set, so the order in which the folder lists them does not matter. A
  // search that finds nothing returns early without a FindClose, as there is no handle, and leaves
  // its last error for the caller to check.
  auto find = [&](const std::string& pattern) {
    std::set<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA((dir + "/" + pattern).c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return names;
    do names.insert(data.cFileName);
    while (FindNextFileA(h, &data));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));
    return names;
  };
  using Names = std::set<std::string>;
  EXPECT_EQ(find("*.txf"), (Names{"one.TXF", "two.txf"}));
  EXPECT_EQ(find("t??.*"), (Names{"two.txf"}));
  // "*.*" takes in names without a dot as well, such as "noext" and "Sub", and the two entries "."
  // and "..".
  EXPECT_EQ(find("*.*"), (Names{".", "..", "Sub", "noext", "one.TXF", "three.tif", "two.txf"}));
  EXPECT_EQ(find("NOEXT"), (Names{"noext"}));
  EXPECT_EQ(find("*.pdf"), Names{});
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  WIN32_FIND_DATAA data;
  EXPECT_EQ(FindFirstFileA((dir + "/nodir/*").c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
  // Without a wildcard the search finds the folder's own entry and not what is in it.
  HANDLE h = FindFirstFileA((dir + "/Sub").c_str(), &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.dwFileAttributes, (DWORD)FILE_ATTRIBUTE_DIRECTORY);
  FindClose(h);
}

TEST(Files, OpenFileProbesAPath) {
  std::string file = Root() + "/tmp/probe.txt";
  std::ofstream(file) << "x";
  struct Case {
    std::string path;
    UINT style;
    // A successful probe gives 1 here, also for OF_DELETE, so the result is no file handle to be
    // closed.
    HFILE result;
    WORD error;
  } cases[] = {
      {file, OF_EXIST, 1, 0},
      {Root() + "/tmp", OF_EXIST, HFILE_ERROR, ERROR_ACCESS_DENIED},  // a folder
      {Root() + "/tmp/none.txt", OF_EXIST, HFILE_ERROR, ERROR_FILE_NOT_FOUND},
      {Root() + "/none/none.txt", OF_EXIST, HFILE_ERROR, ERROR_PATH_NOT_FOUND},
      {file, OF_DELETE, 1, 0},
      {file, OF_EXIST, HFILE_ERROR, ERROR_FILE_NOT_FOUND},  // deleted by the row before
  };
  for (const Case& c : cases) {
    OFSTRUCT of;
    EXPECT_EQ(OpenFile(c.path.c_str(), &of, c.style), c.result) << c.path;
    // The error is taken from the structure that OpenFile fills, where 0 stands for success.
    EXPECT_EQ(of.nErrCode, c.error) << c.path;
  }
}

// Child: claims temp names and writes them down.
VX_CHILD(claim_temp_names) {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  // The argument goes into the file name, so that the two children do not write over each other's
  // list.
  std::ofstream out(std::string(dir) + "claimed-" + args.at(0) + ".txt");
  for (int i = 0; i < 300; ++i) {
    char name[MAX_PATH];
    // A non-zero exit code is how a failed claim reaches the parent, which expects 0 from
    // WaitChild.
    if (GetTempFileNameA(dir, "TXC", 0, name) == 0) return 1;
    out << name << "\n";
  }
  return 0;
}

TEST(TempNames, UniqueAcrossThreadsAndProcesses) {
  char dir[MAX_PATH];
  DWORD n = GetTempPathA(MAX_PATH, dir);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(dir[n - 1], '/');
  EXPECT_EQ(std::string(dir), Root() + "/tmp/");
  // The children are started before the threads, so that all six claimants can compete for numbers
  // in one folder under one prefix.
  pid_t a = vx::test::SpawnChild("claim_temp_names", {"a"});
  pid_t b = vx::test::SpawnChild("claim_temp_names", {"b"});
  // One list per thread, all made beforehand: each thread appends only to its own, so no lock is
  // needed.
  std::vector<std::vector<std::string>> mine(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 300; ++i) {
        char name[MAX_PATH];
        UINT u = GetTempFileNameA(dir, "TXC", 0, name);
        EXPECT_NE(u, 0u);
        mine[t].push_back(name);
      }
    });
  // The lists may be read only after the threads have joined and both children have ended; before
  // that they could be incomplete.
  for (auto& t : threads) t.join();
  EXPECT_EQ(vx::test::WaitChild(a), 0);
  EXPECT_EQ(vx::test::WaitChild(b), 0);
  std::set<std::string> all;
  size_t total = 0;
  // Counts each name and puts it in the set. A name handed out twice raises the total but not the
  // size of the set.
  auto add = [&](const std::string& name) {
    all.insert(name);
    ++total;
    EXPECT_EQ(fs::path(name).filename().string().substr(0, 3), "TXC");
    EXPECT_EQ(fs::path(name).extension(), ".tmp");
    EXPECT_TRUE(fs::exists(name)) << name;
  };
  for (auto& v : mine)
    for (auto& name : v) add(name);
  for (const char* who : {"a", "b"}) {
    std::ifstream in(std::string(dir) + "claimed-" + who + ".txt");
    for (std::string name; std::getline(in, name);) add(name);
  }
  // 4 threads and 2 children with 300 names each make 1800. The count is checked first, since a
  // short list would otherwise pass as free of duplicates.
  EXPECT_EQ(total, 1800u);
  EXPECT_EQ(all.size(), total);
  // With a number given, the name is made but no file is.
  char name[MAX_PATH];
  // The prefix is cut to "ABC" and the number is written in lower-case hex without leading zeros.
  EXPECT_EQ(GetTempFileNameA(dir, "ABCD", 0x1F, name), 0x1Fu);
  EXPECT_EQ(std::string(name), std::string(dir) + "ABC1f.tmp");
  EXPECT_FALSE(fs::exists(name));
}

}  // namespace

namespace {

// A pseudo-terminal whose slave the serial-port map names `com`; its master's descriptor in
// `master` (-1 when none could be made), the slave's path returned.
std::string MappedPty(const std::string& com, int* master) {
  *master = posix_openpt(O_RDWR | O_NOCTTY);
  if (*master < 0 || grantpt(*master) != 0 || unlockpt(*master) != 0) return {};
  // ptsname returns a pointer into storage that a later call may overwrite, so the path is copied
  // into a string at once.
  std::string slave = ptsname(*master);
  fs::create_directories(Root() + "/machine/serial");
  // create_symlink throws when the link already exists, so a COM name can be mapped only once
  // under the same root. The two tests use different names.
  fs::create_symlink(slave, Root() + "/machine/serial/" + com);
  return slave;
}

// "\\.\COMn" and "COMn" reach the serial-port map, whatever the path rules do to backslashes.
TEST(Files, SerialPortNamesOpenTheMappedDevice) {
  int master = -1;
  ASSERT_NE(MappedPty("COM7", &master), "");
  // Once the C++ escapes are resolved the first name is \\.\COM7. The last one adds lower case and
  // the trailing colon of a DOS device name.
  for (const char* name : {"\\\\.\\COM7", "COM7", "com7:"}) {
    HANDLE h = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << name << " " << GetLastError();
    EXPECT_EQ(GetFileType(h), (DWORD)FILE_TYPE_CHAR);
    DWORD n = 0;
    EXPECT_TRUE(WriteFile(h, "AT\r", 3, &n, nullptr));
    char buf[8] = {};
    // What is written to the slave comes out at the master, so reading there shows that the handle
    // really leads to the mapped terminal.
    EXPECT_EQ(read(master, buf, sizeof buf), 3) << name;
    EXPECT_EQ(std::string(buf, 3), "AT\r");
    EXPECT_TRUE(CloseHandle(h));
  }
  close(master);
}

// The port is exclusive while it is open, and free for any other program once it is closed: a
// pseudo-terminal keeps its exclusive mode while its master lives, so the close must clear it.
TEST(Files, ASerialPortIsExclusiveOnlyWhileOpen) {
  int master = -1;
  const std::string slave = MappedPty("COM8", &master);
  ASSERT_NE(slave, "");
  auto exclusive = [&] {
    int fd = open(slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);  // root may open it regardless
    int on = -1;
    if (fd >= 0) ioctl(fd, TIOCGEXCL, &on);
    if (fd >= 0) close(fd);
    return on;
  };
  // The second round opens the port again while the master is still held, which works only if the
  // first close released the exclusive mode.
  for (int round = 0; round < 2; ++round) {
    HANDLE h = CreateFileA("COM8", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << round << " " << GetLastError();
    if (getuid() != 0) {  // root opens an exclusive terminal regardless
      // O_NOCTTY keeps the terminal from becoming the test's controlling terminal should the open
      // succeed after all.
      const int other = open(slave.c_str(), O_RDWR | O_NOCTTY);
      EXPECT_LT(other, 0) << "another program got in";
      if (other >= 0) close(other);
    }
    EXPECT_EQ(exclusive(), 1);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(exclusive(), 0) << "the port stays exclusive after its close";
  }
  close(master);
}

}  // namespace
