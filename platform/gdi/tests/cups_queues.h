// Printer queues on a cupsd of the test's own (the spooler tests' PrivateCupsd) that print into
// files of its folder. The client side (CUPS_SERVER, CUPS_SERVERROOT for root's lpoptions, HOME
// for a user's) points at it, so no lpoptions outside the test is ever read or written.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/spooler/tests/private_cupsd.h"

namespace vx::gdi::testing {

struct Queue {
  std::string name;
  std::string info;  // the queue's description
  bool is_default = false;
};

class CupsQueues {
 public:
  explicit CupsQueues(const std::vector<Queue>& queues);
  ~CupsQueues();
  CupsQueues(const CupsQueues&) = delete;
  CupsQueues& operator=(const CupsQueues&) = delete;

  // Empty when cupsd runs, else what went wrong.
  const std::string& error() const { return error_; }
  // The file a queue's device writes.
  std::string Output(const std::string& queue) const { return dir_ + "/out/" + queue + ".out"; }
  std::string ErrorLog() const;

 private:
  std::string dir_, error_;
  std::unique_ptr<spooler::testing::PrivateCupsd> cupsd_;
};

}  // namespace vx::gdi::testing
