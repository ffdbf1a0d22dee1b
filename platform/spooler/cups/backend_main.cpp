// peltrane: the CUPS backend of the fax queue. It hosts the PELTRANE monitor for one job: the
// port comes from the device URI ("peltrane:/<port>"), the printing user from the backend's
// arguments, the job's bytes (the raster stream of the fax printer's filter) from the file
// argument or standard input. The monitor's job control becomes the exit status.
//
//   peltrane                                   lists the monitor's ports for lpinfo
//   peltrane job user title copies options [file]
//
// CUPS runs the backend as root (its file is not world-executable): the monitor and its port list
// are loaded as root, then the backend becomes the user who printed, in that user's session, so
// the fax client it starts and the page files it writes are the user's.
//
// The fax client it starts opens on the user's display: systemd-logind's, or the one the user's
// own programs recorded at their last start (user_session.h). With no display of the user's found
// the client is not started at all: it would run where nobody sees it.
//
// Exit status: 0 when the fax client took the job; 3 (hold the job) when no fax program could
// take it (none could be started on the user's desktop, or it closed or did not answer before it
// named the document's file): the document stays in the queue with the reason as the job's
// message ("the fax program could not be opened on your desktop: ..."), the user's desktop is
// told, and a note in the user's area lets the client's next start offer it again
// (platform/kernel/held_prints.h); 5 (cancel the job) when the monitor deleted it for any other
// reason; 1 (failed) for anything else, such as a bad argument or an unknown user. A job that
// failed before any fax client could hear of it is told to the user's desktop (desktop_notice.h).
//
// A cancelled job ends with SIGTERM from cupsd: the backend then stops feeding the monitor, which
// ends the document short and deletes the page files and the target it wrote, instead of dying
// with half a document in the user's folder.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include "platform/kernel/held_prints.h"
#include "platform/kernel/text.h"
#include "platform/spooler/cups/device_uri.h"
#include "platform/spooler/job_control.h"
#include "platform/spooler/cups/desktop_notice.h"
#include "platform/spooler/cups/read_ahead.h"
#include "platform/spooler/monitor_host.h"
#include "platform/spooler/user_session.h"

namespace {

constexpr int kBackendOk = 0;
constexpr int kBackendFailed = 1;
constexpr int kBackendHold = 3;
constexpr int kBackendCancel = 5;

volatile sig_atomic_t g_terminated = 0;
void OnTerminate(int) { g_terminated = 1; }

int ListPorts() {
  vx::spooler::MonitorHost host;
  std::vector<vx::spooler::PortRecord> ports;
  if (!host.Load("PELTRANE") || !host.EnumPorts(2, ports)) {
    std::fprintf(stderr, "ERROR: %s\n", host.error().c_str());
    return kBackendFailed;
  }
  for (const auto& p : ports)
    std::printf("direct peltrane:/%s \"Unknown\" \"%s\"\n", vx::kernel::Utf16ToUtf8(p.name).c_str(),
                vx::kernel::Utf16ToUtf8(p.description).c_str());
  return kBackendOk;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 1) return ListPorts();
  if (argc < 6 || argc > 7) {
    std::fprintf(stderr, "Usage: %s job-id user title copies options [file]\n", argv[0]);
    return kBackendFailed;
  }
  // The monitor makes several page-sized buffers for every page on several threads. Given back
  // to the system and asked for again page after page, each cost its page faults and a flush of
  // every processor's address cache; the process keeps them instead (it ends with the job).
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  struct sigaction terminate {};
  terminate.sa_handler = OnTerminate;
  sigemptyset(&terminate.sa_mask);
  sigaction(SIGTERM, &terminate, nullptr);
  // The queue's status line is the job's own from its start: what the last job left there, a
  // failure perhaps, is not this one's.
  std::fprintf(stderr, "INFO: Preparing the fax\n");
  const char* uri = std::getenv("DEVICE_URI");
  std::string port;
  if (!vx::spooler::PortOfUri(uri ? uri : argv[0], port)) {
    std::fprintf(stderr, "ERROR: not a fax port URI: %s\n", uri ? uri : argv[0]);
    return kBackendFailed;
  }
  const DWORD job = static_cast<DWORD>(std::strtoul(argv[1], nullptr, 10));
  // The job comes from the named file, or from the filter through standard input as it makes it.
  int input = STDIN_FILENO;
  if (argc == 7 && (input = open(argv[6], O_RDONLY | O_CLOEXEC)) < 0) {
    std::fprintf(stderr, "ERROR: cannot read %s\n", argv[6]);
    return kBackendFailed;
  }
  // Kept before the environment becomes the user's.
  const char* printer_variable = std::getenv("PRINTER");
  const std::string printer = printer_variable && *printer_variable ? printer_variable : "VendrixFax";
  if (g_terminated) return kBackendCancel;  // cancelled before the job reached the monitor

  vx::spooler::MonitorHost host;
  if (!host.Load("PELTRANE")) {
    std::fprintf(stderr, "ERROR: %s\n", host.error().c_str());
    return kBackendFailed;
  }
  vx::spooler::UserAccount user;
  if (!vx::spooler::LookUpUser(argv[2], user)) {
    std::fprintf(stderr, "ERROR: the job's user %s has no account here\n", argv[2]);
    return kBackendFailed;
  }
  const vx::spooler::UserSession session = vx::spooler::FindUserSession(user);
  if (geteuid() == 0 && user.uid != 0) {
    std::string why;
    if (!vx::spooler::BecomeUser(user, session, why)) {
      std::fprintf(stderr, "ERROR: %s\n", why.c_str());
      return kBackendFailed;
    }
  } else {
    vx::spooler::JoinSessionDisplay(session);
  }
  if (session.display.empty())
    std::fprintf(stderr, "DEBUG: no desktop session of %s was found\n", user.name.c_str());
  else
    std::fprintf(stderr, "DEBUG: the desktop of %s is display %s (found by %s)\n", user.name.c_str(),
                 session.display.c_str(), session.found_by.c_str());
  host.SetPrintingUser(argv[2]);
  // Read on a thread of its own (started once the process is the user's alone): the filter goes on
  // rendering while the monitor waits for the client.
  vx::spooler::ReadAhead job_data(input);
  const auto terminated = [] { return g_terminated != 0; };
  // A cancel is heard between the monitor's writes, and each page a write finishes is made in full
  // (its PNG and TIFF page) before the write returns. A page whose rows are left out (white) takes
  // a dozen bytes, hundreds to a piece, so a piece ends after the first page end in it: cupsd's
  // SIGTERM is heard within a page, long before cupsd gives up waiting and kills the backend.
  const vx::spooler::MonitorHost::ReadJobData read_job = [&](BYTE* buffer, size_t size) {
    return job_data.Take(buffer, size, terminated, "ENDPG");
  };
  const auto out = host.PrintJob(vx::kernel::Utf8ToUtf16(port), vx::kernel::Utf8ToUtf16(printer),
                                 job, read_job, 4096, terminated);
  bool deleted = false;
  for (const auto& control : vx::spooler::JobControls())
    if (control.job_id == job && control.command == JOB_CONTROL_DELETE) deleted = true;
  if (out.ended && !deleted) {
    std::fprintf(stderr, "INFO: The fax client took the document.\n");
    return kBackendOk;
  }
  // The monitor deletes a job that no fax client took. The document is the user's all the same:
  // it stays in the queue, held, until the user can take it (the client's next start offers it).
  const std::string unreached =
      deleted && !out.started && !g_terminated ? vx::spooler::ClientUnreachedReason(out.last_error) : "";
  if (!unreached.empty()) {
    const std::string reason = "the fax program could not be opened on your desktop: " + unreached;
    std::fprintf(stderr, "ERROR: %s\n", reason.c_str());
    vx::kernel::HeldPrint held{printer, int(job), argv[3], reason, ""};
    std::string why;
    if (!vx::kernel::RecordHeldPrint(held, &why)) std::fprintf(stderr, "DEBUG: %s\n", why.c_str());
    vx::spooler::NotifyFaxJobHeld(argv[3], reason);
    return kBackendHold;
  }
  // The port and the monitor's error are for the log; the status line the print dialogs show
  // says why in the words of the user who printed.
  std::fprintf(stderr, "DEBUG: the fax job on port %s failed (error %u)%s\n", port.c_str(),
               static_cast<unsigned>(out.last_error), deleted ? "; the job is cancelled" : "");
  std::fprintf(stderr, "ERROR: The document could not be made into a fax: %s.\n",
               vx::spooler::FaxJobFailureReason(out.last_error).c_str());
  // A job the monitor started had its file named by the client, which the monitor told why it
  // failed; one that never started reached no client, so the user's desktop says it.
  if (!out.started && !g_terminated) vx::spooler::NotifyFaxJobFailed(argv[3], out.last_error);
  return deleted ? kBackendCancel : kBackendFailed;
}
