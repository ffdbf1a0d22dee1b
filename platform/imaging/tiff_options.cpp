/*
 * Turns option texts into changes to a page spec, overwriting a field only when its text is
 * accepted, so that callers fill in their defaults first.
 */
#include "platform/imaging/tiff_options.h"

#include <cerrno>
#include <cstdlib>

#include "platform/imaging/filter_options.h"

namespace vx::imaging {
namespace {

// A whole decimal number in (0, limit), else nullopt.
std::optional<double> Number(const std::optional<std::string>& text, double limit) {
  if (!text || text->empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(text->c_str(), &end);
  // The whole text must be consumed, so "200dpi" is refused while "204.5" passes. The negated
  // range test also refuses NaN.
  if (errno != 0 || !end || *end != 0 || !(v > 0 && v < limit)) return std::nullopt;
  return v;
}

}  // namespace

void ApplyTiffOptions(const OptionLookup& option, TiffPageSpec& spec) {
  if (auto c = option("COMPRESS"); c && EqualsNoCase(*c, "OFF")) spec.coding = TiffCoding::None;
  // Read after COMPRESS so that it wins: OFF with G4 gives Group4, while OFF with an unknown name
  // stays None.
  if (auto c = option("TIFF_COMPRESS")) {
    const std::string v = UpperAscii(*c);
    if (v == "GROUP3" || v == "G3") spec.coding = TiffCoding::Group3;
    else if (v == "GROUP3_2D" || v == "GROUP3-2D" || v == "G3_2D") spec.coding = TiffCoding::Group3TwoD;
    else if (v == "GROUP4" || v == "G4") spec.coding = TiffCoding::Group4;
    else if (v == "NONE") spec.coding = TiffCoding::None;
  }
  if (auto f = option("TIFF_FILLORDER"); f && (*f == "1" || *f == "2")) spec.fill_order = *f == "1" ? 1 : 2;
  if (auto x = Number(option("TIFF_XRES"), 100000)) spec.xdpi = static_cast<float>(*x);
  if (auto y = Number(option("TIFF_YRES"), 100000)) spec.ydpi = static_cast<float>(*y);
  // Number excludes its limit, so the added 1.0 lets kMaxPageHeight itself through. The bound also
  // keeps the cast to int in range, and comparing with the cast value drops fractions such as
  // 16.5.
  if (auto r = Number(option("TIFF_ROWSPERSTRIP"), kMaxPageHeight + 1.0); r && *r == static_cast<int>(*r))
    spec.rows_per_strip = static_cast<int>(*r);
}

}  // namespace vx::imaging
