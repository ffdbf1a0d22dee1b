/*
 * Builds drawing documents byte by byte, has DrawingCoverPage draw them and checks what comes out.
 * DrawingWriter collects the objects' bytes and puts a header with an object count before them;
 * Recording() opens such a document, draws it on a recording device context and returns the GDI
 * calls as text, in which the tests search for expected lines. Damaged documents are judged by the
 * log and the failed result instead. Two tests look at pixels: one draws a cached picture on a
 * real bitmap, the other reads back the page file made from an empty drawing.
 */
#include "server/DrawingCoverPage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/kernel/clock.h"
#include "server/tests/TiffTestSupport.h"
#include "platform/ole/embedded.h"
#include "server/tests/CompoundFileWriter.h"
#include "tools/testmain/vx_test.h"

namespace vx::server {
namespace {

using shared::FaxText;

using LinesLog = test::CollectedLog;

// Writes drawing documents the way the drawing editor stores them, for the tests.
class DrawingWriter {
 public:
  // Copies the low two bytes in host order, which gives the format's little-endian values on a
  // little-endian machine.
  void U16(int v) { Put(&v, 2); }
  void I32(int v) { Put(&v, 4); }
  // Announces a class on its first use, in the manner of an MFC archive: the tag 0xFFFF, a schema
  // number, the name's length and the name without a terminator. Classes and objects share one
  // running index from 1, and a later object of the same class writes 0x8000 plus the class's
  // index instead of the name.
  void NewClass(const std::string& name) {
    U16(0xFFFF);
    U16(1);
    U16(int(name.size()));
    bytes_.insert(bytes_.end(), name.begin(), name.end());
  }
  // Position and the 36 attribute bytes: pen flag, pen style, width x/y, colour, brush flag,
  // brush style, colour, hatch, unused.
  void Common(int l, int t, int r, int b, int pen_flag, int pen_width, int brush_flag, uint32_t brush_colour) {
    for (int v : {l, t, r, b}) I32(v);
    U16(pen_flag);
    for (int v : {0, pen_width, pen_width, 0}) I32(v);
    U16(brush_flag);
    for (int v : {0, int(brush_colour), 0, 0}) I32(v);
  }
  // The length takes a single byte, so this suits short strings only.
  void Counted(const std::string& s) {
    bytes_.push_back(uint8_t(s.size()));
    bytes_.insert(bytes_.end(), s.begin(), s.end());
  }
  // The pen is always 2 wide and the brush flag always set. The tests that expect a text box inset
  // by 2 rely on that width.
  void Text(int l, int t, int r, int b, int pen_flag, uint32_t brush, const std::string& text, int height = -12) {
    Common(l, t, r, b, pen_flag, 2, 1, brush);
    LOGFONTA lf{};
    lf.lfHeight = height;
    std::strcpy(lf.lfFaceName, "Arial");
    Put(&lf, sizeof lf);
    I32(0);  // format
    Counted(text);
    I32(0);  // colour
    Counted("");
  }
  // An embedded object after its common part: extent, the client item's new class, 22 bytes ending
  // in the image's size, the image.
  void OleObject(const std::string& image) {
    I32(0);
    I32(0);
    NewClass("CDrawItem");
    for (int i = 0; i < 18; ++i) bytes_.push_back(0);
    I32(int(image.size()));
    bytes_.insert(bytes_.end(), image.begin(), image.end());
  }
  // The header is 32 bytes with the object count in its last two, low byte first. The count is the
  // caller's word and isn't taken from the bytes written, so a test can claim more objects than
  // there are.
  std::vector<uint8_t> Document(int objects) const {
    std::vector<uint8_t> doc(32, 0);
    doc[30] = uint8_t(objects);
    doc[31] = uint8_t(objects >> 8);
    doc.insert(doc.end(), bytes_.begin(), bytes_.end());
    return doc;
  }

 private:
  void Put(const void* p, size_t n) {
    auto b = static_cast<const uint8_t*>(p);
    bytes_.insert(bytes_.end(), b, b + n);
  }
  std::vector<uint8_t> bytes_;
};

// A compound file's bytes holding these streams.
std::string CompoundImage(const testing::StreamList& streams) {
  // Every call writes to the same path, so the file is read back at once and only its bytes are
  // handed on.
  const std::string path = vx::test::Root() + "/embedded.bin";
  EXPECT_TRUE(testing::WriteCompoundFile(path, streams));
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void PutLE(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xFF);
}

// A cached presentation: a 2 x 2 bitmap of 24 bits, red on its top row and blue below.
std::string CachedBitmap() {
  std::string p;
  PutLE(p, 0xFFFFFFFF);
  PutLE(p, 8);  // CF_DIB
  PutLE(p, 4);  // no target device
  for (uint32_t v : {1u, 0xFFFFFFFFu, 0u, 0u, 2u, 2u}) PutLE(p, v);  // aspect, index, advise, reserved, size
  std::string dib;
  for (uint32_t v : {40u, 2u, 2u}) PutLE(dib, v);
  // One plane and 24 bits per pixel. The length is given because the bytes contain NULs. With the
  // six zero fields after it the header comes to 12 + 4 + 24 = 40 bytes, the size it states first.
  dib += std::string("\x01\x00\x18\x00", 4);
  for (int i = 0; i < 6; ++i) PutLE(dib, 0);
  // Rows are stored from the bottom up and pixels as blue, green, red. Two pixels take 6 bytes,
  // and rows are padded to a multiple of 4, hence 8.
  dib += std::string("\xff\x00\x00\xff\x00\x00\x00\x00", 8);  // bottom row: blue, blue, pad
  dib += std::string("\x00\x00\xff\x00\x00\xff\x00\x00", 8);  // top row: red, red, pad
  PutLE(p, uint32_t(dib.size()));
  return p + dib;
}

std::string Recording(const std::vector<uint8_t>& document, const shared::FaxSendRecord& record, bool* drawn,
                      LinesLog* log = nullptr) {
  // The output name is never used, since only DrawObjects is called and no page file is written.
  DrawingCoverPage page(record, log, "unused.tif");
  EXPECT_TRUE(page.OpenBytes(document));
  HDC dc = gdi::CreateRecordingDC(1728, 2156);
  *drawn = page.DrawObjects(dc);
  std::string calls = gdi::GetRecording(dc);
  DeleteDC(dc);
  return calls;
}

TEST(DrawingCoverPage, PositionsFollowTheDocumentOrigin) {
  // |401 + 399| is 800, whatever an old example said.
  RECT r = ConvertDrawingRect(-399, 527, 401, -473);
  // The document's origin lies at (-399, 527) with y pointing up: x becomes |x + 399| and y
  // becomes |527 - y|, so the bottom edge -473 lands on 1000.
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 800);
  EXPECT_EQ(r.bottom, 1000);
  POINT p = ConvertDrawingPoint(-500, 600);
  // A point left of and above the origin is mirrored onto the page, not made negative: |-500 +
  // 399| is 101 and |527 - 600| is 73.
  EXPECT_EQ(p.x, 101);
  EXPECT_EQ(p.y, 73);
}

TEST(DrawingCoverPage, ShapesAndARememberedClassTag) {
  DrawingWriter w;
  w.NewClass("CDrawRect");
  w.Common(-399, 527, 401, -473, 1, 1, 0, 0);
  w.U16(0x8001);  // CDrawRect again, by the tag its first appearance gave it
  // The edges convert to 100, 100, 400 and 500: -299 + 399, 527 - 427, 1 + 399 and 527 - 27.
  w.Common(-299, 427, 1, 27, 1, 1, 1, 0);
  w.NewClass("CDrawLine");
  w.Common(-399, 527, 1001, -1473, 1, 1, 0, 0);
  w.NewClass("CDrawPoly");
  w.Common(0, 0, 0, 0, 1, 1, 0, 0);
  w.U16(3);
  w.U16(3);
  // Three x, y pairs, which convert to (0, 0), (400, 0) and (400, 400).
  for (int v : {-399, 527, 1, 527, 1, 127}) w.I32(v);
  bool drawn = false;
  std::string calls = Recording(w.Document(4), shared::FaxSendRecord(), &drawn);
  EXPECT_TRUE(drawn);
  EXPECT_NE(calls.find("Rectangle 0 0 800 1000"), std::string::npos) << calls;
  EXPECT_NE(calls.find("Rectangle 100 100 400 500"), std::string::npos) << calls;
  EXPECT_NE(calls.find("LineTo 0 0 1400 2000"), std::string::npos) << calls;
  EXPECT_NE(calls.find("Polygon 3"), std::string::npos) << calls;
}

TEST(DrawingCoverPage, OutlandishSizesAreBroughtToThePage) {
  DrawingWriter w;
  w.NewClass("CDrawRect");
  // All four edges lie far beyond what the page can hold, and each ends at 32767. The pen's width
  // of 100000000 is cut to 1000, and the font height below to 1100.
  w.Common(-2147483647, 2147483647, 2000000000, -2000000000, 1, 100000000, 0, 0);
  w.NewClass("CDrawText");
  w.Text(0, 0, 100, 100, 0, 0xFFFFFF, "Huge", 0x49000000);
  bool drawn = false;
  std::string calls = Recording(w.Document(2), shared::FaxSendRecord(), &drawn);
  EXPECT_NE(calls.find("SelectObject font \"Arial\" 1100 0"), std::string::npos) << calls;
  EXPECT_TRUE(drawn);
  EXPECT_NE(calls.find("SelectObject pen 0 1000 0x000000"), std::string::npos) << calls;
  EXPECT_NE(calls.find("Rectangle 32767 32767 32767 32767"), std::string::npos) << calls;
}

TEST(DrawingCoverPage, TextsFramesAndPropertyFields) {
  // The clock is fixed because property 2043 draws the current date and time.
  kernel::ManualClock clock(1'121'177'109'000);  // 12 July 2005 14:05:09 UTC
  kernel::SetClockForTesting(&clock);
  shared::FaxSendRecord record;
  record.SetText(FaxText::kDestName, "Alice");
  record.Set(shared::fsr::kTotalPages, 4);

  DrawingWriter w;
  w.NewClass("CDrawText");
  w.Text(-399, 527, 601, 27, 0, 0xFFFFFF, "Hello");  // no pen, white brush: no frame
  w.U16(0x8001);
  w.Text(-399, 527, 601, 27, 1, 0xFFFFFF, "Framed");
  // Codes 2001 and 2045 take their values from the record filled above and 2043 takes its value
  // from the clock. The last two codes have nothing to show and draw an empty text, which isn't an
  // error.
  struct Property {
    int code;
    const char* value;
  } properties[] = {{2001, "Alice"}, {2045, "4"}, {2043, "7/12/2005, 2:05:09 PM"}, {2007, ""}, {9999, ""}};
  bool first = true;
  for (const Property& p : properties) {
    // The shared index runs 1 for CDrawText, 2 and 3 for its two objects and 4 for CFaxProp, hence
    // 0x8004. Another object placed before this loop would shift it.
    if (first) w.NewClass("CFaxProp"); else w.U16(0x8004);  // one class and three objects came before it
    first = false;
    w.Text(-399, 527, 601, 27, 0, 0xFFFFFF, "label");
    w.U16(p.code);
  }
  bool drawn = false;
  std::string calls = Recording(w.Document(7), record, &drawn);
  EXPECT_TRUE(drawn) << calls;
  // The box inset by the pen's width on every side.
  EXPECT_NE(calls.find("DrawText 2 2 998 498 0x10 \"Hello\""), std::string::npos) << calls;
  // Both texts use the same box, so the framed one puts the same Rectangle line into the
  // recording. Only the exact sequence ending in "Hello" shows whether a frame was drawn for this
  // text.
  EXPECT_EQ(calls.find("Rectangle 0 0 1000 500\nSelectObject font \"Arial\" -12 0\nDrawText 2 2 998 498 0x10 \"Hello\""),
            std::string::npos);
  EXPECT_NE(calls.find("Rectangle 0 0 1000 500"), std::string::npos) << calls;  // the framed one
  EXPECT_EQ(calls.find("\"label\""), std::string::npos);  // labels are not drawn
  for (const Property& p : properties)
    EXPECT_NE(calls.find(std::string("0x10 \"") + p.value + "\""), std::string::npos) << p.code;
  // The clock is a local object, so it must be taken out before the test returns.
  kernel::SetClockForTesting(nullptr);
}

TEST(DrawingCoverPage, OleObjectsAndDamagedDocumentsFailClearly) {
  // Each document passes OpenBytes and fails while its objects are drawn. The message is a part of
  // the line expected in the log.
  struct Case {
    const char* what;
    std::vector<uint8_t> document;
    const char* message;
  } cases[] = {
      {"OLE object cut short", [] { DrawingWriter w; w.NewClass("CDrawOleObj"); w.Common(0, 0, 1, 1, 0, 0, 0, 0); return w.Document(1); }(),
       "damaged: embedded object cut short"},
      {"OLE object whose image is no storage",
       [] { DrawingWriter w; w.NewClass("CDrawOleObj"); w.Common(0, 0, 1, 1, 0, 0, 0, 0); w.OleObject("not a compound file"); return w.Document(1); }(),
       "the embedded object cannot be drawn (0x800300fb)"},
      {"OLE object without a cached picture",
       [] { DrawingWriter w; w.NewClass("CDrawOleObj"); w.Common(0, 0, 1, 1, 0, 0, 0, 0);
            // The storage opens, but it has no presentation stream to draw from. The code is then
            // Windows' "class not registered".
            w.OleObject(CompoundImage({{"CONTENTS", "abc"}})); return w.Document(1); }(),
       "the embedded object cannot be drawn (0x80040154)"},
      {"cut short", [] { DrawingWriter w; w.NewClass("CDrawRect"); w.I32(5); return w.Document(1); }(),
       "damaged: the document ends inside an object"},
      {"more objects than stored", [] { DrawingWriter w; return w.Document(3); }(), "damaged"},
      {"class name past its bound", [] { DrawingWriter w; w.U16(0xFFFF); w.U16(1); w.U16(5000); return w.Document(1); }(),
       "class name of 5000 bytes"},
      {"text cut short", [] { DrawingWriter w; w.NewClass("CDrawText"); w.Common(0, 0, 1, 1, 0, 0, 0, 0);
         // The 70 added bytes are the font (60), the format (4), an empty text's length (1), the
         // colour (4) and the length byte of the closing string. Setting that last byte to 200
         // promises 200 bytes where the document ends.
         std::vector<uint8_t> d = w.Document(1); d.resize(d.size() + 70, 0); d.back() = 200; return d; }(),
       "damaged"},
  };
  for (const Case& c : cases) {
    LinesLog log;
    // Starts as true so that the false expected below must come from the drawing.
    bool drawn = true;
    Recording(c.document, shared::FaxSendRecord(), &drawn, &log);
    EXPECT_FALSE(drawn) << c.what;
    EXPECT_NE(log.text.find(c.message), std::string::npos) << c.what << ": " << log.text;
  }
  DrawingCoverPage page(shared::FaxSendRecord(), nullptr, "unused.tif");
  // One byte short of the 32-byte header, so the document is refused on opening.
  EXPECT_FALSE(page.OpenBytes(std::vector<uint8_t>(31)));
}

// An embedded object is drawn from the picture its storage keeps, into its position.
TEST(DrawingCoverPage, AnEmbeddedObjectIsDrawnFromItsCachedPicture) {
  DrawingWriter w;
  w.NewClass("CDrawOleObj");
  // Converts to the box 0, 0, 100, 100 that the stretched bitmap has to fill.
  w.Common(-399, 527, -299, 427, 0, 0, 0, 0);
  w.OleObject(CompoundImage({{"\x02OlePres000", CachedBitmap()}, {"CONTENTS", "x"}}));
  bool drawn = false;
  const std::string calls = Recording(w.Document(1), shared::FaxSendRecord(), &drawn);
  EXPECT_TRUE(drawn) << calls;
  EXPECT_NE(calls.find("StretchDIBits 0 0 100 100"), std::string::npos) << calls;

  // On a real bitmap: the picture's top row is red, its bottom blue, stretched over the box.
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO info{};
  // The negative height makes the bitmap top-down, so row y of the memory is line y of the page,
  // which the pixel lookup below relies on.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 200, -200, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP page = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(page, nullptr);
  SelectObject(dc, page);
  ILockBytes* bytes = nullptr;
  IStorage* storage = nullptr;
  IUnknown* object = nullptr;
  const std::string image = CompoundImage({{"\x02OlePres000", CachedBitmap()}});
  // CreateILockBytesOnHGlobal needs a movable block, and such a block has to be locked to get a
  // pointer for the copy.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, image.size());
  std::memcpy(GlobalLock(block), image.data(), image.size());
  GlobalUnlock(block);
  ASSERT_EQ(OleInitialize(nullptr), S_OK);
  // TRUE hands the block over: the last release of the lock bytes frees it, so there is no
  // GlobalFree here.
  ASSERT_EQ(CreateILockBytesOnHGlobal(block, TRUE, &bytes), S_OK);
  ASSERT_EQ(StgOpenStorageOnILockBytes(bytes, nullptr, STGM_PRIORITY | STGM_READ, nullptr, 0, &storage), S_OK);
  ASSERT_EQ(OleLoad(storage, IID_IUnknown, nullptr, reinterpret_cast<void**>(&object)), S_OK);
  RECT box{20, 20, 120, 120};
  // The cached picture is stored for the content aspect (1), so asking for aspect 2 has to fail
  // without drawing.
  EXPECT_EQ(OleDraw(object, 2, dc, &box), DV_E_DVASPECT);
  EXPECT_EQ(OleDraw(object, DVASPECT_CONTENT, dc, &box), S_OK);
  // The object goes before the storage it was loaded from, and that before its bytes. OLE is
  // closed down once they are all released.
  object->Release();
  storage->Release();
  bytes->Release();
  OleUninitialize();
  // The top byte of a 32-bit pixel carries no colour and is masked off, which leaves red, green,
  // blue from high to low.
  auto pixel = [&](int x, int y) { return static_cast<const uint32_t*>(bits)[y * 200 + x] & 0xFFFFFF; };
  EXPECT_EQ(pixel(70, 30), 0xFF0000u) << "top: red";
  EXPECT_EQ(pixel(70, 110), 0x0000FFu) << "bottom: blue";
  EXPECT_EQ(pixel(10, 10), 0u) << "outside the box: untouched";
  // A bitmap can't be deleted while it is selected into a device context, so the context goes
  // first. The pixels must have been read by now.
  DeleteDC(dc);
  DeleteObject(page);
}

TEST(DrawingCoverPage, AnEmptyDrawingGivesAWhitePageFile) {
  std::string path = vx::test::Root() + "/blank.cpe";
  std::vector<uint8_t> doc = DrawingWriter().Document(0);
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(doc.data(), 1, doc.size(), f);
  fclose(f);
  LinesLog log;
  std::string out = vx::test::Root() + "/blank.tif";
  ASSERT_TRUE(DrawCoverPageFile(path, out, shared::FaxSendRecord(), nullptr, &log)) << log.text;
  test::TiffPage page;
  ASSERT_TRUE(test::ReadTiff(out, &page));
  EXPECT_EQ(page.width, 1728);
  EXPECT_EQ(page.height, 2156);
  // A zero byte is eight white pixels in the rows ReadTiff returns, so no ink may appear anywhere.
  EXPECT_TRUE(std::all_of(page.rows.begin(), page.rows.end(), [](uint8_t b) { return b == 0; }));
}

}  // namespace
}  // namespace vx::server
