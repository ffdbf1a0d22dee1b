// The spooler's side of a port monitor: loads a monitor library, initialises its entry table as
// a local spooler, and drives it: the port list, Xcv commands and print jobs.
//
// A program that hosts a monitor library is linked with its symbols exported (CMake
// ENABLE_EXPORTS), so that the library's kernel calls land in the program's kernel: one last
// error per thread, one handle table, one job ledger.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/kernel/types.h"
#include "platform/spooler/spooler.h"

namespace vx::spooler {

struct PortRecord {
  std::u16string name;
  std::u16string monitor_name;  // level 2 only
  std::u16string description;   // level 2 only
  DWORD type = 0;
};

struct XcvAnswer {
  DWORD code = 0;
  DWORD needed = 0;
  std::vector<BYTE> output;
  // The output as a wide text (up to its terminator).
  std::u16string Text() const;
};

struct JobOutcome {
  BOOL opened = FALSE;
  BOOL started = FALSE;
  BOOL written = FALSE;  // every write took all its bytes
  BOOL ended = FALSE;
  BOOL closed = FALSE;
  DWORD bytes_written = 0;
  DWORD last_error = 0;  // of the first call that failed
};

class MonitorHost {
 public:
  MonitorHost() = default;
  MonitorHost(const MonitorHost&) = delete;
  MonitorHost& operator=(const MonitorHost&) = delete;
  // Shuts the monitor down and unloads it.
  ~MonitorHost();

  // Loads the library by module name (LoadLibrary) and calls its InitializePrintMonitor2. FALSE
  // with error() saying why.
  bool Load(const char* module_name);
  // Drives a table already in this process (a monitor linked into the program).
  bool Attach(MONITOR2* table, HANDLE monitor);

  const std::string& error() const { return error_; }
  MONITOR2* table() const { return table_; }
  HANDLE monitor() const { return monitor_; }

  // EnumPorts at level 1 or 2: asks the size, then reads the records, checking that every string
  // lies inside the buffer. FALSE with error() when the monitor fails or breaks its records.
  bool EnumPorts(DWORD level, std::vector<PortRecord>& ports);

  // One Xcv command on a handle opened for `object` (empty: the monitor) with `access`.
  XcvAnswer Xcv(const std::u16string& object, ACCESS_MASK access, const char16_t* command,
                const std::vector<BYTE>& input, DWORD output_size);
  // The same, asking again with the size the monitor needs when the first output was too small.
  XcvAnswer XcvSized(const std::u16string& object, ACCESS_MASK access, const char16_t* command,
                     const std::vector<BYTE>& input);

  // The user whose jobs PrintJob runs (the process's own user until set).
  void SetPrintingUser(std::string user) { printing_user_ = std::move(user); }

  // A job as the spooler runs it: OpenPort, StartDocPort, WritePort in pieces of `piece` bytes,
  // EndDocPort, ClosePort. Each step runs only when the one before it succeeded, except that an
  // open port is always closed. The calling thread impersonates the printing user meanwhile.
  // When `stop` says so before a piece, no more is written: the document ends short, as a
  // cancelled job's does, and the monitor drops what it wrote of it.
  JobOutcome PrintJob(const std::u16string& port, const std::u16string& printer, DWORD job_id,
                      const std::vector<BYTE>& data, DWORD piece = 4096,
                      const std::function<bool()>& stop = nullptr);
  // The same with the data read as it comes (up to `piece` bytes a call; 0 at its end, negative
  // when it failed, which ends the document short), so the monitor works on the first pages
  // while the later ones are still being made.
  using ReadJobData = std::function<long(BYTE* buffer, size_t size)>;
  JobOutcome PrintJob(const std::u16string& port, const std::u16string& printer, DWORD job_id,
                      const ReadJobData& read, DWORD piece = 4096, const std::function<bool()>& stop = nullptr);

 private:
  bool Fail(std::string why);

  HMODULE module_ = nullptr;
  MONITOR2* table_ = nullptr;
  HANDLE monitor_ = nullptr;
  std::string error_;
  std::string printing_user_;
};

// A wide text as Xcv input: its bytes with the terminator.
std::vector<BYTE> WideInput(const std::u16string& text);

}  // namespace vx::spooler
