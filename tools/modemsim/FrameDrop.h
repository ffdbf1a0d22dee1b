// A frame that never reaches the other side of the line, for tests of how a fax terminal repeats
// a command that went unanswered (T.30's T4): once a frame of the chosen kind shows up, the next
// signal of the side that answers it (or, for a command that is itself lost, the rest of the
// signal that carries it) is silenced towards the other side, as when a burst of noise or a
// receiver busy elsewhere swallows it.
//
//   answers:  the far end hears the DTE's command and answers it, but its answer never reaches
//             the DTE's modem (the frames come from the far terminal's frame handler);
//   commands: the DTE's command never reaches the far end (the frames come from what the DTE
//             writes to its modem, see DteFrames.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "FrameKind.h"

namespace modemsim {

class FrameDrop {
 public:
  FrameDrop() = default;
  FrameDrop(FrameKind kind, int count) : kind_(kind), count_(count) {}

  // Frames still to drop, or one being dropped.
  bool Enabled() const { return count_ > 0 || muting_; }
  // A frame that was sent: one of the chosen kind makes the next signal (or the one sounding)
  // the one to silence.
  void Frame(const uint8_t* msg, size_t len) {
    if (count_ > 0 && !armed_ && kind_.Matches(msg, len)) armed_ = true;
  }
  // One tick of line audio of the side whose signal is to be silenced: clears heard[i] for each
  // sample the other side must not get.
  void Tick(const int16_t* tx, bool* heard, int n);
  int Dropped() const { return dropped_; }

 private:
  FrameKind kind_;
  int count_ = 0;
  bool armed_ = false;
  bool muting_ = false;
  int quiet_ = 0;
  int dropped_ = 0;
};

}  // namespace modemsim
