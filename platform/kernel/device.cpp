// Device names to device objects. See device.h.
#include "platform/kernel/device.h"

#include <cerrno>
#include <memory>

#include "platform/kernel/handle_table.h"

namespace vx::kernel {
namespace {

// A serial port in the handle table: ReadFile and WriteFile on it complete at once (a read waits
// for at least one byte); CCommPort uses the port's own cancellable calls.
class SerialFile : public FileObject {
 public:
  explicit SerialFile(std::unique_ptr<SerialPort> port) : port_(std::move(port)) {}
  SerialPort* Port() const { return port_.get(); }

  // The transfer is finished when this returns, even with an OVERLAPPED: Complete fills the
  // structure at once, so a caller never has to wait for a pending read.
  BOOL Read(void* buffer, DWORD size, DWORD* done, OVERLAPPED* overlapped) override {
    DWORD n = 0;
    SerialResult r = port_->Read(buffer, size, &n, INFINITE, nullptr);
    return Complete(r, n, done, overlapped);
  }
  BOOL Write(const void* buffer, DWORD size, DWORD* done, OVERLAPPED* overlapped) override {
    DWORD n = 0;
    SerialResult r = port_->Write(buffer, size, &n, INFINITE, nullptr);
    return Complete(r, n, done, overlapped);
  }
  DWORD Type() const override { return FILE_TYPE_CHAR; }

 private:
  // Reports one finished transfer in each way a Win32 caller may look for it. The byte count is
  // given on failure too: 5 bytes followed by a timeout set *done and InternalHigh to 5, Internal
  // to ERROR_TIMEOUT, and return FALSE.
  static BOOL Complete(SerialResult r, DWORD n, DWORD* done, OVERLAPPED* overlapped) {
    if (done) *done = n;
    DWORD error = r == SerialResult::kOk        ? 0
                  : r == SerialResult::kTimeout ? ERROR_TIMEOUT
                  : r == SerialResult::kCancelled ? ERROR_OPERATION_ABORTED
                                                  : ERROR_GEN_FAILURE;
    if (overlapped) {
      overlapped->Internal = error;
      overlapped->InternalHigh = n;
      // The event comes after the fields, because a waiting thread may read them as soon as it
      // wakes.
      if (overlapped->hEvent) SetEvent(overlapped->hEvent);
    }
    if (error) {
      // Set last, so that SetEvent cannot overwrite it.
      SetLastError(error);
      return FALSE;
    }
    return TRUE;
  }

  // Owned here, so the port goes away with the last reference to this object.
  std::unique_ptr<SerialPort> port_;
};

}  // namespace

// Resolves the name to a path, opens the port and puts it in the handle table. *error is written
// only on failure, with an errno value that ErrorFromErrno can translate.
HANDLE OpenDevice(const std::string& name, DWORD access, DWORD share, DWORD flags, int* error) {
  std::string path = ResolveComPort(name);
  if (path.empty()) {
    if (error) *error = ENOENT;
    return INVALID_HANDLE_VALUE;
  }
  int err = 0;
  auto port = SerialPort::OpenPath(path, &err);
  if (!port) {
    if (error) *error = err;
    return INVALID_HANDLE_VALUE;
  }
  // Ownership of the port passes to the table's object here; from now on it is reached through the
  // handle.
  HANDLE h = AddHandle(std::make_shared<SerialFile>(std::move(port)));
  if (!h) {
    if (error) *error = EMFILE;
    return INVALID_HANDLE_VALUE;
  }
  return h;
}

SerialPort* SerialPortFromHandle(HANDLE handle) {
  std::shared_ptr<KernelObject> object = LookupHandle(handle);
  // The cast gives null for a missing object and for handles of other kinds, which is how the comm
  // functions below tell serial ports apart.
  auto* file = dynamic_cast<SerialFile*>(object.get());
  // The table keeps the object alive until CloseHandle; callers hold the handle meanwhile.
  return file ? file->Port() : nullptr;
}

bool CloseDevice(HANDLE handle) {
  // The kind is checked before closing, so a handle that is no serial port is left open and false
  // is returned.
  if (!SerialPortFromHandle(handle)) return false;
  return CloseHandle(handle) != FALSE;
}

}  // namespace vx::kernel

using vx::kernel::SerialPortFromHandle;

// Like the comm functions after it, this looks the port up anew on each call and returns FALSE
// when the handle is not a serial port.
BOOL GetCommState(HANDLE file, LPDCB dcb) {
  auto* p = SerialPortFromHandle(file);
  return p ? p->GetState(dcb) : FALSE;
}
BOOL SetCommState(HANDLE file, LPDCB dcb) {
  auto* p = SerialPortFromHandle(file);
  // The structure is dereferenced here, so null has to be caught before the call.
  return p && dcb ? p->SetState(*dcb) : FALSE;
}
BOOL SetupComm(HANDLE file, DWORD in_queue, DWORD out_queue) {
  auto* p = SerialPortFromHandle(file);
  return p ? p->Setup(in_queue, out_queue) : FALSE;
}
BOOL SetCommTimeouts(HANDLE file, LPCOMMTIMEOUTS timeouts) {
  auto* p = SerialPortFromHandle(file);
  // As in SetCommState, null must be caught before the dereference.
  return p && timeouts ? p->SetTimeouts(*timeouts) : FALSE;
}
BOOL GetCommTimeouts(HANDLE file, LPCOMMTIMEOUTS timeouts) {
  auto* p = SerialPortFromHandle(file);
  return p ? p->GetTimeouts(timeouts) : FALSE;
}
BOOL PurgeComm(HANDLE file, DWORD flags) {
  auto* p = SerialPortFromHandle(file);
  return p ? p->Purge(flags) : FALSE;
}
BOOL ClearCommError(HANDLE file, LPDWORD errors, LPCOMSTAT stat) {
  auto* p = SerialPortFromHandle(file);
  return p ? p->ClearError(errors, stat) : FALSE;
}
BOOL EscapeCommFunction(HANDLE file, DWORD function) {
  auto* p = SerialPortFromHandle(file);
  return p ? p->Escape(function) : FALSE;
}
BOOL GetCommModemStatus(HANDLE file, LPDWORD status) {
  auto* p = SerialPortFromHandle(file);
  return p ? p->GetModemStatus(status) : FALSE;
}
// The break lasts until ClearCommBreak; both go through EscapeCommFunction and so share its handle
// check.
BOOL SetCommBreak(HANDLE file) { return EscapeCommFunction(file, SETBREAK); }
BOOL ClearCommBreak(HANDLE file) { return EscapeCommFunction(file, CLRBREAK); }
BOOL SetCommMask(HANDLE file, DWORD mask) {
  auto* p = SerialPortFromHandle(file);
  return p ? p->SetMask(mask) : FALSE;
}
BOOL GetCommMask(HANDLE file, LPDWORD mask) {
  auto* p = SerialPortFromHandle(file);
  return p ? p->GetMask(mask) : FALSE;
}
