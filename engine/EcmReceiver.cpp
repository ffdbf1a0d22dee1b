/*
 * Takes the frames of one page and gives a verdict on each block. A good FCD is written to the
 * store at base_ plus its number and clears its bit in map_; the PPS then compares the map with
 * the frame count it declares. A block with gaps stays open, so the frames of a repair round add
 * to the same map, and BuildPPR lists the bits still set. A whole block closes: PPS-NULL moves
 * base_ on by 256, while the other types make the page ready for TakePage.
 */
#include "engine/EcmReceiver.h"

#include <algorithm>

#include "engine/T30Codec.h"

namespace vx::engine {

using t30::Reverse;

// Every bit starts set, meaning missing, and highest_ starts at -1 so that "no frame yet" differs
// from frame 0.
void EcmReceiver::StartBlock() {
  receiving_ = true;
  map_.Fill(true);
  received_ = 0;
  rcps_ = 0;
  highest_ = -1;
  block_frames_ = 0;
}

void EcmReceiver::StartPageAndBlock() {
  if (!have_store_) {
    store_ = EcmStore(frame_size_);
    have_store_ = true;
    page_ready_ = false;
    base_ = 0;
  }
  // receiving_ stays true after a bad block, so a repair round keeps the map of the earlier
  // rounds.
  if (!receiving_) StartBlock();
}

bool EcmReceiver::OnFcd(const uint8_t* frame, size_t length, bool fcs_good) {
  StartPageAndBlock();
  state_ = kEcmReceivingFcd;
  if (length < 4) return false;
  // The number counts within the block: with base_ at 256, number 5 is frame 261 of the page.
  int number = frame[3];
  if (!fcs_good) {
    Log(log_, kLogFaxModem, Format("Invalid Checksum in Block %d Frame %d\r", base_ / 256, number));
    return false;
  }
  // A full frame carries exactly the frame size; only a longer one is refused.
  if (!store_.WriteFrame(size_t(base_ + number), frame + 4, length - 4)) {
    Log(log_, kLogFaxModem, Format("Could not store frame %d\r", number));
    return false;
  }
  // Tested before the bit is cleared, so a frame that comes twice is counted once.
  if (map_.Test(number)) ++received_;
  map_.Clear(number);
  highest_ = std::max(highest_, number);
  return true;
}

void EcmReceiver::OnRcp() {
  if (!receiving_) return;
  ++rcps_;
  state_ = rcps_ >= 3 ? kEcmThirdRcp : kEcmRcp;
}

int EcmReceiver::OnPps(const uint8_t* frame, size_t length, bool rcp_count_matters) {
  repeated_ = false;
  if (length < 7) {
    Log(log_, kLogFaxModem, "PPS Frame is not valid\r");
    return state_ = kEcmBadBlock;
  }
  // Type, page, block and count must all equal the last whole PPS. Once an FCD has opened a block,
  // receiving_ is true and the PPS is judged afresh.
  if (!receiving_ && have_last_whole_ && std::equal(frame + 3, frame + 7, last_whole_.begin())) {
    Log(log_, kLogFaxModem, "PPS repeated: the sender missed our answer\r");
    repeated_ = true;
    return state_ = last_whole_state_;
  }
  // A PPS without any FCD before it (all frames lost): the block is empty so far.
  StartPageAndBlock();
  int type = frame[3] ? t30::CanonicalCode(Reverse(frame[3])) : 0;
  int block = frame[5];
  // The byte holds the count less one: 255 declares 256 frames.
  int frames = frame[6] + 1;
  if (rcp_count_matters && rcps_ != 3 && received_ > 0)
    Log(log_, kLogFaxModem, Format("Recv RCP Frame Count of %d is Incorrect--Expected 3\r", rcps_));
  rcps_ = 0;
  received_ = 0;
  block_frames_ = frames;
  // Block numbers travel as one byte, so the expected one is cut to a byte as well: block 256 is
  // compared as 0.
  if (block != (base_ / 256 & 0xFF)) {
    Log(log_, kLogFaxModem,
        Format("Recv Block Count of %d is Incorrect--Expected %d\r", block, base_ / 256));
    return state_ = kEcmBadBlock;
  }
  // Numbers start at 0, so with 10 frames declared the highest one allowed is 9.
  if (highest_ >= frames) {
    Log(log_, kLogFaxModem,
        Format("Recv Frame Count of %d is Incorrect--Expected %d\r", frames, highest_ + 1));
    return state_ = kEcmBadBlock;
  }
  // Whole when the map shows every frame the PPS declares, whichever round brought it: a frame
  // repaired by PPR counts as much as one that came the first time.
  int missing = std::min(frames, int(FrameMap::kFrames)) - map_.CountClear(frames);
  if (missing > 0) {
    Log(log_, kLogFaxModem,
        Format("There were %d Invalid Frames (Max Frame was %d)\r", missing, highest_));
    return state_ = kEcmBadBlock;
  }
  receiving_ = false;
  switch (type) {
    case 0:
      // base_ moves by a fixed 256 frames, so only a full block can have another after it.
      if (frames != EcmStore::kBlockFrames) {
        Log(log_, kLogFaxModem, Format("Not enough frames (%d) for Another Block\r", frames));
        // Reopened, so the next frames join this block's map instead of starting a new one.
        receiving_ = true;
        return state_ = kEcmBadBlock;
      }
      base_ += EcmStore::kBlockFrames;
      Log(log_, kLogFaxModem, "Processed PPS-NULL\r");
      RememberWholeBlock(frame, kEcmPpsNull);
      return state_ = kEcmPpsNull;
    case t30::kMPS:
      Log(log_, kLogFaxModem, "Processed PPS-MPS\r");
      state_ = kEcmPpsMps;
      break;
    case t30::kEOP:
      Log(log_, kLogFaxModem, "Processed PPS-EOP\r");
      state_ = kEcmPpsEop;
      break;
    case t30::kEOM:
      Log(log_, kLogFaxModem, "Processed PPS-EOM\r");
      state_ = kEcmPpsEom;
      break;
    default:
      Log(log_, kLogFaxModem, "Unknown PPS type--EOM Assumed\r");
      state_ = kEcmPpsEom;
      break;
  }
  page_ready_ = true;
  RememberWholeBlock(frame, state_);
  return state_;
}

void EcmReceiver::RememberWholeBlock(const uint8_t* pps, int state) {
  std::copy(pps + 3, pps + 7, last_whole_.begin());
  have_last_whole_ = true;
  last_whole_state_ = state;
}

std::vector<uint8_t> EcmReceiver::BuildPPR(bool calling) const {
  std::vector<uint8_t> f = {0xFF, 0x13, Reverse(uint8_t(t30::WireCode(t30::kPPR, calling)))};
  // Only frames of the block as declared are asked for; bits past its end stay clear.
  FrameMap ask;
  // Before a PPS has declared the size, all 256 frames count. With 10 declared and only frames 3
  // and 7 missing, the first map byte is 0x88.
  int frames = block_frames_ > 0 ? block_frames_ : FrameMap::kFrames;
  for (int i = 0; i < frames; ++i)
    if (map_.Test(i)) ask.Set(i);
  f.insert(f.end(), ask.Bytes().begin(), ask.Bytes().end());
  return f;
}

std::vector<uint8_t> EcmReceiver::TakePage() {
  if (!page_ready_) return {};
  return TakePartial();
}

// last_whole_ is left alone here, so a repeated PPS is still recognised after its page was taken.
std::vector<uint8_t> EcmReceiver::TakePartial() {
  std::vector<uint8_t> out = have_store_ ? store_.Take() : std::vector<uint8_t>{};
  have_store_ = false;
  receiving_ = false;
  page_ready_ = false;
  base_ = 0;
  state_ = kEcmIdle;
  return out;
}

}  // namespace vx::engine
