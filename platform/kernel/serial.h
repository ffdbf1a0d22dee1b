// Serial ports ("COMn") as the fax engine and modem detection see them: the device control block,
// queue status, time-outs, purge, escape functions and cancellable reads and writes, on termios.
//
// A port is opened exclusively and raw. Every read, write and event wait watches the caller's
// cancel signal and a deadline, so another thread can end it at once. End of file or an I/O error
// from the device is reported as an error, never as "no data".
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/kernel/types.h"

// Device control block: the line settings of a port, kept by the caller between calls.
struct DCB {
  DWORD DCBlength;
  DWORD BaudRate;
  DWORD fBinary : 1;
  DWORD fParity : 1;
  DWORD fOutxCtsFlow : 1;
  DWORD fOutxDsrFlow : 1;
  DWORD fDtrControl : 2;
  DWORD fDsrSensitivity : 1;
  DWORD fTXContinueOnXoff : 1;
  DWORD fOutX : 1;
  DWORD fInX : 1;
  DWORD fErrorChar : 1;
  DWORD fNull : 1;
  DWORD fRtsControl : 2;
  DWORD fAbortOnError : 1;
  DWORD fDummy2 : 17;
  WORD wReserved;
  WORD XonLim;
  WORD XoffLim;
  BYTE ByteSize;
  BYTE Parity;
  BYTE StopBits;
  char XonChar;
  char XoffChar;
  char ErrorChar;
  char EofChar;
  char EvtChar;
  WORD wReserved1;
};
typedef DCB* LPDCB;

struct COMSTAT {
  DWORD fCtsHold : 1;
  DWORD fDsrHold : 1;
  DWORD fRlsdHold : 1;
  DWORD fXoffHold : 1;
  DWORD fXoffSent : 1;
  DWORD fEof : 1;
  DWORD fTxim : 1;
  DWORD fReserved : 25;
  DWORD cbInQue;
  DWORD cbOutQue;
};
typedef COMSTAT* LPCOMSTAT;

struct COMMTIMEOUTS {
  DWORD ReadIntervalTimeout;
  DWORD ReadTotalTimeoutMultiplier;
  DWORD ReadTotalTimeoutConstant;
  DWORD WriteTotalTimeoutMultiplier;
  DWORD WriteTotalTimeoutConstant;
};
typedef COMMTIMEOUTS* LPCOMMTIMEOUTS;

#define DTR_CONTROL_DISABLE 0x00
#define DTR_CONTROL_ENABLE 0x01
#define DTR_CONTROL_HANDSHAKE 0x02
#define RTS_CONTROL_DISABLE 0x00
#define RTS_CONTROL_ENABLE 0x01
#define RTS_CONTROL_HANDSHAKE 0x02
#define RTS_CONTROL_TOGGLE 0x03

#define NOPARITY 0
#define ODDPARITY 1
#define EVENPARITY 2
#define MARKPARITY 3
#define SPACEPARITY 4
#define ONESTOPBIT 0
#define ONE5STOPBITS 1
#define TWOSTOPBITS 2

#define PURGE_TXABORT 0x0001
#define PURGE_RXABORT 0x0002
#define PURGE_TXCLEAR 0x0004
#define PURGE_RXCLEAR 0x0008

#define SETXOFF 1
#define SETXON 2
#define SETRTS 3
#define CLRRTS 4
#define SETDTR 5
#define CLRDTR 6
#define SETBREAK 8
#define CLRBREAK 9

#define CE_RXOVER 0x0001
#define CE_OVERRUN 0x0002
#define CE_RXPARITY 0x0004
#define CE_FRAME 0x0008
#define CE_BREAK 0x0010

#define MS_CTS_ON 0x0010
#define MS_DSR_ON 0x0020
#define MS_RING_ON 0x0040
#define MS_RLSD_ON 0x0080

#define EV_RXCHAR 0x0001
#define EV_RXFLAG 0x0002
#define EV_TXEMPTY 0x0004
#define EV_CTS 0x0008
#define EV_DSR 0x0010
#define EV_RLSD 0x0020
#define EV_BREAK 0x0040
#define EV_ERR 0x0080
#define EV_RING 0x0100

#ifndef INFINITE
#define INFINITE 0xFFFFFFFF
#endif

// Parses a mode text such as "2400,n,8,1" (also "baud=2400 parity=N data=8 stop=1") into the
// DCB's rate, parity, data and stop bits; the other fields are left as they were.
BOOL BuildCommDCBA(LPCSTR mode, LPDCB dcb);
#define BuildCommDCB BuildCommDCBA

namespace vx::kernel {

// A manual-reset signal that any thread may set and that port waits watch.
class SerialSignal {
 public:
  SerialSignal();
  ~SerialSignal();
  SerialSignal(const SerialSignal&) = delete;
  SerialSignal& operator=(const SerialSignal&) = delete;
  bool Valid() const { return fd_ >= 0; }
  void Set();
  void Reset();
  bool IsSet() const;
  int Fd() const { return fd_; }

 private:
  int fd_ = -1;
};

enum class SerialResult { kOk, kTimeout, kCancelled, kError };

// One open serial device.
class SerialPort {
 public:
  // Opens a device path exclusively and raw. Null with errno-style code in *error on failure
  // (EBUSY when another holder has it).
  static std::unique_ptr<SerialPort> OpenPath(const std::string& path, int* error);
  ~SerialPort();  // drops DTR (line speed 0) and closes

  const std::string& Path() const { return path_; }

  // Where the port's notices go (a device refusing a modem-control request, said once per kind).
  // Notices from before the sink was set are delivered when it is set.
  void SetNoticeSink(std::function<void(const std::string&)> sink);

  BOOL GetState(DCB* dcb);
  BOOL SetState(const DCB& dcb);
  BOOL Setup(DWORD in_queue, DWORD out_queue);
  BOOL SetTimeouts(const COMMTIMEOUTS& t);
  BOOL GetTimeouts(COMMTIMEOUTS* t);
  BOOL Purge(DWORD flags);
  BOOL ClearError(DWORD* errors, COMSTAT* stat);
  BOOL Escape(DWORD function);
  BOOL GetModemStatus(DWORD* status);
  BOOL SetMask(DWORD mask);
  BOOL GetMask(DWORD* mask);

  // Waits until at least one byte is there (or the deadline, the cancel signal, an abort by
  // Purge, or end of file), then reads what is there up to `wanted` bytes. `timeout_ms` INFINITE
  // waits without limit; `cancel` may be null.
  SerialResult Read(void* buffer, DWORD wanted, DWORD* got, DWORD timeout_ms,
                    const SerialSignal* cancel);
  // Writes all bytes unless the deadline, cancel or an abort comes first (then *written is short).
  // The deadline is the smaller of `timeout_ms` and the write total time-out of SetTimeouts.
  SerialResult Write(const void* data, DWORD length, DWORD* written, DWORD timeout_ms,
                     const SerialSignal* cancel);
  // Waits for one of the events of the mask (EV_RXCHAR, EV_TXEMPTY are observed).
  SerialResult WaitEvent(DWORD* events, DWORD timeout_ms, const SerialSignal* cancel);

  // Bytes that wait to be read and to be sent.
  DWORD InQueue();
  DWORD OutQueue();

 private:
  SerialPort(int fd, std::string path);
  enum class WaitFor { kRead, kWrite };
  SerialResult WaitReady(WaitFor what, uint64_t deadline_ms, const SerialSignal* cancel,
                         unsigned abort_generation);
  bool ModemLines(int request, int bits);
  void NoteRefusedIoctl(const char* what);

  int fd_;
  std::string path_;
  std::mutex mutex_;
  DCB dcb_{};
  COMMTIMEOUTS timeouts_{};
  DWORD mask_ = 0;
  DWORD in_queue_ = 0, out_queue_ = 0;
  SerialSignal abort_;
  std::atomic<unsigned> rx_abort_gen_{0}, tx_abort_gen_{0};
  unsigned refused_logged_ = 0;
  std::mutex notice_mutex_;
  std::function<void(const std::string&)> notice_sink_;
  std::vector<std::string> pending_notices_;
  uint32_t last_brk_ = 0, last_frame_ = 0, last_overrun_ = 0, last_parity_ = 0;
};

// The device path of "COMn" (with or without "\\.\"): the serial-port map under the system root
// (a link or a one-line file machine/serial/COMn naming the device), else /dev/ttyS(n-1).
// Empty when the name is not a COM port name.
std::string ResolveComPort(const std::string& name);

// True when the name is a COM port name ("COM1", "\\.\COM12", any case).
bool IsComPortName(const std::string& name, int* number = nullptr);

}  // namespace vx::kernel
