/*
 * Reads a drawing document from memory and paints its objects with GDI on the cover page's canvas.
 * Open loads the file and OpenBytes checks its size; Draw then prepares the page, lets DrawObjects
 * paint on it and finishes it if that succeeded. Objects are painted in stored order, so later
 * ones cover earlier ones. Fields are read strictly in sequence, even unused ones, because a
 * skipped field would shift everything read after it. Damage met while reading is thrown and ends
 * in DrawObjects as one log line and a false result.
 */
#include "server/DrawingCoverPage.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/mfc/archive.h"
#include "platform/ole/embedded.h"
#include "platform/user/user.h"
#include "faxservices/DateTexts.h"
#include "shared/CoverFile.h"

namespace vx::server {
namespace {

using shared::FaxText;

// The last two header bytes, 30 and 31, hold the number of objects; the archive proper starts
// right behind them.
constexpr size_t kHeaderSize = 32;
// The kinds are indexes into kClassNames, so the two must be changed together; kUnknownKind is one
// past the last name.
constexpr int kUnknownKind = 8, kOleKind = 7, kTextKind = 4, kPolyKind = 5, kPropertyKind = 6;
constexpr const char* kClassNames[8] = {"CDrawRect", "CDrawRoundRect", "CDrawEllipse", "CDrawLine",
                                        "CDrawText", "CDrawPoly", "CFaxProp", "CDrawOleObj"};
// The page is about 800 x 1060 units; positions and pen widths far outside it are clamped so a
// damaged document cannot make the drawing layer paint for minutes.
constexpr int kMaxCoordinate = 32767, kMaxPenWidth = 1000, kMaxFontSize = 1100;
// Keeps the sign, since font heights may be negative: with a limit of 1100, -5000 becomes -1100.
int Bound(int v, int limit) { return std::clamp(v, -limit, limit); }

// No class name of a drawing comes near this; a longer one means the stream is damaged.
constexpr WORD kMaxClassName = 64;

// A point of the document in the page's units (truncating, as the stored values are).
int PageX(int x) { return std::min(std::abs(int64_t(x) + 399), int64_t(kMaxCoordinate)); }
// With y growing upward, 527 is the top edge: 527 gives 0, 0 gives 527 and -533 gives 1060. The
// 64-bit sum keeps extreme stored values from overflowing before the clamp.
int PageY(int y) { return std::min(std::abs(int64_t(y) - 527), int64_t(kMaxCoordinate)); }

// Thrown by the read helpers and caught in DrawObjects, which logs `what`.
struct DamagedDrawing {
  std::string what;
};

// A class tag: true when it introduces a new class, whose name is then read.
bool ReadClassTag(CArchive& ar, WORD* tag, std::string* name) {
  ar >> *tag;
  // 0xFFFF announces a class not met before; with any other tag the name stays untouched and only
  // these two bytes are consumed.
  if (*tag != 0xFFFF) return false;
  WORD schema = 0, length = 0;
  ar >> schema >> length;
  if (length > kMaxClassName) throw DamagedDrawing{"class name of " + std::to_string(length) + " bytes"};
  name->assign(length, '\0');
  if (ar.Read(name->data(), length) != length) throw DamagedDrawing{"class name cut short"};
  return true;
}

// The archive's class and object counting, as far as a drawing uses it.
class ObjectKinds {
 public:
  // The archive numbers classes and objects in one shared sequence, and a later object refers to
  // its class by that number with the top bit set. Two rectangles and then a text show it: the
  // rectangle class gets 0x8001, the objects take 2 and 3, and the text class gets 0x8004, from
  // one class plus an object count of 3. A miscount here would make later tags match the wrong
  // kind.
  int ReadObjectKind(CArchive& ar) {
    WORD tag = 0;
    std::string name;
    if (ReadClassTag(ar, &tag, &name)) {
      int kind = kUnknownKind;
      for (int k = 0; k < 8; ++k)
        if (name == kClassNames[k]) kind = k;
      int step = kind == kOleKind ? 2 : 1;  // its client item brings a class and an object
      if (kind != kUnknownKind) tags_[size_t(kind)] = WORD(0x8000 | (classes_ + objects_));
      // A class of unknown name is counted as well, because it takes up numbers in the archive's
      // sequence all the same.
      classes_ += step;
      objects_ += step;
      return kind;
    }
    for (int k = 0; k < 8; ++k) {
      // The test for 0 keeps a null object, whose tag is 0, from matching a kind that has not
      // appeared yet.
      if (tags_[size_t(k)] != 0 && tags_[size_t(k)] == tag) {
        // The class is known by now, so just the object is counted, plus the client item for an
        // embedded one.
        objects_ += k == kOleKind ? 2 : 1;
        return k;
      }
    }
    return kUnknownKind;
  }

 private:
  std::array<WORD, 8> tags_{};
  int classes_ = 0;
  int objects_ = 1;  // index 0 is the null object
};

// A counted length: a byte, 0xFF escaping to a WORD.
unsigned ReadCountedLength(CArchive& ar) {
  BYTE b = 0;
  ar >> b;
  if (b != 0xFF) return b;
  WORD w = 0;
  ar >> w;
  return w;
}

std::vector<uint8_t> ReadRaw(CArchive& ar, size_t count) {
  std::vector<uint8_t> b(count);
  // Reading nothing is skipped, as an empty vector may have no buffer to pass.
  if (count && ar.Read(b.data(), UINT(count)) != count) throw DamagedDrawing{"embedded object cut short"};
  return b;
}

std::string ReadBytes(CArchive& ar, unsigned count) {
  std::string s(count, '\0');
  if (count && ar.Read(s.data(), count) != count) throw DamagedDrawing{"text cut short"};
  // Consumes the full count but returns the text up to its first NUL; without a NUL the whole text
  // is kept.
  return s.substr(0, s.find('\0'));
}

}  // namespace

// The corners are converted but not sorted: (-399, 527, 401, -533) becomes (0, 0, 800, 1060).
RECT ConvertDrawingRect(int left, int top, int right, int bottom) {
  return RECT{PageX(left), PageY(top), PageX(right), PageY(bottom)};
}
POINT ConvertDrawingPoint(int x, int y) { return POINT{PageX(x), PageY(y)}; }

std::string DrawingPropertyText(int code, const shared::FaxSendRecord& record, const SYSTEMTIME& now) {
  auto text = [&](FaxText t) { return std::string(record.Text(t)); };
  switch (code) {
    case 101: return text(FaxText::kOptionText);
    case 2001: return text(FaxText::kDestName);
    case 2003: return text(FaxText::kDestFax);
    case 2005: return text(FaxText::kToCompany);
    case 2023: return text(FaxText::kFromLine);
    case 2025: return text(FaxText::kFromFax);
    case 2027: return text(FaxText::kFromComp);
    case 2029: return text(FaxText::kSubject);
    case 2039: return text(FaxText::kFromPhon);
    case 2043: {
      // Date and time are formatted with the same locale, so the two halves of the field agree.
      const LCID locale = CurrentDateLocale();
      return FormatShortDate(now, locale) + ", " + FormatTime(now, locale);
    }
    case 2045: return std::to_string(record.Get(shared::fsr::kTotalPages));
    case 2063: return text(FaxText::kCoverText);
    default: return std::string();
  }
}

bool DrawingCoverPage::Open(const std::string& file_name) {
  std::ifstream in(file_name, std::ios::binary);
  if (file_name.empty() || !in) {
    engine::Log(log_, engine::kLogFaxModem, "Can't open cover page file!\r");
    return false;
  }
  std::vector<uint8_t> bytes;
  char chunk[65536];
  // The last read usually comes up short and fails, yet gcount still reports its bytes, so they
  // are kept. Reading stops once the limit is passed, which leaves an oversized file for OpenBytes
  // to refuse without loading all of it.
  while ((in.read(chunk, sizeof chunk) || in.gcount() > 0) && bytes.size() <= shared::kCoverFileMaxSize)
    bytes.insert(bytes.end(), chunk, chunk + in.gcount());
  return OpenBytes(std::move(bytes));
}

bool DrawingCoverPage::OpenBytes(std::vector<uint8_t> bytes) {
  // A bare 32-byte header is accepted here. On refusal the document held before stays in place.
  if (bytes.size() < kHeaderSize || bytes.size() > shared::kCoverFileMaxSize) {
    engine::Log(log_, engine::kLogFaxModem,
                engine::Format("Drawing cover page of %zu bytes is not a drawing\r", bytes.size()));
    return false;
  }
  bytes_ = std::move(bytes);
  return true;
}

bool DrawingCoverPage::Draw() {
  if (!RasterizeCoverPage()) return false;
  if (!DrawObjects(PageDC())) return false;  // the canvas is released unwritten
  return FinishCoverPage();
}

// An embedded object: its extent (not used), its client item's class tag, 22 bytes whose last u32
// is the size of the object's storage image, then that image. It is drawn from the presentation
// the image keeps; false (logged) when it cannot be loaded or drawn.
bool DrawingCoverPage::DrawEmbeddedObject(CArchive& ar, HDC dc, const RECT& box) {
  ReadRaw(ar, 8);
  WORD tag = 0;
  std::string item_class;
  ReadClassTag(ar, &tag, &item_class);  // the client item's class: not used
  const std::vector<uint8_t> item = ReadRaw(ar, 22);
  // The size is stored low byte first: 00 02 00 00 means 512.
  const uint32_t size = uint32_t(item[18]) | uint32_t(item[19]) << 8 | uint32_t(item[20]) << 16 | uint32_t(item[21]) << 24;
  // An image cannot be larger than the document holding it; checking first avoids a huge
  // allocation for a damaged size.
  if (size > bytes_.size()) throw DamagedDrawing{"embedded object of " + std::to_string(size) + " bytes"};
  const std::vector<uint8_t> image = ReadRaw(ar, size);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
  if (!block) return false;
  if (size) std::memcpy(GlobalLock(block), image.data(), size);
  GlobalUnlock(block);
  ILockBytes* lock_bytes = nullptr;
  IStorage* storage = nullptr;
  IUnknown* object = nullptr;
  // TRUE hands the memory block to the lock bytes, which free it on their last release. It is
  // therefore freed by hand only when this call fails.
  HRESULT hr = CreateILockBytesOnHGlobal(block, TRUE, &lock_bytes);
  if (FAILED(hr)) GlobalFree(block);
  // Each step runs only if the one before succeeded, so hr ends up holding the first failure.
  if (SUCCEEDED(hr)) hr = StgOpenStorageOnILockBytes(lock_bytes, nullptr, STGM_PRIORITY | STGM_READ, nullptr, 0, &storage);
  if (SUCCEEDED(hr)) hr = OleLoad(storage, IID_IUnknown, nullptr, reinterpret_cast<void**>(&object));
  if (SUCCEEDED(hr)) hr = OleDraw(object, DVASPECT_CONTENT, dc, &box);
  // Released in reverse order of creation: the object uses the storage, and the storage uses the
  // lock bytes.
  for (IUnknown* p : {static_cast<IUnknown*>(object), static_cast<IUnknown*>(storage), static_cast<IUnknown*>(lock_bytes)})
    if (p) p->Release();
  if (FAILED(hr))
    engine::Log(log_, engine::kLogFaxModem,
                engine::Format("Drawing cover page: the embedded object cannot be drawn (0x%08x)\r", unsigned(hr)));
  return SUCCEEDED(hr);
}

bool DrawingCoverPage::DrawObjects(HDC dc) {
  if (bytes_.size() < kHeaderSize) return false;
  SetMapMode(dc, MM_ANISOTROPIC);
  // The window is a page of 8.5 by 11 inches in the DC's own resolution, 816 x 1056 at 96 dpi,
  // stretched over the cover bitmap. The mapping mode must be set first, since GDI ignores these
  // extents in the fixed modes.
  SetWindowExtEx(dc, GetDeviceCaps(dc, LOGPIXELSX) * 17 / 2, GetDeviceCaps(dc, LOGPIXELSY) * 11, nullptr);
  SetViewportExtEx(dc, kCoverWidth, kCoverHeight, nullptr);
  SetBkMode(dc, TRANSPARENT);
  const int count = bytes_[kHeaderSize - 2] | (bytes_[kHeaderSize - 1] << 8);
  SYSTEMTIME now;
  // Taken once, so that all date fields of the page show the same moment.
  GetLocalTime(&now);

  CMemFile file(bytes_.data() + kHeaderSize, UINT(bytes_.size() - kHeaderSize));
  CArchive ar(&file, CArchive::load);
  ObjectKinds kinds;
  int saved = 0;
  std::string damage;
  HPEN pen = nullptr;
  HBRUSH brush = nullptr;
  HFONT font = nullptr;
  // Restoring the DC first deselects the pen, brush and font, which GDI will not delete properly
  // while they are selected. Everything is reset afterwards, so a second call does nothing.
  auto release = [&] {
    if (saved) RestoreDC(dc, saved);
    saved = 0;
    for (HGDIOBJ* object : {reinterpret_cast<HGDIOBJ*>(&pen), reinterpret_cast<HGDIOBJ*>(&brush),
                            reinterpret_cast<HGDIOBJ*>(&font)}) {
      if (*object) DeleteObject(*object);
      *object = nullptr;
    }
  };
  try {
    for (int i = 0; i < count; ++i) {
      const int kind = kinds.ReadObjectKind(ar);
      if (kind == kUnknownKind) continue;
      int l = 0, t = 0, r = 0, b = 0;
      ar >> l >> t >> r >> b;
      RECT box = ConvertDrawingRect(l, t, r, b);
      WORD pen_flag = 0, brush_flag = 0;
      LOGPEN lp{};
      DWORD brush_style = 0, brush_colour = 0, hatch = 0, unused = 0;
      // Pen and brush data follow the rectangle for all known kinds, including those that use
      // little of it.
      ar >> pen_flag >> lp.lopnStyle >> lp.lopnWidth.x >> lp.lopnWidth.y >> lp.lopnColor;
      ar >> brush_flag >> brush_style >> brush_colour >> hatch >> unused;
      lp.lopnWidth.x = std::clamp(lp.lopnWidth.x, 0, kMaxPenWidth);
      lp.lopnWidth.y = std::clamp(lp.lopnWidth.y, 0, kMaxPenWidth);
      saved = SaveDC(dc);
      pen = CreatePen(int(lp.lopnStyle), lp.lopnWidth.x, lp.lopnColor);
      // The style comes from the flag, not from the stored style: flag 1 gives 0, a solid brush,
      // and flag 0 gives 1, a hollow one.
      LOGBRUSH lb{UINT(std::abs(int(brush_flag) - 1)), brush_colour, 0};
      brush = CreateBrushIndirect(&lb);
      SelectObject(dc, pen);
      SelectObject(dc, brush);
      switch (kind) {
        case 0: Rectangle(dc, box.left, box.top, box.right, box.bottom); break;
        case 1: {
          int w = 0, h = 0;
          ar >> w >> h;
          RoundRect(dc, box.left, box.top, box.right, box.bottom, Bound(w, kMaxCoordinate), Bound(h, kMaxCoordinate));
          break;
        }
        case 2: Ellipse(dc, box.left, box.top, box.right, box.bottom); break;
        case 3:
          // As the corners are unsorted, the line keeps its slope, whichever way it was drawn.
          MoveToEx(dc, box.left, box.top, nullptr);
          LineTo(dc, box.right, box.bottom);
          break;
        case kPolyKind: {
          WORD points = 0, allocated = 0;
          ar >> points >> allocated;
          // The count is a WORD, so even a damaged one asks for at most 65535 points.
          std::vector<POINT> poly(points);
          for (POINT& p : poly) {
            int x = 0, y = 0;
            ar >> x >> y;
            p = ConvertDrawingPoint(x, y);
          }
          if (points) Polygon(dc, poly.data(), int(points));
          break;
        }
        case kOleKind:
          if (!DrawEmbeddedObject(ar, dc, box)) {
            // This return bypasses the cleanup after the loop, so the DC is restored here.
            release();
            return false;
          }
          break;
        case kTextKind:
        case kPropertyKind: {
          // Without a pen flag and with a white brush colour no box is painted, so shapes beneath
          // the text stay visible.
          if (pen_flag || brush_colour != 0xFFFFFF) Rectangle(dc, box.left, box.top, box.right, box.bottom);
          LOGFONTA lf{};
          if (ar.Read(&lf, sizeof lf) != sizeof lf) throw DamagedDrawing{"font cut short"};
          // The face name comes straight from the document and may lack its terminator.
          lf.lfFaceName[LF_FACESIZE - 1] = '\0';
          lf.lfHeight = Bound(lf.lfHeight, kMaxFontSize);  // no letter taller or wider than the page
          lf.lfWidth = Bound(lf.lfWidth, kMaxFontSize);
          font = CreateFontIndirectA(&lf);
          if (font) SelectObject(dc, font);
          DWORD format = 0;
          ar >> format;
          unsigned length = ReadCountedLength(ar);
          std::string text = ReadBytes(ar, length);  // a property's label is read and not drawn
          DWORD colour = 0;
          ar >> colour;
          SetTextColor(dc, colour);
          // Insets the text by the pen's stored y width: with 2, a box from 100 to 200 leaves 102
          // to 198.
          InflateRect(&box, -lp.lopnWidth.y, -lp.lopnWidth.y);
          if (kind == kTextKind) DrawTextA(dc, text.c_str(), -1, &box, format | DT_WORDBREAK);
          // A second string follows the colour; it is not used but must be consumed to reach the
          // property code.
          ReadBytes(ar, ReadCountedLength(ar));
          if (kind == kPropertyKind) {
            WORD code = 0;
            ar >> code;
            std::string value = DrawingPropertyText(code, record_, now);
            DrawTextA(dc, value.c_str(), -1, &box, format | DT_WORDBREAK);
          }
          break;
        }
      }
      release();
    }
  } catch (CException* e) {
    // Framework exceptions are thrown by pointer and must be freed by whoever catches them.
    e->Delete();
    damage = "the document ends inside an object";
  } catch (const DamagedDrawing& d) {
    damage = d.what;
  }
  // Needed when an exception left an object half drawn; after a normal loop there is nothing left
  // to release.
  release();
  if (!damage.empty()) {
    engine::Log(log_, engine::kLogFaxModem, "Drawing cover page is damaged: " + damage + "\r");
    return false;
  }
  return true;
}

}  // namespace vx::server
