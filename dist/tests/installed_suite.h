// The suite as a machine gets it, for the tests of an installation: the build installed with
// cmake --install into a scratch prefix (the test peers with it), a cupsd of the test's own whose
// environment holds nothing of ours, ordinary users to print with, and an administrator's shell.
// Runs as root (CUPS runs the installed backend as root); without root the cases are skipped.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/spooler/tests/private_cupsd.h"

namespace vx::dist::testing {

// Runs a shell command with none of the test's own variables (the system root, the module path):
// what an administrator's shell would have. Its output (with its errors) goes to `out` when given.
int Shell(const std::string& command, std::string* out = nullptr);

// The processes whose program is `program`.
std::vector<pid_t> ProcessesRunning(const std::string& program);

class InstalledSuite : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the cupsd, with the installed backends when `backends` names their folder, else with a
  // backend folder of its own (empty: the set-up links ours into it).
  void StartCups(const std::string& backends);
  // A new ordinary user with a home in the scratch folder (removed with it); its uid.
  uid_t AddUser();

  std::string ErrorLog() const { return cupsd_->ErrorLog(); }
  std::string Cups() const { return "CUPS_SERVER=" + cupsd_->Socket() + " "; }
  // The installed set-up command, on this cupsd.
  std::string Setup() const;
  std::string PortAdmin() const { return prefix_ + "/bin/portadmin"; }
  // `lp` with `arguments`, run by the user AddUser made, with a clean environment.
  std::string LpAsUser(const std::string& arguments) const;
  std::string JobEnd(int job) const { return cupsd_->JobEnd(job); }
  // The user's printer folder, where the fax client takes printed pages.
  std::string PrinterFolder() const { return home_ + "/.config/vendrix/Application Data/Halvyn/printer"; }

  std::string scratch_, prefix_, user_, home_;
  std::unique_ptr<vx::spooler::testing::PrivateCupsd> cupsd_;
};

}  // namespace vx::dist::testing
