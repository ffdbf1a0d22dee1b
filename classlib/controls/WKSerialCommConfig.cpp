/*
 * Copies, names and archives the settings of one serial port. Serialize's two branches mirror each
 * other: both must handle the fields in the same order, and the rate split on storing is joined
 * again on loading.
 */
#include "classlib/controls/WKSerialCommConfig.h"

#include <algorithm>

IMPLEMENT_SERIAL(CWKSerialCommConfig, CObject, 1)

CWKSerialCommConfig::~CWKSerialCommConfig() = default;

// The copy constructor and assignment both rely on this list, so a field left out would silently
// keep its default or old value.
void CWKSerialCommConfig::CopyFrom(const CWKSerialCommConfig& o) {
  m_nPort = o.m_nPort;
  m_dwBaudRate = o.m_dwBaudRate;
  m_nDataBits = o.m_nDataBits;
  m_nParity = o.m_nParity;
  m_nStopBits = o.m_nStopBits;
  m_dwFlowControl = o.m_dwFlowControl;
  m_dwInQueue = o.m_dwInQueue;
  m_dwOutQueue = o.m_dwOutQueue;
  m_dwTimeout = o.m_dwTimeout;
  m_dwWriteTimeout = o.m_dwWriteTimeout;
  m_dwReadTimeout = o.m_dwReadTimeout;
}

CString CWKSerialCommConfig::GetPortName() const {
  CString name;
  name.Format("COM%d", int(m_nPort) + 1);
  return name;
}

void CWKSerialCommConfig::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    // Only 24 bits are kept; without the cap, 0x1000000 would load back as 0.
    const DWORD baud = std::min(m_dwBaudRate, kMaxArchivedBaudRate);
    ar << m_nPort << WORD(baud);
    // For 115200 (0x1C200) with 8 data bits, the word holds 0xC200 and this byte 0x18.
    ar << BYTE((m_nDataBits & 0x0F) | ((baud >> 16) & 0x0F) << 4);
    ar << BYTE((m_nParity & 0x0F) | ((baud >> 20) & 0x0F) << 4);
    ar << m_nStopBits;
    for (DWORD value : {m_dwFlowControl, m_dwInQueue, m_dwOutQueue, m_dwTimeout, m_dwWriteTimeout,
                        m_dwReadTimeout})
      ar << WORD(value);
  } else {
    WORD baud = 0;
    BYTE data_bits = 0, parity = 0;
    ar >> m_nPort >> baud >> data_bits >> parity >> m_nStopBits;
    m_dwBaudRate = DWORD(baud) | DWORD(data_bits >> 4) << 16 | DWORD(parity >> 4) << 20;
    m_nDataBits = data_bits & 0x0F;
    m_nParity = parity & 0x0F;
    for (DWORD* value : {&m_dwFlowControl, &m_dwInQueue, &m_dwOutQueue, &m_dwTimeout,
                         &m_dwWriteTimeout, &m_dwReadTimeout}) {
      WORD v = 0;
      ar >> v;
      *value = v;
    }
  }
}
