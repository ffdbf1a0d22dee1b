// Lines and shapes with GDI's pixel rules: a line leaves out its last point, rectangles and
// ellipses exclude their right and bottom edges, and shapes fill with the brush inside an
// outline drawn with the pen.
#include <algorithm>
#include <cmath>
#include <map>

#include "platform/gdi/dc.h"
#include "platform/gdi/record.h"

namespace vx::gdi {
namespace {

const double kPi = 3.14159265358979323846;

// The DC's pen resolved to what the stroking code needs, with its width already scaled to the
// device. The defaults describe the pen used when the DC has none: solid, one pixel, colour 0.
struct PenInfo {
  bool null = false;
  int width = 1;  // device pixels
  int style = PS_SOLID;
  UINT end_cap = PS_ENDCAP_ROUND;
  // Keeps the outline within the shape's rectangle instead of centring it on the edge;
  // DrawClosedShape reads it.
  bool inside = false;
  COLORREF color = 0;
  std::vector<int> dashes;  // on/off lengths in pixels (empty: solid)
};

PenInfo Pen(const Dc& dc) {
  PenInfo p;
  if (!dc.s.pen) return p;
  const PenObj& o = *dc.s.pen;
  p.style = (int)(o.style & PS_STYLE_MASK);
  p.null = p.style == PS_NULL;
  p.color = PenColor(dc);
  bool geometric = o.ext && (o.style & PS_TYPE_MASK) == PS_GEOMETRIC;
  // A width of zero or less means one pixel, and scaling can never shrink a pen below that.
  p.width = o.width <= 0 ? 1 : std::max(1, ScaleX(dc.s, o.width));
  // An extended pen that is not geometric is one pixel wide whatever width it was given.
  if (o.ext && !geometric) p.width = 1;
  p.end_cap = geometric ? (o.style & PS_ENDCAP_MASK) : PS_ENDCAP_ROUND;
  p.inside = p.style == PS_INSIDEFRAME;
  // Only one-pixel pens get a dash pattern; wider ones are stroked solid whatever their style.
  if (p.width == 1) {
    switch (p.style) {
      case PS_DASH: p.dashes = {18, 6}; break;
      case PS_DOT: p.dashes = {3, 3}; break;
      case PS_DASHDOT: p.dashes = {9, 6, 3, 6}; break;
      case PS_DASHDOTDOT: p.dashes = {9, 3, 3, 3, 3, 3}; break;
      case PS_ALTERNATE: p.dashes = {1, 1}; break;
      case PS_USERSTYLE:
        for (DWORD d : o.user_style) p.dashes.push_back(std::max<int>(1, (int)d));
        // ThinLine takes even entries as drawn and odd ones as gaps, so the list needs an even
        // length. The last length is repeated as a gap: {5, 2, 3} becomes {5, 2, 3, 3}.
        if (p.dashes.size() % 2) p.dashes.push_back(p.dashes.back());
        break;
    }
  }
  return p;
}

// Pixels of a one-pixel path, split into the pen's "on" pixels and its gaps.
struct PixelSet {
  // Keyed by row. A pixel may be added more than once, as the spans are merged later in ToRegion.
  std::map<int, std::vector<Span>> on, off;
  void Add(bool is_on, int x, int y) { (is_on ? on : off)[y].push_back(Span{x, x + 1}); }
  // Walks from the first to the last row in the map; rows without an entry stay empty. FromRows
  // joins the one-pixel spans into runs, so the order in which pixels were added does not matter.
  static Region ToRegion(std::map<int, std::vector<Span>>& rows) {
    if (rows.empty()) return Region();
    int y0 = rows.begin()->first, y1 = rows.rbegin()->first + 1;
    return Region::FromRows(y0, y1, [&](int y, std::vector<Span>& out) {
      auto it = rows.find(y);
      if (it != rows.end()) out = it->second;
    });
  }
};

// The pixels of a one-pixel line from a to b (b excluded): one pixel per step along the major
// axis, the minor coordinate rounded from the exact line. Only steps inside `box` are visited,
// so long lines cost what their visible part costs. `dash_pos` counts pixels along the pattern
// and carries on into the next segment.
void ThinLine(POINT a, POINT b, const PenInfo& pen, PixelSet& px, int64_t& dash_pos, const RECT& box) {
  int64_t dx = std::llabs((int64_t)b.x - a.x), dy = std::llabs((int64_t)b.y - a.y);
  int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
  // One step per pixel along the longer axis, so the line has no holes and b itself would be step
  // n.
  int64_t n = std::max(dx, dy);
  if (n == 0) return;
  bool x_major = dx >= dy;
  int64_t major = x_major ? a.x : a.y, lo = x_major ? box.left : box.top, hi = x_major ? box.right : box.bottom;
  int step = x_major ? sx : sy;
  // Steps k whose major coordinate major + step*k lies in [lo, hi).
  int64_t k0 = step > 0 ? lo - major : major - (hi - 1), k1 = step > 0 ? hi - major : major - lo + 1;
  // Cutting to [0, n) keeps the walk on the segment and leaves out b. Going left from x = 10 with
  // a box of [0,8), k0 is 10 - 7 = 3, which lands on x = 7, the first visible pixel.
  k0 = std::max<int64_t>(k0, 0);
  k1 = std::min<int64_t>(k1, n);
  int64_t period = 0;
  for (int d : pen.dashes) period += d;
  for (int64_t k = k0; k < k1; ++k) {
    // Integer form of k * minor / major rounded to nearest, free of accumulated error. For dx = 5
    // and dy = 2 the offsets are 0, 0, 1, 1, 2. Since each pixel is computed from k alone,
    // starting at k0 gives the same pixels as walking the whole line.
    int64_t minor_off = (2 * k * (x_major ? dy : dx) + n) / (2 * n);
    int64_t x = x_major ? a.x + sx * k : a.x + sx * minor_off;
    int64_t y = x_major ? a.y + sy * minor_off : a.y + sy * k;
    // The step range only bounds the major axis, so the minor one still has to be checked.
    if (x < box.left || x >= box.right || y < box.top || y >= box.bottom) continue;
    bool on = true;
    if (period) {
      // Finds the place within one period, then walks the lengths to see which entry it falls in.
      // With {18, 6}, position 20 passes the 18 and lands in entry 1, a gap. The walk stops
      // because the remainder is less than the sum of the lengths.
      int64_t at = (dash_pos + k) % period;
      size_t i = 0;
      while (at >= pen.dashes[i]) at -= pen.dashes[i++];
      on = (i % 2) == 0;
    }
    px.Add(on, (int)x, (int)y);
  }
  // Advances by the full length, not by the visible pixels, so the dashes do not shift when the
  // clip changes.
  dash_pos += n;
}

// Only the top left corner is rounded and w is then added, so the disk is exactly w pixels across
// wherever its centre falls.
Region Disk(double cx, double cy, int w, const RECT& limit) {
  int l = (int)std::lround(cx - w / 2.0), t = (int)std::lround(cy - w / 2.0);
  return EllipseRegion(l, t, l + w, t + w, limit);
}

// The clip box grown by a margin: shapes are built only there.
RECT Limit(const Region& clip, int margin) {
  RECT b = clip.Box();
  return RECT{b.left - margin, b.top - margin, b.right + margin, b.bottom + margin};
}

// A wide segment: the rectangle around the line plus its caps.
Region WideSegment(POINT a, POINT b, const PenInfo& pen, bool first, bool last, const RECT& limit) {
  // The pen is centred on the line through the points: a flat-capped segment covers x in
  // [a.x, b.x) like a thin line does.
  double ax = a.x, ay = a.y, bx = b.x, by = b.y;
  double len = std::hypot(bx - ax, by - ay);
  double hw = pen.width / 2.0;
  Region r;
  // A segment of zero length has no direction, so it gets no rectangle and can only show as disks.
  if (len > 0) {
    double ux = (bx - ax) / len, uy = (by - ay) / len;
    double ext0 = 0, ext1 = 0;
    // Square caps lengthen the segment by half the pen width, but only at the true ends of the
    // path, not at joints.
    if (pen.end_cap == PS_ENDCAP_SQUARE) { ext0 = first ? hw : 0; ext1 = last ? hw : 0; }
    // The line's normal, scaled to half the pen width. From (0,0) to (10,0) with width 4 it is
    // (0,2), and the corners below span x 0 to 10 and y -2 to 2.
    double px = -uy * hw, py = ux * hw;
    double sx = ax - ux * ext0, sy = ay - uy * ext0, ex = bx + ux * ext1, ey = by + uy * ext1;
    POINT q[4] = {{(LONG)std::lround(sx + px), (LONG)std::lround(sy + py)},
                  {(LONG)std::lround(ex + px), (LONG)std::lround(ey + py)},
                  {(LONG)std::lround(ex - px), (LONG)std::lround(ey - py)},
                  {(LONG)std::lround(sx - px), (LONG)std::lround(sy - py)}};
    int n = 4;
    r = PolygonRegion(q, &n, 1, WINDING, limit);
  }
  // Disks serve both as round caps and as the joins between segments. With flat or square caps, a
  // segment inside the path has a joint at each end and gets both, while the first or last segment
  // gets one only at the end where it meets a neighbour.
  if (pen.end_cap == PS_ENDCAP_ROUND || (!first && !last)) {
    r.Union(Disk(ax, ay, pen.width, limit));
    r.Union(Disk(bx, by, pen.width, limit));
  } else {
    if (!first || pen.end_cap == PS_ENDCAP_ROUND) r.Union(Disk(ax, ay, pen.width, limit));
    if (!last || pen.end_cap == PS_ENDCAP_ROUND) r.Union(Disk(bx, by, pen.width, limit));
  }
  return r;
}

// Draws a path of surface points with the DC's pen.
void StrokePath(Dc& dc, const std::vector<POINT>& pts, bool closed) {
  PenInfo pen = Pen(dc);
  Surface* t = dc.Target();
  // A null pen, a DC without a target or a path of fewer than two points draws nothing.
  if (pen.null || !t || pts.size() < 2) return;
  Region clip = dc.DrawClip();
  uint8_t rop = Rop2ToRop3(dc.s.rop2);
  std::vector<POINT> p = pts;
  // Adds the closing segment. Each thin segment leaves out its end point, which the next one then
  // draws as its start.
  if (closed) p.push_back(pts.front());
  if (pen.width == 1) {
    PixelSet px;
    // Shared by all segments, so the dash pattern runs on around corners instead of starting
    // afresh.
    int64_t dash_pos = 0;
    RECT box = clip.Box();
    for (size_t i = 0; i + 1 < p.size(); ++i) ThinLine(p[i], p[i + 1], pen, px, dash_pos, box);
    Region on = PixelSet::ToRegion(px.on);
    on.Intersect(clip);
    FillRegion(*t, on, SolidFill(*t, pen.color), rop);
    // Gaps are painted in the background colour only in OPAQUE mode; otherwise what lies under
    // them stays visible.
    if (dc.s.bk_mode == OPAQUE && !px.off.empty()) {
      Region off = PixelSet::ToRegion(px.off);
      off.Intersect(clip);
      FillRegion(*t, off, SolidFill(*t, dc.s.bk), rop);
    }
    return;
  }
  // Segments overlap at their joints, so they are united first and painted once. Painting them one
  // by one would apply a rop such as XOR twice there.
  Region all;
  for (size_t i = 0; i + 1 < p.size(); ++i)
    all.Union(WideSegment(p[i], p[i + 1], pen, !closed && i == 0, !closed && i + 2 == p.size(),
                          Limit(clip, pen.width + 2)));
  all.Intersect(clip);
  FillRegion(*t, all, SolidFill(*t, pen.color), rop);
}

// Converts n logical points; n must not be negative, as it sizes the vector.
std::vector<POINT> ToSurface(const Dc& dc, const POINT* pts, int n) {
  std::vector<POINT> out((size_t)n);
  for (int i = 0; i < n; ++i) out[i] = LpToSurface(dc, pts[i]);
  return out;
}

// Fills an interior with the brush and outlines it with the pen: `shape(inset_l, inset_t,
// inset_r, inset_b)` builds the shape on the surface rectangle grown or shrunk by the insets.
using ShapeFn = std::function<Region(const RECT&, const RECT& limit)>;

// Fills the area inside the outline first, then paints the outline as the outer shape minus the
// inner one. The callback gets the actual rectangle to build and the limit to stay within. With
// ring_too false only the inside is filled and the caller strokes the outline itself.
void DrawClosedShape(Dc& dc, RECT box, const ShapeFn& shape, bool fill, bool ring_too = true) {
  Surface* t = dc.Target();
  if (!t) return;
  PenInfo pen = Pen(dc);
  Region clip = dc.DrawClip();
  RECT limit = Limit(clip, 2);
  uint8_t rop = Rop2ToRop3(dc.s.rop2);
  if (pen.null) {
    // Without a pen the shape is one pixel smaller on the right and bottom.
    if (fill) {
      Region in = shape(RECT{box.left, box.top, box.right - 1, box.bottom - 1}, limit);
      in.Intersect(clip);
      FillRegion(*t, in, CurrentBrushFill(dc), rop);
    }
    return;
  }
  int w = pen.width;
  RECT outer = box, inner;
  if (pen.inside || w == 1) {
    inner = RECT{box.left + w, box.top + w, box.right - w, box.bottom - w};
  } else {
    // A wide pen straddles the edge. At width 5 the left outline runs from box.left - 2 up to
    // box.left + 3, and at width 4 from box.left - 1 up to box.left + 3; the right and bottom
    // sides mirror the split so that each side is exactly w thick.
    outer = RECT{box.left - (w - 1) / 2, box.top - (w - 1) / 2, box.right + w / 2, box.bottom + w / 2};
    inner = RECT{box.left + w / 2 + 1, box.top + w / 2 + 1, box.right - (w - 1) / 2 - 1, box.bottom - (w - 1) / 2 - 1};
  }
  // When the pen covers the whole box the inner rectangle turns inside out. It must not reach the
  // shape builders then, because they swap reversed edges and would return a real shape.
  Region in = (inner.right > inner.left && inner.bottom > inner.top) ? shape(inner, limit) : Region();
  if (fill) {
    Region f = in;
    f.Intersect(clip);
    FillRegion(*t, f, CurrentBrushFill(dc), rop);
  }
  if (!ring_too) return;
  Region ring = shape(outer, limit);
  // Taking the interior out of the ring keeps fill and outline apart, so each pixel gets the rop
  // only once.
  ring.Subtract(in);
  ring.Intersect(clip);
  FillRegion(*t, ring, SolidFill(*t, pen.color), rop);
}

// Negates y because surface rows grow downwards, so angles increase counter-clockwise as seen on
// the screen. A point straight above the centre gives pi / 2.
double ScreenAngle(double x, double y, double cx, double cy) { return std::atan2(-(y - cy), x - cx); }

// Measures both the sweep and the angle from start, which handles sweeps that pass through zero.
// From 350 to 10 degrees the span is 20: an angle of 5 lies 15 in and is inside, 180 lies 190 in
// and is not. Both ends count as inside.
bool InSweep(double a, double start, double end) {
  auto norm = [](double v) {
    while (v < 0) v += 2 * kPi;
    while (v >= 2 * kPi) v -= 2 * kPi;
    return v;
  };
  double span = norm(end - start);
  // Equal start and end angles mean the whole ellipse, not nothing.
  if (span == 0) span = 2 * kPi;
  return norm(a - start) <= span;
}

// Selects what ArcShape adds to the curve: nothing, two lines through the centre, or one line
// between the ends. Only the last two are filled.
enum ArcKind { kArc, kPie, kChord };

// Common path of Arc, Pie and Chord. The two given points only set directions from the centre and
// need not lie on the ellipse. The interior is filled first, then the curved outline is painted,
// and last the straight sides are stroked.
BOOL ArcShape(HDC h, int l, int t, int r, int b, int x1, int y1, int x2, int y2, ArcKind kind) {
  auto dc = GetDc(h);
  if (!dc || !dc->Target()) return FALSE;
  Log(*dc, "%s %d %d %d %d %d %d %d %d", kind == kArc ? "Arc" : kind == kPie ? "Pie" : "Chord", l, t, r, b, x1, y1,
      x2, y2);
  RECT box = LpRectToSurface(*dc, RECT{l, t, r, b});
  POINT s = LpToSurface(*dc, POINT{x1, y1}), e = LpToSurface(*dc, POINT{x2, y2});
  double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
  double a0 = ScreenAngle(s.x, s.y, cx, cy), a1 = ScreenAngle(e.x, e.y, cx, cy);
  // Arcs run counter-clockwise on the device whatever the mapping mode (the compatible
  // graphics mode's rule).
  double rx = (box.right - box.left) / 2.0, ry = (box.bottom - box.top) / 2.0;
  auto point_at = [&](double a) {
    // Projects an angle onto the ellipse. The 0.5 turns a position on the surface into the index
    // of the pixel whose centre is nearest.
    return POINT{(LONG)std::lround(cx + rx * std::cos(a) - 0.5), (LONG)std::lround(cy - ry * std::sin(a) - 0.5)};
  };
  POINT p0 = point_at(a0), p1 = point_at(a1);
  // The area swept: pixels of the ellipse whose centre angle is inside, plus (for a chord)
  // limited by the chord line.
  RECT limit = Limit(dc->DrawClip(), 2);
  // Cuts the ellipse in rc down to the wanted part, testing pixel by pixel. It serves both the
  // interior and the outline, which pass rectangles of different size but share the same angles
  // and chord.
  auto sector = [&](const RECT& rc) {
    Region el = EllipseRegion(rc.left, rc.top, rc.right, rc.bottom, limit);
    if (kind == kChord) {
      // Keep the side of the chord the arc bulges to: on the right of the chord's direction,
      // as the arc runs counter-clockwise on the screen.
      double vx = p1.x - p0.x, vy = p1.y - p0.y;
      // The sign of the cross product tells the side of the chord. With p0 = (10,5) and p1 = (0,5)
      // the arc passes over the top: pixel (5,2) gives -10 * -3 = 30 and is kept, (5,8) gives -30
      // and is dropped. Pixels on the chord itself give 0 and are kept.
      return Region::Combine(el, Region::FromRows(std::max(rc.top, limit.top), std::min(rc.bottom, limit.bottom),
                                                  [&](int y, std::vector<Span>& out) {
        const auto* spans = el.RowSpans(y);
        if (!spans) return;
        for (const Span& sp : *spans)
          for (int x = sp.x0; x < sp.x1; ++x)
            if (vx * (y + 0.5 - (p0.y + 0.5)) - vy * (x + 0.5 - (p0.x + 0.5)) >= 0) out.push_back(Span{x, x + 1});
      }), RGN_AND);
    }
    // Pies and plain arcs keep the pixels whose centre, seen from the middle of the box, lies
    // within the sweep.
    return Region::FromRows(std::max(rc.top, limit.top), std::min(rc.bottom, limit.bottom),
                            [&](int y, std::vector<Span>& out) {
      const auto* spans = el.RowSpans(y);
      if (!spans) return;
      for (const Span& sp : *spans)
        for (int x = sp.x0; x < sp.x1; ++x)
          if (InSweep(ScreenAngle(x + 0.5, y + 0.5, cx, cy), a0, a1)) out.push_back(Span{x, x + 1});
    });
  };
  Surface* tgt = dc->Target();
  Region clip = dc->DrawClip();
  uint8_t rop = Rop2ToRop3(dc->s.rop2);
  PenInfo pen = Pen(*dc);
  if (kind != kArc) {
    Region in = sector(RECT{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1});
    in.Intersect(clip);
    FillRegion(*tgt, in, CurrentBrushFill(*dc), rop);
  }
  if (pen.null) return TRUE;
  int w = pen.width;
  Region outline = sector(RECT{box.left - (w - 1) / 2, box.top - (w - 1) / 2, box.right + w / 2, box.bottom + w / 2});
  // Subtracts the full inner ellipse rather than a sector, which leaves just the curved band. The
  // insets are those of DrawClosedShape for a centred pen.
  outline.Subtract(EllipseRegion(box.left + w / 2 + 1, box.top + w / 2 + 1, box.right - (w - 1) / 2 - 1,
                                 box.bottom - (w - 1) / 2 - 1, limit));
  outline.Intersect(clip);
  FillRegion(*tgt, outline, SolidFill(*tgt, pen.color), rop);
  if (kind == kPie) {
    POINT c{(LONG)std::lround(cx - 0.5), (LONG)std::lround(cy - 0.5)};
    // One path through the centre, so both sides of the pie share a joint there and a dash pattern
    // carries on across it.
    StrokePath(*dc, {p0, c, p1}, false);
  } else if (kind == kChord) {
    StrokePath(*dc, {p0, p1}, false);
  }
  return TRUE;
}

}  // namespace
}  // namespace vx::gdi

using namespace vx::gdi;

BOOL MoveToEx(HDC h, int x, int y, LPPOINT prev) {
  auto dc = GetDc(h);
  if (!dc) return FALSE;
  if (prev) *prev = dc->s.pos;
  // The position is kept in logical units and converted only when a line is drawn, so it follows
  // later changes of the mapping.
  dc->s.pos = POINT{x, y};
  return TRUE;
}

BOOL LineTo(HDC h, int x, int y) {
  auto dc = GetDc(h);
  if (!dc) return FALSE;
  Log(*dc, "LineTo %d %d %d %d", dc->s.pos.x, dc->s.pos.y, x, y);
  StrokePath(*dc, {LpToSurface(*dc, dc->s.pos), LpToSurface(*dc, POINT{x, y})}, false);
  // The position moves even if nothing was painted, for example with a null pen.
  dc->s.pos = POINT{x, y};
  return TRUE;
}

// Neither uses nor moves the current position, unlike PolylineTo.
BOOL Polyline(HDC h, const POINT* pts, int n) {
  auto dc = GetDc(h);
  if (!dc || !pts || n < 2) return FALSE;
  Log(*dc, "Polyline %d", n);
  StrokePath(*dc, ToSurface(*dc, pts, n), false);
  return TRUE;
}

BOOL PolylineTo(HDC h, const POINT* pts, DWORD n) {
  auto dc = GetDc(h);
  if (!dc || !pts || n == 0) return FALSE;
  // The current position becomes the first point, so a single given point is enough to draw a
  // line.
  std::vector<POINT> all{dc->s.pos};
  all.insert(all.end(), pts, pts + n);
  StrokePath(*dc, ToSurface(*dc, all.data(), (int)all.size()), false);
  // Safe to index because n == 0 was turned away above.
  dc->s.pos = pts[n - 1];
  return TRUE;
}

BOOL PolyPolygon(HDC h, const POINT* pts, const INT* counts, int np) {
  auto dc = GetDc(h);
  if (!dc || !pts || !counts || np <= 0 || !dc->Target()) return FALSE;
  Log(*dc, "PolyPolygon %d", np);
  int total = 0;
  for (int i = 0; i < np; ++i) {
    // Counts are all checked before anything is painted, so a bad one leaves the surface
    // untouched. Their sum is the number of points read from pts.
    if (counts[i] < 2) return FALSE;
    total += counts[i];
  }
  std::vector<POINT> s = ToSurface(*dc, pts, total);
  Region clip = dc->DrawClip();
  // All polygons go into one region, so the fill mode decides how they overlap; under ALTERNATE a
  // polygon inside another cuts a hole.
  Region in = PolygonRegion(s.data(), counts, np, dc->s.poly_fill, Limit(clip, 2));
  in.Intersect(clip);
  FillRegion(*dc->Target(), in, CurrentBrushFill(*dc), Rop2ToRop3(dc->s.rop2));
  int at = 0;
  for (int i = 0; i < np; ++i) {
    // Each polygon is stroked as a closed path of its own, with no line linking it to the next,
    // and its dashes start afresh.
    StrokePath(*dc, std::vector<POINT>(s.begin() + at, s.begin() + at + counts[i]), true);
    at += counts[i];
  }
  return TRUE;
}

BOOL Polygon(HDC h, const POINT* pts, int n) {
  auto dc = GetDc(h);
  if (!dc || !pts || n < 2) return FALSE;
  Log(*dc, "Polygon %d", n);
  bool rec = dc->recording;
  // Already logged as Polygon above, so recording is switched off while PolyPolygon does the work
  // and then put back as it was.
  dc->recording = false;
  BOOL ok = PolyPolygon(h, pts, &n, 1);
  dc->recording = rec;
  return ok;
}

BOOL Rectangle(HDC h, int l, int t, int r, int b) {
  auto dc = GetDc(h);
  if (!dc || !dc->Target()) return FALSE;
  Log(*dc, "Rectangle %d %d %d %d", l, t, r, b);
  RECT box = LpRectToSurface(*dc, RECT{l, t, r, b});
  PenInfo pen = Pen(*dc);
  // The ring that DrawClosedShape paints is a solid region and cannot show dashes, hence the
  // separate stroke.
  if (!pen.null && pen.width == 1 && !pen.dashes.empty()) {
    // A styled outline follows the rectangle's path with its dashes.
    DrawClosedShape(*dc, box, [](const RECT& rc, const RECT& limit) { return Region::Combine(Region(rc), Region(limit), RGN_AND); }, true, false);
    // The right and bottom edges are exclusive, so the path runs through right - 1 and bottom - 1.
    StrokePath(*dc, {{box.left, box.top}, {box.right - 1, box.top}, {box.right - 1, box.bottom - 1},
                     {box.left, box.bottom - 1}}, true);
    return TRUE;
  }
  DrawClosedShape(*dc, box, [](const RECT& rc, const RECT& limit) { return Region::Combine(Region(rc), Region(limit), RGN_AND); }, true);
  return TRUE;
}

BOOL RoundRect(HDC h, int l, int t, int r, int b, int w, int hgt) {
  auto dc = GetDc(h);
  if (!dc || !dc->Target()) return FALSE;
  Log(*dc, "RoundRect %d %d %d %d %d %d", l, t, r, b, w, hgt);
  RECT box = LpRectToSurface(*dc, RECT{l, t, r, b});
  int ew = ScaleX(dc->s, w), eh = ScaleY(dc->s, hgt);
  // The corner ellipse changes by twice the distance the edge has moved, so the curves of the
  // outer and inner shapes stay parallel. With ew = 10 and a pen of width 5, the outer shape uses
  // 14 and the inner one 4.
  DrawClosedShape(*dc, box, [&](const RECT& rc, const RECT& limit) {
    return RoundRectRegion(rc.left, rc.top, rc.right, rc.bottom, ew - (box.right - rc.right) * 2,
                           eh - (box.bottom - rc.bottom) * 2, limit);
  }, true);
  return TRUE;
}

BOOL Ellipse(HDC h, int l, int t, int r, int b) {
  auto dc = GetDc(h);
  if (!dc || !dc->Target()) return FALSE;
  Log(*dc, "Ellipse %d %d %d %d", l, t, r, b);
  RECT box = LpRectToSurface(*dc, RECT{l, t, r, b});
  DrawClosedShape(*dc, box, [](const RECT& rc, const RECT& limit) {
    return EllipseRegion(rc.left, rc.top, rc.right, rc.bottom, limit);
  }, true);
  return TRUE;
}

BOOL Arc(HDC h, int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
  return ArcShape(h, l, t, r, b, x1, y1, x2, y2, kArc);
}
BOOL Pie(HDC h, int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
  return ArcShape(h, l, t, r, b, x1, y1, x2, y2, kPie);
}
BOOL Chord(HDC h, int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
  return ArcShape(h, l, t, r, b, x1, y1, x2, y2, kChord);
}

// Fills the area connected to the start point through its four neighbours; pixels that touch only
// at a corner do not connect. FLOODFILLSURFACE spreads over pixels of the given colour, any other
// type over pixels that differ from it.
BOOL ExtFloodFill(HDC h, int x, int y, COLORREF colour, UINT type) {
  auto dc = GetDc(h);
  Surface* t = dc ? dc->Target() : nullptr;
  if (!t) return FALSE;
  Log(*dc, "ExtFloodFill %d %d 0x%06X %u", x, y, colour, type);
  POINT p = LpToSurface(*dc, POINT{x, y});
  Region clip = dc->DrawClip();
  if (!clip.Contains(p.x, p.y)) return FALSE;
  uint32_t key = t->ColorToPixel(ResolveColor(*dc, colour));
  // Reads the surface as it was before the fill, since painting waits until the search is over.
  // Otherwise freshly painted pixels could be tested against the key.
  auto inside = [&](int px, int py) {
    if (!clip.Contains(px, py)) return false;
    uint32_t v = t->Get(px, py);
    return type == FLOODFILLSURFACE ? v == key : v != key;
  };
  if (!inside(p.x, p.y)) return FALSE;
  // Scan-line fill: collect the area first, then paint it once with the brush.
  std::vector<uint8_t> seen((size_t)t->width * t->height, 0);
  std::map<int, std::vector<Span>> rows;
  std::vector<POINT> stack{p};
  while (!stack.empty()) {
    POINT q = stack.back();
    stack.pop_back();
    // A pixel can be pushed several times before its run is taken, so it is checked again on the
    // way out.
    if (seen[(size_t)q.y * t->width + q.x] || !inside(q.x, q.y)) continue;
    int x0 = q.x, x1 = q.x;
    while (x0 > 0 && !seen[(size_t)q.y * t->width + x0 - 1] && inside(x0 - 1, q.y)) --x0;
    while (x1 + 1 < t->width && !seen[(size_t)q.y * t->width + x1 + 1] && inside(x1 + 1, q.y)) ++x1;
    for (int xx = x0; xx <= x1; ++xx) seen[(size_t)q.y * t->width + xx] = 1;
    rows[q.y].push_back(Span{x0, x1 + 1});
    for (int dy : {-1, 1}) {
      int ny = q.y + dy;
      if (ny < 0 || ny >= t->height) continue;
      // Pushes every open pixel of the neighbouring row. The first one popped claims its whole run
      // and the others are then skipped as seen.
      for (int xx = x0; xx <= x1; ++xx)
        if (!seen[(size_t)ny * t->width + xx] && inside(xx, ny)) stack.push_back(POINT{xx, ny});
    }
  }
  Region area = PixelSet::ToRegion(rows);
  // Uses a fixed rop, so the DC's rop2 has no effect on flood fills.
  FillRegion(*t, area, CurrentBrushFill(*dc), 0xF0);
  return TRUE;
}

// Here the colour is the border that stops the fill, not the colour being replaced.
BOOL FloodFill(HDC h, int x, int y, COLORREF colour) { return ExtFloodFill(h, x, y, colour, FLOODFILLBORDER); }

BOOL GradientFill(HDC h, TRIVERTEX* v, ULONG nv, void* mesh, ULONG nmesh, ULONG mode) {
  auto dc = GetDc(h);
  Surface* t = dc ? dc->Target() : nullptr;
  if (!t || !v || !mesh) return FALSE;
  Log(*dc, "GradientFill %u %u", nv, mode);
  Region clip = dc->DrawClip();
  // Drops pixels outside the clip and reduces the 16-bit colour channels to 8 bits, so 0xFF00
  // becomes 0xFF.
  auto put = [&](int x, int y, double r, double g, double b) {
    if (!clip.Contains(x, y)) return;
    t->Set(x, y, t->ColorToPixel(RGB((int)r >> 8, (int)g >> 8, (int)b >> 8)));
  };
  if (mode == GRADIENT_FILL_RECT_H || mode == GRADIENT_FILL_RECT_V) {
    const GRADIENT_RECT* gr = (const GRADIENT_RECT*)mesh;
    for (ULONG i = 0; i < nmesh; ++i) {
      // An index outside the vertex array ends the call with FALSE; rectangles before it have
      // already been painted.
      if (gr[i].UpperLeft >= nv || gr[i].LowerRight >= nv) return FALSE;
      const TRIVERTEX& a = v[gr[i].UpperLeft];
      const TRIVERTEX& b = v[gr[i].LowerRight];
      POINT p0 = LpToSurface(*dc, POINT{a.x, a.y}), p1 = LpToSurface(*dc, POINT{b.x, b.y});
      const TRIVERTEX* lo = &a;
      const TRIVERTEX* hi = &b;
      // Corners may come in any order. The colours change places only when the swap is along the
      // gradient's own axis, so each colour stays at the side its vertex is on.
      if (p0.x > p1.x) { std::swap(p0.x, p1.x); if (mode == GRADIENT_FILL_RECT_H) std::swap(lo, hi); }
      if (p0.y > p1.y) { std::swap(p0.y, p1.y); if (mode == GRADIENT_FILL_RECT_V) std::swap(lo, hi); }
      int n = mode == GRADIENT_FILL_RECT_H ? p1.x - p0.x : p1.y - p0.y;
      RECT cb = clip.Box();
      for (int y = std::max(p0.y, cb.top); y < std::min(p1.y, cb.bottom); ++y)
        for (int x = std::max(p0.x, cb.left); x < std::min(p1.x, cb.right); ++x) {
          int k = mode == GRADIENT_FILL_RECT_H ? x - p0.x : y - p0.y;
          // The divisor is n rather than n - 1, so the far colour is approached but not reached:
          // four pixels get 0, 0.25, 0.5 and 0.75.
          double f = n > 1 ? (double)k / n : 0;
          put(x, y, lo->Red + (hi->Red - lo->Red) * f, lo->Green + (hi->Green - lo->Green) * f,
              lo->Blue + (hi->Blue - lo->Blue) * f);
        }
    }
    return TRUE;
  }
  if (mode == GRADIENT_FILL_TRIANGLE) {
    const GRADIENT_TRIANGLE* tr = (const GRADIENT_TRIANGLE*)mesh;
    for (ULONG i = 0; i < nmesh; ++i) {
      ULONG idx[3] = {tr[i].Vertex1, tr[i].Vertex2, tr[i].Vertex3};
      POINT p[3];
      for (int k = 0; k < 3; ++k) {
        if (idx[k] >= nv) return FALSE;
        p[k] = LpToSurface(*dc, POINT{v[idx[k]].x, v[idx[k]].y});
      }
      int n = 3;
      // Half-open pixel coverage means two triangles sharing an edge do not paint the same pixels
      // along it.
      Region area = PolygonRegion(p, &n, 1, ALTERNATE, clip.Box());
      // Twice the signed area of the triangle. It is zero when the corners lie on one line, and
      // the weights below could not be divided by it.
      double det = (double)(p[1].y - p[2].y) * (p[0].x - p[2].x) + (double)(p[2].x - p[1].x) * (p[0].y - p[2].y);
      if (det == 0) continue;
      for (const Band& b : area.Bands())
        for (int y = b.y0; y < b.y1; ++y)
          for (const Span& s : b.spans)
            for (int x = s.x0; x < s.x1; ++x) {
              // l0, l1 and l2 are the shares of the three corners and add up to 1. At p[0] the
              // numerator equals det, so l0 is 1 and the pixel takes the first vertex's colour.
              double l0 = ((p[1].y - p[2].y) * (x - p[2].x) + (p[2].x - p[1].x) * (y - p[2].y)) / det;
              double l1 = ((p[2].y - p[0].y) * (x - p[2].x) + (p[0].x - p[2].x) * (y - p[2].y)) / det;
              double l2 = 1 - l0 - l1;
              const TRIVERTEX &a = v[idx[0]], &bb = v[idx[1]], &c = v[idx[2]];
              put(x, y, a.Red * l0 + bb.Red * l1 + c.Red * l2, a.Green * l0 + bb.Green * l1 + c.Green * l2,
                  a.Blue * l0 + bb.Blue * l1 + c.Blue * l2);
            }
    }
    return TRUE;
  }
  // Any other mode paints nothing and reports failure.
  return FALSE;
}
