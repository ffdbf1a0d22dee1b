#include "FarListener.h"

#include <cstdlib>

namespace modemsim {
namespace {

// Below this a sample is quiet: the modems' idle line is all zeros, their signals peak in the
// thousands.
constexpr int kQuiet = 64;
// What the far end sends has ended after 10 ms of quiet (a signal never pauses that long).
constexpr int kSignalEnd = 80;

}  // namespace

void FarListener::Attach() {
  signal_ends_after_dcs_ = -1;
  far_sending_ = false;
  far_quiet_ = 0;
  listening_ = true;
  line_quiet_ = 0;
  answer_sounding_ = false;
}

void FarListener::Frame(bool incoming, const uint8_t* msg, int len) {
  // The control field is the third byte; its lowest bit only says which side called. The DCS goes
  // out with the TSI before it in one signal; the training check is the signal after that one.
  if (Enabled() && !incoming && len >= 3 && (msg[2] & 0xFE) == T30_DCS) signal_ends_after_dcs_ = 0;
}

void FarListener::Tick(const int16_t* far_tx, const int16_t* to_far, bool* hears, int n) {
  for (int i = 0; i < n; ++i) {
    if (std::abs(far_tx[i]) >= kQuiet) {
      far_quiet_ = 0;
      if (!far_sending_ && mode_ == Mode::kDeaf) listening_ = true;  // it sends again: it listens after
      far_sending_ = true;
    } else if (far_sending_ && ++far_quiet_ >= kSignalEnd) {
      far_sending_ = false;
      if (signal_ends_after_dcs_ >= 0 && ++signal_ends_after_dcs_ == 2) {
        signal_ends_after_dcs_ = -1;
        listening_ = false;
        line_quiet_ = 0;
      }
    }

    const bool line_quiet = std::abs(to_far[i]) < kQuiet;
    line_quiet_ = line_quiet ? line_quiet_ + 1 : 0;
    if (!listening_ && mode_ == Mode::kAwaitSilence && line_quiet_ >= silence_needed_) listening_ = true;
    if (!line_quiet && !answer_sounding_) {
      answer_sounding_ = true;
      if (!listening_) ++unheard_;
    } else if (line_quiet_ >= kSignalEnd) {
      answer_sounding_ = false;
    }
    if (!listening_) hears[i] = false;
  }
}

}  // namespace modemsim
