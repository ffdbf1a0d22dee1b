/*
 * Escapes data for the modem and undoes the escaping on the way back, where DLE announces that the
 * next byte is a code. Reading goes through ModemIo one byte at a time, and Status() is checked
 * after each, since the byte means nothing when the read failed. A DleReader carries two things
 * between calls: a byte still owed to the caller and the last line rate reported.
 */
#include "engine/Dle.h"

namespace vx::engine {

size_t DleEncode(uint8_t* out, size_t out_size, const uint8_t* in, size_t length, bool xonxoff) {
  size_t n = 0;
  for (size_t i = 0; i < length; ++i) {
    uint8_t b = in[i];
    bool escaped = b == kDLE || (xonxoff && (b == kXON || b == kXOFF));
    // Room is checked for the whole escape, so a pair is never cut in half. Empty input also
    // returns 0.
    if (n + (escaped ? 2 : 1) > out_size) return 0;
    if (!escaped) {
      out[n++] = b;
      continue;
    }
    out[n++] = kDLE;
    out[n++] = b == kDLE ? kDLE : b == kXON ? uint8_t('Q') : uint8_t('S');
  }
  return n;
}

std::string DleEncode(const std::string& in, bool xonxoff) {
  // Twice the input is the worst case, so the encoder cannot run out of room here.
  std::string out(in.size() * 2, '\0');
  size_t n = DleEncode(reinterpret_cast<uint8_t*>(out.data()), out.size(),
                       reinterpret_cast<const uint8_t*>(in.data()), in.size(), xonxoff);
  out.resize(n);
  return out;
}

int ReadModemLine(ModemIo& io, std::string* line, size_t max) {
  line->clear();
  for (;;) {
    uint8_t c = io.GetBufferedChar();
    if (io.Status() != kPortOk) return io.Status();
    if (c == '\r' || c == '\n') {
      // After CR LF the LF is still unread; the next call skips it as an empty line.
      if (!line->empty()) return kPortOk;
      continue;
    }
    if (line->size() >= max) return 6;
    *line += char(c);
  }
}

int DleReader::ReadModemByte(uint8_t* byte, int* code, bool raw) {
  *code = kData;
  // DLE SUB stands for two DLE bytes; the first went out with the previous call and this is the
  // second.
  if (pending_) {
    pending_ = false;
    *byte = kDLE;
    return kPortOk;
  }
  for (;;) {
    uint8_t b = io_.GetBufferedChar();
    if (io_.Status() != kPortOk) return io_.Status();
    if (b != kDLE) {
      *byte = b;
      return kPortOk;
    }
    uint8_t c = io_.GetBufferedChar();
    if (io_.Status() != kPortOk) return io_.Status();
    // A doubled DLE is not undone in raw mode: it arrives as code 0x10.
    if (raw) {
      *byte = c;
      *code = c;
      return kPortOk;
    }
    switch (c) {
      case kETX: *code = kEnd; return kPortOk;
      case kEOT: *code = kEndOfTransmission; return kPortOk;
      case kDLE: *byte = kDLE; return kPortOk;
      case kSUB: *byte = kDLE; pending_ = true; return kPortOk;
      case 'Q': *byte = kXON; return kPortOk;
      case 'S': *byte = kXOFF; return kPortOk;
      case 0x18: *byte = 0x18; return kPortOk;
      case 'O': Log(log_, kLogFaxModem, "Modem Overflow\r"); continue;
      case 0x07: case 'h': case 'i': case 'k': case 'l': case 'm': case 'n': case 'o': continue;
      default:
        if (c >= 'p' && c <= '}') {
          // 'p' is 112 and gives 2400 bps; '}' is 125 and gives 14 * 2400 = 33600.
          line_rate_ = (c - 111) * 2400;
          Log(log_, kLogFaxModem, Format("Primary Channel set to %d bps\r", line_rate_));
        } else {
          Log(log_, kLogFaxModem, "Unknown DLE Sequence\r");
        }
        continue;
    }
  }
}

}  // namespace vx::engine
