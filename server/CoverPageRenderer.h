// Cover pages: a job's cover page file drawn on a 1728 x 2156 one-bit page through GDI and written
// as a fine-resolution Group 3 TIFF by the export filter, sent as the job's first page.
#pragma once

#include <memory>
#include <string>

#include "engine/LogSink.h"
#include "platform/gdi/gdi.h"
#include "server/ImagingFilters.h"
#include "shared/FaxSendRecord.h"

namespace vx::server {

inline constexpr int kCoverWidth = 1728;
inline constexpr int kCoverHeight = 2156;
inline constexpr int kCoverStride = kCoverWidth / 8;
// Rows move between the canvas and the filters in bands of this many: a small buffer used again
// and again costs far less than a fresh one the size of the page, whose every memory page faults.
inline constexpr int kCoverBandRows = 64;

// The page's DIB header: bottom-up, 1 bit a pixel, palette index 0 black and 1 white.
struct CoverPageInfo {
  BITMAPINFOHEADER header;
  RGBQUAD colours[2];
};
CoverPageInfo MakeCoverPageInfo();

// The page's twips (a Letter page) onto its pixels; background mode transparent.
void SetCoverPageMapping(HDC dc);

// The canvas and the writing of the page; a concrete renderer opens a file and draws on it.
// Every resource the canvas takes is released by the destructor at the latest, on every path.
class CoverPageRenderer {
 public:
  CoverPageRenderer(const shared::FaxSendRecord& record, engine::LogSink* log, std::string output_path);
  virtual ~CoverPageRenderer();
  CoverPageRenderer(const CoverPageRenderer&) = delete;
  CoverPageRenderer& operator=(const CoverPageRenderer&) = delete;

  virtual bool Open(const std::string& file_name) = 0;
  // True when the page file was written.
  virtual bool Draw() = 0;

 protected:
  // Loads the export filter and makes the white page; false (logged) when something is missing.
  bool RasterizeCoverPage();
  // Writes the page to the output path and releases the canvas; false (logged) when the page
  // could not be read back or written.
  bool FinishCoverPage();
  HDC PageDC() const { return memory_dc_; }

  const shared::FaxSendRecord& record_;
  engine::LogSink* log_;

 private:
  void ReleaseCanvas();

  std::string output_path_;
  std::unique_ptr<ExportFilter> export_filter_;
  HBITMAP page_ = nullptr;
  HDC memory_dc_ = nullptr;
  HGDIOBJ previous_bitmap_ = nullptr;
  int saved_dc_ = 0;
};

// Picks the renderer by the last three characters of the name, ignoring case ("cpe" drawings,
// ".pg" and "qvc" templates), opens and draws it. `import` reads template graphics. Logs every
// failure; true when the page file was produced.
bool DrawCoverPageFile(const std::string& cover_file, const std::string& output_path,
                       const shared::FaxSendRecord& record, ImportFilter* import, engine::LogSink* log);

}  // namespace vx::server
