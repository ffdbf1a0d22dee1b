// The lines of text on a 1-bit page as a reader finds them: bands of rows with ink, top to bottom,
// with how far across each reaches and how much ink it holds. For any page type with `width`,
// `height`, `rows` and `stride()`, ink = 1, leftmost pixel in the most significant bit.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace vx::sarvlib::testing {

template <class Page>
bool InkAt(const Page& p, int x, int y) {
  return (p.rows[size_t(y) * p.stride() + size_t(x / 8)] >> (7 - x % 8)) & 1;
}

struct InkBand {
  int top = 0, bottom = 0, left = 0, right = 0;
  long ink = 0;
};

template <class Page>
std::vector<InkBand> InkBands(const Page& p) {
  std::vector<InkBand> bands;
  bool in = false;
  for (int y = 0; y < p.height; ++y) {
    int left = p.width, right = -1;
    long ink = 0;
    for (int x = 0; x < p.width; ++x)
      if (InkAt(p, x, y)) {
        left = std::min(left, x);
        right = x;
        ++ink;
      }
    if (right >= 0 && !in) bands.push_back({y, y, left, right, 0});
    if (right >= 0) {
      InkBand& b = bands.back();
      b.bottom = y;
      b.left = std::min(b.left, left);
      b.right = std::max(b.right, right);
      b.ink += ink;
    }
    in = right >= 0;
  }
  return bands;
}

}  // namespace vx::sarvlib::testing
