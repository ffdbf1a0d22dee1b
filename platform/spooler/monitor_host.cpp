/*
 * Drives a print monitor through its wide entry table. Load or Attach must succeed first: they set
 * the table and the monitor handle that the port listing, the Xcv commands and the print jobs
 * share, and without a table each of these refuses. Setup and port listing report failure as false
 * plus a text in error_, while Xcv and PrintJob return their error codes inside the result and
 * leave error_ alone. Port and Xcv handles live for a single call; the monitor and its module last
 * until the destructor.
 */
#include "platform/spooler/monitor_host.h"

#include <algorithm>
#include <cstring>

#include "platform/kernel/errors.h"
#include "platform/kernel/kernel.h"
#include "platform/spooler/port_records.h"
#include "platform/spooler/tokens.h"

namespace vx::spooler {

std::u16string XcvAnswer::Text() const {
  std::u16string text;
  // Stops before a lone last byte: with 5 bytes, the pairs at 0 and 2 are read and byte 4 is
  // ignored.
  for (size_t i = 0; i + 1 < output.size(); i += 2) {
    char16_t c;
    std::memcpy(&c, output.data() + i, 2);
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

std::vector<BYTE> WideInput(const std::u16string& text) {
  // c_str() guarantees the terminator that the extra unit copies, so u"FAX1" becomes (4 + 1) * 2 =
  // 10 bytes.
  const BYTE* p = reinterpret_cast<const BYTE*>(text.c_str());
  return std::vector<BYTE>(p, p + (text.size() + 1) * sizeof(char16_t));
}

MonitorHost::~MonitorHost() {
  // Shutdown has to come before FreeLibrary, because its code lies in the module being unloaded.
  if (table_ && table_->pfnShutdown) table_->pfnShutdown(monitor_);
  if (module_) FreeLibrary(module_);
}

bool MonitorHost::Fail(std::string why) {
  error_ = std::move(why);
  return false;
}

bool MonitorHost::Attach(MONITOR2* table, HANDLE monitor) {
  // A smaller cbSize would mean a table without all the slots read here. On refusal table_ is left
  // as it was.
  if (!table || table->cbSize < sizeof(MONITOR2)) return Fail("the monitor gave no usable entry table");
  table_ = table;
  monitor_ = monitor;
  return true;
}

bool MonitorHost::Load(const char* module_name) {
  // Kept in the member at once, so that the destructor also unloads a library whose later steps
  // fail.
  module_ = LoadLibraryA(module_name);
  if (!module_) return Fail(std::string("cannot load the monitor library ") + module_name);
  auto init = reinterpret_cast<InitializePrintMonitor2Proc>(
      reinterpret_cast<void*>(GetProcAddress(module_, VX_MONITOR2_ENTRY)));
  if (!init) return Fail(std::string(module_name) + " has no " VX_MONITOR2_ENTRY);
  MONITORINIT info{};
  info.cbSize = sizeof(info);
  info.bLocal = TRUE;
  HANDLE monitor = nullptr;
  MONITOR2* table = init(&info, &monitor);
  return Attach(table, monitor);
}

bool MonitorHost::EnumPorts(DWORD level, std::vector<PortRecord>& ports) {
  ports.clear();
  if (!table_ || !table_->pfnEnumPorts) return Fail("no monitor is loaded");
  auto enumerate = [&](BYTE* buffer, DWORD size, DWORD* needed, DWORD* returned) {
    return table_->pfnEnumPorts(monitor_, nullptr, level, buffer, size, needed, returned);
  };
  const std::string why = ReadPortRecords<PORT_INFO_1W, PORT_INFO_2W, char16_t>(enumerate, WideTextInBuffer, level, ports);
  // An empty text means success; otherwise Fail stores it and supplies the false result.
  return why.empty() || Fail(why);
}

XcvAnswer MonitorHost::Xcv(const std::u16string& object, ACCESS_MASK access, const char16_t* command,
                           const std::vector<BYTE>& input, DWORD output_size) {
  XcvAnswer answer;
  HANDLE xcv = nullptr;
  if (!table_ || !table_->pfnXcvOpenPort ||
      !table_->pfnXcvOpenPort(monitor_, object.empty() ? nullptr : object.c_str(), access, &xcv)) {
    // GetLastError is asked only when a table exists; with none, no monitor call was made that
    // could have set it.
    answer.code = table_ ? GetLastError() : static_cast<DWORD>(ERROR_INVALID_HANDLE);
    return answer;
  }
  answer.output.assign(output_size, 0);
  // The table takes a non-const input pointer, so the monitor gets a copy and the caller's bytes
  // stay unchanged.
  std::vector<BYTE> in = input;
  answer.code = table_->pfnXcvDataPort(xcv, command, in.empty() ? nullptr : in.data(),
                                       static_cast<DWORD>(in.size()),
                                       answer.output.empty() ? nullptr : answer.output.data(),
                                       output_size, &answer.needed);
  table_->pfnXcvClosePort(xcv);
  return answer;
}

XcvAnswer MonitorHost::XcvSized(const std::u16string& object, ACCESS_MASK access, const char16_t* command,
                                const std::vector<BYTE>& input) {
  // Tries 64 bytes first. If the monitor then needs 200, the command is sent once more, on a new
  // handle, with exactly 200. There is no third try, so a second "too small" goes back to the
  // caller.
  XcvAnswer answer = Xcv(object, access, command, input, 64);
  if (answer.code == ERROR_INSUFFICIENT_BUFFER && answer.needed > 64)
    answer = Xcv(object, access, command, input, answer.needed);
  return answer;
}

JobOutcome MonitorHost::PrintJob(const std::u16string& port_name, const std::u16string& printer,
                                 DWORD job_id, const std::vector<BYTE>& data, DWORD piece,
                                 const std::function<bool()>& stop) {
  // Serves the data in pieces from a moving offset: 10000 bytes at a piece of 4096 give 4096,
  // 4096, 1808 and then 0, which ends the loop in the other overload.
  size_t at = 0;
  const ReadJobData read = [&](BYTE* buffer, size_t size) {
    const size_t n = std::min(size, data.size() - at);
    std::memcpy(buffer, data.data() + at, n);
    at += n;
    return static_cast<long>(n);
  };
  return PrintJob(port_name, printer, job_id, read, piece, stop);
}

JobOutcome MonitorHost::PrintJob(const std::u16string& port_name, const std::u16string& printer,
                                 DWORD job_id, const ReadJobData& read, DWORD piece,
                                 const std::function<bool()>& stop) {
  JobOutcome out;
  auto failed = [&](BOOL ok) {
    // Only the first failure is recorded, so the clean-up calls that follow cannot replace the
    // error that explains the job.
    if (!ok && out.last_error == 0) out.last_error = GetLastError();
    return !ok;
  };
  if (!table_ || !table_->pfnOpenPort || !table_->pfnStartDocPort || !table_->pfnWritePort ||
      !table_->pfnEndDocPort || !table_->pfnClosePort) {
    out.last_error = ERROR_CALL_NOT_IMPLEMENTED;
    return out;
  }
  if (!ImpersonatePrintingUser(printing_user_.empty() ? ProcessUserName() : printing_user_)) {
    out.last_error = GetLastError();
    return out;
  }
  // Created only after impersonation succeeded, so every later return, including the early one
  // after OpenPort, goes back to the process's own user once the port is closed.
  struct Revert {
    ~Revert() { RevertToSelf(); }
  } revert;
  HANDLE port = nullptr;
  std::u16string name = port_name;
  out.opened = table_->pfnOpenPort(monitor_, name.data(), &port);
  if (failed(out.opened)) {
    // A monitor may report failure and still hand out a handle; the error is already recorded by
    // the time it is closed.
    if (port) out.closed = table_->pfnClosePort(port);
    return out;
  }
  std::u16string printer_name = printer;
  out.started = table_->pfnStartDocPort(port, printer_name.data(), job_id, 1, nullptr);
  if (!failed(out.started)) {
    // A piece of 0 becomes 1, since an empty buffer would make the reader return 0 and look like
    // the end of the data.
    std::vector<BYTE> bytes(piece ? piece : 1);
    out.written = TRUE;
    // A stop or a failed read leaves `written` TRUE, so a document cut short that way is not
    // marked as a write error here.
    while (out.written && !(stop && stop())) {
      const long got = read(bytes.data(), bytes.size());
      if (got <= 0) break;
      const DWORD size = static_cast<DWORD>(got);
      DWORD written = 0;
      BOOL ok = table_->pfnWritePort(port, bytes.data(), size, &written);
      out.bytes_written += written;
      // A write that succeeds but takes fewer bytes than offered counts as failed and ends the
      // loop; the remainder is not offered again.
      out.written = ok && written == size;
      failed(out.written);
    }
    // Reached whenever the document was started, even after a failed write or a stop.
    out.ended = table_->pfnEndDocPort(port);
    failed(out.ended);
  }
  out.closed = table_->pfnClosePort(port);
  failed(out.closed);
  return out;
}

}  // namespace vx::spooler
