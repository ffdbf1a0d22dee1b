// A kind of T.30 frame named on modemsim's command line, for the knobs that lose frames:
// "dis", "dcs", "mps", "eop", "eom", "pps-null", "pps-mps", "pps-eop", "pps-eom" (a partial page
// signal of that type), "post-page" (any of MPS, EOP, EOM and PPS) or "mcf". A knob takes KIND[:N], N
// (default 1) being how many such frames it affects.
#pragma once

#include <spandsp.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace modemsim {

class FrameKind {
 public:
  FrameKind() = default;

  // False when the text is not KIND or KIND:N with a known kind and N of 1 or more.
  static bool Parse(const std::string& spec, FrameKind* kind, int* count) {
    const size_t colon = spec.find(':');
    const std::string name = spec.substr(0, colon);
    *count = colon == std::string::npos ? 1 : atoi(spec.c_str() + colon + 1);
    if (*count <= 0) return false;
    if (name == "post-page") {
      *kind = FrameKind(0, -1, true);
      return true;
    }
    struct Named {
      const char* name;
      int fcf, pps_type;
    };
    static constexpr Named kNames[] = {{"dis", T30_DIS, -1},        {"dcs", T30_DCS, -1},
                                       {"mps", T30_MPS, -1},        {"eop", T30_EOP, -1},
                                       {"eom", T30_EOM, -1},        {"pps-null", T30_PPS, 0},
                                       {"pps-mps", T30_PPS, T30_MPS}, {"pps-eop", T30_PPS, T30_EOP},
                                       {"pps-eom", T30_PPS, T30_EOM}, {"mcf", T30_MCF, -1}};
    for (const Named& n : kNames) {
      if (name != n.name) continue;
      *kind = FrameKind(n.fcf, n.pps_type, false);
      return true;
    }
    return false;
  }

  // A frame as HDLC carries it: address, control, FCF, then its FIF.
  bool Matches(const uint8_t* msg, size_t len) const {
    if (len < 3) return false;
    // The lowest bit of the FCF only says which side placed the call.
    const int fcf = msg[2] & 0xFE;
    if (post_page_) return fcf == T30_MPS || fcf == T30_EOP || fcf == T30_EOM || fcf == T30_PPS;
    if (fcf != fcf_) return false;
    return pps_type_ < 0 || (len >= 4 && (msg[3] & 0xFE) == pps_type_);
  }

 private:
  FrameKind(int fcf, int pps_type, bool post_page) : fcf_(fcf), pps_type_(pps_type), post_page_(post_page) {}

  int fcf_ = -1;
  int pps_type_ = -1;  // a partial page signal's type (0 for NULL); -1 for any other frame
  bool post_page_ = false;
};

}  // namespace modemsim
