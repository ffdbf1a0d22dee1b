#include "classlib/controls/WKSerialCommFile.h"

#include <algorithm>
#include <chrono>

#include "platform/kernel/device.h"
#include "platform/kernel/kernel.h"

IMPLEMENT_DYNAMIC(CWKSerialCommFile, CFile)

namespace {

constexpr DWORD kPurgeAll = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;
constexpr DWORD kMaxDword = 0xFFFFFFFF;

// A blocking read with the port's time-outs: it ends when `count` bytes are there, when the total
// time-out (multiplier x count + constant) has passed, or when the interval time-out passes
// between two bytes. A time-out is no failure: the bytes that arrived are the result.
vx::kernel::SerialResult ReadWithTimeouts(HANDLE port_handle, BYTE* buffer, DWORD count, DWORD* got) {
  using vx::kernel::SerialResult;
  *got = 0;
  vx::kernel::SerialPort* port = vx::kernel::SerialPortFromHandle(port_handle);
  if (!port) return SerialResult::kError;
  COMMTIMEOUTS t{};
  port->GetTimeouts(&t);
  const ULONGLONG total = ULONGLONG(t.ReadTotalTimeoutMultiplier) * count + t.ReadTotalTimeoutConstant;
  const bool no_total = total == 0;
  // An interval of "forever" with no total asks for what is there now and nothing more.
  const bool at_once = t.ReadIntervalTimeout == kMaxDword && no_total;
  // Port waits run in real time, so the deadline does too (not the clock a test may drive).
  using Steady = std::chrono::steady_clock;
  const Steady::time_point deadline = Steady::now() + std::chrono::milliseconds(total);
  while (*got < count) {
    DWORD wait = INFINITE;
    if (at_once) {
      wait = 0;
    } else {
      if (!no_total) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now());
        wait = left.count() <= 0 ? 0 : DWORD(std::min<ULONGLONG>(ULONGLONG(left.count()), kMaxDword - 1));
      }
      if (*got > 0 && t.ReadIntervalTimeout && t.ReadIntervalTimeout != kMaxDword)
        wait = std::min(wait, t.ReadIntervalTimeout);
    }
    DWORD n = 0;
    SerialResult r = port->Read(buffer + *got, count - *got, &n, wait, nullptr);
    *got += n;
    if (r == SerialResult::kError) return r;
    if (r != SerialResult::kOk || at_once) break;  // time-out, or a purge aborted the read
  }
  return SerialResult::kOk;
}

}  // namespace

CWKSerialCommFile::~CWKSerialCommFile() { Close(); }

BOOL CWKSerialCommFile::Open(const CWKSerialCommConfig& settings, CWKSerialCommException* error) {
  const CString name = settings.GetPortName();
  if (error) {
    error->m_nSerialCause = CWKSerialCommException::causeNone;
    error->m_strFileName = name;
  }
  Close();
  CString device;
  device.Format("\\\\.\\COM%d", int(settings.m_nPort) + 1);
  auto fail = [error](int cause) {
    if (error) error->m_nSerialCause = cause;
    return FALSE;
  };
  // The port must exist and be free before it is opened for good.
  HANDLE probe = CreateFileA(device, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return fail(CWKSerialCommException::causeOpenFailed);
  CloseHandle(probe);
  HANDLE port = CreateFileA(device, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL, nullptr);
  if (port == INVALID_HANDLE_VALUE) return fail(CWKSerialCommException::causeOpenFailed);
  SetupComm(port, settings.m_dwInQueue, settings.m_dwOutQueue);

  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  GetCommState(port, &dcb);
  dcb.BaudRate = settings.m_dwBaudRate;
  dcb.ByteSize = settings.m_nDataBits;
  dcb.Parity = settings.m_nParity;
  dcb.StopBits = settings.m_nStopBits;
  dcb.fBinary = 1;
  dcb.fParity = 1;
  dcb.fNull = 0;
  dcb.fAbortOnError = 1;
  dcb.XonLim = 1;
  dcb.XoffLim = WORD(settings.m_dwInQueue / 2);
  const bool hardware = settings.m_dwFlowControl == CWKSerialCommConfig::flowHardware;
  dcb.fOutxCtsFlow = hardware;
  dcb.fOutxDsrFlow = hardware;
  dcb.fDtrControl = hardware ? DTR_CONTROL_HANDSHAKE : DTR_CONTROL_ENABLE;
  dcb.fDsrSensitivity = hardware;
  dcb.fRtsControl = hardware ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
  const bool xon_xoff = settings.m_dwFlowControl == CWKSerialCommConfig::flowXonXoff;
  dcb.fOutX = xon_xoff;
  dcb.fInX = xon_xoff;
  // A line the device cannot take (an unknown rate or format) would leave the port talking at
  // its old settings: refuse it rather than open a port that garbles everything.
  if (!SetCommState(port, &dcb)) {
    CloseHandle(port);
    return fail(CWKSerialCommException::causeMode);
  }
  DWORD errors = 0;
  ClearCommError(port, &errors, nullptr);

  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = settings.m_dwReadTimeout;
  timeouts.ReadTotalTimeoutMultiplier = 1;
  timeouts.ReadTotalTimeoutConstant = settings.m_dwReadTimeout;
  timeouts.WriteTotalTimeoutMultiplier = 1;
  timeouts.WriteTotalTimeoutConstant = settings.m_dwWriteTimeout;
  SetCommTimeouts(port, &timeouts);
  PurgeComm(port, kPurgeAll);
  m_hComm = port;
  m_strFileName = name;
  return TRUE;
}

void CWKSerialCommFile::ThrowFromLineErrors(int cause_without_errors) {
  DWORD errors = 0;
  ClearCommError(m_hComm, &errors, nullptr);
  int cause = CWKSerialCommException::CauseFromErrors(errors);
  ThrowSerialCommException(cause != CWKSerialCommException::causeNone ? cause : cause_without_errors,
                           m_strFileName);
}

UINT CWKSerialCommFile::Read(void* buffer, UINT count) {
  if (!m_hComm) return 0;
  DWORD got = 0;
  if (ReadWithTimeouts(m_hComm, static_cast<BYTE*>(buffer), count, &got) == vx::kernel::SerialResult::kError) {
    // The serial layer reports the device's end of file and its I/O errors alike: without a line
    // error to name, the device is gone.
    ThrowFromLineErrors(CWKSerialCommException::causeEndOfFile);
  }
  return got;
}

void CWKSerialCommFile::Write(const void* buffer, UINT count) {
  if (!m_hComm) ThrowSerialCommException(CWKSerialCommException::causeIoError, m_strFileName);
  DWORD written = 0;
  WriteFile(m_hComm, buffer, count, &written, nullptr);
  if (written < count) ThrowFromLineErrors(CWKSerialCommException::causeNone);
}

void CWKSerialCommFile::Close() {
  if (!m_hComm) return;
  PurgeComm(m_hComm, kPurgeAll);
  CloseHandle(m_hComm);
  m_hComm = nullptr;
  m_strFileName.Empty();
}
