// Cover pages drawn by the client: a cover-page file read record by record and drawn onto a
// one-bit 1728 x 2156 fax page (a Letter page in twips), its '%' fields filled from a copy of the
// job's send record; the same class adjusts the stock templates in place for the system language.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/mfc/cstring.h"
#include "shared/CoverFile.h"
#include "shared/FaxSendRecord.h"

class LBitmapBase;

inline constexpr int kCoverPageWidth = 1728;
inline constexpr int kCoverPageHeight = 2156;
// The raster block: a BITMAPINFO with two colours, then 216 bytes a row.
inline constexpr size_t kCoverRasterInfoSize = 48;
inline constexpr size_t kCoverRasterSize = kCoverRasterInfoSize + size_t(kCoverPageWidth / 8) * kCoverPageHeight;

// Owns the page raster and the open file.
class CoverPageFile {
 public:
  CoverPageFile() = default;
  virtual ~CoverPageFile();
  CoverPageFile(const CoverPageFile&) = delete;
  CoverPageFile& operator=(const CoverPageFile&) = delete;

  // 0 for an empty path or a file that cannot be opened, else 1.
  virtual int Open(const CString& path);
  virtual int Close() { return 0; }
  virtual int Render() { return 0; }
  // Hands a copy of the page to the imaging bitmap (when both exist).
  virtual void CopyPageTo(LBitmapBase* bitmap);

  // Keeps a copy of the job's record for the fields; without one the fields stay as written.
  void SetSendRecord(const vx::shared::FaxSendRecord* record);
  // The same from a record block as the client library hands it out (checked on use).
  void SetSendRecordBlock(const uint8_t* block, size_t size);

  // The page's BITMAPINFO and bits, after Render (null before).
  const BITMAPINFO* PageInfo() const;
  const BYTE* PageBits() const;
  // Why the records ended before the end of the file ("" when they did not).
  const std::string& LastError() const { return error_; }

 protected:
  bool CreatePageRaster();
  void FreePageRaster();
  // Reads the page bitmap into the raster block.
  bool CapturePage();

  std::vector<uint8_t> record_;     // the send-record copy; empty = none
  HDC displayDC_ = nullptr;
  HDC memoryDC_ = nullptr;
  HBITMAP page_ = nullptr;
  HGDIOBJ initialBitmap_ = nullptr;
  HGDIOBJ initialFont_ = nullptr;
  // BITMAPINFO and bits, kCoverRasterSize bytes; null until made. Taken zeroed from calloc: a
  // block this large comes as fresh zero pages, where filling a vector wrote every byte.
  struct FreeBlock {
    void operator()(uint8_t* block) const { std::free(block); }
  };
  std::unique_ptr<uint8_t, FreeBlock> raster_;
  std::fstream file_;
  std::string path_;                // the open file, as the host names it
  std::string error_;
};

class TXCoverPageFile : public CoverPageFile {
 public:
  ~TXCoverPageFile() override;

  int Open(const CString& path) override;
  // For LocalizeTemplate: opened for reading and writing; remembers the path in lower case.
  int OpenForUpdate(const CString& path);
  int Close() override;
  // Draws the file from its start; 0 when the page raster cannot be made. A damaged record ends
  // the drawing there (LastError says what).
  int Render() override;
  // Adjusts the stock template in place for the system language, once: a second run finds the
  // mark of the first and changes nothing.
  int LocalizeTemplate();

  // Draws the records on a DC mapped to twips (SetPageMapping). `page` is the bitmap selected in
  // it, for the logo image; may be null when the page holds none.
  void DrawRecords(HDC dc, HBITMAP page, const vx::shared::CoverPage& records);
  static void SetPageMapping(HDC dc);

  // The language caps on font heights (twips), by primary language.
  static int CapFontHeight(int height, LANGID language);
  // The height of a Japanese text's own font: the size value picked by the text, as a point font
  // for a 96-dpi screen, whatever the display says.
  static int JapaneseFontHeight(const std::string& text);
  // The adjustments of one line and one text head (box edges) of the template at `lowerPath`.
  static bool LocalizeLineRecord(const std::string& lowerPath, vx::shared::CoverLine& line);
  static bool LocalizeTextRecord(const std::string& lowerPath, LANGID language, vx::shared::CoverText& text,
                                 int& labelCounter);

 private:
  bool ReadAll(std::vector<uint8_t>* bytes);
  void DrawLogo(HDC dc, HBITMAP page, const std::string& path);

  std::string lowerPath_;  // set by OpenForUpdate
};
