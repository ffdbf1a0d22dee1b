// tolvexctl: a client of the fax server's channel, for scripts and tests. Each subcommand sends
// one request and prints the reply as one JSON line; `watch` prints events as JSON lines; `raw`
// sends bytes as they are (frames of its own making, broken ones included).
//
//   tolvexctl detect PORT            tolvexctl cancel ID           tolvexctl devices
//   tolvexctl config-device PORT FLAGS QUEUE [INIT [RESET]]        tolvexctl remove-device PORT
//   tolvexctl get KEY                tolvexctl set KEY VALUE
//   tolvexctl find ID                tolvexctl delete ID           tolvexctl update ID LOG
//   tolvexctl schedule TO FILES [NAME] [KEY=VALUE...]              tolvexctl close
//                                    (the job's fields: retries=2 banner=... cover=...; JobFields.h)
//   tolvexctl count STATE            tolvexctl path STATE
//   tolvexctl watch [SECONDS [MAX_EVENTS]]   subscribes and prints events until either limit, or
//                                    until the server drops this client or ends
//   tolvexctl raw HEX...             sends the bytes; prints the reply to each request frame in
//                                    them (what comes within a second when there is none)
//   tolvexctl request CMD ARG [HEX]  one framed request of any command and body
//
// Exit status: 0 when the server answered, 2 on bad usage, 3 when no server or no reply (fewer
// replies than `raw` is owed, a server that ended under `watch`), 4 when the server dropped this
// client for taking its messages too slowly (the rest of them were lost).
// `tolvexctl --help` lists the commands; usage mistakes are reported before a server is sought.
#include <string>
#include <vector>

#include "tools/tolvexctl/Commands.h"

int main(int argc, char** argv) { return tolvexctl::Run(std::vector<std::string>(argv + 1, argv + argc), stdout, stderr); }
