// CCommPort: the serial port under every fax session and under modem detection. One status word
// reports each call's outcome (1 ok, 2 time-out, 3 cancelled, 5 I/O error, 7 nothing read, -10
// not open); a cancel signal that any thread may set ends every wait at once.
#pragma once

#include <string>
#include <vector>

#include "engine/LogSink.h"
#include "engine/ModemIo.h"
#include "platform/kernel/device.h"
#include "platform/kernel/serial.h"

namespace vx::engine {

class CCommPort : public ModemIo {
 public:
  CCommPort();
  CCommPort(const char* mode, DWORD out_queue, DWORD in_queue, LogSink* sink);
  virtual ~CCommPort();
  CCommPort(const CCommPort&) = delete;
  CCommPort& operator=(const CCommPort&) = delete;

  // Opens "\\.\COMn:2400,n,8,1"-style mode strings. Returns the status (1 open).
  int Open(const char* mode, DWORD out_queue, DWORD in_queue, BOOL tx_continue);
  void SetLogSink(LogSink* sink) { log_ = sink; }
  HANDLE GetHandle() const { return port_; }
  bool IsOpen() const { return port_ != INVALID_HANDLE_VALUE; }

  int CheckCommError();
  int GetQueueCounts(DWORD counts[2]);
  int TransmitLow(const BYTE* data, DWORD length) override;
  int SendString(const char* text) override;
  int ReadComm(BYTE* buffer, DWORD wanted, DWORD* got);
  BYTE GetChar();
  BYTE GetBufferedChar() override;
  int ReadUntil(const BYTE* stops, DWORD stop_count, BYTE* buffer, DWORD count, DWORD* index);
  int SetFlowControl(DWORD flags) override;
  int Flush(int side) override;
  BOOL SetBaud19200();
  BOOL SetBaud(DWORD rate) override;
  DWORD SetReadTimeout(DWORD ms) override;
  // Writes may take `total` ms plus `per_byte` ms for each byte; both 0 (the default) lets the
  // read time-out bound writes as well.
  struct WriteTimeouts {
    DWORD total = 0;
    DWORD per_byte = 0;
  };
  void SetWriteTimeouts(WriteTimeouts t) { write_timeouts_ = t; }
  WriteTimeouts GetWriteTimeouts() const { return write_timeouts_; }
  // The time a write of `length` bytes may take (INFINITE: no limit).
  DWORD WriteTimeoutFor(DWORD length) const;
  // Position of the first `byte` among the first `length` of `buffer`, -1 when it is not there.
  static int FindByte(const BYTE* buffer, BYTE byte, DWORD length);
  DWORD ReadTimeout() const override { return read_timeout_ == INFINITE ? 0 : read_timeout_; }
  // Any thread: ends the wait in progress (status 3) or the next one.
  void Cancel();
  void ClearCancel() override;
  void Shutdown();
  int LineSignal(int which, int value) override { return 1; }
  int Status() const override { return status_; }

 protected:
  void Log(int category, const std::string& text) { vx::engine::Log(log_, category, text); }
  kernel::SerialPort* Port() const;
  // Maps a serial result to the status word, with the cancel and purge rules of every wait.
  int Finish(kernel::SerialResult r, DWORD purge, const char* cancel_text, const char* timeout_text,
             const char* error_text);

  DCB dcb_{};
  int status_ = kPortNotOpen;
  DWORD in_queue_size_ = 0;
  DWORD out_queue_size_ = 0;
  LogSink* log_ = nullptr;
  HANDLE port_ = INVALID_HANDLE_VALUE;
  kernel::SerialSignal cancel_;
  DWORD read_timeout_ = INFINITE;
  WriteTimeouts write_timeouts_;
  std::vector<BYTE> rx_buffer_;
  BYTE read_ahead_[256] = {};
  DWORD ahead_pos_ = 0;
  DWORD ahead_left_ = 0;
};

}  // namespace vx::engine
