// The class 1 data path over the far machine's bytes as the modem passes them on: the built class
// 1 (or 1.0) script answers a call on a session whose port replays the input, and the real
// ModemDataPath reads the frames, the training check, the pages (with or without error
// correction) and the DLE pairs out of it. The first byte chooses the script and whether error
// correction is offered; the rest is a transcript (port_transcript.h): what the modem says before
// the first command and after each write. Once it is used up the line goes quiet, then dead, so
// every call ends.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/FaxModem.h"
#include "engine/ModemDataPath.h"
#include "engine/fuzz/answering_port.h"
#include "engine/fuzz/port_transcript.h"
#include "tools/fuzzsupport/scratch_folder.h"
#include "tools/testmain/fuzz_build_path.h"

namespace {

using namespace vx::engine;

// Answers the host's n-th write with the transcript's n+1-th reply. A host that only waits, long
// after its last write, hears nothing more: the line goes dead, however many replies are left.
class ReplayPort : public AnsweringPort {
 public:
  explicit ReplayPort(std::deque<std::string> replies) : replies_(std::move(replies)) {
    Say(Next());  // said before any command: a ring, say
  }

 protected:
  std::string Answer(const std::string&) override {
    quiet_ = 0;
    return Next();
  }
  void WhenQuiet() override {
    if (++quiet_ > kLongWait) replies_.clear();
  }
  bool Exhausted() const override { return replies_.empty(); }

 private:
  std::string Next() {
    if (replies_.empty()) return {};
    std::string r = std::move(replies_.front());
    replies_.pop_front();
    return r;
  }
  static constexpr int kLongWait = 2000;  // quiet reads
  std::deque<std::string> replies_;
  int quiet_ = 0;
};

// A session whose port is the replay: every byte the data path and the script read or write goes
// through these, none through a serial port.
class ReplayModem : public FaxModem {
 public:
  ReplayModem(FaxModemSeams seams, std::deque<std::string> replies)
      : FaxModem(std::move(seams)), port_(std::move(replies)) {}
  int Status() const override { return port_.Status(); }
  int SendString(const char* text) override { return port_.SendString(text); }
  int TransmitLow(const BYTE* data, DWORD length) override { return port_.TransmitLow(data, length); }
  BYTE GetBufferedChar() override { return port_.GetBufferedChar(); }
  int Flush(int side) override { return port_.Flush(side); }
  DWORD SetReadTimeout(DWORD ms) override { return port_.SetReadTimeout(ms); }
  DWORD ReadTimeout() const override { return port_.ReadTimeout(); }
  int SetFlowControl(DWORD flags) override { return port_.SetFlowControl(flags); }
  BOOL SetBaud(DWORD rate) override { return port_.SetBaud(rate); }
  void ClearCancel() override { port_.ClearCancel(); }

 private:
  ReplayPort port_;
};

class QuietLog : public LogSink {
 public:
  void Write(int, const std::string&) override {}
};

std::vector<uint8_t> ReadScript(int id) {
  const char* name = id == 10 ? "class10" : "class1";
  std::ifstream in(vx::fuzz::BuildPath(std::string("faxscripts/") + name + ".dat"), std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static const std::vector<uint8_t> class1 = ReadScript(1), class10 = ReadScript(10);
  if (class1.empty() || class10.empty()) abort();  // the scripts are built with the target
  SetScriptResourceLookup([](int id) { return id == 10 ? class10 : class1; });
  FaxModem::SetRingCount(1);
  FaxModem::SetAnswerMode(1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const std::string folder = vx::fuzz::ScratchFolder() + "/";
  static QuietLog log;
  static SimpleDialingLocation location{"1", "212", "1", "011"};
  const std::string received = folder + "received.tif";
  FaxModemSeams seams;
  seams.log = &log;
  seams.location = &location;
  seams.receive_path = folder;
  seams.temp_dir = folder;
  seams.ecm = (data[0] & 2) != 0;
  seams.export_filter_available = [] { return true; };
  seams.data_path = [](FaxModem& m) { return std::make_unique<ModemDataPath>(m); };
  SessionSetup setup;
  setup.record.SetChars(vx::shared::fsr::kLocalID, "7654321");
  setup.record.Set(vx::shared::fsr::kPort, int16_t(7));
  setup.record.Set(vx::shared::fsr::kFaxClass, int16_t(data[0] & 1 ? 4 : 1));  // class 1.0 or 1
  // The pages go into one file of the scratch folder: the names the data path hands out stay
  // taken for the life of the process, and a long run would use them all up.
  setup.record.SetText(vx::shared::FaxText::kFileList, received);
  {
    ReplayModem session(seams, DecodeTranscript(data + 1, size - 1));
    if (session.InitFaxReceive(std::move(setup)) == 0) session.RunFaxScript();
  }
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) std::filesystem::remove(entry.path(), ec);
  return 0;
}
