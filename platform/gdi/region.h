// Regions as y-bands of sorted, disjoint x-intervals: the clip and fill shapes of the system.
#pragma once

#include <functional>
#include <vector>

#include "platform/gdi/gdi.h"

namespace vx::gdi {

struct Span {
  int x0, x1;  // [x0, x1)
};

struct Band {
  int y0, y1;  // [y0, y1)
  std::vector<Span> spans;
};

class Region {
 public:
  Region() = default;
  explicit Region(const RECT& r) { SetRect(r); }

  void SetRect(const RECT& r);
  void Clear() { bands_.clear(); }
  bool Empty() const { return bands_.empty(); }
  RECT Box() const;
  int Complexity() const;  // NULLREGION, SIMPLEREGION or COMPLEXREGION
  bool Contains(int x, int y) const;
  bool Intersects(const RECT& r) const;
  void Offset(int dx, int dy);
  bool operator==(const Region& o) const;

  // Spans of one row (empty when the row is outside).
  const std::vector<Span>* RowSpans(int y) const;
  const std::vector<Band>& Bands() const { return bands_; }

  // Builds a region from per-row spans given by `row(y, out)` for y in [y0, y1).
  static Region FromRows(int y0, int y1, const std::function<void(int, std::vector<Span>&)>& row);
  static Region Combine(const Region& a, const Region& b, int mode);
  void Intersect(const Region& o) { *this = Combine(*this, o, RGN_AND); }
  void Union(const Region& o) { *this = Combine(*this, o, RGN_OR); }
  void Subtract(const Region& o) { *this = Combine(*this, o, RGN_DIFF); }

 private:
  void Coalesce();
  std::vector<Band> bands_;
};

// Shapes are built only inside a limit (drawing passes its clip box), so that huge coordinates
// cost no more than the visible part. Region objects made on their own use this default.
constexpr RECT kShapeLimit{-(1 << 16), -(1 << 16), 1 << 17, 1 << 17};

// Region shapes with GDI's geometry (the right and bottom edges exclusive).
Region EllipseRegion(int left, int top, int right, int bottom, const RECT& limit = kShapeLimit);
Region RoundRectRegion(int left, int top, int right, int bottom, int ew, int eh, const RECT& limit = kShapeLimit);
Region PolygonRegion(const POINT* pts, const int* counts, int npolys, int fill_mode,
                     const RECT& limit = kShapeLimit);

// Normalises spans: sorts, merges overlapping and touching ones, drops empty ones.
void NormaliseSpans(std::vector<Span>& spans);

}  // namespace vx::gdi
