// CWKSerialCommFile: a serial port opened, configured, read and written through the framework's
// file interface. Open reports its failures through the exception record it is given; reads and
// writes throw CWKSerialCommException.
#pragma once

#include "classlib/controls/WKSerialCommConfig.h"
#include "classlib/controls/WKSerialCommException.h"
#include "platform/mfc/file.h"

class CWKSerialCommFile : public CFile {
  DECLARE_DYNAMIC(CWKSerialCommFile)

 public:
  CWKSerialCommFile() = default;
  ~CWKSerialCommFile() override;  // closes an open port

  // Opens the settings' port and configures it: queues, line state (rate, format, flow control),
  // time-outs, then purges it. FALSE with the record's serial cause 1 when the port cannot be
  // opened, 14 when it refuses the line settings.
  BOOL Open(const CWKSerialCommConfig& settings, CWKSerialCommException* error = nullptr);
  BOOL IsPortOpen() const { return m_hComm != nullptr; }
  // The port's handle for the comm functions (NULL while closed).
  HANDLE GetHandle() const { return m_hComm; }

  // Waits for `count` bytes until the read time-out (between bytes and in total) and gives what
  // arrived, possibly 0; a closed port gives 0.
  UINT Read(void* buffer, UINT count) override;
  // Writes every byte or throws; a closed port throws cause 13.
  void Write(const void* buffer, UINT count) override;
  // Purges and closes an open port.
  void Close() override;
  void Abort() override { Close(); }

 private:
  // A port is opened from its settings, never from a path.
  using CFile::Open;
  [[noreturn]] void ThrowFromLineErrors(int cause_without_errors);

  HANDLE m_hComm = nullptr;
};
