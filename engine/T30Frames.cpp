/*
 * Translates between frame codes and the bytes of T.30 frames, with the session and speed objects
 * as shared memory of the negotiation. A received DIS, DCS or CTC updates speed and resolution
 * there, and a later DCS or CTC is built from those values, so the remote's DIS has to be handled
 * before our DCS is built. Building leaves the session fields alone; only received frames change
 * them. Numeric fields are handled in T.30 bit order and reversed at the edge to the modem's
 * order.
 */
#include "engine/T30Frames.h"

#include "engine/T30Codec.h"

namespace vx::engine {
namespace {

using namespace t30;

// Null for codes without a name here, RR among them; callers must supply their own text for those.
const char* FrameName(int code) {
  switch (code) {
    case kDIS: return "DIS";
    case kCSI: return "CSI";
    case kNSF: return "NSF";
    case kCFR: return "CFR";
    case kFTT: return "FTT";
    case kCTR: return "CTR";
    case kMCF: return "MCF";
    case kRTN: return "RTN";
    case kRTP: return "RTP";
    case kPIN: return "PIN";
    case kPIP: return "PIP";
    case kPPR: return "PPR";
    case kRCP: return "RCP";
    case kDTC: return "DTC";
    case kDCS: return "DCS";
    case kTSI: return "TSI";
    case kCTC: return "CTC";
    case kDCN: return "DCN";
    case kEOM: return "EOM";
    case kMPS: return "MPS";
    case kEOP: return "EOP";
    case kPPS: return "PPS";
    default: return nullptr;
  }
}

// Frames that are address, control and FCF only.
bool IsBare(int code) {
  switch (code) {
    case kCFR: case kFTT: case kCTR: case kMCF: case kRTN: case kRTP: case kPIN: case kPIP:
    case kDCN: case kEOM: case kMPS: case kEOP: case kRR:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Trailing blanks go first so that the last real character ends up at the right edge. "123 "
// becomes 17 blanks and "123", and is returned as "321" followed by 17 blanks.
std::string T30Frames::IdentityField(const std::string& id) {
  std::string s = id.substr(0, 20);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  s = std::string(20 - s.size(), ' ') + s;
  return std::string(s.rbegin(), s.rend());
}

// Walks the bytes from last to first, which undoes the reversal. The padding is kept, so a short
// number comes back with its leading blanks.
std::string T30Frames::ReadIdentity(const uint8_t* fif, size_t length) {
  if (length > 20) length = 20;
  std::string id;
  for (size_t i = length; i-- > 0;) {
    uint8_t c = fif[i];
    id += (c >= 0x20 && c < 0x7F) ? char(c) : ' ';
  }
  return id;
}

// The rate code sits in bits 2 to 5 and the fine flag in bit 1. Code 4 with fine gives (4 | 16) *
// 4 + 2 = 82, from which HandleFrame recovers 82 / 4 & 15 = 4 and fine = 1. The mask keeps the
// result within a byte.
int T30Frames::RateByte(int rate_code) const {
  return ((rate_code | 0x10) & 0x3F) * 4 + (s_.fine ? 2 : 0);
}

std::vector<uint8_t> T30Frames::Build(int code, bool final_frame) const {
  // Address and control are written in the modem's bit order already; only the FCF needs
  // reversing.
  std::vector<uint8_t> f = {0xFF, uint8_t(final_frame ? 0x13 : 0x03),
                            Reverse(uint8_t(WireCode(code, s_.calling)))};
  // Takes values in T.30 order: 32, the ECM bit, goes out as 0x04, the mask HandleFrame applies to
  // the raw fourth byte.
  auto add = [&f](int t30_value) { f.push_back(Reverse(uint8_t(t30_value))); };
  switch (code) {
    case kDIS: {
      int rate = speeds_.DisRateByte();
      add(0x00);
      add(rate);
      if (!s_.offer_ecm) {
        add(30);  // 0 ms scan time, no further bytes
      } else {
        // The lowest bit of bytes from the third on says that another byte follows, hence 31 here
        // against 30 above. In the colour case the four ones carry nothing but that bit and lead
        // to the ninth byte, where 25 is the colour bits 24 plus the same flag.
        add(31);
        Log(log_, kLogFaxModem, "DIS supports ECM\r");
        if (s_.offer_colour) {
          add(33);
          for (int i = 0; i < 4; ++i) add(1);
          add(25);
          add(128);
          Log(log_, kLogFaxModem, "DIS supports Color\r");
        } else {
          add(32);
        }
      }
      Log(log_, kLogFaxModem, Format("Sending DIS Frame w/Params = %0x, %0x\r", rate, 30));
      return f;
    }
    case kCSI:
    case kTSI:
      Log(log_, kLogFaxModem, "Sending TSI/CSI Frame\r");
      // The characters are not passed through add: their bits are already in the modem's order,
      // and only the order of the characters is turned round.
      for (char c : IdentityField(s_.local_id)) f.push_back(uint8_t(c));
      return f;
    case kDCS: {
      int rate = RateByte(speeds_.GetRateCode());
      int scan = speeds_.DcsScanByte(s_.remote_byte3, s_.ecm_in_use);
      const int frame_bit = s_.frame_size == 64 ? 0x10 : 0;  // bit 28: 64-octet frames
      add(0x00);
      add(rate);
      // Colour is declared only together with error correction; without it the colour flag has no
      // effect on the DCS.
      if (!s_.ecm_in_use) {
        add(scan | 0x01);
        add(0x00);
      } else if (s_.colour) {
        add(scan | 0x01);
        add(33 | frame_bit);
        for (int i = 0; i < 4; ++i) add(1);
        // 24 has the lowest bit clear, so this DCS ends at the ninth byte, while the DIS above
        // goes on to a tenth.
        add(24);
        Log(log_, kLogFaxModem, "DCS supports ECM, Color\r");
      } else {
        add(scan | 0x01);
        add(32 | frame_bit);
        Log(log_, kLogFaxModem, "DCS supports ECM\r");
      }
      Log(log_, kLogFaxModem, Format("Sending DCS Frame w/Params = %x, %x\r", rate, scan));
      return f;
    }
    case kCTC:
      add(0x00);
      add(RateByte(speeds_.GetRateCode()));
      Log(log_, kLogFaxModem, "Sending CTC Frame\r");
      return f;
    default:
      if (IsBare(code) || code == kRR) {
        const char* name = FrameName(code);
        Log(log_, kLogFaxModem, Format("Sending %s Frame\r", name ? name : "RR"));
        return f;
      }
      // Codes with a name can end up here too: PPS and PPR are refused because they are not frames
      // of address, control and FCF alone. The caller has to check for an empty result before
      // sending.
      Log(log_, kLogFaxModem, Format("Unable to Transmit Unknown Frame Type: %d\r", code));
      return {};
  }
}

int T30Frames::HandleFrame(const uint8_t* frame, size_t length) {
  if (length < 3) return 0;
  int code = CanonicalCode(Reverse(frame[2]));
  const uint8_t* fif = frame + 3;
  size_t fif_length = length - 3;
  // Counts bytes from 1 as T.30 does and gives 0 for a byte the frame does not have, so a short
  // frame reads as options not set.
  auto fif_byte = [&](size_t n) { return n <= fif_length ? int(Reverse(fif[n - 1])) : 0; };
  const char* name = FrameName(code);
  switch (code) {
    case kDIS:
    case kDCS: {
      int a = fif_byte(2), b = fif_byte(3);
      bool is_dis = code == kDIS;
      Log(log_, kLogFaxModem,
          Format("Received a %s Frame with Caps = 0x%x 0x%x\r", name, a, b));
      // Kept for the DCS, whose scan time byte is worked out from it.
      s_.remote_byte3 = b;
      // The options are read by the FIF bytes the frame has: the fourth holds ECM (bit 27),
      // the ninth JPEG and full colour (bits 68, 69).
      s_.remote_ecm = fif_length >= 4 && (fif[3] & 0x04);
      // The raw byte is tested without reversal; 0x18 is the same pattern in either bit order.
      s_.remote_colour = s_.remote_ecm && fif_length >= 9 && (fif[8] & 0x18);
      if (s_.remote_ecm)
        Log(log_, kLogFaxModem, is_dis ? "Remote supports ECM\r" : "Remote sending ECM\r");
      if (s_.remote_colour)
        Log(log_, kLogFaxModem, is_dis ? "Remote supports color\r" : "Remote sending color\r");
      // The frame size is the sender's choice, declared in its DCS (bit 28); a DIS says
      // nothing about it, so what we send stays as our own DCS declares it.
      if (!is_dis) s_.frame_size = (s_.remote_ecm && (fif[3] & 0x08)) ? 64 : 256;
      // A DIS is an offer, so speed and resolution are chosen against our own wishes; a DCS is a
      // command and is taken as it stands. remote_ecm must be set before this point because the
      // choice depends on it.
      if (is_dis) {
        s_.remote_dis = true;
        s_.fine = speeds_.SetSpeedFromDIS((a / 4) & 15, (b / 2) & 7, (a / 2) & 1, s_.want_fine,
                                     s_.ecm_in_use && s_.remote_ecm, log_);
      } else {
        speeds_.SetSpeedByCode((a / 4) & 15, log_);
        s_.fine = (a / 2) & 1;
      }
      break;
    }
    case kCTC: {
      int a = fif_byte(2);
      Log(log_, kLogFaxModem, "Received a CTC Frame\r");
      Log(log_, kLogFaxModem, Format("Received a CTC Frame with Caps = 0x%x\r", a));
      speeds_.SetSpeedByCode((a / 4) & 15, log_);
      s_.fine = (a / 2) & 1;
      break;
    }
    case kCSI:
    case kTSI:
    case kCIG:
      Log(log_, kLogFaxModem, "Received a CSI Frame\r");
      s_.remote_id = ReadIdentity(fif, fif_length);
      break;
    case kFrameRepeat:
    case kRR:
      break;
    // These frames are only logged and change nothing in the session; the script acts on the
    // returned code.
    default:
      if (name)
        Log(log_, kLogFaxModem, Format("Received a %s Frame\r", name));
      else
        Log(log_, kLogFaxModem, Format("Received type 0x%x HDLC frame\r", code));
      break;
  }
  // Every handled frame ends its log entry so, whatever its control field says.
  Log(log_, kLogFaxModem, "Final Frame\r");
  return code;
}

}  // namespace vx::engine
