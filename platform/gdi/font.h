// Fonts made concrete for drawing: the face map, FreeType faces at a pixel size, glyph images
// and the metrics GDI reports.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gdi/gdi.h"

namespace vx::gdi {

struct Glyph {
  int advance = 0;        // pixels along the baseline (unrotated text)
  int adv_x = 0, adv_y = 0;  // 26.6 advance vector for rotated text
  int left = 0, top = 0;  // bitmap origin relative to the pen position (top: above the baseline)
  int width = 0, height = 0;
  int pitch = 0;          // bytes per row of `bits` (1 bit per pixel, MSB first)
  std::vector<uint8_t> bits;
};

struct FontMetrics {
  int height = 0, ascent = 0, descent = 0, internal_leading = 0, external_leading = 0;
  int ave_width = 0, max_width = 0, weight = 400;
  int underline_pos = 0, underline_thickness = 1;  // pixels below the baseline
  int strike_pos = 0, strike_thickness = 1;        // pixels above the baseline
  bool fixed_pitch = false;
};

// A glyph placed in a run: its image and where its origin lies from the run's start (pixels,
// x along the baseline, y downward).
struct PlacedGlyph {
  const Glyph* glyph;
  int x, y;
};

class RealFont {
 public:
  virtual ~RealFont() = default;
  virtual const Glyph& GetGlyph(uint32_t codepoint) = 0;
  virtual bool HasGlyph(uint32_t codepoint) = 0;
  // Lays out a run and returns its advance width in pixels. Each character is one glyph with
  // its own advance plus `extra`, as GDI draws text; runs in scripts that cannot be drawn that
  // way (combining marks, joining and right-to-left scripts) are shaped instead.
  virtual int Layout(const uint32_t* cps, int n, int extra, std::vector<PlacedGlyph>& out);
  const FontMetrics& Metrics() const { return metrics_; }
  const std::string& Family() const { return family_; }
  // Rotation of the baseline in tenths of a degree, counter-clockwise.
  int Escapement() const { return escapement_; }
  bool Underline() const { return underline_; }
  bool StrikeOut() const { return strike_; }

 protected:
  FontMetrics metrics_;
  std::string family_;
  int escapement_ = 0;
  bool underline_ = false, strike_ = false;
};

// The font for a LOGFONT whose height and width are already in device pixels. Cached.
std::shared_ptr<RealFont> RealizeFont(const LOGFONTA& lf);

// The face a face name maps to (the face map of the system), for tests and GetTextFace.
std::string MappedFamily(const char* face, BYTE pitch_and_family, BYTE charset);
// How much smaller than its cell a face's glyphs are drawn: below 1 for the dialog faces, whose
// installed stand-in would otherwise run wider than the layouts drawn for them.
double DialogFaceGlyphScale(const char* face);

// Whether a run holds characters that need shaping to be drawn correctly.
bool NeedsShaping(const uint32_t* cps, int n);

// UTF-8 (bytes that are not UTF-8 are read as Windows-1252) and UTF-16 to code points.
std::vector<uint32_t> DecodeUtf8(const char* s, int count);
std::vector<uint32_t> DecodeUtf16(const char16_t* s, int count);
std::string EncodeUtf8(const std::vector<uint32_t>& cps);

}  // namespace vx::gdi
