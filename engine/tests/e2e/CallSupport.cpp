/*
 * Runs whole calls for the end-to-end tests and draws the header pattern they compare against.
 * Both call runners fill the seams and a record, build a session, run its script to the end and
 * copy the outcome out of the record before the session goes. The seams point to locals such as
 * the log and the location, so these are declared before the session and outlive it.
 */
#include "engine/tests/e2e/CallSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <thread>

#include "engine/DialString.h"
#include "engine/ImportPageSource.h"
#include "engine/ModemDataPath.h"
#include "engine/tests/support/EngineFakes.h"
#include "engine/tests/support/Paths.h"
#include "tools/testmain/vx_test.h"

namespace vx::engine::testing {

std::vector<uint8_t> Banner(int rows) {
  std::vector<uint8_t> out(size_t(rows) * (kFaxWidth / 8), 0);
  // Two rows stay white at top and bottom, so four rows or fewer give an empty banner. In row 2,
  // pixel 40 gives 4 % 3 = 1 and is black, while pixels 54 to 62 give 6 % 3 = 0 and form a gap.
  for (int y = 2; y < rows - 2; ++y)
    for (int x = 40; x < 900; ++x)
      if ((x / 9 + y / 4) % 3 != 0) out[size_t(y) * (kFaxWidth / 8) + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
  return out;
}

void PutBannerAbove(std::vector<imaging::BilevelPage>& pages, int rows) {
  for (auto& p : pages) {
    std::vector<uint8_t> with = Banner(rows);
    with.insert(with.end(), p.rows.begin(), p.rows.end());
    p.rows = std::move(with);
    p.height += rows;
  }
}

void WriteFaxTiff(const std::string& path, const std::vector<imaging::BilevelPage>& pages, bool fine) {
  std::string error;
  // ASSERT_TRUE leaves just this wrapper, so the caller runs on after a failed write.
  ASSERT_TRUE(WriteFaxTiff(path, pages, fine, &error)) << error;
}

namespace fsr = shared::fsr;

SendResult RunSend(int port, const std::string& file, int fax_class, SessionEvents* events,
                   std::function<void(FaxModem&)> during, AdjustSend adjust) {
  CollectingLog log;
  ImportPageSource pages;
  SimpleDialingLocation location{"1", "212", "1", "011"};
  FaxModemSeams seams;
  seams.log = &log;
  seams.events = events;
  seams.pages = &pages;
  seams.location = &location;
  seams.export_filter_available = [] { return true; };
  seams.data_path = [](FaxModem& m) { return std::make_unique<ModemDataPath>(m); };
  SessionSetup setup;
  setup.record.SetText(shared::FaxText::kDestFax, "555-1234");
  setup.record.SetText(shared::FaxText::kFileList, file);
  setup.record.SetChars(fsr::kLocalID, "12345");
  setup.record.Set(fsr::kPort, int16_t(port));
  setup.record.Set(fsr::kFaxClass, int16_t(fax_class));
  setup.record.Set(fsr::kRetries, 1);
  // Runs after the defaults and before the session is built, so a test can override what was set
  // above.
  if (adjust) adjust(seams, setup.record);
  SendResult out;
  {
    FaxModem session(seams);
    // A failed start leaves run at -1 and the log text empty.
    if (session.InitFaxSend(std::move(setup)) != 0) return out;
    std::thread helper;
    if (during) helper = std::thread([&] { during(session); });
    out.run = session.RunFaxScript();
    // The helper uses the session by reference, and destroying a joinable thread ends the program,
    // so it must finish before the record is read and the block closes.
    if (helper.joinable()) helper.join();
    out.pages_sent = session.GetFaxRecord().Get(fsr::kPagesSent);
    out.hang_code = session.GetFaxRecord().Get(fsr::kHangCode);
    out.speed = session.GetFaxRecord().Get(fsr::kSpeed);
  }
  for (auto& l : log.Lines()) out.log += l + "\n";
  return out;
}

ReceiveResult RunReceive(int port, int fax_class, const std::string& inbox,
                         std::function<void(FaxModemSeams&)> adjust) {
  CollectingLog log;
  SimpleDialingLocation location{"1", "212", "1", "011"};
  FaxModemSeams seams;
  seams.log = &log;
  seams.location = &location;
  seams.receive_path = inbox;
  seams.export_filter_available = [] { return true; };
  seams.data_path = [](FaxModem& m) { return std::make_unique<ModemDataPath>(m); };
  if (adjust) adjust(seams);
  // Static settings, outside both seams and record, so they are set again for each call before its
  // session exists.
  FaxModem::SetRingCount(1);
  FaxModem::SetAnswerMode(1);
  SessionSetup setup;
  setup.record.SetChars(fsr::kLocalID, "7654321");
  setup.record.Set(fsr::kPort, int16_t(port));
  setup.record.Set(fsr::kFaxClass, int16_t(fax_class));
  ReceiveResult out;
  {
    FaxModem session(seams);
    if (session.InitFaxReceive(std::move(setup)) != 0) return out;
    out.run = session.RunFaxScript();
    auto& rec = session.GetFaxRecord();
    out.pages = rec.Get(fsr::kPagesSent);
    out.files = std::string(rec.Text(shared::FaxText::kFileList));
    out.remote = rec.GetChars(fsr::kRemoteID);
  }
  for (auto& l : log.Lines()) out.log += l + "\n";
  return out;
}

}  // namespace vx::engine::testing
