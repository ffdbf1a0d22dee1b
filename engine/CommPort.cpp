/*
 * Drives a serial port with blocking reads and writes that a cancel signal can end. Open
 * configures the line; the transfer methods then call the kernel port and hand its result to
 * Finish, which turns it into status_. Methods that return a byte have no other way to report
 * failure, so their callers read the status after each call. Bytes come either straight from the
 * port or through a 256-byte read-ahead, and what the read-ahead holds is not seen by GetChar,
 * ReadComm or GetQueueCounts.
 */
#include "engine/CommPort.h"

#include <cctype>
#include <chrono>
#include <cstring>
#include <thread>

namespace vx::engine {

using kernel::SerialResult;

CCommPort::CCommPort() = default;

// The result of Open is dropped here, so the creator learns it from Status().
CCommPort::CCommPort(const char* mode, DWORD out_queue, DWORD in_queue, LogSink* sink) : log_(sink) {
  ahead_pos_ = ahead_left_ = 0;
  Open(mode, out_queue, in_queue, FALSE);
}

CCommPort::~CCommPort() {
  if (IsOpen()) {
    PurgeComm(port_, PURGE_TXABORT | PURGE_RXABORT);
    kernel::CloseDevice(port_);
    port_ = INVALID_HANDLE_VALUE;
  }
}

kernel::SerialPort* CCommPort::Port() const { return kernel::SerialPortFromHandle(port_); }

int CCommPort::Open(const char* mode, DWORD out_queue, DWORD in_queue, BOOL tx_continue) {
  Log(kLogTrace, "CCommPort::CCommPort\r");
  // Opening again first closes the old port, which also puts a break on its line.
  if (IsOpen()) Shutdown();
  // Only the low 16 bits of the queue sizes count: 0x10000 becomes 0.
  in_queue_size_ = in_queue & 0xFFFF;
  out_queue_size_ = out_queue & 0xFFFF;
  rx_buffer_.assign(in_queue_size_, 0);
  status_ = kPortNotOpen;
  ahead_pos_ = ahead_left_ = 0;
  std::string text = mode ? mode : "";
  size_t colon = text.find(':');
  std::string device = text.substr(0, colon);
  // Ten characters hold "\\.\COM" and a port number of up to three digits; the rest is cut off.
  if (device.size() > 10) device.resize(10);
  for (auto& c : device) c = char(toupper(static_cast<unsigned char>(c)));
  int error = 0;
  port_ = kernel::OpenDevice(device, 0xC0000000 /* read and write */, 0, 0, &error);
  if (port_ == INVALID_HANDLE_VALUE) {
    Log(kLogCommPort, Format("Cannot open %s: %s\r", device.c_str(), strerror(error)));
    return status_;
  }
  // The callback keeps this object's address, so it must not run once the object is gone.
  if (kernel::SerialPort* port = Port())
    port->SetNoticeSink([this](const std::string& notice) { Log(kLogCommPort, notice + "\r"); });
  // The current settings are read first because BuildCommDCB changes only what the mode text
  // names.
  GetCommState(port_, &dcb_);
  SetupComm(port_, in_queue_size_, out_queue_size_);
  std::string settings = colon == std::string::npos ? "" : text.substr(colon + 1);
  // When the text does not parse, the handle stays open but the status does not become kPortOk, so
  // IsOpen() alone does not prove that Open succeeded.
  if (!BuildCommDCB(settings.c_str(), &dcb_)) {
    Log(kLogCommPort, "BuildCommDCB Error!\r");
  } else {
    // With software flow control off, the bytes 0x11 and 0x13 pass as plain data; CTS holds back
    // our output and RTS holds back the other side.
    dcb_.fOutX = 0;
    dcb_.fInX = 0;
    dcb_.fTXContinueOnXoff = tx_continue ? 1 : 0;
    dcb_.fOutxCtsFlow = 1;
    dcb_.fDtrControl = DTR_CONTROL_ENABLE;
    dcb_.fRtsControl = RTS_CONTROL_HANDSHAKE;
    dcb_.fAbortOnError = 0;
    if (SetCommState(port_, &dcb_)) status_ = kPortOk;
    else Log(kLogCommPort, "SetCommState returned false\r");
    // All-zero time-outs switch off the driver's own limits, leaving the one given with each read
    // and write.
    COMMTIMEOUTS none{};
    SetCommTimeouts(port_, &none);
  }
  if (!cancel_.Valid()) status_ = kPortNothing;
  return status_;
}

// Logs pending line errors but leaves status_ alone, so the value returned is still the outcome of
// the last transfer. ClearCommError also resets the error flags, so the next caller will not see
// them again.
int CCommPort::CheckCommError() {
  DWORD errors = 0;
  COMSTAT stat;
  if (IsOpen() && ClearCommError(port_, &errors, &stat) && errors)
    Log(kLogCommPort, Format("ClearCommError: 0x%x\r", unsigned(errors)));
  return status_;
}

// counts[0] is the receive queue and counts[1] the transmit queue. On a closed port both are 0,
// and the result is 1 even then.
int CCommPort::GetQueueCounts(DWORD counts[2]) {
  DWORD errors = 0;
  COMSTAT stat{};
  if (IsOpen()) ClearCommError(port_, &errors, &stat);
  if (errors) Log(kLogCommPort, Format("ClearCommError: 0x%x\r", unsigned(errors)));
  counts[0] = stat.cbInQue;
  counts[1] = stat.cbOutQue;
  return 1;
}

int CCommPort::Finish(SerialResult r, DWORD purge, const char* cancel_text,
                      const char* timeout_text, const char* error_text) {
  switch (r) {
    case SerialResult::kOk:
      // Cancel wins even when the I/O completed at the same moment.
      if (cancel_.IsSet()) {
        // Resetting the signal makes one Cancel end one wait; left set, it would end the next
        // transfer too.
        cancel_.Reset();
        status_ = kPortCancelled;
        PurgeComm(port_, purge);
        Log(kLogCommPort, "CommPort::Cancel in Normal Wait Case!\r");
      } else {
        status_ = kPortOk;
      }
      break;
    case SerialResult::kCancelled:
      cancel_.Reset();
      status_ = kPortCancelled;
      PurgeComm(port_, purge);
      Log(kLogCommPort, cancel_text);
      break;
    case SerialResult::kTimeout:
      PurgeComm(port_, purge);
      status_ = kPortTimeout;
      Log(kLogCommPort, timeout_text);
      break;
    case SerialResult::kError:
      PurgeComm(port_, purge);
      status_ = kPortError;
      Log(kLogCommPort, error_text);
      break;
  }
  return status_;
}

int CCommPort::TransmitLow(const BYTE* data, DWORD length) {
  Log(kLogTrace, "CCommPort::TransmitLow\r");
  kernel::SerialPort* port = Port();
  if (!port) return status_ = kPortError;
  status_ = kPortOk;
  DWORD written = 0;
  SerialResult r = port->Write(data, length, &written, WriteTimeoutFor(length), &cancel_);
  Finish(r, PURGE_TXABORT, "CommPort::Cancel!\r", "CommPort:: TX Timeout!\r",
         "CommPort::Transmit ERROR C 1!\r");
  // A write that ended short is never success.
  if (status_ == kPortOk && written != length) status_ = kPortError;
  return status_;
}

// The pause comes before the bytes, so consecutive strings are at least 5 ms apart. A null text
// sends zero bytes.
int CCommPort::SendString(const char* text) {
  Log(kLogTxChars, text ? text : "");
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return TransmitLow(reinterpret_cast<const BYTE*>(text), text ? DWORD(strlen(text)) : 0);
}

int CCommPort::ReadComm(BYTE* buffer, DWORD wanted, DWORD* got) {
  if (got) *got = 0;
  kernel::SerialPort* port = Port();
  if (!port) return status_ = kPortError;
  DWORD errors = 0;
  COMSTAT stat{};
  ClearCommError(port_, &errors, &stat);
  if (errors) {
    Log(kLogCommPort, Format("ClearCommError: 0x%x\r", unsigned(errors)));
    if (errors & CE_BREAK) ClearCommBreak(port_);
  }
  // Asking for no more than is queued lets the read finish without waiting for a full buffer: 256
  // wanted with 40 queued reads 40. With nothing queued it asks for one byte and waits for that.
  // The buffer therefore needs room for one byte even when `wanted` is 0.
  if (wanted > stat.cbInQue) wanted = stat.cbInQue;
  if (wanted < 1) wanted = 1;
  status_ = kPortOk;
  DWORD n = 0;
  SerialResult r = port->Read(buffer, wanted, &n, read_timeout_, &cancel_);
  Finish(r, PURGE_RXABORT, "CommPort::Cancel!\r", "CommPort::ReadComm Timeout!\r",
         "CommPort::ReadComm ERROR C 1!\r");
  // After a cancel or time-out the count is 0, even if some bytes had reached the buffer.
  if (got) *got = status_ == kPortOk ? n : 0;
  return status_;
}

// A returned 0 is either a received zero byte or a failure; only the status tells them apart. This
// read bypasses the read-ahead, so mixing it with GetBufferedChar can deliver bytes out of order.
BYTE CCommPort::GetChar() {
  kernel::SerialPort* port = Port();
  if (!port) {
    status_ = kPortError;
    return 0;
  }
  status_ = kPortOk;
  BYTE c = 0;
  DWORD n = 0;
  SerialResult r = port->Read(&c, 1, &n, read_timeout_, &cancel_);
  Finish(r, PURGE_RXABORT, "CommPort::GetChar - Cancel!\r", "CommPort::GetChar Timeout!\r",
         "CommPort::GetChar ERROR C 1!\r");
  if (status_ == kPortOk && n == 0) status_ = kPortNothing;
  if (status_ != kPortOk) return 0;
  // Other byte values stay out of the character log, which is kept as text.
  if (isprint(c) || c == '\r' || c == '\n') Log(kLogRxChars, std::string(1, char(c)));
  return c;
}

BYTE CCommPort::GetBufferedChar() {
  if (ahead_left_ == 0) {
    DWORD got = 0;
    // ReadComm takes what is already queued, so this waits only when both the read-ahead and the
    // port's queue are empty.
    ReadComm(read_ahead_, sizeof read_ahead_, &got);
    if (status_ != kPortOk) return 0;
    ahead_pos_ = 0;
    ahead_left_ = got;
    if (got == 0) {
      status_ = kPortNothing;
      return 0;
    }
  } else {
    status_ = kPortOk;
  }
  BYTE c = read_ahead_[ahead_pos_++];
  --ahead_left_;
  if (isprint(c) || c == '\r' || c == '\n') Log(kLogRxChars, std::string(1, char(c)));
  return c;
}

int CCommPort::ReadUntil(const BYTE* stops, DWORD stop_count, BYTE* buffer, DWORD count,
                         DWORD* index) {
  status_ = kPortOk;
  for (DWORD i = 0; i < count; ++i) {
    BYTE c = GetBufferedChar();
    if (status_ != kPortOk) break;
    buffer[i] = c;
    if (int at = FindByte(stops, c, stop_count); at >= 0 && index) *index = DWORD(at);
  }
  return status_;
}

int CCommPort::FindByte(const BYTE* buffer, BYTE byte, DWORD length) {
  for (DWORD i = 0; buffer && i < length; ++i)
    if (buffer[i] == byte) return int(i);
  return -1;
}

DWORD CCommPort::WriteTimeoutFor(DWORD length) const {
  if (write_timeouts_.total == 0 && write_timeouts_.per_byte == 0) return read_timeout_;
  // With a total of 1000 and 5 per byte, 200 bytes may take 2000 ms. The sum is done in 64 bits so
  // a long write cannot wrap round to a short limit, and it is capped just below INFINITE so it
  // cannot turn into no limit.
  const uint64_t ms = uint64_t(write_timeouts_.total) + uint64_t(write_timeouts_.per_byte) * length;
  return ms >= INFINITE ? INFINITE - 1 : DWORD(ms);
}

// Zero selects XON/XOFF on output with RTS raised, 1 to 3 just switch the output and XON/XOFF
// handshakes off, and larger values are a bit mask: 0x2010 gives CTS control of output and RTS
// held on. Returns 1 when the driver accepts the settings and 4 otherwise; status_ is not touched.
int CCommPort::SetFlowControl(DWORD flags) {
  DCB dcb = dcb_;
  if (IsOpen()) GetCommState(port_, &dcb);
  dcb.fOutxCtsFlow = 0;
  dcb.fOutxDsrFlow = 0;
  dcb.fOutX = 0;
  dcb.fInX = 0;
  bool rts = false, xoff = false, xon = false;
  if (flags == 0) {
    dcb.fOutX = 1;
    rts = true;
  } else if (flags > 3) {
    if (flags & 0x4) dcb.fInX = 1;
    if (flags & 0x8) dcb.fOutX = 1;
    if (flags & 0x10) dcb.fOutxCtsFlow = 1;
    if (flags & 0x20) dcb.fOutxDsrFlow = 1;
    if (flags & 0x40) dcb.fTXContinueOnXoff = 0;
    if (flags & 0x80) dcb.fTXContinueOnXoff = 1;
    if (flags & 0x1000) dcb.fRtsControl = RTS_CONTROL_DISABLE;
    if (flags & 0x2000) dcb.fRtsControl = RTS_CONTROL_ENABLE;
    if (flags & 0x4000) dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
    if (flags & 0x8000) dcb.fRtsControl = RTS_CONTROL_TOGGLE;
    rts = flags & 0x100;
    xoff = flags & 0x200;
    xon = flags & 0x400;
  }
  if (!IsOpen() || !SetCommState(port_, &dcb)) {
    Log(kLogCommPort, "Error in SetFlowControl: SetCommState!\r");
    return 4;
  }
  // The stored copy changes only after the driver has accepted the settings, so a refusal leaves
  // it as it was.
  dcb_ = dcb;
  // When both are asked for, XON comes last and output ends up running.
  if (xoff) EscapeCommFunction(port_, SETXOFF);
  if (xon) EscapeCommFunction(port_, SETXON);
  if (rts) EscapeCommFunction(port_, SETRTS);
  return 1;
}

// Side 0 is transmit, anything else receive. Here 0 means success and 1 failure or a closed port,
// unlike the status word.
int CCommPort::Flush(int side) {
  Log(kLogTrace, "CCommPort::Flush\r");
  if (!IsOpen()) return 1;
  BOOL ok;
  if (side == 0) {
    ok = PurgeComm(port_, PURGE_TXABORT | PURGE_TXCLEAR);
  } else {
    // The read-ahead must go too, or bytes from before the flush would still be handed out.
    ahead_pos_ = ahead_left_ = 0;
    ok = PurgeComm(port_, PURGE_RXABORT | PURGE_RXCLEAR);
  }
  return ok ? 0 : 1;
}

BOOL CCommPort::SetBaud19200() { return SetBaud(19200); }

BOOL CCommPort::SetBaud(DWORD rate) {
  dcb_.BaudRate = rate;
  return IsOpen() && SetCommState(port_, &dcb_);
}

// Callers write "no limit" as 0 while the field holds INFINITE. The previous value comes back in
// the callers' form, so passing it in again restores it.
DWORD CCommPort::SetReadTimeout(DWORD ms) {
  DWORD previous = read_timeout_ == INFINITE ? 0 : read_timeout_;
  read_timeout_ = ms == 0 ? INFINITE : ms;
  return previous;
}

// Sets only the signal; status_ is changed later by the thread whose transfer sees it.
void CCommPort::Cancel() {
  cancel_.Set();
  Log(kLogCommPort, "Cancel event triggered in CommPort\r");
}

// Drops a cancel that no transfer has consumed, which would otherwise end the next one.
void CCommPort::ClearCancel() { cancel_.Reset(); }

// Leaves status_ and the read-ahead as they are; the next Open resets both.
void CCommPort::Shutdown() {
  Log(kLogTrace, "CCommPort::Shutdown\r");
  if (IsOpen()) {
    SetCommBreak(port_);
    kernel::CloseDevice(port_);
    port_ = INVALID_HANDLE_VALUE;
  }
}

}  // namespace vx::engine
