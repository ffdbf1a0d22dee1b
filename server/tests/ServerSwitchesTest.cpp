/*
 * Runs ParseServerSwitches over a table of argument lists and compares the four parsed fields with
 * each row's expected values.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/ServerSwitches.h"

namespace vx::server {
namespace {

TEST(ServerSwitches, MatchInAnyCaseAsWholeWordsAndKeepTheLogPath) {
  struct Case {
    std::vector<std::string> args;
    bool debug, hidden, pending;
    // Empty unless /D is given and a name follows /L. As /D may come after the path, as in the
    // third row, whether the path counts is known only once the whole list is read.
    std::string log;
  } cases[] = {
      {{}, false, false, false, ""},
      {{"/d", "/L", "/tmp/Logs/Server.log"}, true, false, false, "/tmp/Logs/Server.log"},
      {{"/L", "/tmp/x.log", "/D"}, true, false, false, "/tmp/x.log"},
      {{"/L", "/tmp/x.log"}, false, false, false, ""},  // /L only counts with /D
      {{"/h", "/s"}, false, true, true, ""},
      {{"/D", "/L"}, true, false, false, ""},                 // no name follows
      {{"/Data/h", "/Ls", "/D/L"}, false, false, false, ""},  // not switches of their own
  };
  for (const Case& c : cases) {
    ServerSwitches s = ParseServerSwitches(c.args);
    // The first row has no args[0] to read, so it gets a label of its own.
    std::string where = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(s.debug, c.debug) << where;
    EXPECT_EQ(s.hidden, c.hidden) << where;
    EXPECT_EQ(s.only_when_pending, c.pending) << where;
    EXPECT_EQ(s.log_file, c.log) << where;
  }
}

}  // namespace
}  // namespace vx::server
