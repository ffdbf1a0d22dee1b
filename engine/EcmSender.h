// Sends one error-corrected page: numbered FCD frames block by block, RCP to end a block's
// burst, PPS to ask for the verdict, and the frames a PPR names again until the block is whole.
// Frames are as the class 1 modem takes them (address, control, FCF, FIF); the FCS is added by
// whoever frames them on the line.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/EcmState.h"
#include "engine/EcmStore.h"
#include "engine/LogSink.h"

namespace vx::engine {

class EcmSender {
 public:
  explicit EcmSender(LogSink* log) : log_(log) {}

  // A new page: `frame_size` is the one our DCS declared (256 or 64); `page_index` counts the
  // pages of the call from 0 and goes into every PPS.
  void StartPage(const uint8_t* data, size_t length, int frame_size, int page_index);
  bool PageInProgress() const { return in_page_; }

  // The next frame of the block still to be sent; empty when none is left (state 4: RCP next).
  std::vector<uint8_t> BuildFCD();
  std::vector<uint8_t> BuildRCP();
  // PPS-NULL while more blocks follow; at the page's last block `end_type` (MPS, EOM or EOP).
  std::vector<uint8_t> BuildPPS(int end_type, bool calling);

  // The verdicts. MCF: the block arrived whole, so the next block or the page is done. PPR's FIF
  // is the map of frames to send again.
  void OnMcf();
  void OnPpr(const uint8_t* fif, size_t length);
  // CTR: the receiver accepted our CTC (a slower speed); the frames the last PPR named go
  // again, and the count of PPRs starts afresh.
  void OnCtr() { ppr_rounds_ = 0; }
  // Cancelled by the session: nothing more is sent of this block.
  void Cancel();

  int State() const { return state_; }
  bool MoreBlocks() const;
  // PPRs met for the current block since its start or the last CTR: at four the caller sends
  // CTC (slower) rather than the frames again.
  int PprRounds() const { return ppr_rounds_; }
  int Progress() const { return progress_; }
  int BlockNumber() const { return base_ / EcmStore::kBlockFrames; }

 private:
  int FramesInBlock() const;

  LogSink* log_;
  EcmStore store_;
  int page_index_ = 0;
  bool in_page_ = false;
  bool ready_ = false;
  bool resend_ = false;
  int state_ = kEcmIdle;
  int base_ = 0;        // number of the block's first frame
  int next_ = 0;        // next frame of the block to look at
  int ppr_rounds_ = 0;
  int progress_ = 0;
  FrameMap map_;        // 1: still to send
};

}  // namespace vx::engine
