// The fax print path on a cupsd of the test's own (PrivateCupsd, in a folder under /tmp: its
// filters run as lp) with the peltrane backend, the monitor's port FAX1 whose client
// application is tools/faxpeer, and faxpeer itself logging the job-done notices it gets.
// tools/faxqueue/install-queue then makes the "VendrixFax" queue.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/spooler/tests/private_cupsd.h"

namespace vx::spooler::testing {

// A job-done notice the stand-in client logged.
struct FaxNotice {
  int pages = 0, flags = -1;
  std::string path;  // the fax file
};

// Each page of a fax file (read with libtiff) against poppler's 200-dpi rendering of `pdf`: the
// same size, inked, and at most one block in twenty differing (gtest expectations).
void ExpectPagesLike(const std::string& fax_file, const std::string& pdf, int pages);

class FaxQueueServer {
 public:
  FaxQueueServer(std::string backend, std::string filter, std::string faxpeer)
      : backend_(std::move(backend)), filter_(std::move(filter)), faxpeer_(std::move(faxpeer)) {}
  ~FaxQueueServer();
  FaxQueueServer(const FaxQueueServer&) = delete;
  FaxQueueServer& operator=(const FaxQueueServer&) = delete;

  // Starts everything and points the client side (CUPS_SERVER, CUPS_SERVERROOT, HOME) at it;
  // empty on success, else what went wrong.
  std::string Start();
  // Installs the "VendrixFax" queue on port FAX1; empty on success, else the installer's output.
  std::string InstallQueue();

  std::string ErrorLog() const;
  std::string PeerLog() const;
  std::vector<FaxNotice> Notices() const;
  // Waits until job `id` of the server completed, was aborted or stopped; true when it completed.
  bool WaitForJob(int id, int timeout_ms) const;
  const std::string& dir() const { return server_; }

 private:
  std::string backend_, filter_, faxpeer_;
  std::string server_, log_;
  std::unique_ptr<PrivateCupsd> cupsd_;
  pid_t peer_ = -1;
};

}  // namespace vx::spooler::testing
