// Bit-level helpers of T.30 control frames: the bit-order table, the HDLC frame check sequence
// and the frame codes with their X bit.
//
// A frame code is the T.30 FCF as T.30 writes it, first-sent bit leftmost (so the X bit of the
// command and response frames is 0x80). The modem carries every byte with the first-sent bit as
// its least significant one, hence Reverse() on the way in and out.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vx::engine::t30 {

uint8_t Reverse(uint8_t b);

// The HDLC FCS of `length` bytes as a word whose high byte is the one sent first.
uint16_t FrameCheck(const uint8_t* data, size_t length);

enum FrameCode : int {
  kDIS = 1,
  kCSI = 2,
  kNSF = 4,
  kCFR = 33,
  kFTT = 34,
  kCTR = 35,
  kMCF = 49,
  kRTN = 50,
  kRTP = 51,
  kPIN = 52,
  kPIP = 53,
  kFrameRepeat = 55,
  kPPR = 61,
  kFCD = 96,
  kRCP = 97,
  kRR = 118,
  kDTC = 129,
  kCIG = 130,
  kNSC = 132,
  kDCS = 193,
  kTSI = 194,
  kTCF = 196,  // the training check: not a frame, but the scripts send it like one
  kCTC = 200,
  kDCN = 223,
  kEOM = 241,
  kMPS = 242,
  kEOP = 244,
  kPRI_EOM = 249,
  kPRI_MPS = 250,
  kPRI_EOP = 252,
  kPPS = 253,
};

inline constexpr int kXBit = 0x80;

// Whether the first bit of this code is the X bit. The identification frames (DIS, DTC, CSI,
// CIG, NSF, NSC) use that bit to tell DIS from DTC and so on, so it is part of their code.
bool HasXBit(int code);

// The code the scripts name for a received FCF: the X bit, which only says which side placed the
// call, is brought to the value the frame table uses, so a DCN from the answering side (95) is
// still a DCN (223) and an MCF from the calling side (177) still an MCF (49).
int CanonicalCode(int received_fcf);

// The FCF to send for a code: X set when we placed the call, clear when we answered.
int WireCode(int code, bool calling);

}  // namespace vx::engine::t30
