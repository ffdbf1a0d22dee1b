/*
 * Cuts a page into numbered frames and walks it block by block. After StartPage the caller takes
 * frames from BuildFCD until it returns an empty one, then sends BuildRCP and BuildPPS, and passes
 * the answer to OnMcf or OnPpr. next_ runs through the block and skips frames whose map bit is
 * clear; base_ moves only in OnMcf, so a block is offered again until it is confirmed.
 */
#include "engine/EcmSender.h"

#include <algorithm>

#include "engine/T30Codec.h"

namespace vx::engine {

using t30::Reverse;

void EcmSender::StartPage(const uint8_t* data, size_t length, int frame_size, int page_index) {
  store_ = EcmStore(frame_size == 64 ? 64 : 256);
  store_.Append(data, length);
  page_index_ = page_index;
  in_page_ = true;
  ready_ = true;
  resend_ = false;
  state_ = kEcmBlockReady;
  base_ = 0;
  next_ = 0;
  ppr_rounds_ = 0;
  progress_ = 0;
  map_.Fill(true);
}

// A page of 600 frames gives blocks of 256, 256 and 88; past the end the result is 0.
int EcmSender::FramesInBlock() const {
  int total = int(store_.FrameCount());
  return std::clamp(total - base_, 0, EcmStore::kBlockFrames);
}

bool EcmSender::MoreBlocks() const {
  // Strictly less: with 512 frames the block at base_ 256 is the last one, and no empty block
  // follows it.
  return size_t(base_ + EcmStore::kBlockFrames) < store_.FrameCount();
}

std::vector<uint8_t> EcmSender::BuildFCD() {
  if (!in_page_ || !ready_) {
    Log(log_, kLogFaxModem, "Not Ready to Transmit FCD Frame\r");
    return {};
  }
  state_ = kEcmSendingFcd;
  int frames = FramesInBlock();
  while (next_ < frames && !map_.Test(next_)) ++next_;
  if (next_ >= frames) {
    state_ = kEcmBlockSent;
    // Until a verdict sets ready_ again, further calls are refused instead of sending the block
    // twice.
    ready_ = false;
    return {};
  }
  int index = base_ + next_;
  std::vector<uint8_t> f(4 + size_t(store_.FrameSize()));
  f[0] = 0xFF;
  f[1] = 0x03;
  f[2] = Reverse(uint8_t(t30::kFCD));
  f[3] = uint8_t(index & 0xFF);  // frame numbers go least significant bit first, as bytes do
  // The page's last frame may be short, so the buffer is cut to the bytes really read.
  f.resize(4 + store_.ReadFrame(size_t(index), f.data() + 4));
  Log(log_, kLogFaxModem,
      Format("Sending FCD Frame Block %d Frame %d (%d/%zu)\r", BlockNumber(), next_, index + 1,
             store_.FrameCount()));
  ++next_;
  // Sending alone earns 80 of 100 points a frame; the rest comes with the verdict. Frame 50 of 100
  // gives 40. In a resend next_ also passes skipped frames, so it says nothing about progress.
  if (!resend_) {
    int total = std::max<int>(1, int(store_.FrameCount()));
    progress_ = std::max(progress_, std::min(100, (next_ * 80 + base_ * 100) / total));
  }
  return f;
}

std::vector<uint8_t> EcmSender::BuildRCP() {
  if (!in_page_) {
    Log(log_, kLogFaxModem, "Trying to Transmit a RCP Frame while in an invalid ECM state\r");
    return {};
  }
  state_ = kEcmRcp;
  return {0xFF, 0x03, Reverse(uint8_t(t30::kRCP))};
}

std::vector<uint8_t> EcmSender::BuildPPS(int end_type, bool calling) {
  if (!in_page_) {
    Log(log_, kLogFaxModem, "Trying to Transmit a PPS Frame while in an invalid ECM state\r");
    return {};
  }
  int type = 0;
  if (MoreBlocks()) {
    state_ = kEcmPpsNull;
  } else {
    type = end_type;
    state_ = end_type == t30::kMPS ? kEcmPpsMps : end_type == t30::kEOP ? kEcmPpsEop : kEcmPpsEom;
  }
  // The count is of the whole block, also after a PPR: the receiver learns the block's size
  // from it whichever frames were sent again.
  int frames = std::max(1, FramesInBlock());
  return {0xFF, 0x13, Reverse(uint8_t(t30::WireCode(t30::kPPS, calling))),
          uint8_t(type ? Reverse(uint8_t(t30::WireCode(type, calling))) : 0),
          uint8_t(page_index_ & 0xFF), uint8_t(BlockNumber() & 0xFF), uint8_t(frames - 1)};
}

void EcmSender::OnMcf() {
  if (!in_page_) return;
  map_.Fill(true);
  next_ = 0;
  ppr_rounds_ = 0;
  resend_ = false;
  // Asked before base_ moves, while it still describes the block just confirmed.
  if (MoreBlocks()) {
    base_ += EcmStore::kBlockFrames;
    ready_ = true;
    state_ = kEcmBlockReady;
    progress_ = std::max(progress_, int(base_ * 100 / std::max<size_t>(1, store_.FrameCount())));
    return;
  }
  in_page_ = false;
  ready_ = false;
  state_ = kEcmIdle;
  progress_ = 100;
  store_ = EcmStore();
}

void EcmSender::OnPpr(const uint8_t* fif, size_t length) {
  if (!in_page_) {
    Log(log_, kLogFaxModem, "Received a PPR Frame while in an invalid ECM state\r");
    return;
  }
  // A map too short to read is taken as a request for the whole block.
  if (length < size_t(EcmStore::kMapBytes)) {
    Log(log_, kLogFaxModem, "PPR Frame is not valid\r");
    map_.Fill(true);
  } else {
    std::copy(fif, fif + EcmStore::kMapBytes, map_.Bytes().begin());
  }
  ++ppr_rounds_;
  // The frames of the block the receiver has (not asked for again) count towards the page's
  // progress; only the block's own frames, so that a short last block cannot pass 100.
  const int total = std::max<int>(1, int(store_.FrameCount()));
  // Confirmed frames of this block add the missing 20 points, earlier blocks the full 100 (5 *
  // 20). With 512 frames, base_ 256 and 100 frames confirmed: (100 + 1280) * 20 / 512 = 53.
  progress_ = std::max(progress_, std::min(100, (map_.CountClear(FramesInBlock()) + 5 * base_) * 20 / total));
  next_ = 0;
  ready_ = true;
  resend_ = true;
  state_ = kEcmBlockReady;
}

void EcmSender::Cancel() {
  // in_page_ stays set, so RCP and PPS can still be built after a cancel.
  ready_ = false;
  state_ = kEcmBlockSent;
}

}  // namespace vx::engine
