// What the real-time call tests share: synthetic pages, TIFF files written by us and read back
// by libtiff, the built class scripts, and modemsim started as a child process.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/FaxModem.h"
#include "engine/tests/support/Paths.h"
#include "engine/tests/support/RealCalls.h"
#include "platform/imaging/tiff_pages.h"

namespace vx::engine::testing {

// A header line of `rows` rows: a black bar with white gaps, different from any page row.
std::vector<uint8_t> Banner(int rows);
// What arrives of pages sent with that header line: the header line above each.
void PutBannerAbove(std::vector<imaging::BilevelPage>& pages, int rows);
// Appends the pages to a fax TIFF (98 or 196 lines per inch). False with a test failure.
void WriteFaxTiff(const std::string& path, const std::vector<imaging::BilevelPage>& pages, bool fine);

struct SendResult {
  int run = -1;
  int pages_sent = -1;
  int hang_code = 0;
  int speed = 0;
  std::string log;
};

// Sends `file` on COM<port> with the class's script through the real data path; `during` runs
// on a second thread while the script runs, `adjust` may change the seams and the record first.
using AdjustSend = std::function<void(FaxModemSeams&, shared::FaxSendRecord&)>;
SendResult RunSend(int port, const std::string& file, int fax_class, SessionEvents* events,
                   std::function<void(FaxModem&)> during = nullptr, AdjustSend adjust = nullptr);

struct ReceiveResult {
  int run = -1;
  int pages = -1;       // the record's count of pages received
  std::string files;    // the record's file list
  std::string remote;
  std::string log;
};

// Answers the first ring on COM<port> and receives into `inbox` (a folder ending in '/').
ReceiveResult RunReceive(int port, int fax_class, const std::string& inbox,
                         std::function<void(FaxModemSeams&)> adjust = nullptr);

}  // namespace vx::engine::testing
