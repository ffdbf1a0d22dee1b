// Builds the T.30 control frames the scripts send and reads the ones they receive, keeping what
// the remote offered or commanded. Frames are as the class 1 modem takes them: address,
// control, FCF, FIF, every byte in the modem's bit order; no FCS (the modem adds it on the way
// out; a received frame is handed in without it).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/LineSpeeds.h"
#include "engine/LogSink.h"

namespace vx::engine {

struct FrameSession {
  // Set by the caller.
  std::string local_id;
  bool calling = true;    // we placed the call: commands carry the X bit
  bool want_fine = false; // the record asks for fine resolution
  bool ecm_in_use = false;
  bool colour = false;    // colour to be sent (DCS)
  bool offer_ecm = false;     // our DIS offers error correction
  bool offer_colour = false;  // our DIS offers colour pages (only with error correction)

  // Set by received frames.
  bool remote_dis = false;
  int remote_byte3 = 0;   // third DIS/DCS FIF byte (T.30 order)
  bool fine = false;      // resolution of the pages of this call
  bool remote_ecm = false;
  bool remote_colour = false;
  int frame_size = 256;   // ECM frame size: the one our DCS declares, or the remote's DCS did
  std::string remote_id;  // at most 20 printable characters
};

class T30Frames {
 public:
  T30Frames(FrameSession& session, LineSpeeds& speeds, LogSink* log)
      : s_(session), speeds_(speeds), log_(log) {}

  // The frame for a script's code; empty for an unknown code (logged). TCF is not a frame and
  // is not built here.
  std::vector<uint8_t> Build(int code, bool final_frame) const;
  // Reads one received frame (starting with the address byte) and returns its code as the
  // scripts name it (X bit brought to the table's value); 0 for a frame too short to have one.
  int HandleFrame(const uint8_t* frame, size_t length);

  // The identity as a station sends it: at most 20 characters, right-aligned in blanks,
  // last character first.
  static std::string IdentityField(const std::string& id);
  // The identity a station sent (`length` FIF bytes): in reading order, control characters
  // replaced by blanks, bounded to 20.
  static std::string ReadIdentity(const uint8_t* fif, size_t length);

 private:
  int RateByte(int rate_code) const;
  FrameSession& s_;
  LineSpeeds& speeds_;
  LogSink* log_;
};

}  // namespace vx::engine
