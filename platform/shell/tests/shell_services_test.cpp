// Known folders, folder-tree copies, verbs on documents (with an opener stub, a stand-in office
// program and a cupsd of the test's own) and help requests.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <cstdlib>
#include <cups/cups.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/gdi/tests/cups_queues.h"
#include "platform/kernel/kernel.h"
#include "platform/registry/registry.h"
#include "platform/shell/shellapi.h"
#include "platform/user/dialogs.h"
#include "platform/user/user.h"
#include "platform/user/version_info.h"
#include "tools/testmain/vx_test.h"

namespace {

namespace fs = std::filesystem;
using vx::test::Root;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Write(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

bool WaitFor(const std::function<bool()>& done, int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

std::string Slashes(std::string s) {
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

std::string FolderPath(int csidl, HRESULT* hr = nullptr) {
  char path[MAX_PATH] = "unchanged";
  HRESULT r = SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
  if (hr) *hr = r;
  return r == S_OK ? path : "";
}

TEST(ShellFolders, KnownFoldersLiveInTheSystemRoot) {
  struct Case {
    int csidl;
    std::string expected;
  } cases[] = {
      {CSIDL_APPDATA, Root() + "/user/Application Data"},
      {CSIDL_APPDATA | CSIDL_FLAG_CREATE, Root() + "/user/Application Data"},
      {CSIDL_LOCAL_APPDATA, Root() + "/user/Local Settings/Application Data"},
      {CSIDL_COMMON_APPDATA, Root() + "/machine"},
  };
  for (const Case& c : cases) {
    HRESULT hr;
    EXPECT_EQ(FolderPath(c.csidl, &hr), c.expected) << std::hex << c.csidl;
    EXPECT_EQ(hr, S_OK);
    EXPECT_TRUE(fs::is_directory(c.expected));
  }
  HRESULT hr;
  EXPECT_EQ(FolderPath(0x0005, &hr), "");  // "My Documents": a folder we do not keep
  EXPECT_EQ(hr, E_INVALIDARG);
  EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, nullptr), E_INVALIDARG);
}

TEST(ShellFolders, ProgramsBindTheQueryFromTheModuleByName) {
  HMODULE module = LoadLibraryA("shfolder.dll");
  ASSERT_NE(module, nullptr);
  using Query = HRESULT (*)(HWND, int, HANDLE, DWORD, LPSTR);
  auto query = reinterpret_cast<Query>(GetProcAddress(module, "SHGetFolderPathA"));
  ASSERT_NE(query, nullptr);
  char path[MAX_PATH];
  ASSERT_EQ(query(nullptr, CSIDL_APPDATA, nullptr, 0, path), S_OK);
  EXPECT_EQ(std::string(path), FolderPath(CSIDL_APPDATA));
  EXPECT_EQ(query(nullptr, 0x0005, nullptr, 0, path), E_INVALIDARG);
  FreeLibrary(module);
}

TEST(ShellFolders, WithoutASystemRootTheUsersFoldersServe) {
  const std::string home = Root() + "/tmp/home";
  setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
  unsetenv("VENDRIX_ROOT");
  std::string app = FolderPath(CSIDL_APPDATA), common = FolderPath(CSIDL_COMMON_APPDATA);
  setenv("VENDRIX_ROOT", Root().c_str(), 1);
  EXPECT_EQ(app.rfind(home, 0), 0u) << app;
  EXPECT_EQ(fs::path(app).filename(), "Application Data");
  EXPECT_TRUE(fs::is_directory(app));
  EXPECT_FALSE(common.empty());
  EXPECT_NE(common, app);
}

// A program that finds no usable folder query derives the folder from "Local AppData" by dropping
// two components and adding "\Application Data": it must land where the query points.
TEST(ShellFolders, LocalAppDataArithmeticGivesTheApplicationDataFolder) {
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                          0, KEY_QUERY_VALUE, &key),
            ERROR_SUCCESS);
  char value[MAX_PATH];
  DWORD size = sizeof value;
  ASSERT_EQ(RegQueryValueExA(key, "Local AppData", nullptr, nullptr, reinterpret_cast<LPBYTE>(value), &size),
            ERROR_SUCCESS);
  RegCloseKey(key);
  std::string folder = value;
  for (int cut = 0; cut < 2; ++cut) {
    size_t at = folder.rfind('\\');
    ASSERT_NE(at, std::string::npos) << value;
    folder.resize(at);
  }
  folder += "\\Application Data";
  EXPECT_EQ(Slashes(folder), FolderPath(CSIDL_APPDATA));
  // And a file made through the derived name is found through the queried one.
  HANDLE f = CreateFileA((folder + "\\probe.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  CloseHandle(f);
  EXPECT_TRUE(fs::exists(FolderPath(CSIDL_APPDATA) + "/probe.txt"));
}

class FileCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    src_ = Root() + "/machine/Halvyn";
    Write(src_ + "/blkidlst.csv", "1,2,3\n");
    Write(src_ + "/coverpgs/plain.pg", std::string("\0\1\2cover", 8));
    Write(src_ + "/coverpgs/deep/er/x.bin", "deep");
    fs::create_directories(src_ + "/empty");
  }
  int Copy(const std::string& from, const std::string& to, WORD flags) {
    std::string f = from + std::string(1, '\0'), t = to + std::string(1, '\0');
    SHFILEOPSTRUCTA op{};
    op.wFunc = FO_COPY;
    op.pFrom = f.c_str();
    op.pTo = t.c_str();
    op.fFlags = flags;
    return SHFileOperationA(&op);
  }
  void ExpectSameTree(const std::string& copy) {
    for (const char* rel : {"blkidlst.csv", "coverpgs/plain.pg", "coverpgs/deep/er/x.bin"})
      EXPECT_EQ(Slurp(copy + "/" + rel), Slurp(src_ + "/" + rel)) << rel;
    EXPECT_TRUE(fs::is_directory(copy + "/empty"));
  }
  std::string src_;
};

TEST_F(FileCopy, AFolderTreeLandsInsideAnExistingFolder) {
  const std::string user = Root() + "/user/Application Data";
  fs::create_directories(user);
  // Backslashes, as the callers write them.
  ASSERT_EQ(Copy(Root() + "\\machine\\Halvyn", user, 0x214), 0);
  ExpectSameTree(user + "/Halvyn");

  // Copying again with FOF_NOCONFIRMATION replaces what the user changed; without it the user's
  // file stays.
  Write(user + "/Halvyn/blkidlst.csv", "mine");
  ASSERT_EQ(Copy(src_, user, FOF_SILENT | FOF_NOCONFIRMMKDIR), 0);
  EXPECT_EQ(Slurp(user + "/Halvyn/blkidlst.csv"), "mine");
  ASSERT_EQ(Copy(src_, user, 0x214), 0);
  EXPECT_EQ(Slurp(user + "/Halvyn/blkidlst.csv"), "1,2,3\n");
}

TEST_F(FileCopy, NewDestinationsPatternsListsAndErrors) {
  // A single folder to a name that does not exist yet becomes that folder.
  ASSERT_EQ(Copy(src_, Root() + "/tmp/fresh", 0x214), 0);
  ExpectSameTree(Root() + "/tmp/fresh");
  // A pattern fills a new folder with what it matches ("*.*" includes names without a dot).
  ASSERT_EQ(Copy(src_ + "/*.*", Root() + "/tmp/pattern", 0x214), 0);
  ExpectSameTree(Root() + "/tmp/pattern");
  ASSERT_EQ(Copy(src_ + "/*.csv", Root() + "/tmp/csv", 0x214), 0);
  EXPECT_TRUE(fs::exists(Root() + "/tmp/csv/blkidlst.csv"));
  EXPECT_FALSE(fs::exists(Root() + "/tmp/csv/coverpgs"));
  // Two sources in one double-NUL list go into the destination folder.
  std::string both = src_ + "/blkidlst.csv" + std::string(1, '\0') + src_ + "/coverpgs" + std::string(1, '\0');
  std::string to = Root() + "/tmp/both" + std::string(1, '\0');
  SHFILEOPSTRUCTA op{};
  op.wFunc = FO_COPY;
  op.pFrom = both.c_str();
  op.pTo = to.c_str();
  op.fFlags = 0x214;
  ASSERT_EQ(SHFileOperationA(&op), 0);
  EXPECT_EQ(Slurp(Root() + "/tmp/both/coverpgs/deep/er/x.bin"), "deep");
  EXPECT_EQ(Slurp(Root() + "/tmp/both/blkidlst.csv"), "1,2,3\n");

  EXPECT_NE(Copy(Root() + "/machine/none", Root() + "/tmp/x", 0x214), 0);
  // A folder copied into itself is refused rather than copied without end.
  EXPECT_NE(Copy(src_, src_ + "/coverpgs", 0x214), 0);
  EXPECT_FALSE(fs::exists(src_ + "/coverpgs/Halvyn"));
  op.wFunc = FO_DELETE;
  EXPECT_EQ(SHFileOperationA(&op), ERROR_NOT_SUPPORTED);
  EXPECT_TRUE(fs::exists(src_ + "/blkidlst.csv"));
}

// Verbs: an opener and an office program that record their argument vectors, and a cupsd of the
// test's own whose default queue prints into a file.
class Verbs : public ::testing::Test {
 protected:
  void SetUp() override {
    cupsd_ = std::make_unique<vx::gdi::testing::CupsQueues>(
        std::vector<vx::gdi::testing::Queue>{{"desk", "Desk printer", true}, {"other", "Other", false}});
    ASSERT_EQ(cupsd_->error(), "");
    docs_ = Root() + "/tmp/docs";
    opener_log_ = Root() + "/tmp/opener.log";
    office_log_ = Root() + "/tmp/office.log";
    Stub("opener", opener_log_, 0);
    Stub("office", office_log_, 0);
    setenv("VX_SHELL_OPENER", (Root() + "/tmp/opener").c_str(), 1);
    setenv("VX_SHELL_OFFICE", (Root() + "/tmp/office").c_str(), 1);
    Write(docs_ + "/two.pdf", MakePdf());
    Write(docs_ + "/page.ps", "%!PS\n72 72 200 200 rectfill showpage\n");
    Write(docs_ + "/notes.txt", "Fax notes\nline two\n");
    Write(docs_ + "/letter.odt", std::string("PK\3\4", 4) + std::string(26, '\0') +
                                     "mimetypeapplication/vnd.oasis.opendocument.text");
    Write(docs_ + "/report.bin", std::string("\0\1\2\3\4\5", 6));
    ASSERT_EQ(std::system(("pdftoppm -png -r 10 -singlefile " + docs_ + "/two.pdf " + docs_ + "/scan").c_str()), 0);
  }
  // A program that writes its arguments, one a line, to `log`, then exits with `status`. As the
  // office program it also leaves a PDF of the document in the folder after "--outdir".
  void Stub(const std::string& name, const std::string& log, int status) {
    const std::string path = Root() + "/tmp/" + name;
    std::string script = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + log + ".part\"\nmv \"" +
                         log + ".part\" \"" + log + "\"\n";
    if (name == "office")
      script += "while [ $# -gt 1 ]; do [ \"$1\" = --outdir ] && out=$2; shift; done\nname=$(basename \"$1\")\n"
                "[ " + std::to_string(status) + " = 0 ] && cp \"" + docs_ + "/two.pdf\" \"$out/${name%.*}.pdf\"\n";
    Write(path, script + "exit " + std::to_string(status) + "\n");
    chmod(path.c_str(), 0755);
  }
  static std::string MakePdf() {
    int status = 0;
    vx::test::RunCommand("printf '%%!PS\\n0 0 100 100 rectfill showpage\\nshowpage\\n' | ps2pdf - " +
                             Root() + "/tmp/made.pdf",
                         status);
    return Slurp(Root() + "/tmp/made.pdf");
  }
  int Jobs(int which) {
    cups_job_t* jobs = nullptr;
    int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "desk", 0, which);
    cupsFreeJobs(n, jobs);
    return n;
  }
  std::string Opened() {
    return WaitFor([&] { return fs::exists(opener_log_); }, 5000) ? Slurp(opener_log_) : "<opener not run>";
  }
  static intptr_t Run(const char* verb, const std::string& file) {
    return reinterpret_cast<intptr_t>(ShellExecuteA(nullptr, verb, file.c_str(), nullptr, nullptr, SW_HIDE));
  }

  std::unique_ptr<vx::gdi::testing::CupsQueues> cupsd_;
  std::string docs_, opener_log_, office_log_;
};

TEST_F(Verbs, EachVerbAndTypeTakesItsRoad) {
  enum Road { kOpener, kCups, kOffice, kNone };
  struct Case {
    const char* verb;
    std::string file;
    Road road;
    intptr_t error;  // 0: success expected
  } cases[] = {
      {"open", docs_ + "/two.pdf", kOpener, 0},
      {nullptr, docs_ + "/notes.txt", kOpener, 0},
      {"explore", docs_, kOpener, 0},
      {"open", "https://example.invalid/help?a=1;b=2", kOpener, 0},
      {"print", docs_ + "/two.pdf", kCups, 0},
      {"print", docs_ + "/page.ps", kCups, 0},
      {"print", docs_ + "/notes.txt", kCups, 0},
      {"print", docs_ + "/scan.png", kCups, 0},
      {"PRINT", docs_ + "/letter.odt", kOffice, 0},
      {"print", docs_ + "/report.bin", kNone, SE_ERR_NOASSOC},
      {"frobnicate", docs_ + "/two.pdf", kNone, SE_ERR_NOASSOC},
      {"open", docs_ + "/missing.pdf", kNone, SE_ERR_FNF},
      {"print", docs_ + "/no/such/folder/x.pdf", kNone, SE_ERR_PNF},
      {"open", "", kNone, SE_ERR_FNF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.verb ? c.verb : "(none)") + " " + c.file);
    fs::remove(opener_log_);
    fs::remove(office_log_);
    int before = Jobs(CUPS_WHICHJOBS_ALL);
    intptr_t r = Run(c.verb, c.file);
    if (c.error) {
      EXPECT_EQ(r, c.error);
    } else {
      EXPECT_GT(r, 32);
    }
    switch (c.road) {
      case kOpener: EXPECT_EQ(Opened(), c.file + "\n"); break;
      case kOffice: {
        // Made a PDF in a folder of its own, which then prints as a PDF does.
        std::string log = Slurp(office_log_);
        EXPECT_EQ(log.substr(0, log.find("--outdir")), "--headless\n--norestore\n--convert-to\npdf\n");
        EXPECT_EQ(log.substr(log.rfind('\n', log.size() - 2) + 1), c.file + "\n");
        [[fallthrough]];
      }
      case kCups: {
        EXPECT_EQ(Jobs(CUPS_WHICHJOBS_ALL), before + 1);
        // CUPS converts it and the queue's device gets a PDF.
        EXPECT_TRUE(WaitFor([&] { return Jobs(CUPS_WHICHJOBS_ACTIVE) == 0; }, 60000)) << cupsd_->ErrorLog();
        EXPECT_NE(Slurp(cupsd_->Output("desk")).find("%PDF-"), std::string::npos);  // after the PJL header
        fs::remove(cupsd_->Output("desk"));
        break;
      }
      case kNone: break;
    }
    if (c.road != kOpener) {
      EXPECT_FALSE(fs::exists(opener_log_));
    }
    if (c.road != kCups && c.road != kOffice) {
      EXPECT_EQ(Jobs(CUPS_WHICHJOBS_ALL), before);
    }
  }
}

TEST_F(Verbs, ANameWithBlanksQuotesAndSemicolonsArrivesAsOneArgument) {
  const std::string odd = docs_ + "/a b \"c\" 'd' ;touch pwned; $(x).pdf";
  Write(odd, MakePdf());
  EXPECT_GT(Run("open", odd), 32);
  EXPECT_EQ(Opened(), odd + "\n");
  EXPECT_GT(Run("print", docs_ + "/../docs/letter.odt"), 32);
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_FALSE(fs::exists(docs_ + "/pwned"));
}

TEST_F(Verbs, FailuresOfTheHelpersAreReported) {
  // No opener at all: no program is associated.
  setenv("VX_SHELL_OPENER", (Root() + "/tmp/no-such-opener").c_str(), 1);
  EXPECT_EQ(Run("open", docs_ + "/two.pdf"), SE_ERR_NOASSOC);
  // The office program fails: nothing is printed.
  Stub("office", office_log_, 1);
  EXPECT_LE(Run("print", docs_ + "/letter.odt"), 32);
  EXPECT_EQ(Jobs(CUPS_WHICHJOBS_ALL), 0);
}

TEST(VerbsWithoutADefault, PrintingHasNowhereToGo) {
  vx::gdi::testing::CupsQueues cupsd({{"other", "Other", false}});
  ASSERT_EQ(cupsd.error(), "");
  const std::string doc = Root() + "/tmp/notes.txt";
  Write(doc, "text\n");
  EXPECT_EQ(reinterpret_cast<intptr_t>(ShellExecuteA(nullptr, "print", doc.c_str(), nullptr, nullptr, SW_HIDE)),
            SE_ERR_NOASSOC);
}

// The sound settings as programs open them, a command line for RUNDLL32: the program the user
// configured runs in its place; with nothing to run the start fails, so the caller can say so.
TEST(ControlPanel, TheSoundSettingsRequestStartsTheConfiguredProgram) {
  const std::string bin = std::string(std::getenv("VX_BUILD_DIR")) + "/bin";
  setenv("PATH", bin.c_str(), 1);  // no desktop's own sound settings program
  const std::string marker = Root() + "/tmp/settings-ran", stub = Root() + "/tmp/settings";
  Write(stub, "#!/bin/sh\n: > " + marker + "\n");
  chmod(stub.c_str(), 0755);
  auto run = [](const char* command) {
    std::string line = command;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return int(code);
  };
  const char* sound_settings = "RUNDLL32.EXE SHELL32.DLL,Control_RunDLL mmsys.cpl,@1";
  setenv("VX_SOUND_SETTINGS", stub.c_str(), 1);
  EXPECT_EQ(run(sound_settings), 0);
  EXPECT_TRUE(fs::exists(marker));
  setenv("VX_SOUND_SETTINGS", (Root() + "/tmp/no-such-program").c_str(), 1);
  EXPECT_EQ(run(sound_settings), -1);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(run("RUNDLL32.EXE SHELL32.DLL,Control_RunDLL desk.cpl"), -1);
}

// The client decides its right-to-left layout from its resource library's language.
TEST(ClientResources, TheLibrarysTranslationIsUsEnglish) {
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeA("Halvyn", &handle);
  ASSERT_GT(size, 0u);
  std::vector<BYTE> block(size);
  ASSERT_TRUE(GetFileVersionInfoA("Halvyn", handle, size, block.data()));
  LPVOID value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length));
  ASSERT_GE(length, 4u);
  WORD language, code_page;
  std::memcpy(&language, value, 2);
  std::memcpy(&code_page, static_cast<BYTE*>(value) + 2, 2);
  EXPECT_EQ(language, 0x0409);
  EXPECT_EQ(code_page, 1200);
}

// Help: the installed page of the topic through the desktop's opener, else a box that says no
// help is installed; never nothing.
TEST(Help, OpensTheInstalledTopicOrSaysThatNoneIsInstalled) {
  const std::string help = Root() + "/tmp/help", log = Root() + "/tmp/opened.log";
  Write(help + "/faxdesk/index.html", "<h1>Faxdesk</h1>");
  Write(help + "/faxdesk/131172.html", "<h1>Main window</h1>");
  Write(Root() + "/tmp/opener", "#!/bin/sh\nprintf '%s\\n' \"$1\" > \"" + log + ".part\" && mv \"" + log + ".part\" \"" + log + "\"\n");
  chmod((Root() + "/tmp/opener").c_str(), 0755);
  setenv("VX_SHELL_OPENER", (Root() + "/tmp/opener").c_str(), 1);
  std::vector<std::string> boxes;
  vx::user::SetModalTestHook([&](const vx::user::ModalRequest& r) -> std::optional<int> {
    if (r.kind != vx::user::ModalRequest::Kind::MessageBox) return std::nullopt;
    boxes.push_back(r.text);
    return IDOK;
  });
  struct Case {
    const char* what;
    const char* help_dir;  // VX_HELP_DIR; nullptr: unset (the build tree has no installed help)
    const char* file;
    UINT command;
    ULONG_PTR data;
    BOOL result;
    std::string opened;  // "" when nothing may be opened
    const char* box;     // part of the box's text, or nullptr for none
  } const cases[] = {
      {"the topic's own page", "help", "C:\\Apps\\FAXDESK.HLP", HELP_CONTEXT, 0x20064, TRUE, help + "/faxdesk/131172.html", nullptr},
      {"a topic without a page: the index", "help", "faxdesk.hlp", HELP_CONTEXT, 7, TRUE, help + "/faxdesk/index.html", nullptr},
      {"the contents", "help", "faxdesk.hlp", HELP_FINDER, 0, TRUE, help + "/faxdesk/index.html", nullptr},
      {"another program's help is not there", "help", "Halvyn.hlp", HELP_CONTEXT, 0x3806E, FALSE, "", "No help is installed for halvyn."},
      {"no help folder at all", nullptr, "faxdesk.hlp", HELP_CONTEXT, 1, FALSE, "", "No help is installed for faxdesk."},
      {"quitting closes nothing and says nothing", nullptr, "faxdesk.hlp", HELP_QUIT, 0, TRUE, "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.clear();
    fs::remove(log);
    if (c.help_dir)
      setenv("VX_HELP_DIR", help.c_str(), 1);
    else
      unsetenv("VX_HELP_DIR");
    EXPECT_EQ(WinHelpA(nullptr, c.file, c.command, c.data), c.result);
    if (!c.opened.empty()) {
      ASSERT_TRUE(WaitFor([&] { return fs::exists(log); }, 5000));
      EXPECT_EQ(Slurp(log), c.opened + "\n");
    } else {
      EXPECT_FALSE(fs::exists(log));
    }
    ASSERT_EQ(boxes.size(), c.box ? 1u : 0u);
    if (c.box) EXPECT_NE(boxes[0].find(c.box), std::string::npos) << boxes[0];
  }
  vx::user::SetModalTestHook(nullptr);
  unsetenv("VX_HELP_DIR");
  const auto requests = vx::shell::HelpRequests();
  ASSERT_EQ(requests.size(), std::size(cases));
  EXPECT_EQ(requests[3].file, "Halvyn.hlp");
  EXPECT_EQ(requests[3].data, ULONG_PTR(0x3806E));
}

}  // namespace
