#include "FrameDrop.h"

#include <cstdlib>

namespace modemsim {
namespace {

// As in FarListener: below this a sample is quiet, and a signal has ended after 10 ms of quiet.
constexpr int kQuiet = 64;
constexpr int kSignalEnd = 80;

}  // namespace

void FrameDrop::Tick(const int16_t* tx, bool* heard, int n) {
  for (int i = 0; i < n; ++i) {
    const bool sounding = std::abs(tx[i]) >= kQuiet;
    if (armed_ && sounding) {
      armed_ = false;
      muting_ = true;
      quiet_ = 0;
      --count_;
      ++dropped_;
    }
    if (!muting_) continue;
    heard[i] = false;
    if (sounding) quiet_ = 0;
    else if (++quiet_ >= kSignalEnd) muting_ = false;
  }
}

}  // namespace modemsim
