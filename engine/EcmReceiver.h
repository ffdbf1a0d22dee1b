// Receives one error-corrected page: stores FCD frames at their numbers, counts RCPs, judges
// each block at its PPS (whole, or which frames to ask for again with PPR) and hands the
// reassembled page over once its last block is whole.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/EcmState.h"
#include "engine/EcmStore.h"
#include "engine/LogSink.h"

namespace vx::engine {

class EcmReceiver {
 public:
  explicit EcmReceiver(LogSink* log) : log_(log) {}

  // The frame size the remote's DCS declared; applies from the next page.
  void SetFrameSize(int frame_size) { frame_size_ = frame_size == 64 ? 64 : 256; }

  // One FCD frame: address, control, FCF, frame number, data (without FCS), and whether its FCS
  // was good. False when it was not stored.
  bool OnFcd(const uint8_t* frame, size_t length, bool fcs_good);
  void OnRcp();
  // A PPS (address, control, FCF, FIF). `rcp_count_matters`: false for class 1.0 modems, which
  // may swallow RCPs. Returns the new state: 7, 8, 9, 11, or 10 (answer with PPR).
  int OnPps(const uint8_t* frame, size_t length, bool rcp_count_matters = true);
  // The last PPS repeated one that ended a whole block, with no frame since: the sender never
  // heard our answer and asks again. It gets the state it had then, and its page was taken already.
  bool Repeated() const { return repeated_; }
  // The PPR asking for the frames of the block still missing.
  std::vector<uint8_t> BuildPPR(bool calling) const;

  int State() const { return state_; }
  // The page is complete (after PPS-MPS, EOM or EOP with a whole block).
  bool PageReady() const { return page_ready_; }
  std::vector<uint8_t> TakePage();
  // Drops a page half received (the call ended); returns what was stored, for a partial save.
  std::vector<uint8_t> TakePartial();

 private:
  void StartBlock();
  void RememberWholeBlock(const uint8_t* pps, int state);
  // The first frame of a page (a new store) or of a block (a fresh map).
  void StartPageAndBlock();

  LogSink* log_;
  int frame_size_ = 256;
  EcmStore store_{256};
  bool have_store_ = false;
  bool receiving_ = false;
  bool page_ready_ = false;
  int state_ = kEcmIdle;
  int base_ = 0;
  int received_ = 0;    // frames stored in this round
  int rcps_ = 0;
  int highest_ = -1;    // highest frame number of the block stored, over all rounds
  int block_frames_ = 0;  // the block's size as its last PPS declared
  FrameMap map_;        // 1: not yet received correctly
  std::array<uint8_t, 4> last_whole_{};  // FIF of the last PPS that ended a whole block
  bool have_last_whole_ = false;
  int last_whole_state_ = kEcmIdle;
  bool repeated_ = false;
};

}  // namespace vx::engine
