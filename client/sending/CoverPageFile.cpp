/*
 * Draws a cover-page file into a one-bit page bitmap and copies the result into a DIB held in
 * memory. A file is opened and a send record set before Render, which makes the raster, sets the
 * twips mapping, parses the file, draws the records in file order and captures the page. PageInfo,
 * PageBits and CopyPageTo then read that DIB, which lives until the raster is freed or made anew.
 * The GDI objects belong to the page object, and those selected at the start are kept so they can
 * be put back before anything is deleted.
 */
#include "client/sending/CoverPageFile.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "client/sending/CoverPageFields.h"
#include "client/sending/HostFilePath.h"
#include "client/sending/PxImage.h"
#include "platform/imaging/lbitmap.h"

namespace {

using namespace vx::shared;

constexpr LANGID kJapanese = 0x11;
constexpr size_t kTextBuffer = 1400;
// "ＭＳ Ｐゴシック", the face of Japanese cover texts (the face map gives IPAGothic).
constexpr char kJapaneseFace[] =
    "\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF";
// Japanese point fonts are sized for this screen resolution, so a page looks the same whatever
// the display's setting.
constexpr int kJapaneseScreenDpi = 96;

std::string Loaded(UINT id) {
  CString text;
  text.LoadString(id);
  return text.GetString();
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return !a.empty() && CString(a.c_str()).CompareNoCase(b.c_str()) == 0;
}

}  // namespace

// --- CoverPageFile -----------------------------------------------------------------------------

CoverPageFile::~CoverPageFile() { FreePageRaster(); }

int CoverPageFile::Open(const CString& path) {
  if (path.IsEmpty()) return 0;
  path_ = HostFilePath(path);
  file_.open(path_, std::ios::in | std::ios::binary);
  return file_.is_open() ? 1 : 0;
}

// The bytes are copied, so the caller's record may go away afterwards. A null record leaves the
// earlier copy in place.
void CoverPageFile::SetSendRecord(const FaxSendRecord* record) {
  if (record) record_.assign(record->Data(), record->Data() + record->Size());
}

void CoverPageFile::SetSendRecordBlock(const uint8_t* block, size_t size) {
  if (block && size) record_.assign(block, block + size);
}

bool CoverPageFile::CreatePageRaster() {
  FreePageRaster();
  // A page half made is of no use: each failure frees what exists so far and closes the file too.
  auto fail = [this] {
    FreePageRaster();
    if (file_.is_open()) file_.close();
    return false;
  };
  raster_.reset(static_cast<uint8_t*>(std::calloc(kCoverRasterSize, 1)));
  if (!raster_) return fail();
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = kCoverPageWidth;
  header.biHeight = kCoverPageHeight;  // bottom-up
  header.biPlanes = 1;
  header.biBitCount = 1;
  header.biCompression = BI_RGB;
  // In dots per inch these are about 200 across (7873 x 0.0254) and 192 down (7559 x 0.0254), so
  // the pixels are not square.
  header.biXPelsPerMeter = 7873;
  header.biYPelsPerMeter = 7559;
  header.biClrUsed = 2;
  header.biClrImportant = 2;
  std::memcpy(raster_.get(), &header, sizeof header);
  const RGBQUAD white{255, 255, 255, 0};
  // Only the second colour is written. The first stays black from the zeroed block, so a 0 bit is
  // black and a 1 bit white.
  std::memcpy(raster_.get() + sizeof header + sizeof(RGBQUAD), &white, sizeof white);

  page_ = CreateBitmap(kCoverPageWidth, kCoverPageHeight, 1, 1, nullptr);
  if (!page_) return fail();
  displayDC_ = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  memoryDC_ = displayDC_ ? CreateCompatibleDC(displayDC_) : nullptr;
  if (!memoryDC_) return fail();
  initialBitmap_ = SelectObject(memoryDC_, page_);
  // A bitmap created without bits has undefined content, so the page is made white before drawing.
  PatBlt(memoryDC_, 0, 0, kCoverPageWidth, kCoverPageHeight, WHITENESS);
  return true;
}

// The order matters: GDI does not delete a bitmap that is still selected into a DC, so the initial
// one goes back first. The cleared handles make a second call harmless.
void CoverPageFile::FreePageRaster() {
  if (memoryDC_) {
    if (initialBitmap_) SelectObject(memoryDC_, initialBitmap_);
    DeleteDC(memoryDC_);
  }
  if (displayDC_) DeleteDC(displayDC_);
  if (page_) DeleteObject(page_);
  memoryDC_ = displayDC_ = nullptr;
  page_ = nullptr;
  initialBitmap_ = initialFont_ = nullptr;
  raster_.reset();
}

bool CoverPageFile::CapturePage() {
  if (!memoryDC_ || !page_ || !raster_) return false;
  // GetDIBits requires that the bitmap is not selected into a DC. The page is selected again
  // afterwards so that drawing can go on.
  SelectObject(memoryDC_, initialBitmap_);
  const int lines = GetDIBits(memoryDC_, page_, 0, kCoverPageHeight, raster_.get() + kCoverRasterInfoSize,
                              reinterpret_cast<BITMAPINFO*>(raster_.get()), DIB_RGB_COLORS);
  SelectObject(memoryDC_, page_);
  return lines == kCoverPageHeight;
}

const BITMAPINFO* CoverPageFile::PageInfo() const {
  return raster_ ? reinterpret_cast<const BITMAPINFO*>(raster_.get()) : nullptr;
}

const BYTE* CoverPageFile::PageBits() const {
  return raster_ ? raster_.get() + kCoverRasterInfoSize : nullptr;
}

void CoverPageFile::CopyPageTo(LBitmapBase* bitmap) {
  if (bitmap && PageInfo()) bitmap->FromDib(PageInfo(), PageBits());
}

// --- TXCoverPageFile ---------------------------------------------------------------------------

TXCoverPageFile::~TXCoverPageFile() { Close(); }

int TXCoverPageFile::Open(const CString& path) { return CoverPageFile::Open(path); }

int TXCoverPageFile::OpenForUpdate(const CString& path) {
  if (path.IsEmpty()) return 0;
  path_ = HostFilePath(path);
  file_.open(path_, std::ios::in | std::ios::out | std::ios::binary);
  if (!file_.is_open()) return 0;
  CString lower = path;
  lower.MakeLower();
  lowerPath_ = HostFilePath(lower);
  return 1;
}

int TXCoverPageFile::Close() {
  if (!file_.is_open()) return 0;
  file_.close();
  return 1;
}

bool TXCoverPageFile::ReadAll(std::vector<uint8_t>* bytes) {
  bytes->clear();
  if (!file_.is_open()) return false;
  char chunk[65536];
  // The last, short read fails but still delivers bytes, hence the gcount test: 70000 bytes come
  // as 65536 and then 4464. The size is tested between chunks, so the result may pass the limit by
  // up to one chunk.
  while ((file_.read(chunk, sizeof chunk) || file_.gcount() > 0) && bytes->size() <= kCoverFileMaxSize)
    bytes->insert(bytes->end(), chunk, chunk + file_.gcount());
  file_.clear();  // the end of the file is not a failure of the stream
  return true;
}

void TXCoverPageFile::SetPageMapping(HDC dc) {
  // The mode comes first, since the extents have no effect in the fixed mapping modes. Separate
  // scales for the two axes let twips fit pixels that are not square.
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, kCoverPageTwipsWidth, kCoverPageTwipsHeight, nullptr);
  SetViewportExtEx(dc, kCoverPageWidth, kCoverPageHeight, nullptr);
  SetBkMode(dc, TRANSPARENT);
}

int TXCoverPageFile::CapFontHeight(int height, LANGID language) { return CoverFontHeightFor(height, language); }

int TXCoverPageFile::JapaneseFontHeight(const std::string& text) {
  int size = 350;
  // The size depends on the text as stored in the file, and a '%' field keeps 350. That gives 350
  // x 5 x 96 / 720 = 233, returned as -233, because a negative height asks for the em height and
  // not the cell height.
  if (text.empty() || text[0] != '%') {
    if (SameIgnoringCase(text, Loaded(57432))) size = 2500;
    else if (SameIgnoringCase(text, Loaded(32811))) size = 900;
    else if (SameIgnoringCase(text, Loaded(32812) + "!")) size = 1250;
  }
  // A point size in tenths of size x 5, as an em height for the screen: size x 5 x dpi / 720.
  return -(size * 5 * kJapaneseScreenDpi / 720);
}

// Returns 0 only when the raster cannot be made. Damage in the file is reported through error_
// while the page still counts as rendered.
int TXCoverPageFile::Render() {
  if (!CreatePageRaster()) return 0;
  SetPageMapping(memoryDC_);
  initialFont_ = nullptr;
  std::vector<uint8_t> bytes;
  ReadAll(&bytes);
  CoverPage records;
  error_.clear();
  ParseCoverPage(bytes, &records, &error_);  // on damage, the records before it are drawn
  DrawRecords(memoryDC_, page_, records);
  CapturePage();
  return 1;
}

void TXCoverPageFile::DrawLogo(HDC dc, HBITMAP page, const std::string& path) {
  PxImage image;
  if (!page || path.empty() || !image.Open(HostFilePath(CString(path.c_str())).c_str())) return;
  const LONG width = image.GetWidth(), height = image.GetHeight();
  // The decode rectangle includes its right and bottom edges, hence the - 1. A logo that cannot be
  // decoded is left out and the rest of the page is still drawn.
  if (width <= 0 || height <= 0 || PxDecodeRect(image.handle, 0, 0, width - 1, height - 1) != 1) return;
  const BYTE* bits = PxGetImageBits(image.handle);
  if (!bits || !image.info) return;
  // From the page's first (bottom) scan line over the image's height, at most the page's.
  SetDIBits(dc, page, 0, UINT(std::min<LONG>(height, kCoverPageHeight)), bits, image.info, DIB_RGB_COLORS);
}

void TXCoverPageFile::DrawRecords(HDC dc, HBITMAP page, const CoverPage& records) {
  // The mask keeps the primary language and drops the country part: 0x0411 becomes 0x11.
  const LANGID language = GetSystemDefaultLangID() & 0x3FF;
  const bool japanese = language == kJapanese;
  SYSTEMTIME now;
  // Read once, so that all date and time fields on the page agree.
  GetLocalTime(&now);
  // Outlines are drawn with the white brush: a rectangle always paints its inside.
  HGDIOBJ initialBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
  HGDIOBJ initialFont = nullptr;
  HFONT font = nullptr;  // the font of the last font record, ours to free
  for (const CoverRecord& record : records.records) {
    if (auto* logo = std::get_if<CoverLogo>(&record)) {
      DrawLogo(dc, page, logo->path);
    } else if (auto* f = std::get_if<CoverFont>(&record)) {
      if (japanese) continue;  // each text chooses its own font
      LOGFONTA lf{};
      lf.lfHeight = CapFontHeight(f->height, language);
      lf.lfWeight = f->bold ? FW_BOLD : FW_NORMAL;
      lf.lfItalic = f->italic ? 1 : 0;
      lf.lfUnderline = f->underline ? 1 : 0;
      lf.lfCharSet = DEFAULT_CHARSET;
      lf.lfPitchAndFamily = 0x30;
      // The structure is zeroed, so copying at most LF_FACESIZE - 1 bytes leaves a closing null.
      std::strncpy(lf.lfFaceName, f->face.c_str(), LF_FACESIZE - 1);
      HFONT next = CreateFontIndirectA(&lf);
      if (!next) continue;  // the current font stays
      // The new font is selected before the previous one is deleted, as a selected font must not
      // be freed. Only the first swap yields the DC's own font, which is kept for the end.
      HGDIOBJ before = SelectObject(dc, next);
      if (!initialFont) initialFont = before;
      if (font) DeleteObject(font);
      font = next;
    } else if (auto* r = std::get_if<CoverRect>(&record)) {
      HPEN pen = CreatePen(r->pen_style, r->pen_width, r->pen_colour);
      HGDIOBJ oldPen = SelectObject(dc, pen);
      Rectangle(dc, r->left, r->top, r->right, r->bottom);
      // Any other value keeps the white inside that Rectangle has just painted.
      if (r->fill == 1) {
        HBRUSH brush = CreateSolidBrush(r->fill_colour);
        RECT area{r->left, r->top, r->right, r->bottom};
        FillRect(dc, &area, brush);
        DeleteObject(brush);
      }
      SelectObject(dc, oldPen);
      DeleteObject(pen);
    } else if (auto* l = std::get_if<CoverLine>(&record)) {
      HPEN pen = CreatePen(l->pen_style, l->pen_width, l->colour);
      HGDIOBJ oldPen = SelectObject(dc, pen);
      MoveToEx(dc, l->x1, l->y1, nullptr);
      LineTo(dc, l->x2, l->y2);
      SelectObject(dc, oldPen);
      DeleteObject(pen);
    } else if (auto* t = std::get_if<CoverText>(&record)) {
      SetTextColor(dc, t->colour);
      // A text that stands for no value is drawn as it is written.
      std::string text = CoverFieldValue(t->text, record_, now, kTextBuffer).value_or(t->text);
      RECT box{t->left, t->top, t->right, t->bottom};
      // The 16-bit cast stops a negative stored format from spreading into the upper flag bits.
      // DT_NOPREFIX draws '&' as itself.
      const UINT format = UINT(uint16_t(t->format)) | DT_WORDBREAK | DT_NOPREFIX;
      HFONT own = japanese ? CreateFontA(JapaneseFontHeight(t->text), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET,
                                         0, 0, 0, 0, kJapaneseFace)
                           : nullptr;
      HGDIOBJ before = own ? SelectObject(dc, own) : nullptr;
      if (!text.empty()) DrawTextA(dc, text.c_str(), -1, &box, format);
      if (own) {
        SelectObject(dc, before);
        DeleteObject(own);
      }
    }
  }
  // The DC's own font goes back first, so that the last record's font is no longer selected when
  // it is deleted.
  if (initialFont) SelectObject(dc, initialFont);
  if (font) DeleteObject(font);
  SelectObject(dc, initialBrush);
}
