// A small class 1 data path for tests and the command-line driver: frames with the modem's HDLC
// (FF, control, bit-reversed code, then the station id for CSI/TSI and fixed capability bytes for
// DIS/DCS), DLE stuffing, a training check of zeros and a token page of a few coded lines. It is
// enough to carry a call through phases A to E against a scripted or emulated modem; the real
// page and ECM data path replaces it.
#pragma once

#include <string>

#include "engine/FaxModem.h"
#include "engine/T30DataPath.h"

namespace vx::engine::testing {

class Class1DataPath : public T30DataPath {
 public:
  explicit Class1DataPath(FaxModem& modem) : modem_(modem) {}

  int SendFrame(int code, int final_frame) override;
  int ReceiveFrame(int* code) override;
  std::string LastReceived() const override { return last_; }
  int TxPageData() override;
  int NextPage() override;
  int PrepPage() override { return 1; }
  int TxColorPage() override { return 18; }
  int RxSpeed(int, int, int) override { return 1; }
  bool ModemSpeeds(const std::string& list) override;
  int FallBack() override;
  int CheckTCF(int* verdict) override;
  int ReceivePage() override;
  int SaveEcmPage() override { return 1; }
  int RxDle(char pair[2]) override;
  int GetModulation(int column) override;

  static uint8_t Reverse(uint8_t b);
  static std::string Stuff(const std::string& raw);  // doubles DLE, appends DLE ETX

 private:
  // Reads DLE-coded data up to DLE ETX, then the modem's result line.
  int ReadData(std::string* data);
  int ReadLine(std::string* line);

  FaxModem& modem_;
  std::string last_;
  int speed_index_ = 3;  // 9600
};

}  // namespace vx::engine::testing
