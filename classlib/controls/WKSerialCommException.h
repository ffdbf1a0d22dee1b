// CWKSerialCommException: a failure of a serial port, with the serial cause that tells what went
// wrong. Its message is the client's text for the cause, naming the port.
#pragma once

#include "platform/kernel/serial.h"
#include "platform/mfc/exceptions.h"

// Error flags of ClearCommError that the serial layer has no name for yet.
#ifndef CE_TXFULL
#define CE_TXFULL 0x0100
#endif
#ifndef CE_IOE
#define CE_IOE 0x0400
#endif
#ifndef CE_MODE
#define CE_MODE 0x8000
#endif

class CWKSerialCommException : public CFileException {
  DECLARE_DYNAMIC(CWKSerialCommException)

 public:
  // Serial causes; the message and help context of a cause are 23210 + cause.
  enum SerialCause : int {
    causeNone = 0,
    causeOpenFailed = 1,
    causeBreak = 2,
    causeEndOfFile = 3,
    causeFraming = 7,
    causeParity = 8,
    causeOverrun = 9,
    causeInputOverflow = 10,
    causeOutputFull = 11,
    causeIoError = 13,  // also: the port is not open
    causeMode = 14,
  };
  static constexpr UINT kIdsPortNameStandIn = 23209;
  static constexpr UINT kIdsFirstCause = 23210;

  explicit CWKSerialCommException(int serial_cause = causeNone, LPCTSTR port_name = nullptr)
      : CFileException(genericException, -1, port_name), m_nSerialCause(serial_cause) {}
  ~CWKSerialCommException() override;

  BOOL GetErrorMessage(LPTSTR text, UINT max, PUINT help_context = nullptr) const override;

  // The cause that the line's error flags (ClearCommError) report first, or causeNone.
  static int CauseFromErrors(DWORD errors);

  int m_nSerialCause;
};

// Throws a serial exception for the port (the catcher deletes it).
[[noreturn]] void ThrowSerialCommException(int serial_cause, LPCTSTR port_name);
