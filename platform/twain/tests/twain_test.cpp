// The source manager module and the imaging library's TWAIN session against SANE's test backend
// (two virtual scanners, a colour test pattern, a feeder that empties after ten pages).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/kernel/errors.h"
#include "platform/kernel/kernel.h"
#include "platform/provision/provision.h"
#include "platform/twain/twain_session.h"
#include "platform/user/user.h"
#include "tools/testmain/vx_test.h"

namespace {

namespace fs = std::filesystem;
using namespace vx::twain;

// Drives the scanner source manager and the scanning session against two virtual SANE devices and
// checks what programs would see. The manager is reached through the entry function of the module
// in the Windows folder, the session through its own calls on a byte record. A scan posts one
// message per page to the test window, whose procedure appends the page's handle to this list. A
// test that scans clears the list first and afterwards trades each handle for its bitmap. The name
// table has to be on disk before sources are listed or selected.
std::vector<WPARAM> g_images;

}  // namespace

// SANE's test backend now and then loses a read buffer when a scan ends; that is the test peer's
// own leak. It stays loaded (below) so that its frames can be named here.
extern "C" const char* __lsan_default_suppressions() { return "leak:libsane-test.so\n"; }

namespace {

LRESULT CALLBACK SheetProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // The message carries only a handle in wp, and the bitmap stays in the session's store until
  // TakeScannedImage is called. The messages are dispatched inside PxTwainAcquire, so the list is
  // complete once that call returns.
  if (msg == kImageMessage) {
    g_images.push_back(wp);
    return 0;
  }
  return DefWindowProcA(h, msg, wp, lp);
}

std::string WindowsFolder() {
  char folder[MAX_PATH];
  UINT n = GetWindowsDirectoryA(folder, sizeof folder);
  // The call returns the length without the terminating null, so the string is built from exactly
  // n characters.
  return std::string(folder, n);
}

class Twain : public ::testing::Test {
 protected:
  void SetUp() override {
    // SANE reads its configuration folder from the environment when it is initialised, which
    // happens once per process, so this must be set before a test first touches SANE.
    setenv("SANE_CONFIG_DIR", vx::test::SourcePath("platform/twain/tests/sane").c_str(), 1);
    // SetUp runs for each test, but a static initialiser runs once, so the backend is loaded a
    // single time and its handle is never closed.
    static void* keep_backend = dlopen(VX_SANE_TEST_BACKEND, RTLD_NOW);
    (void)keep_backend;
    // Only test:1 gets a product name here, so test:0 shows the fallback form of model and device.
    // A test that needs another table overwrites this one before it lists or selects.
    Names("test:1 = Vendrix K31-K32\n");
    WNDCLASSA wc = {};
    wc.lpfnWndProc = SheetProc;
    wc.lpszClassName = "ScanSheet";
    // The class outlives the test that registered it, so later tests find it already there. The
    // result is therefore not checked; the window created from the class is.
    RegisterClassA(&wc);
    window_ = CreateWindowExA(0, "ScanSheet", "sheet", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                              nullptr, nullptr);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without a
    // window.
    ASSERT_NE(window_, nullptr);
    g_images.clear();
  }
  void TearDown() override { DestroyWindow(window_); }
  void Names(const std::string& table) {
    // The stream is a temporary: it truncates the old table and is closed at the end of the
    // statement, so the new text is on disk when Names returns.
    std::ofstream(vx::test::Root() + "/machine/twain-sources.conf") << "# SANE device = product name\n" << table;
  }
  // The manager as programs load it: the file in the Windows folder, entry by ordinal 1.
  DSMENTRYPROC LoadManager() {
    const std::string path = WindowsFolder() + "\\TWAIN_32.DLL";
    OFSTRUCT of{};
    // OF_EXIST only asks whether the file is there. When it is not, module_ keeps its null value,
    // which the missing manager test checks.
    if (OpenFile(path.c_str(), &of, OF_EXIST) == HFILE_ERROR) return nullptr;
    module_ = LoadLibraryA(path.c_str());
    return module_ ? reinterpret_cast<DSMENTRYPROC>(GetProcAddress(module_, MAKEINTRESOURCEA(1))) : nullptr;
  }
  // Needs an open manager. The walk stops at the first answer other than success, so a failure and
  // the end of the list look alike here; a caller who cares asks for the next source once more and
  // checks for TWRC_ENDOFLIST.
  std::vector<std::string> Products(DSMENTRYPROC dsm, TW_IDENTITY* app, std::vector<TW_IDENTITY>* all = nullptr) {
    std::vector<std::string> names;
    TW_IDENTITY id{};
    for (TW_UINT16 msg = MSG_GETFIRST; dsm(app, nullptr, DG_CONTROL, DAT_IDENTITY, msg, &id) == TWRC_SUCCESS;
         msg = MSG_GETNEXT) {
      names.push_back(id.ProductName);
      if (all) all->push_back(id);
    }
    return names;
  }

  HWND window_ = nullptr;
  HMODULE module_ = nullptr;
};

TEST_F(Twain, TheManagerListsSourcesByProductName) {
  DSMENTRYPROC dsm = LoadManager();
  ASSERT_NE(dsm, nullptr);
  TW_IDENTITY app{};
  TW_IDENTITY id{};
  TW_STATUS status{};
  // Nothing before the manager is open.
  EXPECT_EQ(dsm(&app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &id), TWRC_FAILURE);
  // The status can be read while the manager is still closed, and it explains the failure just
  // before it.
  ASSERT_EQ(dsm(&app, nullptr, DG_CONTROL, DAT_STATUS, MSG_GET, &status), TWRC_SUCCESS);
  EXPECT_EQ(status.ConditionCode, TWCC_SEQERROR);
  // The manager takes a pointer to the window handle, so this passes a valid pointer to a null
  // handle.
  HWND null_window = nullptr;
  EXPECT_EQ(dsm(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &null_window), TWRC_FAILURE);

  ASSERT_EQ(dsm(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &window_), TWRC_SUCCESS);
  // A second open is refused while the first one holds. The session record test relies on this to
  // prove that the manager was closed.
  EXPECT_EQ(dsm(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &window_), TWRC_FAILURE);
  std::vector<TW_IDENTITY> all;
  EXPECT_EQ(Products(dsm, &app, &all), (std::vector<std::string>{"frontend-tester (test:0)", "Vendrix K31-K32"}));
  EXPECT_EQ(dsm(&app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &id), TWRC_ENDOFLIST);

  // The packed record, read at its byte offsets.
  ASSERT_EQ(all.size(), 2u);
  // The offsets follow from two-byte packing: Id takes 4 bytes and the four version numbers 8, so
  // Info starts at 12 and, 34 bytes later, ProtocolMajor at 46. SupportedGroups then sits at 50,
  // where natural alignment would move it to 52 and shift the names after it by two bytes.
  const auto* raw = reinterpret_cast<const unsigned char*>(&all[1]);
  uint32_t record_id;
  std::memcpy(&record_id, raw, 4);
  // Ids count from 1 in list order, so the second source has 2.
  EXPECT_EQ(record_id, 2u);
  EXPECT_STREQ(reinterpret_cast<const char*>(raw + 8 + 4), "test:1");  // Version.Info
  EXPECT_EQ(raw[46] | raw[47] << 8, 1);                                  // ProtocolMajor
  EXPECT_STREQ(reinterpret_cast<const char*>(raw + 54), "Noname");       // Manufacturer
  EXPECT_STREQ(reinterpret_cast<const char*>(raw + 88), "virtual device");
  EXPECT_STREQ(reinterpret_cast<const char*>(raw + 122), "Vendrix K31-K32");

  EXPECT_EQ(dsm(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &window_), TWRC_SUCCESS);
  EXPECT_EQ(dsm(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &window_), TWRC_FAILURE);
}

TEST_F(Twain, LongNamesAreCutAndEqualNamesSelectTheLaterDevice) {
  Names("test:0 = Scanner with a name much longer than thirty-three\ntest:1 = Scanner with a name much longer "
        "than thirty-three\n");
  DSMENTRYPROC dsm = LoadManager();
  ASSERT_NE(dsm, nullptr);
  TW_IDENTITY app{};
  ASSERT_EQ(dsm(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &window_), TWRC_SUCCESS);
  const std::string cut = "Scanner with a name much longer t";
  ASSERT_EQ(cut.size(), 33u);
  EXPECT_EQ(Products(dsm, &app), (std::vector<std::string>{cut, cut}));
  dsm(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &window_);

  BYTE* session = PxTwainOpenSession(window_);
  ASSERT_NE(session, nullptr);
  // Both devices now carry the same cut name, and the cut form is what a program got from the
  // list, so it has to select a source by itself.
  ASSERT_TRUE(PxTwainSelectSource(session, cut.c_str()));
  // Offset 12 of an identity is Version.Info, where the session puts the SANE device name; it
  // shows which of the two equal names won.
  EXPECT_STREQ(reinterpret_cast<const char*>(session + kSessionSourceIdentity + 12), "test:1");
  EXPECT_FALSE(PxTwainSelectSource(session, "No such scanner"));
  uint16_t condition;
  std::memcpy(&condition, session + kSessionCondition, 2);
  EXPECT_EQ(condition, TWCC_NODS);
  PxTwainCloseSession(session);
}

TEST_F(Twain, TheSessionRecordHoldsItsFieldsAtTheirOffsets) {
  EXPECT_EQ(PxTwainOpenSession(nullptr), nullptr);
  BYTE* session = PxTwainOpenSession(window_);
  ASSERT_NE(session, nullptr);
  uint32_t state, window;
  std::memcpy(&state, session + kSessionState, 4);
  std::memcpy(&window, session + kSessionWindow, 4);
  EXPECT_EQ(state, 1u);
  // The record keeps the window in 32 bits, so the expected value is narrowed the same way.
  EXPECT_EQ(window, uint32_t(reinterpret_cast<uintptr_t>(window_)));
  EXPECT_STREQ(reinterpret_cast<const char*>(session + kSessionAppIdentity + 122), "Vendrix Fax");
  ASSERT_TRUE(PxTwainSelectSource(session, "Vendrix K31-K32"));
  EXPECT_STREQ(reinterpret_cast<const char*>(session + kSessionSourceIdentity + 122), "Vendrix K31-K32");
  uint16_t rc;
  std::memcpy(&rc, session + kSessionReturnCode, 2);
  EXPECT_EQ(rc, TWRC_SUCCESS);

  // A program that opened the manager for the session leaves its closing to the session.
  DSMENTRYPROC dsm = LoadManager();
  ASSERT_NE(dsm, nullptr);
  ASSERT_EQ(dsm(reinterpret_cast<TW_IDENTITY*>(session + kSessionAppIdentity), nullptr, DG_CONTROL, DAT_PARENT,
                MSG_OPENDSM, &window_),
            TWRC_SUCCESS);
  // State 3 or higher tells PxTwainCloseSession that the manager is open, and it then sends
  // MSG_CLOSEDSM itself.
  state = 3;
  std::memcpy(session + kSessionState, &state, 4);
  EXPECT_EQ(PxTwainCloseSession(session), 1);
  TW_IDENTITY app{};
  EXPECT_EQ(dsm(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &window_), TWRC_SUCCESS);  // closed: opens again
  // The session's own use of SANE left the manager's sources in place.
  EXPECT_EQ(Products(dsm, &app), (std::vector<std::string>{"frontend-tester (test:0)", "Vendrix K31-K32"}));
  dsm(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &window_);
}

// One scan setup and what it must yield. Grey pages are expected with 24 bits like colour ones;
// only lineart gives 1 bit.
struct ScanCase {
  const char* name;
  ScanSource source;
  ScanMode mode;
  size_t pages;
  int bits;
};

TEST_F(Twain, ScansPostEachPageOfTheAskedSizeAndMode) {
  const ScanCase cases[] = {
      {"feeder, colour", ScanSource::Feeder, ScanMode::Color, 10, 24},
      {"flatbed, grey", ScanSource::Flatbed, ScanMode::Gray, 1, 24},
      {"flatbed, lineart", ScanSource::Flatbed, ScanMode::Lineart, 1, 1},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.name);
    g_images.clear();
    BYTE* session = PxTwainOpenSession(window_);
    ASSERT_TRUE(PxTwainSelectSource(session, "Vendrix K31-K32"));
    ScanSettings settings;
    settings.source = c.source;
    settings.mode = c.mode;
    settings.dpi = 100;
    settings.width_mm = 50;
    settings.height_mm = 60;
    // This has to follow the selection, because selecting a source resets the session's settings.
    PxTwainSetScanSettings(session, settings);
    // 255 is the page limit, well above the feeder's ten pages, so the feeder case ends because
    // the feeder runs empty. The last three arguments are not used.
    EXPECT_EQ(PxTwainAcquire(session, 255, 0, 3, 0), int(c.pages));
    PxTwainCloseSession(session);
    ASSERT_EQ(g_images.size(), c.pages);
    for (size_t i = 0; i < g_images.size(); ++i) {
      // Handles come from a counter that goes up by one per stored page, so rising handles prove
      // the order.
      if (i > 0) EXPECT_GT(g_images[i], g_images[i - 1]);  // in scanning order
      std::unique_ptr<LBitmap> page = TakeScannedImage(uint32_t(g_images[i]));
      ASSERT_NE(page, nullptr);
      // 50 / 25.4 * 100 is 196.85 and 60 / 25.4 * 100 is 236.2; the expected sizes are these cut
      // to whole pixels.
      EXPECT_EQ(page->GetWidth(), 196);  // 50 mm at 100 dpi
      EXPECT_EQ(page->GetHeight(), 236);
      EXPECT_EQ(page->GetBitsPerPixel(), c.bits);
      EXPECT_EQ(page->GetXResolution(), 100);
      bool coloured = false, grey_levels = false;
      for (int y = 0; y < page->GetHeight(); ++y)
        for (int x = 0; x < page->GetWidth(); ++x) {
          COLORREF p = page->GetPixelColor(y, x);
          int r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF;
          // One pixel with unequal channels makes the page coloured. Grey levels are judged by red
          // alone, which is enough for lineart because its channels were found equal.
          coloured |= r != g || g != b;
          grey_levels |= r != 0 && r != 255;
        }
      EXPECT_EQ(coloured, c.mode == ScanMode::Color);
      if (c.mode == ScanMode::Lineart) {
        EXPECT_FALSE(grey_levels);
      }
    }
    EXPECT_EQ(TakeScannedImage(uint32_t(g_images[0])), nullptr);  // taken once
  }
}

// Two devices of one model that the table does not name are told apart by their device.
TEST_F(Twain, UnnamedDevicesAreListedByModelAndDevice) {
  Names("");
  DSMENTRYPROC dsm = LoadManager();
  ASSERT_NE(dsm, nullptr);
  TW_IDENTITY app{};
  ASSERT_EQ(dsm(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &window_), TWRC_SUCCESS);
  EXPECT_EQ(Products(dsm, &app), (std::vector<std::string>{"frontend-tester (test:0)", "frontend-tester (test:1)"}));
  dsm(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &window_);
  BYTE* session = PxTwainOpenSession(window_);
  // The fallback name is a full product name: it selects its device just as a name from the table
  // does.
  ASSERT_TRUE(PxTwainSelectSource(session, "frontend-tester (test:0)"));
  EXPECT_STREQ(reinterpret_cast<const char*>(session + kSessionSourceIdentity + 12), "test:0");
  PxTwainCloseSession(session);
}

// A scan with the source's own settings: the test device's feeder holds ten pages, and only a
// source whose settings ask for the feeder scans them; otherwise the one page on the glass, in
// colour.
TEST_F(Twain, TheFeederScansOnlyWhenTheSourcesSettingsAskForIt) {
  struct Case {
    const char* table;
    size_t pages;
  };
  for (const Case& c : {Case{"test:1 = Vendrix K31-K32\n", 1}, Case{"test:1 = Vendrix K31-K32\ntest:1 source = flatbed\n", 1},
                        Case{"test:1 = Vendrix K31-K32\ntest:1 source = feeder\n", 10}}) {
    SCOPED_TRACE(c.table);
    // Selecting the source copies its feeder setting into the session, so each case writes its
    // table first.
    Names(c.table);
    g_images.clear();
    BYTE* session = PxTwainOpenSession(window_);
    ASSERT_TRUE(PxTwainSelectSource(session, "Vendrix K31-K32"));
    // No settings are passed in here, so the source's own decide: one page from the glass, or all
    // ten from the feeder.
    EXPECT_EQ(PxTwainAcquire(session, 255, 0, 3, 0), int(c.pages));
    PxTwainCloseSession(session);
    ASSERT_EQ(g_images.size(), c.pages);
    for (WPARAM image : g_images) {
      std::unique_ptr<LBitmap> page = TakeScannedImage(uint32_t(image));
      ASSERT_NE(page, nullptr);
      EXPECT_EQ(page->GetBitsPerPixel(), 24);
    }
  }
}

TEST_F(Twain, AMissingManagerFailsCleanly) {
  ASSERT_TRUE(fs::is_symlink(WindowsFolder() + "/TWAIN_32.DLL"));
  // The entry is a symbolic link, so this removes the link and leaves the module it points to. The
  // provisioning at the end restores it for later tests.
  fs::remove(WindowsFolder() + "/TWAIN_32.DLL");
  EXPECT_EQ(LoadManager(), nullptr);
  EXPECT_EQ(module_, nullptr);
  // A session that believes the manager open still closes.
  BYTE* session = PxTwainOpenSession(window_);
  uint32_t state = 3;
  std::memcpy(session + kSessionState, &state, 4);
  // With no module to load, the closing message is skipped, yet the session is still released and
  // the call returns 1.
  EXPECT_EQ(PxTwainCloseSession(session), 1);
  // Acquiring without a chosen source fails with a sequence error.
  session = PxTwainOpenSession(window_);
  // The call returns before it starts a worker, since the session has no device.
  EXPECT_EQ(PxTwainAcquire(session, 255, 0, 3, 0), -1);
  uint16_t condition;
  std::memcpy(&condition, session + kSessionCondition, 2);
  EXPECT_EQ(condition, TWCC_SEQERROR);
  PxTwainCloseSession(session);
  // Provisioning puts the manager back.
  EXPECT_TRUE(vx::provision::ProvisionRoot());
  EXPECT_NE(LoadManager(), nullptr);
}

}  // namespace
