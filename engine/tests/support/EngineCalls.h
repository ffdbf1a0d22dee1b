// The engine's side of a real-time test call: the class scripts the build assembled, and one
// send session run through a class 1 modem on COM<port> (the far end is the test's modemsim).
#pragma once

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/DialString.h"
#include "engine/FaxModem.h"
#include "engine/ImportPageSource.h"
#include "engine/ModemDataPath.h"
#include "engine/tests/support/EngineFakes.h"
#include "engine/tests/support/Paths.h"

namespace vx::engine::testing {

// The script of a class id (1, 10, 2 or 20) as the build assembled it, for the script lookup.
inline std::vector<uint8_t> BuiltScript(int id) {
  std::string name = id == 10 ? "class10" : id == 2 ? "class2" : id == 20 ? "class20" : "class1";
  std::ifstream in(BuildDir() + "/faxscripts/" + name + ".dat", std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct SendResult {
  int run = -1;  // the script's result; -1 when the session did not start
  int pages_sent = -1;
  int hang_code = 0;
  int speed = 0;  // the record's speed when the call ended
  std::string log;  // the session's log lines
};

// Sends a file to "555-1234" on COM<port> with fax_class 1 (class 1) or 4 (class 1.0), one retry
// allowed in the record; `during` runs on a thread of its own while the call runs.
inline SendResult RunSend(int port, const std::string& file, int fax_class, SessionEvents* events,
                          std::function<void(FaxModem&)> during = nullptr) {
  namespace fsr = shared::fsr;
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
  SendResult out;
  {
    FaxModem session(seams);
    if (session.InitFaxSend(std::move(setup)) != 0) return out;
    std::thread helper;
    if (during) helper = std::thread([&] { during(session); });
    out.run = session.RunFaxScript();
    if (helper.joinable()) helper.join();
    out.pages_sent = session.GetFaxRecord().Get(fsr::kPagesSent);
    out.hang_code = session.GetFaxRecord().Get(fsr::kHangCode);
    out.speed = session.GetFaxRecord().Get(fsr::kSpeed);
  }
  for (auto& l : log.Lines()) out.log += l + "\n";
  return out;
}

}  // namespace vx::engine::testing
