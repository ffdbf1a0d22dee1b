#include "engine/LineSpeeds.h"

#include <cstdlib>

namespace vx::engine {
namespace {

constexpr std::array<SpeedEntry, LineSpeeds::kEntries> kTable = {{
    {0, 24, 24, 2400},     {4, 48, 48, 4800},     {12, 72, 72, 7200},   {8, 96, 96, 9600},
    {6, 121, 121, 12000},  {2, 145, 145, 14400},  {13, 73, 74, 7200},   {9, 97, 98, 9600},
    {5, 121, 122, 12000},  {1, 145, 146, 14400},
}};

// Minimum scan time by the DIS field read as the number b21 b22 b23 (T.30's table rows are in
// another order: 011, 110 and 101 halve the time at fine resolution).
constexpr int kSenderNormal[8] = {20, 40, 10, 10, 5, 40, 20, 0};
constexpr int kSenderFine[8] = {20, 40, 10, 5, 5, 20, 10, 0};
constexpr int kReceiverNormal[8] = {0, 5, 10, 10, 20, 20, 40, 40};
constexpr int kReceiverFine[8] = {0, 5, 5, 10, 10, 20, 20, 40};
constexpr int kReceiveBps[6] = {2400, 4800, 7200, 9600, 12000, 14400};

}  // namespace

const std::array<SpeedEntry, LineSpeeds::kEntries>& LineSpeeds::Table() { return kTable; }

LineSpeeds::LineSpeeds() {
  // Until the modem lists its modulations: V.27 ter and V.29, which every class 1 modem has.
  for (int i = 0; i < 4; ++i) supported_[size_t(i)] = true;
}

bool LineSpeeds::ParseModemSpeeds(const std::string& list) {
  std::array<bool, kEntries> found{};
  bool ok = true;
  size_t start = 0;
  for (;;) {
    size_t comma = list.find(',', start);
    std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    while (!item.empty() && (item.back() == '\r' || item.back() == '\n' || item.back() == ' ')) item.pop_back();
    while (!item.empty() && item.front() == ' ') item.erase(0, 1);
    char* end = nullptr;
    long v = item.empty() ? 0 : strtol(item.c_str(), &end, 10);
    if (item.empty() || *end != '\0' || v <= 0) {
      ok = false;
    } else {
      static constexpr int kCodes[] = {24, 48, 72, 96, -1, -1, 73, 97, 121, 145};
      for (int i = 0; i < kEntries; ++i)
        if (kCodes[i] == v) found[size_t(i)] = true;
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  supported_ = found;
  return ok;
}

bool LineSpeeds::SetSpeedFromDIS(int rate_field, int scan_field, bool fine_field, bool want_fine,
                            bool ecm, LogSink* log) {
  // Only modulations the remote offered: V.27 ter (4800/2400), V.29, V.33, V.17.
  int keep_from = 0, keep_to = 1;
  switch (rate_field & 15) {
    case 0: keep_to = 0; break;                    // V.27 ter fall-back mode: 2400 only
    case 8: keep_from = 2; keep_to = 3; break;     // V.29 only
    case 12: keep_to = 3; break;                   // V.27 ter and V.29
    case 13: keep_to = kEntries - 1; break;        // also V.17
    case 14: keep_to = 5; break;                   // also V.33
    default: break;                                // V.27 ter
  }
  index_ = 0;
  rx_bps_ = 0;
  bool any = false;
  for (int i = 0; i < kEntries; ++i) {
    if (i < keep_from || i > keep_to) supported_[size_t(i)] = false;
    if (supported_[size_t(i)]) {
      Log(log, kLogFaxModem, Format("Supports %d Baud\r", kTable[size_t(i)].bps));
      index_ = i;
      any = true;
    }
  }
  if (!any) supported_[0] = true;  // nothing in common: the slowest is all that is left
  bool fine = fine_field && want_fine;
  SetMinBytes(ecm ? 0 : SenderScanTime(scan_field, fine), log);
  if (ecm) scan_ms_ = 0;
  return fine;
}

bool LineSpeeds::SetSpeedByCode(int dcs_code, LogSink* log) {
  rx_bps_ = 0;
  for (int i = 0; i < kEntries; ++i) {
    if (kTable[size_t(i)].dcs_code == (dcs_code & 15)) {
      index_ = i;
      return true;
    }
  }
  Log(log, kLogFaxModem, "Error determining speed\r");
  index_ = 0;
  return false;
}

void LineSpeeds::SetRxSpeed(int rate_code, int scan_code, bool fine, LogSink* log) {
  rx_bps_ = kReceiveBps[rate_code >= 0 && rate_code < 6 ? rate_code : 0];
  int ms = (fine ? kReceiverFine : kReceiverNormal)[scan_code & 7];
  SetMinBytes(ms, log);
}

bool LineSpeeds::FallBack() {
  rx_bps_ = 0;
  int current = kTable[size_t(index_)].bps;
  for (int i = index_ - 1; i >= 0; --i) {
    if (supported_[size_t(i)] && kTable[size_t(i)].bps < current) {
      index_ = i;
      // The receiver's scan time is a time: at the slower rate a line needs fewer bytes.
      SetMinBytes(scan_ms_, nullptr);
      return true;
    }
  }
  return false;
}

int LineSpeeds::Bps() const { return rx_bps_ ? rx_bps_ : kTable[size_t(index_)].bps; }

int LineSpeeds::GetModulation(int column) const {
  return column == 2 ? kTable[size_t(index_)].modulation2 : kTable[size_t(index_)].modulation1;
}

int LineSpeeds::DisRateByte() const {
  int codes = 0;
  for (int i = 0; i < kEntries; ++i)
    if (supported_[size_t(i)]) codes |= kTable[size_t(i)].dcs_code;
  return (codes & 0x0D) * 4 + 66;
}

int LineSpeeds::SenderScanTime(int scan_field, bool fine) {
  return (fine ? kSenderFine : kSenderNormal)[scan_field & 7];
}

int LineSpeeds::ScanTimeBits(int ms) {
  switch (ms) {
    case 40: return 0x02;
    case 10: return 0x04;
    case 5: return 0x08;
    case 0: return 0x0E;
    default: return 0x00;  // 20 ms
  }
}

int LineSpeeds::DcsScanByte(int remote_byte3, bool ecm) const {
  return (remote_byte3 & 0x31) | (ecm ? 0x0E : ScanTimeBits(scan_ms_));
}

void LineSpeeds::SetMinBytes(int ms, LogSink* log) {
  scan_ms_ = ms;
  min_bytes_ = ms * (Bps() / 8) / 1000;
  Log(log, kLogFaxModem, Format("Min Chars/Line: %d\r", min_bytes_));
}

}  // namespace vx::engine
