/*
 * Turns a cover page file into the fax page image sent first. DrawCoverPageFile picks a renderer
 * by the file's ending, then calls Open and Draw on it. The base class offers the two ends of a
 * drawing: RasterizeCoverPage loads the export filter and makes a white one-bit canvas, and
 * FinishCoverPage reads the canvas back in bands, passes them to the filter and releases
 * everything. Drawing through PageDC belongs between those two calls.
 */
#include "server/CoverPageRenderer.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <vector>

#include "platform/user/user.h"
#include "server/DrawingCoverPage.h"
#include "server/TemplateCoverPage.h"
#include "shared/CoverFile.h"

namespace vx::server {
namespace {

constexpr char kPageOptions[] = "COMPRESS = ON\rTIFF_COMPRESS = GROUP3\rTIFF_FILLORDER = 2";
constexpr char kExportLibrary[] = "px32xfax.del";

// Each page loads and unloads the export filter; a reference held for the life of the process
// makes that a count change instead of mapping and relocating the library for every page.
void KeepExportFilterResident() {
  static std::mutex mutex;
  static HINSTANCE kept = nullptr;
  std::lock_guard<std::mutex> lock(mutex);
  // A failed load leaves `kept` null, so the next page tries again.
  if (!kept) kept = LoadLibraryA(kExportLibrary);
}

// Keeps the server's windows alive while the filter writes.
INT PumpMessages(INT, INT, INT) {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // The quit message is put back for the thread's main loop to find. Without the break this loop
    // would fetch the same message again and never end.
    if (msg.message == WM_QUIT) {
      PostMessageA(msg.hwnd, msg.message, msg.wParam, msg.lParam);
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 1;
}

}  // namespace

CoverPageInfo MakeCoverPageInfo() {
  CoverPageInfo info{};
  info.header.biSize = sizeof info.header;
  info.header.biWidth = kCoverWidth;
  info.header.biHeight = kCoverHeight;  // bottom-up
  info.header.biPlanes = 1;
  info.header.biBitCount = 1;
  info.header.biCompression = BI_RGB;
  info.header.biXPelsPerMeter = 7873;
  info.header.biYPelsPerMeter = 7559;
  info.header.biClrUsed = 2;
  info.header.biClrImportant = 2;
  // Entry 0 is black already, from the zero initialisation above.
  info.colours[1] = RGBQUAD{255, 255, 255, 0};
  return info;
}

void SetCoverPageMapping(HDC dc) {
  // The mode has to come first: in the fixed mapping modes, such as the default MM_TEXT, GDI
  // ignores the two extent calls that follow.
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, shared::kCoverPageTwipsWidth, shared::kCoverPageTwipsHeight, nullptr);
  SetViewportExtEx(dc, kCoverWidth, kCoverHeight, nullptr);
  SetBkMode(dc, TRANSPARENT);
}

CoverPageRenderer::CoverPageRenderer(const shared::FaxSendRecord& record, engine::LogSink* log,
                                     std::string output_path)
    : record_(record), log_(log), output_path_(std::move(output_path)) {}

CoverPageRenderer::~CoverPageRenderer() { ReleaseCanvas(); }

// Works on a half-built canvas, because each handle is tested before use and cleared afterwards; a
// second call finds nothing to do. The bitmap is deleted last, once no DC holds it.
void CoverPageRenderer::ReleaseCanvas() {
  if (memory_dc_) {
    // Whatever the drawing left selected goes back, so the objects it made can be deleted.
    if (saved_dc_) RestoreDC(memory_dc_, saved_dc_);
    if (previous_bitmap_) SelectObject(memory_dc_, previous_bitmap_);
    DeleteDC(memory_dc_);
  }
  if (page_) DeleteObject(page_);
  memory_dc_ = nullptr, page_ = nullptr, previous_bitmap_ = nullptr, saved_dc_ = 0;
  export_filter_.reset();
}

bool CoverPageRenderer::RasterizeCoverPage() {
  export_filter_ = std::make_unique<ExportFilter>();
  if (!export_filter_->Load(kExportLibrary)) {
    engine::Log(log_, engine::kLogFaxModem, "Can't load fax DEL for cover page!\r");
    ReleaseCanvas();
    return false;
  }
  KeepExportFilterResident();
  page_ = CreateBitmap(kCoverWidth, kCoverHeight, 1, 1, nullptr);
  if (!page_) {
    engine::Log(log_, engine::kLogFaxModem, "RasterizeCoverPage: Can't alloc mem for cover page DDB!\r");
    ReleaseCanvas();
    return false;
  }
  memory_dc_ = CreateCompatibleDC(nullptr);
  if (!memory_dc_) {
    engine::Log(log_, engine::kLogFaxModem, "RasterizeCoverPage: Unable to create hDC/hMemDC for cover page!\r");
    ReleaseCanvas();
    return false;
  }
  previous_bitmap_ = SelectObject(memory_dc_, page_);
  // The state is saved with the page already selected, so RestoreDC undoes fonts, pens and mapping
  // but keeps the page in the DC. That is why previous_bitmap_ is put back in a step of its own.
  saved_dc_ = SaveDC(memory_dc_);
  // The DC still has its default mapping, one unit to a pixel, so the size in pixels covers the
  // page exactly.
  PatBlt(memory_dc_, 0, 0, kCoverWidth, kCoverHeight, WHITENESS);
  return true;
}

bool CoverPageRenderer::FinishCoverPage() {
  if (!memory_dc_) return false;
  RestoreDC(memory_dc_, saved_dc_);
  // Zero tells ReleaseCanvas that the state has been restored, so it won't do so twice.
  saved_dc_ = 0;
  // GetDIBits requires that the bitmap is not selected into a DC, so the page comes out before it
  // is read.
  SelectObject(memory_dc_, previous_bitmap_);
  previous_bitmap_ = nullptr;

  CoverPageInfo info = MakeCoverPageInfo();
  FAXEXPORTRECORD record{0, 0, DWORD(kCoverStride) * kCoverHeight, 0, 5000, 0, 0, PumpMessages};
  HGLOBAL options = CreateFilterOptions(kPageOptions);
  int handle = export_filter_->BeginWrite(output_path_.c_str(), nullptr, output_path_.c_str(),
                                          reinterpret_cast<BITMAPINFO*>(&info), options, &record);
  FreeFilterOptions(options);
  bool ok = false;
  if (handle == 0) {
    engine::Log(log_, engine::kLogFaxModem,
                engine::Format("FinishCoverPage: cannot write \"%s\"\r", output_path_.c_str()));
  } else {
    // Scan lines from the bottom up, the order a bottom-up page's rows are handed to the filter.
    std::vector<uint8_t> band(size_t(kCoverStride) * kCoverBandRows);
    bool read = true, written = true;
    for (int line = 0; read && written && line < kCoverHeight; line += kCoverBandRows) {
      // 2156 rows make 33 full bands and a last one of 44.
      const int rows = std::min(kCoverBandRows, kCoverHeight - line);
      read = GetDIBits(memory_dc_, page_, UINT(line), UINT(rows), band.data(),
                       reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS) == rows;
      written = read && export_filter_->WriteRows(handle, rows, kCoverStride, band.data(), &record) == 1;
    }
    if (!read || !written) {
      // Once BeginWrite has given a handle, it is ended by exactly one call: AbortWrite after a
      // failed band, EndWrite otherwise.
      export_filter_->AbortWrite(handle);
      engine::Log(log_, engine::kLogFaxModem,
                  read ? engine::Format("FinishCoverPage: writing \"%s\" failed\r", output_path_.c_str())
                       : std::string("FinishCoverPage: cannot read the cover page back\r"));
    } else {
      ok = export_filter_->EndWrite(handle, &record) == 1;
      if (!ok)
        engine::Log(log_, engine::kLogFaxModem,
                    engine::Format("FinishCoverPage: writing \"%s\" failed\r", output_path_.c_str()));
    }
  }
  ReleaseCanvas();
  return ok;
}

bool DrawCoverPageFile(const std::string& cover_name, const std::string& output_path,
                       const shared::FaxSendRecord& record, ImportFilter* import, engine::LogSink* log) {
  // The client names its files with either separator (its data folders end in backslashes); the
  // file system knows only '/'.
  std::string cover_file = cover_name;
  std::replace(cover_file.begin(), cover_file.end(), '\\', '/');
  // A name shorter than three characters gives an empty tail, which matches no renderer and is
  // reported as unsupported.
  std::string tail = cover_file.size() >= 3 ? cover_file.substr(cover_file.size() - 3) : std::string();
  // The unsigned char parameter matters: tolower is undefined for the negative values a plain char
  // can hold.
  std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  std::unique_ptr<CoverPageRenderer> renderer;
  if (tail == "cpe") renderer = std::make_unique<DrawingCoverPage>(record, log, output_path);
  if (tail == ".pg" || tail == "qvc") renderer = std::make_unique<TemplateCoverPage>(record, log, output_path, import);
  if (!renderer) {
    engine::Log(log, engine::kLogFaxModem, "Unsupported cover page file type!\r");
    return false;
  }
  if (!renderer->Open(cover_file)) {
    engine::Log(log, engine::kLogFaxModem, "Unable to open file !\r");
    return false;
  }
  if (!renderer->Draw()) {
    engine::Log(log, engine::kLogFaxModem, "Unable to draw cover page !\r");
    return false;
  }
  return true;
}

}  // namespace vx::server
