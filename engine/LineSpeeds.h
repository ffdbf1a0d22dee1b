// The line speeds of a call: which modulations both ends can use, the one in use, and the
// minimum length of a coded scan line that the receiver's scan time asks for.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/LogSink.h"

namespace vx::engine {

struct SpeedEntry {
  int dcs_code;     // rate field of DCS (T.30 bits 11-14)
  int modulation1;  // class 1 modulation for AT+FTM/AT+FRM
  int modulation2;  // the same for the second use (short training of V.17)
  int bps;
};

class LineSpeeds {
 public:
  static constexpr int kEntries = 10;
  static const std::array<SpeedEntry, kEntries>& Table();

  LineSpeeds();

  // AT+FTM=? answer: "24,48,72,96,73,97,121,145". False when an entry is not a positive number.
  bool ParseModemSpeeds(const std::string& list);
  // As the sender, from the remote's DIS: keeps only modulations the DIS offers, picks the
  // highest, and sets the padding from the remote's scan-time field. Returns the fine flag to
  // use (`fine_field` and `want_fine`).
  bool SetSpeedFromDIS(int rate_field, int scan_field, bool fine_field, bool want_fine, bool ecm,
                  LogSink* log);
  // From a received DCS or CTC. False (and entry 0) when the code is not in the table.
  bool SetSpeedByCode(int dcs_code, LogSink* log);
  // As the receiver: bit rate by rate code 0-5 and the padding for the scan-time code 0-7.
  void SetRxSpeed(int rate_code, int scan_code, bool fine, LogSink* log);
  // One step down to a slower modulation both ends support. False at the slowest.
  bool FallBack();

  int Index() const { return index_; }
  int Bps() const;
  int GetRateCode() const { return Table()[size_t(index_)].dcs_code; }
  int GetModulation(int column) const;
  bool Supported(int index) const { return supported_[size_t(index)]; }
  // Minimum coded bytes per scan line (0: none).
  int MinBytesPerLine() const { return min_bytes_; }
  // Scan time in ms that the padding follows (the DCS declares it).
  int ScanTimeMs() const { return scan_ms_; }

  // DIS rate byte (T.30 order) offering every supported modulation; the second byte is 30.
  int DisRateByte() const;
  // DCS third byte (T.30 order) from the remote's third DIS byte: its recording width and
  // length bits, and the scan time our padding follows.
  int DcsScanByte(int remote_byte3, bool ecm) const;

  // Scan time (ms) that the receiver of a DIS scan-time field asks for.
  static int SenderScanTime(int scan_field, bool fine);
  // DCS scan-time bits (T.30 order, 0x0E mask) declaring `ms`.
  static int ScanTimeBits(int ms);

 private:
  void SetMinBytes(int ms, LogSink* log);
  std::array<bool, kEntries> supported_{};
  int index_ = 0;
  int min_bytes_ = 0;
  int scan_ms_ = 0;
  int rx_bps_ = 0;  // set by SetRxSpeed: the receiver's rate overrides the entry's
};

}  // namespace vx::engine
