#include "FarHangup.h"

namespace modemsim {
namespace {

struct PhaseName {
  HangupPhase phase;
  const char* name;
};
constexpr PhaseName kNames[] = {{HangupPhase::kBeforeDis, "before-dis"},
                                {HangupPhase::kAfterDcs, "after-dcs"},
                                {HangupPhase::kMidPage, "mid-page"},
                                {HangupPhase::kBeforeMcf, "before-mcf"}};

// Page data starts some 75 ms after CFR; two seconds into it the page is surely under way and,
// for the tall pages the tests send, far from its end.
constexpr int kMidPageTicks = 2000 / 20;

}  // namespace

bool ParseHangupPhase(const std::string& text, HangupPhase* phase) {
  for (const auto& n : kNames) {
    if (text == n.name) {
      *phase = n.phase;
      return true;
    }
  }
  return false;
}

const char* HangupPhaseName(HangupPhase phase) {
  for (const auto& n : kNames)
    if (n.phase == phase) return n.name;
  return "none";
}

void FarHangup::Attach() {
  watching_ = phase_ != HangupPhase::kNone && !happened_;
  if (watching_ && phase_ == HangupPhase::kBeforeDis) due_ = true;  // gone before the terminal says a word
}

void FarHangup::Frame(bool incoming, const uint8_t* msg, int len) {
  if (!watching_ || len < 3) return;
  // The frame's control field is its third byte; its lowest bit only says which side called.
  const int fcf = msg[2] & 0xFE;
  switch (phase_) {
    case HangupPhase::kAfterDcs:
      if (incoming && fcf == T30_DCS) due_ = true;
      break;
    case HangupPhase::kMidPage:
      if (!incoming && fcf == T30_CFR && ticks_to_cut_ < 0) ticks_to_cut_ = kMidPageTicks;
      break;
    case HangupPhase::kBeforeMcf:
      if (incoming && (fcf == T30_EOP || fcf == T30_MPS || fcf == T30_EOM)) due_ = true;
      break;
    default:
      break;
  }
}

bool FarHangup::DueNow() {
  if (!watching_) return false;
  if (ticks_to_cut_ > 0 && --ticks_to_cut_ == 0) due_ = true;
  if (!due_) return false;
  due_ = false;
  watching_ = false;
  happened_ = true;
  return true;
}

}  // namespace modemsim
