/*
 * Does the set arithmetic behind clipping and filling, and turns ellipses, rounded rectangles and
 * polygons into regions. The shape builders pass a per-row callback to FromRows, which normalises
 * the spans and stacks equal rows into bands; Combine instead cuts two regions at their band edges
 * and merges the spans strip by strip. Both leave bands_ in ascending y, without overlap, and with
 * at least one span in each band. Lookup, bounds and equality read bands_ directly and depend on
 * that form, so new code that fills it has to keep it.
 */
#include "platform/gdi/region.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace vx::gdi {

// One pass is enough after the sort by x0, because a span can then only meet the last one written.
// [5,8), [0,3), [3,4) come out as [0,4), [5,8).
void NormaliseSpans(std::vector<Span>& spans) {
  spans.erase(std::remove_if(spans.begin(), spans.end(), [](const Span& s) { return s.x1 <= s.x0; }),
              spans.end());
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.x0 < b.x0; });
  std::vector<Span> out;
  for (const Span& s : spans) {
    // The max matters when a span lies inside the previous one: [0,10) followed by [2,4) has to
    // stay [0,10).
    if (!out.empty() && s.x0 <= out.back().x1) out.back().x1 = std::max(out.back().x1, s.x1);
    else out.push_back(s);
  }
  spans.swap(out);
}

static bool SameSpans(const std::vector<Span>& a, const std::vector<Span>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].x0 != b[i].x0 || a[i].x1 != b[i].x1) return false;
  return true;
}

void Region::SetRect(const RECT& r) {
  bands_.clear();
  int l = std::min(r.left, r.right), rt = std::max(r.left, r.right);
  int t = std::min(r.top, r.bottom), b = std::max(r.top, r.bottom);
  // A rectangle without area adds no band, so an empty region is one with no bands at all.
  if (l < rt && t < b) bands_.push_back(Band{t, b, {Span{l, rt}}});
}

RECT Region::Box() const {
  if (bands_.empty()) return RECT{0, 0, 0, 0};
  // Band order gives the vertical extent at once, while left and right need a look at each band.
  // front() and back() rely on no band having an empty span list.
  RECT r{INT_MAX, bands_.front().y0, INT_MIN, bands_.back().y1};
  for (const Band& b : bands_) {
    r.left = std::min(r.left, b.spans.front().x0);
    r.right = std::max(r.right, b.spans.back().x1);
  }
  return r;
}

int Region::Complexity() const {
  if (bands_.empty()) return NULLREGION;
  if (bands_.size() == 1 && bands_[0].spans.size() == 1) return SIMPLEREGION;
  return COMPLEXREGION;
}

const std::vector<Span>* Region::RowSpans(int y) const {
  // Finds the first band that ends below y, which may still start below y when the row falls in a
  // gap. With bands [0,2) and [5,9), row 3 finds the second and is rejected because 3 < 5.
  auto it = std::upper_bound(bands_.begin(), bands_.end(), y,
                             [](int v, const Band& b) { return v < b.y1; });
  if (it == bands_.end() || y < it->y0) return nullptr;
  return &it->spans;
}

bool Region::Contains(int x, int y) const {
  const std::vector<Span>* spans = RowSpans(y);
  if (!spans) return false;
  for (const Span& s : *spans)
    if (x >= s.x0 && x < s.x1) return true;
  return false;
}

bool Region::Intersects(const RECT& r) const {
  for (const Band& b : bands_) {
    // Both ranges are half-open, so a band that only touches the rectangle's edge does not count.
    if (b.y1 <= r.top || b.y0 >= r.bottom) continue;
    for (const Span& s : b.spans)
      if (s.x1 > r.left && s.x0 < r.right) return true;
  }
  return false;
}

// Moving all edges by the same amount keeps order and gaps, so no new normalising is needed.
void Region::Offset(int dx, int dy) {
  for (Band& b : bands_) {
    b.y0 += dy;
    b.y1 += dy;
    for (Span& s : b.spans) { s.x0 += dx; s.x1 += dx; }
  }
}

// Comparing lists is enough to compare pixel sets because touching spans and equal adjacent bands
// have already been merged.
bool Region::operator==(const Region& o) const {
  if (bands_.size() != o.bands_.size()) return false;
  for (size_t i = 0; i < bands_.size(); ++i)
    if (bands_[i].y0 != o.bands_[i].y0 || bands_[i].y1 != o.bands_[i].y1 ||
        !SameSpans(bands_[i].spans, o.bands_[i].spans))
      return false;
  return true;
}

// Drops empty bands and joins a band to the one above when they touch and have the same spans.
// Needs bands_ sorted by y.
void Region::Coalesce() {
  std::vector<Band> out;
  for (Band& b : bands_) {
    if (b.spans.empty() || b.y1 <= b.y0) continue;
    if (!out.empty() && out.back().y1 == b.y0 && SameSpans(out.back().spans, b.spans))
      out.back().y1 = b.y1;
    else
      out.push_back(std::move(b));
  }
  bands_.swap(out);
}

Region Region::FromRows(int y0, int y1, const std::function<void(int, std::vector<Span>&)>& row) {
  Region r;
  std::vector<Span> spans;
  for (int y = y0; y < y1; ++y) {
    spans.clear();
    row(y, spans);
    NormaliseSpans(spans);
    if (spans.empty()) continue;
    // Extends the last band only if it ends exactly at this row; a skipped empty row in between
    // forces a new band.
    if (!r.bands_.empty() && r.bands_.back().y1 == y && SameSpans(r.bands_.back().spans, spans))
      r.bands_.back().y1 = y + 1;
    else
      r.bands_.push_back(Band{y, y + 1, spans});
  }
  return r;
}

// Boolean combination of two sorted interval lists.
static void CombineSpans(const std::vector<Span>* a, const std::vector<Span>* b, int mode,
                         std::vector<Span>& out) {
  // Stands in for a null list, which is what RowSpans gives for a row outside a region.
  static const std::vector<Span> kNone;
  const std::vector<Span>& A = a ? *a : kNone;
  const std::vector<Span>& B = b ? *b : kNone;
  out.clear();
  if (mode == RGN_OR) {
    out = A;
    out.insert(out.end(), B.begin(), B.end());
    NormaliseSpans(out);
    return;
  }
  std::vector<int> xs;
  for (const Span& s : A) { xs.push_back(s.x0); xs.push_back(s.x1); }
  for (const Span& s : B) { xs.push_back(s.x0); xs.push_back(s.x1); }
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  size_t ia = 0, ib = 0;
  // Between two neighbouring edges membership cannot change, so testing the left end x decides the
  // whole piece. For [0,10) minus [4,6) the edges are 0, 4, 6, 10 and the pieces kept are [0,4)
  // and [6,10).
  for (size_t i = 0; i + 1 < xs.size(); ++i) {
    int x = xs[i];
    while (ia < A.size() && A[ia].x1 <= x) ++ia;
    while (ib < B.size() && B[ib].x1 <= x) ++ib;
    bool in_a = ia < A.size() && A[ia].x0 <= x;
    bool in_b = ib < B.size() && B[ib].x0 <= x;
    // A mode that is neither AND nor XOR is treated as the difference a minus b here.
    bool in = mode == RGN_AND ? (in_a && in_b) : mode == RGN_XOR ? (in_a != in_b) : (in_a && !in_b);
    if (in) {
      // Rejoins pieces cut at an edge where the result did not change, as in [0,4) XOR [4,8),
      // which must give one span [0,8).
      if (!out.empty() && out.back().x1 == x) out.back().x1 = xs[i + 1];
      else out.push_back(Span{x, xs[i + 1]});
    }
  }
}

Region Region::Combine(const Region& a, const Region& b, int mode) {
  if (mode == RGN_COPY) return a;
  if (mode == RGN_AND && a.Complexity() != COMPLEXREGION && b.Complexity() != COMPLEXREGION) {
    // Two rectangles (or nothing): every drawing call clips this way, and the general sweep
    // below allocated a handful of vectors for it.
    Region r;
    // Has to come before bands_[0] is read, since an empty region has no first band.
    if (a.Empty() || b.Empty()) return r;
    const Band& p = a.bands_[0];
    const Band& q = b.bands_[0];
    const int left = std::max(p.spans[0].x0, q.spans[0].x0), right = std::min(p.spans[0].x1, q.spans[0].x1);
    const int top = std::max(p.y0, q.y0), bottom = std::min(p.y1, q.y1);
    if (left < right && top < bottom) r.bands_.push_back(Band{top, bottom, {Span{left, right}}});
    return r;
  }
  std::vector<int> ys;
  ys.reserve(2 * (a.bands_.size() + b.bands_.size()));
  for (const Band& x : a.bands_) { ys.push_back(x.y0); ys.push_back(x.y1); }
  for (const Band& x : b.bands_) { ys.push_back(x.y0); ys.push_back(x.y1); }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  Region r;
  std::vector<Span> spans;
  for (size_t i = 0; i + 1 < ys.size(); ++i) {
    // No band starts or ends inside a strip, so its top row stands for all its rows.
    CombineSpans(a.RowSpans(ys[i]), b.RowSpans(ys[i]), mode, spans);
    if (!spans.empty()) r.bands_.push_back(Band{ys[i], ys[i + 1], spans});
  }
  // A strip cut at one operand's edge may have the same result as its neighbour; joining them
  // restores the form operator== compares.
  r.Coalesce();
  return r;
}

// Half-width of an ellipse of radii (rx, ry) at vertical distance dy from its centre.
static double HalfWidth(double rx, double ry, double dy) {
  double t = 1.0 - (dy * dy) / (ry * ry);
  return t <= 0 ? 0 : rx * std::sqrt(t);
}

// Keeps spans and rows inside the limit.
static void ClampSpans(std::vector<Span>& out, const RECT& limit) {
  // A span wholly outside ends up reversed, such as [0,10) against [20,30) becoming [20,10), and
  // NormaliseSpans in FromRows then drops it.
  for (Span& s : out) {
    s.x0 = std::max(s.x0, (int)limit.left);
    s.x1 = std::min(s.x1, (int)limit.right);
  }
}

Region EllipseRegion(int left, int top, int right, int bottom, const RECT& limit) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  if ((int64_t)right - left < 1 || (int64_t)bottom - top < 1) return Region();
  double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
  double rx = (right - left) / 2.0, ry = (bottom - top) / 2.0;
  int y0 = std::max(top, (int)limit.top), y1 = std::min(bottom, (int)limit.bottom);
  return Region::FromRows(y0, y1, [&](int y, std::vector<Span>& out) {
    // Rows are measured at their pixel centre. For a 4 by 4 ellipse at the origin, row 0 has dy
    // -1.5 and half-width 1.32, giving [1,3), and row 1 gives [0,4).
    double hw = HalfWidth(rx, ry, y + 0.5 - cy);
    int x0 = (int)std::lround(cx - hw), x1 = (int)std::lround(cx + hw);
    if (x1 <= x0) {  // keep the extreme rows one pixel wide so the outline stays closed
      x0 = (int)std::floor(cx - 0.5);
      // An even width has its centre on a pixel boundary, so two pixels are needed for symmetry:
      // width 4 gives [1,3), width 5 gives [2,3).
      x1 = x0 + 1 + (((int64_t)right - left) % 2 == 0 ? 1 : 0);
      x0 = std::max(x0, left);
      x1 = std::min(x1, right);
    }
    out.push_back(Span{x0, x1});
    ClampSpans(out, limit);
  });
}

Region RoundRectRegion(int left, int top, int right, int bottom, int ew, int eh, const RECT& limit) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  // The corner ellipse loses its sign and is capped at the rectangle's size, so opposite corners
  // cannot overlap.
  ew = (int)std::min<int64_t>(std::abs((int64_t)ew), (int64_t)right - left);
  eh = (int)std::min<int64_t>(std::abs((int64_t)eh), (int64_t)bottom - top);
  if (ew < 2 || eh < 2) {
    Region r(RECT{left, top, right, bottom});
    r.Intersect(Region(limit));
    return r;
  }
  double rx = ew / 2.0, ry = eh / 2.0;
  int y0 = std::max(top, (int)limit.top), y1 = std::min(bottom, (int)limit.bottom);
  return Region::FromRows(y0, y1, [&](int y, std::vector<Span>& out) {
    double yc = y + 0.5;
    double inset = 0;
    if (yc < top + ry) inset = rx - HalfWidth(rx, ry, top + ry - yc);
    else if (yc > bottom - ry) inset = rx - HalfWidth(rx, ry, yc - (bottom - ry));
    // With an 8 by 8 corner ellipse the first three rows are inset by 2, 1 and 0 pixels.
    int i = (int)std::lround(inset);
    if (left + i < right - i) out.push_back(Span{left + i, right - i});
    ClampSpans(out, limit);
  });
}

Region PolygonRegion(const POINT* pts, const int* counts, int npolys, int fill_mode, const RECT& limit) {
  struct Edge {
    double x0, y0, x1, y1;
    int dir;
  };
  std::vector<Edge> edges;
  int ymin = INT_MAX, ymax = INT_MIN;
  const POINT* p = pts;
  for (int k = 0; k < npolys; ++k) {
    int n = counts[k];
    for (int i = 0; i < n; ++i) {
      // The modulo closes each polygon by joining its last point to its first.
      POINT a = p[i], b = p[(i + 1) % n];
      ymin = std::min(ymin, (int)a.y);
      ymax = std::max(ymax, (int)a.y);
      // A horizontal edge never crosses a row centre and would make the slope below divide by
      // zero.
      if (a.y == b.y) continue;
      // Edges are stored top to bottom, with dir keeping the original direction for the winding
      // count.
      if (a.y < b.y) edges.push_back(Edge{(double)a.x, (double)a.y, (double)b.x, (double)b.y, 1});
      else edges.push_back(Edge{(double)b.x, (double)b.y, (double)a.x, (double)a.y, -1});
    }
    p += n;
  }
  if (edges.empty()) return Region();
  std::vector<std::pair<double, int>> xs;
  ymin = std::max(ymin, (int)limit.top);
  ymax = std::min(ymax, (int)limit.bottom);
  return Region::FromRows(ymin, ymax, [&](int y, std::vector<Span>& out) {
    double yc = y + 0.5;
    xs.clear();
    for (const Edge& e : edges)
      if (yc >= e.y0 && yc < e.y1) xs.push_back({e.x0 + (yc - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.dir});
    std::sort(xs.begin(), xs.end());
    int wind = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
      // WINDING sums edge directions, while any other mode counts crossings and tests for an odd
      // number.
      wind += fill_mode == WINDING ? xs[i].second : 1;
      bool inside = fill_mode == WINDING ? wind != 0 : (wind & 1);
      if (inside) {
        // Pixel centres inside [xa, xb): the left edge is included, the right excluded.
        double a = std::clamp(xs[i].first, (double)limit.left, (double)limit.right);
        double b = std::clamp(xs[i + 1].first, (double)limit.left, (double)limit.right);
        // Crossings at 2.5 and 5.5 give [2,5): the centre of pixel 2 is on the left edge and
        // counts, that of pixel 5 does not. Clamping first keeps the conversion to int in range.
        out.push_back(Span{(int)std::ceil(a - 0.5), (int)std::ceil(b - 0.5)});
      }
    }
  });
}

}  // namespace vx::gdi
