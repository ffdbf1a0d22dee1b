// The far fax machine hanging up at a chosen point of a call, for tests of how the DTE's side
// copes: the far terminal leaves the line without a DCN, as when someone puts the receiver down
// or the line drops, and the line goes silent. Only the first call is cut; later calls on the
// same modemsim run normally, so a test can show that the port serves the next call.
#pragma once

#include <spandsp.h>

#include <string>

namespace modemsim {

enum class HangupPhase {
  kNone,
  kBeforeDis,   // the far end answers and hangs up before its DIS
  kAfterDcs,    // it takes the caller's DCS and hangs up instead of confirming the training
  kMidPage,     // it hangs up while page data is coming in
  kBeforeMcf,   // it takes the whole page and its post-page message, and never answers it
};

// "before-dis", "after-dcs", "mid-page", "before-mcf"; false for anything else.
bool ParseHangupPhase(const std::string& text, HangupPhase* phase);
const char* HangupPhaseName(HangupPhase phase);

class FarHangup {
 public:
  explicit FarHangup(HangupPhase phase) : phase_(phase) {}

  // A new far terminal starts a call; the hang-up watches the first call's frames only.
  void Attach();
  // A frame of the far terminal's call (its real-time frame handler): incoming ones come from the
  // DTE's side.
  void Frame(bool incoming, const uint8_t* msg, int len);
  // Called once per 20 ms tick of line audio, outside the terminal's own calls (it cannot be
  // freed from inside its frame handler): true once, when the far end must leave now.
  bool DueNow();
  bool Happened() const { return happened_; }
  HangupPhase phase() const { return phase_; }

 private:
  HangupPhase phase_;
  bool watching_ = false;
  bool due_ = false;
  bool happened_ = false;
  int ticks_to_cut_ = -1;  // mid page: line ticks left after the far end confirmed training
};

}  // namespace modemsim
