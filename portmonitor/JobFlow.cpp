#include "portmonitor/JobFlow.h"

#include <atomic>
#include <string>

#include "platform/kernel/errors.h"
#include "platform/kernel/kernel.h"
#include "platform/spooler/job_control.h"
#include "platform/spooler/spooler.h"
#include "portmonitor/ClientAnswer.h"
#include "portmonitor/FaxClientLink.h"
#include "portmonitor/FaxPort.h"
#include "portmonitor/MonitorMessages.h"
#include "portmonitor/PageWriters.h"
#include "portmonitor/WideText.h"

namespace peltrane {
namespace {

std::atomic<JobControlCall> g_set_job{nullptr};

BOOL SetPortJob(HANDLE printer, DWORD job_id, DWORD command) {
  JobControlCall call = g_set_job.load();
  return (call ? call : SetJobW)(printer, job_id, 0, nullptr, command);
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Hands the job to the spooler's job control by printer name (the job is not kept open).
void ControlJob(LPCWSTR printer_name, DWORD job_id, DWORD command) {
  std::u16string name = printer_name;
  HANDLE printer = nullptr;
  if (!OpenPrinterW(name.data(), &printer, nullptr)) return;
  SetPortJob(printer, job_id, command);
  ClosePrinter(printer);
}

void DeletePageFiles(const FaxPort& port) {
  for (DWORD page = 0; page < port.sink.PageCount(); ++page)
    DeleteFileA(MakePageFileName(port.target_path, page).c_str());
}

// The document is over: the port is open again with no document, stream or printer.
void CloseDocument(FaxPort& port) {
  DropClientStream(port);
  if (port.printer) ClosePrinter(port.printer);
  port.printer = nullptr;
  port.parser.Reset();
  port.sink.EndDocument();
  port.target_path.clear();
  port.naming_client = nullptr;
  port.naming_client_process = 0;
  port.target_folder.reset();
  port.job_id = 0;
  port.state = FaxPort::kOpen;
}

// A document that cannot reach the client: its files go and the spooler deletes the job. The
// client named the file and waits for it, so it is told why none comes (when it still runs).
BOOL AbandonDocument(FaxPort& port, DWORD error) {
  DeletePageFiles(port);
  DeleteFileA(port.target_path.c_str());
  if (!port.target_path.empty()) SendJobFailedNotice(port, error);
  if (port.printer) SetPortJob(port.printer, port.job_id, JOB_CONTROL_DELETE);
  CloseDocument(port);
  return Fail(error);
}

// A job the client did not take: the spooler deletes it and StartDocPort fails.
BOOL RefuseJob(FaxPort& port, LPCWSTR printer_name, DWORD job_id, DWORD error) {
  DropClientStream(port);
  ControlJob(printer_name, job_id, JOB_CONTROL_DELETE);
  return Fail(error);
}

}  // namespace

void UseJobControl(JobControlCall call) { g_set_job.store(call); }

BOOL StartDocument(FaxPort& port, LPCWSTR printer_name, DWORD job_id) {
  if (!printer_name || std::char_traits<char16_t>::length(printer_name) > kMaxPortText)
    return Fail(ERROR_INVALID_PARAMETER);
  if (port.state != FaxPort::kOpen) return Fail(port.state == FaxPort::kInDocument ? ERROR_BUSY : ERROR_INVALID_HANDLE);
  std::string why;
  if (!ConnectToFaxClient(port, true, why)) {
    const DWORD error = GetLastError();
    return RefuseJob(port, printer_name, job_id, error);
  }
  std::string path;
  if (!RequestTargetFileName(port, path, why)) {
    const DWORD error = GetLastError();
    return RefuseJob(port, printer_name, job_id, error);
  }
  why = CheckTargetPath(path, ClientDataFolder());
  if (!why.empty()) {
    OutputDebugStringA(("PELTRANE: target refused: " + why + "\n").c_str());
    return RefuseJob(port, printer_name, job_id,
                     path.size() >= kJobDonePathSize ? ERROR_FILENAME_EXCED_RANGE : ERROR_BAD_PATHNAME);
  }
  HWND client = nullptr;
  DWORD client_process = 0;
  CurrentClient(client, client_process);
  DropClientStream(port);
  std::u16string name = printer_name;
  HANDLE printer = nullptr;
  if (!OpenPrinterW(name.data(), &printer, nullptr)) return Fail(GetLastError());
  port.parser.Reset();
  port.sink.EndDocument();
  const std::string write_path = TargetWritePath(path);
  port.target_folder = std::make_unique<vx::kernel::FolderClaim>(write_path.substr(0, write_path.rfind('/')));
  port.sink.BeginDocument(write_path.c_str());
  port.target_path = path;
  port.naming_client = client;
  port.naming_client_process = client_process;
  port.printer = printer;
  port.job_id = job_id;
  port.state = FaxPort::kInDocument;
  return TRUE;
}

BOOL EndDocument(FaxPort& port) {
  if (port.state != FaxPort::kInDocument) return Fail(ERROR_INVALID_HANDLE);
  // A job that stopped short would reach the client as a normal fax with pages missing.
  if (!port.parser.EndOfInput()) return AbandonDocument(port, ERROR_INVALID_DATA);
  // Nor is a job without a page a fax: a stream that never began (the filter failed before its
  // first page) would reach the client as a finished job whose file was never written.
  if (port.sink.PageCount() == 0) return AbandonDocument(port, ERROR_INVALID_DATA);
  // The notice counts pages in 16 bits.
  if (port.sink.PageCount() > 0xFFFF) return AbandonDocument(port, ERROR_INVALID_DATA);
  std::string why;
  if (!ConnectToFaxClient(port, false, why)) {
    const DWORD error = GetLastError();
    return AbandonDocument(port, error);
  }
  const bool colour = port.sink.ColourSeen();
  if (colour)
    DeleteFileA(port.target_path.c_str());
  else
    DeletePageFiles(port);
  JobDoneRecord record;
  record.pages = static_cast<uint16_t>(port.sink.PageCount());
  record.path = port.target_path;
  record.flags = colour ? kJobDoneColour : 0;
  OutputDebugStringA((port.target_path + "\n").c_str());
  if (!SendJobDoneNotice(port, record)) return AbandonDocument(port, ERROR_NOT_CONNECTED);
  SetPortJob(port.printer, port.job_id, JOB_CONTROL_SENT_TO_PRINTER);
  CloseDocument(port);
  return TRUE;
}

}  // namespace peltrane
