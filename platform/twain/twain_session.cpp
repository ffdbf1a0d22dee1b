// The imaging library's TWAIN session and acquisition, scanning through SANE on a worker.
#include "platform/twain/twain_session.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/twain/sane_frames.h"
#include "platform/twain/scanned_frame.h"
#include "platform/user/dialogs.h"
#include "platform/user/user.h"

namespace vx::twain {
namespace {

// Keeps scanning sessions and scanned pages for programs that know them only as a byte record and
// a number. Opening a session creates the record, selecting a source stores its SANE device and
// settings beside it, and acquiring scans on a worker thread while the caller's thread dispatches
// messages. Each page is stored under a handle and posted to the session's window, and whoever
// takes it by that handle owns it. Selection must come before acquisition, and it resets the
// settings.
struct SessionData {
  BYTE record[kSessionSize] = {};
  ScanSettings settings;
  std::string device;  // the selected source's SANE device
};

// Guards both maps and the handle counter, since the worker stores pages while the window's thread
// may be taking them. It is not held during a scan.
std::mutex g_lock;
// The key points into the session it maps to. The session sits on the heap and does not move, so
// the key stays valid until the entry is erased.
std::map<BYTE*, std::unique_ptr<SessionData>> g_sessions;
std::map<uint32_t, std::unique_ptr<LBitmap>> g_images;
uint32_t g_next_image = 1;

// The lock is released on return, so the pointer is good only as long as nobody closes the
// session. An unknown record gives null.
SessionData* Find(BYTE* record) {
  std::lock_guard<std::mutex> hold(g_lock);
  auto it = g_sessions.find(record);
  return it == g_sessions.end() ? nullptr : it->second.get();
}

// Copies bytes because the record is a plain byte array with no alignment promised at an offset.
// Name T in the call, as it sets the width written.
template <typename T>
void Put(BYTE* record, size_t offset, T value) {
  std::memcpy(record + offset, &value, sizeof value);
}
template <typename T>
T Get(const BYTE* record, size_t offset) {
  T value;
  std::memcpy(&value, record + offset, sizeof value);
  return value;
}

uint32_t StoreImage(std::unique_ptr<LBitmap> image) {
  std::lock_guard<std::mutex> hold(g_lock);
  uint32_t handle = g_next_image++;
  g_images[handle] = std::move(image);
  return handle;
}

void Configure(SANE_Handle h, const ScanSettings& s, bool* feeder) {
  // Only the source's settings choose the feeder: a device that has one may still hold other
  // pages in it than the one on the glass.
  *feeder = s.source == ScanSource::Feeder;
  SetOption(h, SANE_NAME_SCAN_SOURCE, 0, *feeder ? "Automatic Document Feeder" : "Flatbed");
  // A device that does not list Lineart is set to Gray with a depth of 1 bit instead.
  if (s.mode == ScanMode::Lineart && HasStringValue(h, SANE_NAME_SCAN_MODE, "Lineart")) {
    SetOption(h, SANE_NAME_SCAN_MODE, 0, "Lineart");
  } else {
    SetOption(h, SANE_NAME_SCAN_MODE, 0, s.mode == ScanMode::Color ? "Color" : "Gray");
    SetOption(h, SANE_NAME_BIT_DEPTH, s.mode == ScanMode::Lineart ? 1 : 8);
  }
  SetOption(h, SANE_NAME_SCAN_RESOLUTION, s.dpi);
  // Unless both sizes are positive, the scan area is left as the device has it.
  if (s.width_mm > 0 && s.height_mm > 0) {
    SetOption(h, SANE_NAME_SCAN_TL_X, 0);
    SetOption(h, SANE_NAME_SCAN_TL_Y, 0);
    SetOption(h, SANE_NAME_SCAN_BR_X, s.width_mm);
    SetOption(h, SANE_NAME_SCAN_BR_Y, s.height_mm);
  }
}

// Scans the pages and posts each; the count, or -1 with a condition code when nothing could start.
// `unreadable` tells that the scan stopped at a frame that does not make a page.
int ScanPages(const std::string& device, const ScanSettings& settings, int max_pages, HWND window,
              TW_UINT16* condition, bool* unreadable) {
  SANE_Handle h = nullptr;
  if (sane_open(device.c_str(), &h) != SANE_STATUS_GOOD) {
    *condition = TWCC_NODS;
    return -1;
  }
  bool feeder = false;
  Configure(h, settings, &feeder);
  int pages = 0;
  while (pages < max_pages) {
    SANE_Parameters p;
    std::vector<uint8_t> data;
    const FrameRead read = ReadFrame(h, &p, &data);
    // An empty feeder is a normal end. If it was empty from the start, the condition is still
    // success and the result is 0, not -1.
    if (read == FrameRead::kNoDocuments) break;
    if (read == FrameRead::kFailed) {
      // Pages already posted stand: a failure on the fourth page returns 3 with a success
      // condition, and only a failure on the first gives -1.
      if (pages == 0) *condition = TWCC_BUMMER;
      break;
    }
    std::unique_ptr<LBitmap> image = read == FrameRead::kRead ? ToImage(p, data, settings.dpi) : nullptr;
    if (!image) {
      if (pages == 0) *condition = TWCC_BUMMER;
      *unreadable = true;
      break;
    }
    // The page is stored before its handle is posted, so the window can take it as soon as the
    // message arrives. Posting does not wait for the window.
    PostMessageA(window, kImageMessage, WPARAM(StoreImage(std::move(image))), 0);
    ++pages;
    if (!feeder) break;  // a flatbed holds one page
  }
  // SANE wants a scan ended with sane_cancel, and every way out of the loop passes here before the
  // handle is closed.
  sane_cancel(h);
  sane_close(h);
  return pages == 0 && *condition != TWCC_SUCCESS ? -1 : pages;
}

}  // namespace

std::unique_ptr<LBitmap> TakeScannedImage(uint32_t handle) {
  std::lock_guard<std::mutex> hold(g_lock);
  auto it = g_images.find(handle);
  if (it == g_images.end()) return nullptr;
  std::unique_ptr<LBitmap> image = std::move(it->second);
  g_images.erase(it);
  return image;
}

}  // namespace vx::twain

using namespace vx::twain;

extern "C" BYTE* PxTwainOpenSession(HWND window) {
  if (!window) return nullptr;
  auto data = std::make_unique<SessionData>();
  // The address is taken before data moves into the map; the move passes on ownership and leaves
  // the record where it is.
  BYTE* record = data->record;
  Put<uint32_t>(record, kSessionState, 1);
  Put<uint32_t>(record, kSessionWindow, uint32_t(reinterpret_cast<uintptr_t>(window)));
  TW_IDENTITY app{};
  app.Version.MajorNum = 1;
  app.Version.Language = 2;
  app.Version.Country = 1;
  CopyStr32("1.0", app.Version.Info);
  app.ProtocolMajor = 1;
  app.ProtocolMinor = 9;
  app.SupportedGroups = DG_CONTROL | DG_IMAGE;
  CopyStr32("Vendrix", app.Manufacturer);
  CopyStr32("Fax", app.ProductFamily);
  CopyStr32("Vendrix Fax", app.ProductName);
  std::memcpy(record + kSessionAppIdentity, &app, sizeof app);
  std::lock_guard<std::mutex> hold(g_lock);
  g_sessions[record] = std::move(data);
  return record;
}

extern "C" INT PxTwainCloseSession(BYTE* record) {
  std::unique_ptr<SessionData> data;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = g_sessions.find(record);
    if (it == g_sessions.end()) return 0;
    // Taking the session out of the map makes a second close return 0, while this local keeps the
    // record readable for the rest of the function. The lock is gone before the manager is called.
    data = std::move(it->second);
    g_sessions.erase(it);
  }
  if (Get<uint32_t>(record, kSessionState) >= 3) {
    // The manager was opened through the module in the Windows folder: close it there too.
    char folder[MAX_PATH];
    UINT n = GetWindowsDirectoryA(folder, sizeof folder);
    HMODULE module = LoadLibraryA((std::string(folder, n) + "/TWAIN_32.DLL").c_str());
    if (auto entry = module ? reinterpret_cast<DSMENTRYPROC>(GetProcAddress(module, MAKEINTRESOURCEA(1))) : nullptr) {
      TW_IDENTITY app;
      std::memcpy(&app, record + kSessionAppIdentity, sizeof app);
      HWND window = reinterpret_cast<HWND>(uintptr_t(Get<uint32_t>(record, kSessionWindow)));
      entry(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &window);
    }
    // Balances only the LoadLibraryA above; a program that loaded the module itself keeps its own
    // reference.
    if (module) FreeLibrary(module);
  }
  return 1;
}

extern "C" BOOL PxTwainSelectSource(BYTE* record, LPCSTR product_name) {
  SessionData* data = Find(record);
  if (!data || !product_name) return FALSE;
  Source source;
  // SANE has to be initialised before sources can be listed. On failure an earlier selection stays
  // as it was.
  if (!InitSane() || !FindSource(product_name, &source)) {
    Put<uint16_t>(record, kSessionReturnCode, TWRC_FAILURE);
    Put<uint16_t>(record, kSessionCondition, TWCC_NODS);
    return FALSE;
  }
  TW_IDENTITY identity{};
  identity.ProtocolMajor = 1;
  identity.ProtocolMinor = 9;
  identity.SupportedGroups = DG_CONTROL | DG_IMAGE;
  CopyStr32(source.device, identity.Version.Info);
  CopyStr32(source.vendor, identity.Manufacturer);
  CopyStr32(source.type, identity.ProductFamily);
  CopyStr32(source.product_name, identity.ProductName);
  std::memcpy(record + kSessionSourceIdentity, &identity, sizeof identity);
  // The record's copy of the device name is cut to 33 bytes, so the full name is kept here for
  // sane_open.
  data->device = source.device;
  data->settings = ScanSettings{};
  data->settings.source = source.feeder ? ScanSource::Feeder : ScanSource::Flatbed;
  Put<uint16_t>(record, kSessionReturnCode, TWRC_SUCCESS);
  return TRUE;
}

void PxTwainSetScanSettings(BYTE* record, const ScanSettings& settings) {
  if (SessionData* data = Find(record)) data->settings = settings;
}

extern "C" INT PxTwainAcquire(BYTE* record, INT max_pages, INT, INT, INT) {
  SessionData* data = Find(record);
  if (!data || data->device.empty()) {
    if (data) Put<uint16_t>(record, kSessionCondition, TWCC_SEQERROR);
    return -1;
  }
  HWND window = reinterpret_cast<HWND>(uintptr_t(Get<uint32_t>(record, kSessionWindow)));
  // Only this flag is read while the worker runs. The other results are plain variables and are
  // read after the join.
  std::atomic<bool> done{false};
  int pages = 0;
  TW_UINT16 condition = TWCC_SUCCESS;
  bool unreadable = false;
  std::thread worker([&] {
    pages = ScanPages(data->device, data->settings, max_pages > 0 ? max_pages : 255, window, &condition,
                      &unreadable);
    done = true;
  });
  // The window gets its pages while the scan runs.
  MSG msg;
  while (!done) {
    // A null window fetches messages for all windows of the calling thread, so the session's
    // window should belong to the thread that acquires.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  worker.join();
  // The last page may have been posted after the final look at the queue but before done was seen,
  // so the queue is emptied once more.
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  if (unreadable) {
    // As a scanner's own driver would: the program only learns that the scan failed.
    TW_IDENTITY source;
    std::memcpy(&source, record + kSessionSourceIdentity, sizeof source);
    // The record is in the program's hands, so the name is measured within its 34 bytes rather
    // than trusted to end in a null.
    const std::string caption(source.ProductName, strnlen(source.ProductName, sizeof source.ProductName));
    MessageBoxA(window, "The scanner sent a page that cannot be read.", caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
  }
  Put<uint16_t>(record, kSessionReturnCode, pages < 0 ? TWRC_FAILURE : TWRC_SUCCESS);
  Put<uint16_t>(record, kSessionCondition, condition);
  return pages;
}
