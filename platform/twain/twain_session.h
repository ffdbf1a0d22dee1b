// The imaging library's TWAIN session (PXLANE32 ordinals 304 and 306) and its acquisition.
//
// The session record is a block in the library's own layout, which programs read and write by
// offset (kSession*); the source manager's entry and module handle fields belong to the program
// that loads the manager. An acquisition scans on a worker: each page becomes an image of the
// imaging library, posted to the session's window as message 2025 with the image's handle in
// wParam, while the calling thread keeps dispatching its messages.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/imaging/lbitmap.h"
#include "platform/kernel/types.h"
#include "platform/twain/twain.h"

namespace vx::twain {

constexpr size_t kSessionState = 0;          // 32 bits: 2 manager loaded, 3 manager open
constexpr size_t kSessionEntry = 4;          // 32 bits
constexpr size_t kSessionModule = 8;         // 32 bits
constexpr size_t kSessionAppIdentity = 12;   // TW_IDENTITY
constexpr size_t kSessionSourceIdentity = 168;  // TW_IDENTITY
constexpr size_t kSessionReturnCode = 344;   // 16 bits
constexpr size_t kSessionWindow = 348;       // 32 bits
constexpr size_t kSessionCondition = 484;    // 16 bits
constexpr size_t kSessionSize = 512;

constexpr UINT kImageMessage = 2025;

enum class ScanSource { Flatbed, Feeder };
enum class ScanMode { Lineart, Gray, Color };
// Selecting a source sets its own settings (its table's source; colour, which the fax file
// generation reduces, or keeps for a colour fax); a program may set others before acquiring.
struct ScanSettings {
  ScanSource source = ScanSource::Flatbed;
  ScanMode mode = ScanMode::Color;
  int dpi = 200;
  double width_mm = 0, height_mm = 0;  // 0: the whole scan area
};

// The handle an acquired image is posted with: the image stays in the library's table until the
// receiver takes it (or the process ends).
std::unique_ptr<LBitmap> TakeScannedImage(uint32_t handle);

}  // namespace vx::twain

// Ordinal 304: a session for `window` (state 1, the application's identity filled in); null
// without a window.
extern "C" BYTE* PxTwainOpenSession(HWND window);
// Ordinal 306: closes the source manager if the session opened it, and frees the record.
extern "C" INT PxTwainCloseSession(BYTE* session);
// Chooses the source by product name (the later of equal names); FALSE when none has it. The
// source's identity goes to the record.
extern "C" BOOL PxTwainSelectSource(BYTE* session, LPCSTR product_name);
void PxTwainSetScanSettings(BYTE* session, const vx::twain::ScanSettings& settings);
// Scans up to `max_pages` pages (255: until the feeder is empty; a flatbed gives one) from the
// selected source. Returns the pages posted, or -1 when the scan could not start (the condition
// code is in the record). The other arguments are the library's and change nothing here.
extern "C" INT PxTwainAcquire(BYTE* session, INT max_pages, INT show_ui, INT transfer, INT flags);
