// The DLE escaping of a class 1 modem's data mode, both ways.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/LogSink.h"
#include "engine/ModemIo.h"

namespace vx::engine {

inline constexpr uint8_t kDLE = 0x10, kETX = 0x03, kEOT = 0x04, kSUB = 0x1A, kXON = 0x11,
                         kXOFF = 0x13;

// Doubles every DLE; with `xonxoff`, XON and XOFF become DLE 'Q' and DLE 'S'. Returns the bytes
// written, 0 when the output is too small for all of it.
size_t DleEncode(uint8_t* out, size_t out_size, const uint8_t* in, size_t length, bool xonxoff);
// The same into a string, for frames.
std::string DleEncode(const std::string& in, bool xonxoff = false);

// One answer line of the modem (CR and LF end it; empty lines are skipped). Returns the port
// status, 1 with a line, 6 when the line is longer than `max`.
int ReadModemLine(ModemIo& io, std::string* line, size_t max = 200);

// Reads data bytes off the modem, undoing the escaping.
class DleReader {
 public:
  enum Code { kData = 0, kEnd = 3, kEndOfTransmission = 4 };

  DleReader(ModemIo& io, LogSink* log) : io_(io), log_(log) {}

  // One byte. Returns the port status (1 ok). On success *code is kData with the byte in *byte,
  // or kEnd (DLE ETX) or kEndOfTransmission (DLE EOT). With `raw` the byte after a DLE comes back
  // unchanged as the code.
  int ReadModemByte(uint8_t* byte, int* code, bool raw = false);
  // The line rate the modem reported with DLE 'p' to '}', 0 when it has not.
  int LineRate() const { return line_rate_; }
  void Reset() { pending_ = false; }
  // Data up to DLE ETX (or DLE EOT), each byte handed to `take`; `take` returning false stops
  // the read with 6 (too much). Returns the port status, 1 at the end of the data.
  template <typename Take>
  int ReadToEnd(Take take) {
    Reset();
    for (;;) {
      uint8_t b;
      int code;
      int r = ReadModemByte(&b, &code);
      if (r != kPortOk) return r;
      if (code == kEnd || code == kEndOfTransmission) return kPortOk;
      if (!take(b)) return 6;
    }
  }

 private:
  ModemIo& io_;
  LogSink* log_;
  bool pending_ = false;  // second byte of DLE SUB
  int line_rate_ = 0;
};

}  // namespace vx::engine
