// portadmin against a fresh system root: a port added, listed, given its application, and
// deleted for good; refused commands say why and fail.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tools/testmain/vx_test.h"

namespace {

// A status of -1 means the tool did not start or did not exit normally, so it cannot be mistaken
// for one of the exit codes the tests expect.
struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

ToolRun Portadmin(const std::string& args) {
  const std::string err_path = vx::test::Root() + "/tmp/portadmin.err";
  ToolRun r;
  // The command goes through a shell, which is why port names with a space carry their own quotes
  // in args. popen hands back only standard output, so standard error goes to a file.
  FILE* p = popen((vx::test::ProgramPath("portadmin") + " " + args + " 2>" + err_path).c_str(), "r");
  if (!p) return r;
  char buffer[512];
  while (size_t n = fread(buffer, 1, sizeof buffer, p)) r.out.append(buffer, n);
  int status = pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // pclose has waited for the tool to end, so its error text is complete in the file by now.
  std::ifstream err(err_path);
  r.err.assign(std::istreambuf_iterator<char>(err), {});
  return r;
}

TEST(Portadmin, AddsListsConfiguresAndDeletesAPort) {
  ToolRun r = Portadmin("list");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");

  EXPECT_EQ(Portadmin("add 'Fax Port'").status, 0);
  EXPECT_EQ(Portadmin("add Second").status, 0);
  EXPECT_EQ(Portadmin("exists 'Fax Port'").status, 0);
  // Port names are told apart by case.
  EXPECT_EQ(Portadmin("exists 'fax port'").status, 1);
  EXPECT_EQ(Portadmin("set-app 'Fax Port' /usr/bin/faxdesk").status, 0);
  r = Portadmin("get-app 'Fax Port'");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "/usr/bin/faxdesk\n");
  r = Portadmin("list");
  // A port without an application still prints its TAB, followed by nothing.
  EXPECT_EQ(r.out, "Fax Port\t/usr/bin/faxdesk\nSecond\t\n");

  r = Portadmin("add Second");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("exists already"), std::string::npos) << r.err;
  r = Portadmin("set-app Nowhere /bin/true");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no such port"), std::string::npos) << r.err;

  EXPECT_EQ(Portadmin("delete 'Fax Port'").status, 0);
  EXPECT_EQ(Portadmin("exists 'Fax Port'").status, 1);
  EXPECT_EQ(Portadmin("list").out, "Second\t\n");
  EXPECT_EQ(Portadmin("delete 'Fax Port'").status, 1);
  EXPECT_EQ(Portadmin("frobnicate").status, 2);
}

}  // namespace
