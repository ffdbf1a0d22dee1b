// How the far fax machine listens after its training check, for tests of the DTE's answer to it.
// Many senders (a class 1 DTE that sends AT+FRS before AT+FRH=3) wait for the line to fall silent
// after their own training check before they listen for CFR or FTT; an answer that starts too
// soon after the check is not heard at all, because the line never falls silent before it ends.
//
//   kAwaitSilence: after its training check the far end hears nothing until the line towards it
//                  has been silent for the given time; then it listens as usual.
//   kDeaf:         after its training check the far end hears nothing until it sends again: the
//                  answer to the training is always missed, and the sender tries again and again.
#pragma once

#include <spandsp.h>

#include <cstdint>

namespace modemsim {

class FarListener {
 public:
  enum class Mode { kNormal, kAwaitSilence, kDeaf };

  FarListener(Mode mode, int silence_ms) : mode_(mode), silence_needed_(silence_ms * 8) {}

  bool Enabled() const { return mode_ != Mode::kNormal; }
  // A new far terminal starts a call.
  void Attach();
  // A frame of the far terminal's call (its real-time frame handler): its sent DCS tells when its
  // training check follows.
  void Frame(bool incoming, const uint8_t* msg, int len);
  // One tick of line audio: what the far terminal sends and what comes to it from the line (both
  // before any noise). Clears hears[i] for each sample the far end does not take in.
  void Tick(const int16_t* far_tx, const int16_t* to_far, bool* hears, int n);
  // Signals from our side that sounded while the far end was not listening.
  int Unheard() const { return unheard_; }

 private:
  Mode mode_;
  int silence_needed_;        // samples
  int signal_ends_after_dcs_ = -1;  // -1: no DCS sent yet; the second end is the training's
  bool far_sending_ = false;
  int far_quiet_ = 0;         // samples of quiet in what the far end sends
  bool listening_ = true;
  int line_quiet_ = 0;        // samples of quiet on the line towards the far end
  bool answer_sounding_ = false;
  int unheard_ = 0;
};

}  // namespace modemsim
