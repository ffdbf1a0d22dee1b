// The byte-level modem port as the script interpreter and the data path use it. `CCommPort`
// implements it on a serial port; tests implement it with scripted bytes.
#pragma once

#include "platform/kernel/types.h"

namespace vx::engine {

// Port status word.
enum PortStatus : int {
  kPortNotOpen = -10,
  kPortOk = 1,
  kPortTimeout = 2,
  kPortCancelled = 3,
  kPortError = 5,
  kPortNothing = 7,
};

class ModemIo {
 public:
  virtual ~ModemIo() = default;
  virtual int Status() const = 0;
  // Sends a NUL-terminated text; returns the status.
  virtual int SendString(const char* text) = 0;
  // Sends bytes; returns the status.
  virtual int TransmitLow(const BYTE* data, DWORD length) = 0;
  // The next received byte (waits up to the read time-out); check Status() after each call.
  virtual BYTE GetBufferedChar() = 0;
  // 0 output, 1 input (also empties the read-ahead). Returns 0 on success.
  virtual int Flush(int side) = 0;
  // 0 means unlimited. Returns the previous value (0 when it was unlimited).
  virtual DWORD SetReadTimeout(DWORD ms) = 0;
  virtual DWORD ReadTimeout() const = 0;
  virtual int SetFlowControl(DWORD flags) = 0;
  virtual BOOL SetBaud(DWORD rate) = 0;
  virtual void ClearCancel() = 0;
  // The three line-signal hooks (which = 1, 2, 3).
  virtual int LineSignal(int which, int value) = 0;
};

}  // namespace vx::engine
