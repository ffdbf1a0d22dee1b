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

#include "dist/tests/installed_users.h"
#include "platform/spooler/tests/private_cupsd.h"
#include "tools/xtest/xvfb.h"

namespace vx::dist::testing {

class InstalledSuite : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the cupsd, with the installed backends when `backends` names their folder, else with a
  // backend folder of its own (empty: the set-up links ours into it).
  void StartCups(const std::string& backends);
  // A new ordinary user "vx<tag>..." with a home in the scratch folder; it goes, and whatever it
  // still runs ends, with the test. The last one made is the one `user_` and `home_` name.
  User AddUser(const std::string& tag = "fax");

  // The user's desktop session, which the fax client is started in: an X server, recorded by the
  // user's own programs as they record it at their start (no systemd-logind knows it here).
  void RecordDesktopOf(const User& user);

  std::string ErrorLog() const { return cupsd_->ErrorLog(); }
  std::string Cups() const { return "CUPS_SERVER=" + cupsd_->Socket() + " "; }
  // The installed set-up command, on this cupsd.
  std::string Setup() const;
  std::string PortAdmin() const { return prefix_ + "/bin/portadmin"; }
  // `lp` with `arguments`, run by the last user AddUser made, with a clean environment.
  std::string LpAsUser(const std::string& arguments) const;
  std::string JobEnd(int job) const { return cupsd_->JobEnd(job); }
  // The last user's printer folder, where the fax client takes printed pages.
  std::string PrinterFolder() const { return users_.back().PrinterFolder(); }

  std::string scratch_, prefix_, user_, home_;
  std::vector<User> users_;
  std::unique_ptr<vx::spooler::testing::PrivateCupsd> cupsd_;
  std::unique_ptr<vx::xtest::Xvfb> desktop_;
};

}  // namespace vx::dist::testing
