/*
 * Reduces line error flags to a single serial cause and turns a cause into a help context and
 * message text by adding it to a base id.
 */
#include "classlib/controls/WKSerialCommException.h"

#include <cstring>
#include <string>

#include "classlib/controls/ClassLibResources.h"
#include "platform/kernel/text.h"

IMPLEMENT_DYNAMIC(CWKSerialCommException, CFileException)

CWKSerialCommException::~CWKSerialCommException() = default;

int CWKSerialCommException::CauseFromErrors(DWORD errors) {
  // Row order is priority: with CE_RXPARITY and CE_BREAK both set, the result is causeParity.
  static const struct {
    DWORD flag;
    int cause;
  } kOrder[] = {{CE_RXPARITY, causeParity}, {CE_OVERRUN, causeOverrun}, {CE_FRAME, causeFraming},
                {CE_BREAK, causeBreak},     {CE_IOE, causeIoError},     {CE_MODE, causeMode},
                {CE_RXOVER, causeInputOverflow}, {CE_TXFULL, causeOutputFull}};
  for (const auto& entry : kOrder)
    if (errors & entry.flag) return entry.cause;
  return causeNone;
}

BOOL CWKSerialCommException::GetErrorMessage(LPTSTR text, UINT max, PUINT help_context) const {
  // Set before the buffer is looked at, so a caller can ask for the help context alone with a null
  // text.
  if (help_context) *help_context = kIdsFirstCause + UINT(m_nSerialCause);
  CString port = m_strFileName.IsEmpty() ? vx::classlib::LoadLibraryText(kIdsPortNameStandIn)
                                         : m_strFileName;
  std::string message = vx::classlib::LoadLibraryText(kIdsFirstCause + UINT(m_nSerialCause)).str();
  // The port name goes where the text has its placeholder; the name itself is never read as a
  // format, so a '%' in it is harmless.
  size_t at = message.find("%s");
  if (at != std::string::npos) message.replace(at, 2, port.str());
  // One byte of max is kept for the terminator; a max of 0 would wrap around in max - 1.
  if (text && max > 0) {
    size_t n = vx::kernel::Utf8PrefixLength(message, max - 1);
    std::memcpy(text, message.data(), n);
    text[n] = '\0';
  }
  return TRUE;
}

void ThrowSerialCommException(int serial_cause, LPCTSTR port_name) {
  // Thrown as a pointer, so handlers must catch a pointer to this class or a base.
  throw new CWKSerialCommException(serial_cause, port_name);
}
