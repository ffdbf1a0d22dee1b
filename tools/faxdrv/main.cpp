// faxdrv: runs one fax session from the command line with the server's seams faked, and prints
// the final record and the script's result as JSON.
//
//   faxdrv --port N [--class C] [--number NUM] [--local-id ID] [--files a.tif+b.tif]
//          [--receive] [--ring-count N] [--answer-mode N] [--cancel-after MS] [--log FILE]
//          [--real [--inbox DIR]]
//
// The port is "COMn" through the serial-port map under the system root (a modem emulator's
// pseudo-terminal such as tools/modemsim, or a real modem). By default page files count one page
// each and the data path is the small class 1 one of the engine's test support; with --real the
// session reads the page files as fax TIFFs and runs the engine's own T.30 data path, writing
// received pages below --inbox. Class 2 and 2.0 sessions always move real pages (the engine has
// only its own data path for them), so for them --real is implied.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>

#include "engine/FaxModem.h"
#include "engine/ImportPageSource.h"
#include "engine/ModemDataPath.h"
#include "engine/tests/support/Class1DataPath.h"

using namespace vx::engine;
namespace fsr = vx::shared::fsr;

namespace {

class FileLog : public LogSink {
 public:
  explicit FileLog(const std::string& path) {
    if (!path.empty()) out_.open(path, std::ios::app);
  }
  void Write(int category, const std::string& text) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!out_) return;
    std::string t = text;
    if (!t.empty() && t.back() == '\r') t.back() = '\n';
    else t += '\n';
    // Seconds since the log opened: the gaps between phases show where a call spends its time.
    double at = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    char stamp[32];
    snprintf(stamp, sizeof stamp, "%8.3f ", at);
    out_ << stamp << "[" << category << "] " << t;
    out_.flush();
  }

 private:
  std::mutex mutex_;
  std::ofstream out_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

class ExistingFiles : public PageImageSource {
 public:
  int Open(const std::string& path, int* handle) override {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return 2;
    *handle = 1;
    return 0;
  }
  int GetInfo(int, Info* info) override {
    info->fax_type = true;
    info->pages = 1;
    return 0;
  }
  void Close(int) override {}
};

class CountedEvents : public SessionEvents {
 public:
  void PostChanged(const vx::shared::FaxSendRecord&) override { ++count; }
  std::atomic<int> count{0};
};

std::string Json(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20) {
      char buf[8];
      snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

int Usage() {
  fprintf(stderr,
          "usage: faxdrv --port N [--class C] [--number NUM] [--local-id ID] [--files LIST]\n"
          "              [--receive] [--ring-count N] [--answer-mode N] [--cancel-after MS]\n"
          "              [--log FILE] [--real [--inbox DIR]]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int port = 0, fax_class = 1, cancel_after = -1;
  bool receive = false, real = false;
  std::string inbox;
  std::string number = "5551234", local_id, files, log_path;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    if (a == "--receive" || a == "--real") {
      (a == "--real" ? real : receive) = true;
      continue;
    }
    if (!(v = value())) return Usage();
    if (a == "--port") port = atoi(v);
    else if (a == "--class") fax_class = atoi(v);
    else if (a == "--number") number = v;
    else if (a == "--local-id") local_id = v;
    else if (a == "--files") files = v;
    else if (a == "--ring-count") FaxModem::SetRingCount(atoi(v));
    else if (a == "--answer-mode") FaxModem::SetAnswerMode(atoi(v));
    else if (a == "--cancel-after") cancel_after = atoi(v);
    else if (a == "--log") log_path = v;
    else if (a == "--inbox") inbox = v;
    else return Usage();
  }
  if (port < 1) return Usage();
  if (fax_class == 2 || fax_class == 3) real = true;

  FileLog log(log_path);
  ExistingFiles counted_pages;
  ImportPageSource tiff_pages;
  CountedEvents events;
  SimpleDialingLocation location("1", "212", "1", "011");
  FaxModemSeams seams;
  seams.log = &log;
  seams.events = &events;
  seams.pages = real ? static_cast<PageImageSource*>(&tiff_pages) : &counted_pages;
  seams.receive_path = inbox;
  seams.location = &location;
  seams.export_filter_available = [] { return true; };
  if (real)
    seams.data_path = [](FaxModem& m) { return std::make_unique<ModemDataPath>(m); };
  else
    seams.data_path = [](FaxModem& m) { return std::make_unique<testing::Class1DataPath>(m); };

  SessionSetup setup;
  auto& r = setup.record;
  r.SetText(vx::shared::FaxText::kDestFax, number);
  r.SetText(vx::shared::FaxText::kFileList, files);
  r.SetChars(fsr::kLocalID, local_id);
  r.Set(fsr::kPort, int16_t(port));
  r.Set(fsr::kFaxClass, int16_t(fax_class));

  int init, result = -1;
  std::string record_json;
  {
    FaxModem session(seams);
    init = receive ? session.InitFaxReceive(std::move(setup)) : session.InitFaxSend(std::move(setup));
    if (init == 0) {
      std::thread canceller;
      if (cancel_after >= 0)
        canceller = std::thread([&] {
          std::this_thread::sleep_for(std::chrono::milliseconds(cancel_after));
          session.CancelFax();
        });
      result = session.RunFaxScript();
      if (canceller.joinable()) canceller.join();
    }
    auto& rec = session.GetFaxRecord();
    auto sent = rec.GetTime(fsr::kSentTime);
    char when[64];
    snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:%02d", sent.year, sent.month, sent.day,
             sent.hour, sent.minute, sent.second);
    record_json = "{\"DestFax\": " + Json(std::string(rec.Text(vx::shared::FaxText::kDestFax))) +
                  ", \"DialString\": " + Json(session.GetDialString()) +
                  ", \"RemoteID\": " + Json(rec.GetChars(fsr::kRemoteID)) +
                  ", \"Speed\": " + std::to_string(rec.Get(fsr::kSpeed)) +
                  ", \"FaxRes\": " + std::to_string(rec.Get(fsr::kFaxRes)) +
                  ", \"TotalPages\": " + std::to_string(rec.Get(fsr::kTotalPages)) +
                  ", \"PagesSent\": " + std::to_string(rec.Get(fsr::kPagesSent)) +
                  ", \"HangCode\": " + std::to_string(rec.Get(fsr::kHangCode)) +
                  ", \"FaxClass\": " + std::to_string(rec.Get(fsr::kFaxClass)) +
                  ", \"fs\": " + std::to_string(rec.Get(fsr::kFs)) +
                  ", \"fe\": " + std::to_string(rec.Get(fsr::kFe)) +
                  ", \"Retries\": " + std::to_string(rec.Get(fsr::kRetries)) +
                  ", \"Sent\": " + Json(when) +
                  ", \"Duration\": " + std::to_string(rec.Get(fsr::kDuration)) + "}";
  }
  printf("{\"init\": %d, \"result\": %d, \"events\": %d, \"record\": %s}\n", init, result,
         events.count.load(), record_json.c_str());
  return init == 0 && result == 0 ? 0 : 1;
}
