// bench_gdi: BitBlt over a fax page against a plain loop doing the same raster operation on the
// same bytes (memcpy for a copy), and DrawText of a paragraph into a 1-bit page against cairo
// drawing the same lines with the same font.
#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"

namespace {

using Clock = std::chrono::steady_clock;

// Returns the mean time of one call, so a body too short for the clock is measured over `reps`
// calls; `reps` must be above zero.
double Seconds(const std::function<void()>& f, int reps) {
  auto t0 = Clock::now();
  for (int i = 0; i < reps; ++i) f();
  return std::chrono::duration<double>(Clock::now() - t0).count() / reps;
}

// Sorts its own copy, so the caller's samples keep their order. `v` must not be empty; with the 15
// samples of Compare it picks index 7, the true middle.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Interleaved runs of ours and the peer; returns the median of peer_time / our_time.
double Compare(const char* what, const std::function<void()>& ours, const std::function<void()>& peer, int reps,
               double bytes) {
  std::vector<double> ratios, t_ours, t_peer;
  // One untimed call of each side first, so that first-use costs such as cold caches or lazy
  // set-up stay out of round 0.
  ours();
  peer();
  for (int round = 0; round < 15; ++round) {
    double a = Seconds(ours, reps), b = Seconds(peer, reps);
    t_ours.push_back(a);
    t_peer.push_back(b);
    // Above 1 means ours was faster: 20 us for the peer against 10 us for ours gives 2.0.
    ratios.push_back(b / a);
  }
  // The median is taken over the per-round ratios, not as a quotient of the two median times, so a
  // slowdown that hits both halves of one round largely cancels out.
  double r = Median(ratios);
  // Zero bytes marks work with no meaningful throughput, such as drawing text, and leaves out the
  // MB/s columns.
  if (bytes > 0)
    std::printf("%-28s ours %8.1f us (%6.0f MB/s)  peer %8.1f us (%6.0f MB/s)  ratio %.2f\n", what,
                Median(t_ours) * 1e6, bytes / Median(t_ours) / 1e6, Median(t_peer) * 1e6,
                bytes / Median(t_peer) / 1e6, r);
  else
    std::printf("%-28s ours %8.1f us  peer %8.1f us  ratio %.2f\n", what, Median(t_ours) * 1e6,
                Median(t_peer) * 1e6, r);
  return r;
}

const char kParagraph[] =
    "This facsimile transmission contains confidential information intended only for the person "
    "named above. If you are not the intended recipient, you are hereby notified that any review, "
    "disclosure, copying, distribution or use of the contents of this transmission is strictly "
    "prohibited. If you have received this facsimile in error, please notify the sender at once by "
    "telephone and return the original pages by mail. Thank you for your cooperation. The pages "
    "that follow include the signed agreement, the schedule of deliveries for the coming quarter, "
    "and the revised price list that takes effect on the first day of next month. Please review "
    "each page carefully, and confirm receipt by returning the acknowledgement form on the last "
    "page, signed and dated, to the number printed in the header of this cover sheet. Should any "
    "page be missing or illegible, call our office during business hours and ask for the "
    "transmission to be repeated; we keep every outgoing document for thirty days. Our office is "
    "open Monday to Friday, from eight in the morning until six in the evening, and on Saturday "
    "mornings by appointment. For urgent matters outside these hours, leave a message and we will "
    "return your call on the next working day. We look forward to working with you this year. "
    "With kind regards from all of us, the accounts and shipping departments, who wish you a "
    "pleasant and successful season ahead.";
// sizeof counts the terminating NUL, hence the minus one. An edit that changes the length stops
// the build here.
static_assert(sizeof kParagraph - 1 == 1400, "the paragraph is 1,400 characters");

// Asks fontconfig for the file of the best match, which may be another family when the requested
// one is not installed. Returns an empty string if there is no match or it has no file.
std::string FontFile(const char* family) {
  FcPattern* p = FcNameParse((const FcChar8*)family);
  // FcFontMatch expects a pattern that has been through both the configuration's substitutions and
  // the defaults, in this order.
  FcConfigSubstitute(nullptr, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult r;
  FcPattern* m = FcFontMatch(nullptr, p, &r);
  FcChar8* file = nullptr;
  std::string out;
  // `file` points into memory owned by `m`, so the path is copied into `out` before the pattern is
  // destroyed.
  if (m && FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch) out = (const char*)file;
  if (m) FcPatternDestroy(m);
  FcPatternDestroy(p);
  return out;
}

}  // namespace

int main() {
  const int W = 1728, H = 2156;
  // Starts far above any plausible ratio, so the first std::min replaces it.
  double worst_blit = 1e9;
  for (int bpp : {1, 32}) {
    HDC src = CreateCompatibleDC(nullptr), dst = CreateCompatibleDC(nullptr);
    HBITMAP sb = CreateBitmap(W, H, 1, (UINT)bpp, nullptr), db = CreateBitmap(W, H, 1, (UINT)bpp, nullptr);
    SelectObject(src, sb);
    SelectObject(dst, db);
    PatBlt(src, 0, 0, W, H, WHITENESS);
    // Rows are rounded up to whole 32-bit words. At 1 bpp that is (1728 + 31) / 32 * 4 = 216 bytes
    // a row, 465,696 in all; at 32 bpp it is 6,912 a row, 14,902,272 in all.
    size_t bytes = (size_t)((W * bpp + 31) / 32 * 4) * H;
    std::vector<uint8_t> a(bytes, 0x5A), b(bytes);
    // Each raster operation's peer does the same work on the same bytes: a copy is memcpy, an
    // inversion into the destination is a plain loop that XORs the source in (the compiler
    // vectorises it), since it reads the destination as well as the source.
    auto copy = [&] {
      std::memcpy(b.data(), a.data(), bytes);
      // The empty asm claims to read the buffer and touch memory, so the compiler cannot drop the
      // memcpy as a result nobody uses.
      asm volatile("" : : "r"(b.data()) : "memory");
    };
    auto invert = [&] {
      // Locals the stores cannot alias, so that the loop is vectorised as a plain loop would be.
      uint8_t* __restrict to = b.data();
      const uint8_t* __restrict from = a.data();
      const size_t n = bytes;
      for (size_t i = 0; i < n; ++i) to[i] ^= from[i];
      asm volatile("" : : "r"(b.data()) : "memory");
    };
    for (DWORD rop : {SRCCOPY, SRCINVERT}) {
      char name[64];
      std::snprintf(name, sizeof name, "BitBlt %s %d bpp", rop == SRCCOPY ? "SRCCOPY" : "SRCINVERT", bpp);
      // The two lambdas have different types, so one branch is converted to std::function by hand
      // to give the conditional a common type.
      const std::function<void()> peer = rop == SRCCOPY ? std::function<void()>(copy) : invert;
      // A 32 bpp page holds 32 times the bytes of a 1 bpp page, so fewer repetitions are enough
      // for a steady time.
      double r = Compare(name, [&] { BitBlt(dst, 0, 0, W, H, src, 0, 0, rop); }, peer, bpp == 1 ? 40 : 4,
                         (double)bytes);
      // Keeps the lowest of the four ratios, so one slow combination of depth and operation is
      // enough to fail the run.
      worst_blit = std::min(worst_blit, r);
    }
    // The DCs go first, because GDI does not delete a bitmap that is still selected into one.
    DeleteDC(src);
    DeleteDC(dst);
    DeleteObject(sb);
    DeleteObject(db);
  }

  // Text: our DrawText with word breaking against cairo showing the same lines.
  HDC page = vx::gdi::CreateRecordingDC(1, 1);
  HBITMAP pb = CreateBitmap(W, H, 1, 1, nullptr);
  SelectObject(page, pb);
  PatBlt(page, 0, 0, W, H, WHITENESS);
  SetBkMode(page, TRANSPARENT);
  // A negative height asks for a 24-pixel em rather than a 24-pixel cell, which matches the cairo
  // font size of 24 set below.
  HFONT font = CreateFont(-24, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
  SelectObject(page, font);
  RECT rc{100, 100, W - 100, H - 100};
  // This call is not timed. It is made for its recording, from which the line breaks and positions
  // for cairo are read.
  DrawText(page, kParagraph, -1, &rc, DT_WORDBREAK | DT_NOPREFIX);
  struct Line {
    int x, y;
    std::string text;
  };
  std::vector<Line> lines;
  std::istringstream log(vx::gdi::GetRecording(page));
  for (std::string l; std::getline(log, l);) {
    if (l.rfind("  line ", 0) != 0) continue;
    Line ln;
    std::sscanf(l.c_str(), "  line %d %d", &ln.x, &ln.y);
    size_t q = l.find('"');
    ln.text = l.substr(q + 1, l.size() - q - 2);
    lines.push_back(ln);
  }
  HDC plain = CreateCompatibleDC(nullptr);  // the measured DC does not record
  SelectObject(page, GetStockObject(WHITE_BRUSH));
  // A bitmap can be selected into one DC at a time, so the recording DC has to be gone before
  // `plain` takes `pb`.
  DeleteDC(page);
  SelectObject(plain, pb);
  SetBkMode(plain, TRANSPARENT);
  SelectObject(plain, font);
  TEXTMETRIC tm;
  // Read after the font is selected, since the metrics describe the DC's current font; the ascent
  // places cairo's baselines.
  GetTextMetrics(plain, &tm);

  FT_Library lib;
  FT_Init_FreeType(&lib);
  FT_Face face;
  std::string file = FontFile("Liberation Sans");
  if (FT_New_Face(lib, file.c_str(), 0, &face) != 0) {
    std::printf("FAIL gdi: cannot open %s\n", file.c_str());
    return 1;
  }
  cairo_surface_t* cs = cairo_image_surface_create(CAIRO_FORMAT_A1, W, H);
  cairo_t* cr = cairo_create(cs);
  // cairo uses the FreeType face without taking ownership, so it must stay open while cairo draws
  // and is released here with FT_Done_Face.
  cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(face, 0);
  cairo_set_font_face(cr, cf);
  cairo_set_font_size(cr, 24);
  cairo_font_options_t* fo = cairo_font_options_create();
  // Without antialiasing, glyph pixels are simply on or off, as in the 1-bit page DrawText fills.
  cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_NONE);
  cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_FULL);
  cairo_set_font_options(cr, fo);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  size_t chars = std::strlen(kParagraph);
  std::printf("paragraph: %zu characters, %zu lines\n", chars, lines.size());
  double text = Compare(
      "DrawText 1-bit vs cairo",
      [&] {
        // DrawText takes the rectangle through a non-const pointer, so each run starts from a
        // fresh copy of `rc`.
        RECT r = rc;
        DrawText(plain, kParagraph, -1, &r, DT_WORDBREAK | DT_NOPREFIX);
      },
      [&] {
        for (const Line& l : lines) {
          // cairo positions text by its baseline, while the recorded y is used as the top of the
          // line; adding the ascent converts one to the other.
          cairo_move_to(cr, l.x, l.y + tm.tmAscent);
          cairo_show_text(cr, l.text.c_str());
        }
        cairo_surface_flush(cs);
      },
      20, 0);
  cairo_font_options_destroy(fo);
  cairo_destroy(cr);
  cairo_font_face_destroy(cf);
  cairo_surface_destroy(cs);
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  DeleteDC(plain);
  DeleteObject(pb);
  DeleteObject(font);

  // The ratios are peer time over ours, so 0.3 lets BitBlt take about 3.3 times as long as the
  // loop, and 0.8 lets DrawText take 1.25 times as long as cairo.
  bool ok = worst_blit >= 0.3 && text >= 0.8;
  std::printf("%s gdi: BitBlt %.2f of a plain loop (>= 0.3), DrawText %.2f of cairo (>= 0.8)\n", ok ? "PASS" : "FAIL",
              worst_blit, text);
  return ok ? 0 : 1;
}
