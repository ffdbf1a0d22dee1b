// The protocol steps that the fax scripts call and that are coded rather than scripted: T.30
// frames, training check, page data, ECM and colour. The session provides an implementation;
// tests provide fakes.
#pragma once

#include <string>

namespace vx::engine {

class T30DataPath {
 public:
  virtual ~T30DataPath() = default;
  // Builds and sends one frame (TXFRAME). Returns 1 sent, 18 a failure that ends the script, or
  // 7 a transmission failure that raises a receive trap.
  virtual int SendFrame(int code, int final_frame) = 0;
  // Receives one frame and hands it to the frame handler (RXHDLC, RXHDLCBLOCK). Returns the read
  // result (1 a frame or a text line was read, 2 time-out, or another port status) and the frame
  // code in *code (0 when what arrived was not a frame).
  virtual int ReceiveFrame(int* code) = 0;
  // The text of the last frame or line received, for the script's line buffer.
  virtual std::string LastReceived() const = 0;
  // TXPAGE: 1 sent, 0 stopped because the modem spoke in mid page (left for the script to read);
  // anything else a failure.
  virtual int TxPageData() = 0;
  virtual int NextPage() = 0;
  virtual int PrepPage() = 0;
  virtual int TxColorPage() = 0;
  virtual int RxSpeed(int speed_index, int scan_code, int fine) = 0;
  // MODEMSPEEDS: false when an entry of the list is not a positive number.
  virtual bool ModemSpeeds(const std::string& list) = 0;
  // 1 after stepping down, 0 at the lowest speed.
  virtual int FallBack() = 0;
  // Receives and judges the training check: 1 done (*verdict 1 good, 0 bad), 2 time-out, other.
  virtual int CheckTCF(int* verdict) = 0;
  // Receives one page: 1 done, 2 time-out, other a failure.
  virtual int ReceivePage() = 0;
  virtual int SaveEcmPage() = 0;
  // At the end of a cancelled receive: writes the page in progress as far as it came. 0 written,
  // 18 when there is nothing to keep.
  virtual int SavePartialPage() { return 18; }
  // Reads a DLE pair: returns the read result, the two bytes in pair.
  virtual int RxDle(char pair[2]) = 0;
  // Modulation code of the current speed, column 1 or 2 of the speed table.
  virtual int GetModulation(int column) = 0;
};

}  // namespace vx::engine
