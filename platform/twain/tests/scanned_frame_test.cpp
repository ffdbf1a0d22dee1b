// Scanned frames as pages: the frame's parameters come from the backend (and through SANE's
// network backend from a remote server), so a frame whose lines do not hold their pixels is
// refused and the user told, never read past its end.
//
// The scanner here is a fake SANE of this program's own (fake_sane.h), so a frame can be as damaged
// as a remote server may send it.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/twain/scanned_frame.h"
#include "platform/twain/tests/fake_sane.h"
#include "platform/twain/twain_session.h"
#include "platform/user/dialogs.h"
#include "platform/user/user.h"

namespace {

using namespace vx::twain;
using vx::twain::testing::Fake;

SANE_Parameters Frame(SANE_Frame format, int depth, int pixels, int stride, int lines) {
  SANE_Parameters p{};
  p.format = format;
  p.last_frame = SANE_TRUE;
  p.depth = depth;
  p.pixels_per_line = pixels;
  p.bytes_per_line = stride;
  p.lines = lines;
  return p;
}

// A 16-bit sample in the host's order.
void Put16(std::vector<uint8_t>& bytes, size_t at, uint16_t value) { std::memcpy(bytes.data() + at, &value, 2); }

struct FrameCase {
  const char* name;
  SANE_Parameters params;
  std::vector<uint8_t> data;
  // The grey level (of red, green, blue) of each pixel, row by row; empty: the frame is refused.
  std::vector<COLORREF> pixels;
  bool endless = false;  // the scanner sends the data again and again, never an end
};

std::vector<FrameCase> Cases() {
  std::vector<FrameCase> cases;
  // The frame that showed the fault: one 16-bit pixel a line in a one-byte line, 13 bytes read.
  cases.push_back({"16-bit grey, stride 1", Frame(SANE_FRAME_GRAY, 16, 1, 1, 1), std::vector<uint8_t>(13), {}});
  cases.push_back({"lineart, 9 pixels in 1 byte", Frame(SANE_FRAME_GRAY, 1, 9, 1, 2), std::vector<uint8_t>(4), {}});
  cases.push_back({"8-bit grey, 3 pixels in 2 bytes", Frame(SANE_FRAME_GRAY, 8, 3, 2, 2), std::vector<uint8_t>(8), {}});
  cases.push_back({"8-bit colour, 2 pixels in 5 bytes", Frame(SANE_FRAME_RGB, 8, 2, 5, 1), std::vector<uint8_t>(8), {}});
  cases.push_back({"16-bit colour, 1 pixel in 5 bytes", Frame(SANE_FRAME_RGB, 16, 1, 5, 2), std::vector<uint8_t>(12), {}});
  cases.push_back({"a line short of data", Frame(SANE_FRAME_GRAY, 8, 2, 2, 3), std::vector<uint8_t>(5), {}});

  // 16-bit grey, 2 pixels in lines of 5 bytes: the second line's samples start at an odd offset.
  std::vector<uint8_t> odd(10, 0xEE);
  Put16(odd, 0, 0x1000);
  Put16(odd, 2, 0xFFFF);
  Put16(odd, 5, 0x8000);
  Put16(odd, 7, 0x2000);
  cases.push_back({"16-bit grey, odd stride", Frame(SANE_FRAME_GRAY, 16, 2, 5, 2), odd,
                   {RGB(0x10, 0x10, 0x10), RGB(0xFF, 0xFF, 0xFF), RGB(0x80, 0x80, 0x80), RGB(0x20, 0x20, 0x20)}});
  // 16-bit colour, 1 pixel in lines of 7 bytes.
  std::vector<uint8_t> colour16(14);
  Put16(colour16, 0, 0x1100);
  Put16(colour16, 2, 0x2200);
  Put16(colour16, 4, 0x3300);
  Put16(colour16, 7, 0xAA00);
  Put16(colour16, 9, 0xBB00);
  Put16(colour16, 11, 0xCC00);
  cases.push_back({"16-bit colour, odd stride", Frame(SANE_FRAME_RGB, 16, 1, 7, 2), colour16,
                   {RGB(0x11, 0x22, 0x33), RGB(0xAA, 0xBB, 0xCC)}});
  // 8-bit colour with padded lines.
  cases.push_back({"8-bit colour, padded lines", Frame(SANE_FRAME_RGB, 8, 2, 8, 1), {1, 2, 3, 250, 251, 252, 9, 9},
                   {RGB(1, 2, 3), RGB(250, 251, 252)}});
  // Lineart: a set bit is black.
  cases.push_back({"lineart, 3 pixels", Frame(SANE_FRAME_GRAY, 1, 3, 1, 2), {0xA0, 0x40},
                   {RGB(0, 0, 0), RGB(255, 255, 255), RGB(0, 0, 0), RGB(255, 255, 255), RGB(0, 0, 0),
                    RGB(255, 255, 255)}});
  return cases;
}

// The frames only a whole acquisition reads: how many bytes make the frame is the reader's to tell.
std::vector<FrameCase> AcquisitionCases() {
  std::vector<FrameCase> cases = Cases();
  // A scanner that goes on past the two lines it announced (it took all memory, then failed).
  FrameCase endless{"endless frame", Frame(SANE_FRAME_GRAY, 8, 2, 2, 2), {1, 2, 3, 4}, {}};
  endless.endless = true;
  cases.push_back(endless);
  // A hand scanner knows its lines only at the end: the page has the lines that came whole.
  cases.push_back({"hand scanner", Frame(SANE_FRAME_GRAY, 8, 2, 2, -1), {0x10, 0x20, 0x30, 0x40, 0x50},
                   {RGB(0x10, 0x10, 0x10), RGB(0x20, 0x20, 0x20), RGB(0x30, 0x30, 0x30), RGB(0x40, 0x40, 0x40)}});
  return cases;
}

std::vector<COLORREF> Pixels(LBitmap& page) {
  std::vector<COLORREF> got;
  for (int y = 0; y < page.GetHeight(); ++y)
    for (int x = 0; x < page.GetWidth(); ++x) got.push_back(page.GetPixelColor(y, x) & 0xFFFFFF);
  return got;
}

TEST(ScannedFrame, ShortLinesAreRefusedAndWholeOnesGiveTheirPixels) {
  for (const FrameCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<LBitmap> page = ToImage(c.params, c.data, 200);
    if (c.pixels.empty()) {
      EXPECT_EQ(page, nullptr);
      continue;
    }
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->GetWidth(), c.params.pixels_per_line);
    ASSERT_EQ(page->GetHeight(), c.params.lines);
    EXPECT_EQ(page->GetXResolution(), 200);
    EXPECT_EQ(Pixels(*page), c.pixels);
  }
}

std::vector<WPARAM> g_images;

LRESULT CALLBACK SheetProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kImageMessage) {
    g_images.push_back(wp);
    return 0;
  }
  return DefWindowProcA(h, msg, wp, lp);
}

TEST(ScannedFrame, TheUserIsToldOfAFrameThatCannotBeRead) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = SheetProc;
  wc.lpszClassName = "ScanSheet";
  RegisterClassA(&wc);
  HWND window = CreateWindowExA(0, "ScanSheet", "sheet", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  std::vector<std::string> shown;
  vx::user::SetModalTestHook([&](const vx::user::ModalRequest& r) -> std::optional<int> {
    if (r.kind != vx::user::ModalRequest::Kind::MessageBox) return std::nullopt;
    shown.push_back(r.text);
    return IDOK;
  });
  for (const FrameCase& c : AcquisitionCases()) {
    SCOPED_TRACE(c.name);
    Fake() = {};
    Fake().params = c.params;
    Fake().frame = c.data;
    Fake().endless = c.endless;
    g_images.clear();
    shown.clear();
    BYTE* session = PxTwainOpenSession(window);
    ASSERT_TRUE(PxTwainSelectSource(session, "K40 (fake:0)"));
    const bool good = !c.pixels.empty();
    EXPECT_EQ(PxTwainAcquire(session, 255, 0, 3, 0), good ? 1 : -1);
    uint16_t condition;
    std::memcpy(&condition, session + kSessionCondition, 2);
    EXPECT_EQ(condition, good ? TWCC_SUCCESS : TWCC_BUMMER);
    PxTwainCloseSession(session);
    ASSERT_EQ(g_images.size(), good ? 1u : 0u);
    for (WPARAM image : g_images) {
      std::unique_ptr<LBitmap> page = TakeScannedImage(uint32_t(image));
      ASSERT_NE(page, nullptr);
      EXPECT_EQ(Pixels(*page), c.pixels);
    }
    if (good) {
      EXPECT_TRUE(shown.empty());
    } else {
      EXPECT_EQ(shown, std::vector<std::string>{"K40 (fake:0)\nThe scanner sent a page that cannot be read.\n[OK]"});
    }
  }
  vx::user::SetModalTestHook(nullptr);
  DestroyWindow(window);
}

}  // namespace
