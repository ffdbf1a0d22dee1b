// CWKSerialCommConfig: the settings of one serial port, kept by the client and saved in archives.
//
// The archive is 18 bytes, little-endian: port index u8; baud rate u16; data bits u8; parity u8;
// stop bits u8; flow control, input queue, output queue and the three time-outs, u16 each. Data
// bits (5 to 8) and parity (0 to 4) never use the high half of their byte, so a baud rate above
// 65535 keeps its bits 16-19 in the high half of the data-bits byte and bits 20-23 in the high
// half of the parity byte. Rates up to 65535 are stored exactly as before, and archives written
// before load unchanged.
#pragma once

#include "platform/mfc/archive.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/object.h"

class CWKSerialCommConfig : public CObject {
  DECLARE_SERIAL(CWKSerialCommConfig)

 public:
  enum FlowControl : DWORD { flowNone = 0, flowHardware = 1, flowXonXoff = 2 };
  // The highest baud rate the archive holds.
  static constexpr DWORD kMaxArchivedBaudRate = 0xFFFFFF;

  CWKSerialCommConfig() = default;
  ~CWKSerialCommConfig() override;
  CWKSerialCommConfig(const CWKSerialCommConfig& other) : CObject() { CopyFrom(other); }
  CWKSerialCommConfig& operator=(const CWKSerialCommConfig& other) {
    CopyFrom(other);
    return *this;
  }

  void Serialize(CArchive& ar) override;

  // "COM1" for port index 0.
  CString GetPortName() const;

  BYTE m_nPort = 0;
  DWORD m_dwBaudRate = 9600;
  BYTE m_nDataBits = 8;
  BYTE m_nParity = 0;    // NOPARITY ... SPACEPARITY
  BYTE m_nStopBits = 0;  // ONESTOPBIT, ONE5STOPBITS, TWOSTOPBITS
  DWORD m_dwFlowControl = flowNone;
  DWORD m_dwInQueue = 4096;
  DWORD m_dwOutQueue = 4096;
  DWORD m_dwTimeout = 2000;  // kept for the caller
  DWORD m_dwWriteTimeout = 5000;
  DWORD m_dwReadTimeout = 5000;

 private:
  void CopyFrom(const CWKSerialCommConfig& other);
};
