// Points, sizes and rectangles with the framework's members.
#pragma once

#include <utility>

#include "platform/user/user.h"

// Adds no data to POINT, so a CPoint can be passed wherever the system functions take a POINT.
class CPoint : public POINT {
 public:
  CPoint() : POINT{0, 0} {}
  CPoint(int x_, int y_) : POINT{x_, y_} {}
  CPoint(POINT p) : POINT(p) {}  // NOLINT
  // Unpacks a mouse message's position. The halves are signed: a low word of 0xFFFF gives x = -1,
  // as happens left of the origin.
  explicit CPoint(LPARAM lp) : POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)} {}
  bool operator==(const CPoint& o) const { return x == o.x && y == o.y; }
  bool operator!=(const CPoint& o) const { return !(*this == o); }
  void Offset(int dx, int dy) { x += dx, y += dy; }
};

class CSize : public SIZE {
 public:
  CSize() : SIZE{0, 0} {}
  CSize(int cx_, int cy_) : SIZE{cx_, cy_} {}
  CSize(SIZE s) : SIZE(s) {}  // NOLINT
  bool operator==(const CSize& o) const { return cx == o.cx && cy == o.cy; }
};

// Right and bottom lie just outside the rectangle, so width is right - left and PtInRect rejects
// points on those two edges.
class CRect : public RECT {
 public:
  CRect() : RECT{0, 0, 0, 0} {}
  CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
  CRect(const RECT& r) : RECT(r) {}  // NOLINT
  CRect(POINT p, SIZE s) : RECT{p.x, p.y, p.x + s.cx, p.y + s.cy} {}
  // Negative for an inverted rectangle; call NormalizeRect first if the sides may be swapped.
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  CSize Size() const { return CSize(Width(), Height()); }
  CPoint TopLeft() const { return CPoint(left, top); }
  CPoint BottomRight() const { return CPoint(right, bottom); }
  // Integer division drops the half: sides 0 and 5 give 2.
  CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
  BOOL IsRectEmpty() const { return ::IsRectEmpty(this); }
  BOOL PtInRect(POINT p) const { return ::PtInRect(this, p); }
  void OffsetRect(int dx, int dy) { ::OffsetRect(this, dx, dy); }
  void InflateRect(int dx, int dy) { ::InflateRect(this, dx, dy); }
  // Moves every side inward, so the width shrinks by 2 * dx: {0, 0, 10, 10} deflated by 2, 3
  // becomes {2, 3, 8, 7}.
  void DeflateRect(int dx, int dy) { ::InflateRect(this, -dx, -dy); }
  // Each side has its own inset here, and nothing stops the sides from crossing.
  void DeflateRect(int l, int t, int r, int b) {
    left += l;
    top += t;
    right -= r;
    bottom -= b;
  }
  void SetRect(int l, int t, int r, int b) { ::SetRect(this, l, t, r, b); }
  void SetRectEmpty() { ::SetRectEmpty(this); }
  // Swaps the sides of an inverted rectangle so that left <= right and top <= bottom.
  void NormalizeRect() {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
  }
  bool operator==(const RECT& o) const { return ::EqualRect(this, &o) != 0; }
  bool operator==(const CRect& o) const { return ::EqualRect(this, &o) != 0; }
  // Lets a CRect be passed directly where a function takes a RECT pointer, for output as well.
  operator LPRECT() { return this; }             // NOLINT
  operator const RECT*() const { return this; }  // NOLINT
};
