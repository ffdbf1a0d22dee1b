// Seeds of the engine's targets, made by the engine itself: the class scripts run against a modem
// answering by rules (what each command got back is the seed), the frames it builds, those
// frames as an HDLC bit stream, a coded page as the modem hands it over, and an ECM block.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/EcmReceiver.h"
#include "engine/EcmSender.h"
#include "engine/FaxEngine.h"
#include "engine/Hdlc.h"
#include "engine/LineSpeeds.h"
#include "engine/T30Codec.h"
#include "engine/T30Frames.h"
#include "engine/fuzz/answering_port.h"
#include "engine/tests/support/EngineFakes.h"
#include "platform/imaging/mh_codec.h"
#include "tools/fuzzseeds/seeds.h"

namespace fuzzseeds {

namespace {

using namespace vx::engine;
using namespace vx::engine::t30;

constexpr const char* kScriptsCorpus = "engine/fuzz/corpus/fuzz_class_scripts";

// A modem answering each command by the first rule whose prefix it starts with, remembering the
// answer of every command in order; a command no rule knows gets an empty answer. A line the
// modem says unasked (RING) comes, up to three times, when the script waits with nothing to read;
// it is kept with the answer before it, which is when the target's modem says it.
class RulePort : public AnsweringPort {
 public:
  RulePort(std::vector<std::pair<std::string, std::string>> rules, std::string unasked)
      : rules_(std::move(rules)), unasked_(std::move(unasked)) {}
  const std::vector<std::string>& Answers() const { return answers_; }
  const std::string& Heard() const { return heard_; }

 protected:
  std::string Answer(const std::string& command) override {
    if (Exhausted()) return {};  // a call the rules would keep going for ever ends here
    std::string answer;
    for (const auto& [prefix, reply] : rules_)
      if (command.rfind(prefix, 0) == 0) {
        answer = reply;
        break;
      }
    answers_.push_back(answer);
    heard_ += answer;
    return answer;
  }
  bool Exhausted() const override { return answers_.size() >= kMostAnswers; }
  void WhenQuiet() override {
    if (unasked_.empty() || answers_.empty() || unasked_times_ >= 3) return;
    ++unasked_times_;
    answers_.back() += unasked_;
    heard_ += unasked_;
    Say(unasked_);
  }

 private:
  static constexpr size_t kMostAnswers = 40;
  std::vector<std::pair<std::string, std::string>> rules_;
  std::string unasked_;
  int unasked_times_ = 0;
  std::vector<std::string> answers_;
  std::string heard_;
};

class RuleSession : public testing::FakeSession {
 public:
  RuleSession(std::vector<std::pair<std::string, std::string>> rules, std::string unasked)
      : port(std::move(rules), std::move(unasked)) {}
  ModemIo& Io() override { return port; }
  RulePort port;
};

struct ScriptRun {
  const char* seed;
  int script;  // 0 class1, 1 class10, 2 class2, 3 class20: the target's first byte
  int entry;
  bool ecm;
  std::vector<uint8_t> frames;  // what the far end sends, four codes
  std::vector<std::pair<std::string, std::string>> rules;
};

std::vector<ScriptRun> Runs() {
  const std::string ok = "\r\nOK\r\n", connect = "\r\nCONNECT\r\n";
  const std::vector<std::pair<std::string, std::string>> class1 = {
      {"AT+FTM=?", "\r\n24,48,72,96,73,97,121,145\r\nOK\r\n"}, {"AT+FRM=?", "\r\n24,48,72,96\r\nOK\r\n"},
      {"ATD", connect}, {"ATA", connect}, {"AT+FTH=3", connect}, {"AT+FRH=3", connect},
      {"AT+FTM=", connect}, {"AT+FRM=", connect}, {"AT", ok}};
  const std::string class2_dial = "\r\n+FCON\r\n+FCSI: \"  REMOTE 1\"\r\n+FDIS:0,5,0,2,0,0,0,0\r\nOK\r\n";
  const std::string class20_dial = "\r\n+FCO\r\n+FCI: \"  REMOTE 1\"\r\n+FIS:0,5,0,2,0,0,0,0\r\nOK\r\n";
  return {
      {"class1-send", 0, 0, false, {kDIS, kCFR, kMCF, kDCN}, class1},
      {"class1-send-ecm", 0, 0, true, {kDIS, kCFR, kMCF, kDCN}, class1},
      {"class1-answer", 0, 1, false, {kDCS, kMCF, kEOP, kDCN}, class1},
      {"class10-send", 1, 0, false, {kDIS, kCFR, kMCF, kDCN}, class1},
      {"class2-send", 2, 0, false, {0, 0, 0, 0},
       {{"ATD", class2_dial}, {"AT+FDT", "\r\n+FDCS:0,3,0,2,0,0,0,0\r\nCONNECT\r\n"},
        {"AT+FET=2", "\r\n+FPTS:1\r\n+FHNG:0\r\nOK\r\n"}, {"\x10\x03", ok}, {"AT", ok}}},
      {"class2-answer", 2, 1, false, {0, 0, 0, 0},
       {{"ATA", "\r\n+FCON\r\n+FTSI: \"  REMOTE 2\"\r\n+FDCS:0,5,0,2,0,0,0,0\r\nOK\r\n"},
        {"AT+FDR", "\r\n+FCFR\r\n+FDCS:0,5,0,2,0,0,0,0\r\nCONNECT\r\n"}, {"\x12", "\x10\x03\r\n+FPTS:1\r\n+FET:2\r\nOK\r\n"},
        {"AT", ok}}},
      {"class20-send", 3, 0, false, {0, 0, 0, 0},
       {{"ATD", class20_dial}, {"AT+FDT", "\r\n+FCS:0,3,0,2,0,0,0,0\r\nCONNECT\r\n"},
        {"\x10\x03", "\r\n+FPS:1\r\n+FHS:0\r\nOK\r\n"}, {"AT", ok}}},
      {"class20-answer", 3, 1, false, {0, 0, 0, 0},
       {{"ATA", "\r\n+FCO\r\n+FTI: \"  REMOTE 2\"\r\n+FCS:0,5,0,2,0,0,0,0\r\nOK\r\n"},
        {"AT+FDR", "\r\n+FCS:0,5,0,2,0,0,0,0\r\nCONNECT\r\n"}, {"\x12", "\x10\x03\r\n+FPS:1\r\n+FET:2\r\nOK\r\n"},
        {"AT", ok}}},
  };
}

std::vector<uint8_t> ReadScript(const std::string& build_dir, const char* name) {
  std::ifstream in(build_dir + "/faxscripts/" + name + ".dat", std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void ScriptSeeds(const std::string& build_dir, SeedWriter& out) {
  const char* names[] = {"class1", "class10", "class2", "class20"};

  for (const ScriptRun& run : Runs()) {
    std::vector<uint8_t> script = ReadScript(build_dir, names[run.script]);
    if (script.empty()) continue;
    RuleSession s(run.rules, run.entry == 1 ? "\r\nRING\r\n" : "");
    s.numbers[89] = run.ecm ? 1 : 0;
    s.data.ecm_state = &s.numbers[90];
    s.data.fcd_per_block = 3;
    for (uint8_t code : run.frames) s.data.frames.push_back({1, code});
    FaxEngine engine(script.data(), script.size(), &s, &s.log);
    s.engine = &engine;
    engine.Start(run.entry);
    // A backstop for a script that loops without waiting on the modem: what was answered by the
    // time it is stopped is the seed.
    std::mutex m;
    std::condition_variable ended;
    bool done = false;
    std::thread watchdog([&] {
      std::unique_lock<std::mutex> lock(m);
      if (!ended.wait_for(lock, std::chrono::seconds(5), [&] { return done; })) engine.Stop();
    });
    engine.Run();
    {
      std::lock_guard<std::mutex> lock(m);
      done = true;
    }
    ended.notify_all();
    watchdog.join();
    // The target's layout: choice byte, four frame codes, then the answers split by NULs.
    std::vector<uint8_t> seed = {uint8_t(run.script | run.entry << 2 | (run.ecm ? 8 : 0))};
    seed.insert(seed.end(), run.frames.begin(), run.frames.end());
    for (size_t i = 0; i < s.port.Answers().size(); ++i) {
      if (i) seed.push_back(0);
      seed.insert(seed.end(), s.port.Answers()[i].begin(), s.port.Answers()[i].end());
    }
    out.Put(kScriptsCorpus, run.seed, seed);

    out.Put("engine/fuzz/corpus/fuzz_modem_lines", run.seed, s.port.Heard());
  }
}

void FrameSeeds(SeedWriter& out) {
  FrameSession session;
  session.local_id = "+1 212 555 0100";
  session.offer_ecm = true;
  LineSpeeds speeds;
  speeds.ParseModemSpeeds("24,48,72,96,73,97,121,145");
  T30Frames frames(session, speeds, nullptr);
  HdlcEncoder line(1 << 16);
  line.FillFlags(30);
  const int codes[] = {kDIS, kCSI, kCFR, kFTT, kMCF, kRTN, kPPR, kRR, kDCS, kTSI, kDCN, kMPS, kEOP, kCTC, kPPS};
  for (int code : codes) {
    std::vector<uint8_t> f = frames.Build(code, true);
    if (f.empty()) continue;
    out.Put("engine/fuzz/corpus/fuzz_frame_handler", "code-" + std::to_string(code), f);
    uint16_t fcs = t30::FrameCheck(f.data(), f.size());
    f.push_back(uint8_t(fcs >> 8));
    f.push_back(uint8_t(fcs));
    line.EncodeHDLC(f.data(), f.size());
    line.FillFlags(2);
  }
  out.Put("engine/fuzz/corpus/fuzz_hdlc_decoder", "frames", line.Take(true));
}

// A page of a few text-like rows, MH coded, with DLE doubled and DLE ETX at its end, as a class 1
// or 2 modem hands received data to us.
void PageSeeds(SeedWriter& out) {
  const int width = 1728, height = 24;
  const size_t stride = width / 8;
  std::vector<uint8_t> rows(stride * height, 0);
  for (int y = 4; y < 20; ++y)
    for (size_t x = 20; x < stride - 20; x += 3) rows[size_t(y) * stride + x] = uint8_t(0x3C ^ (y * 7));
  std::vector<uint8_t> coded = vx::imaging::EncodeMhPage(rows.data(), width, height, stride);
  std::vector<uint8_t> stream;
  for (uint8_t b : coded) {
    stream.push_back(b);
    if (b == 0x10) stream.push_back(0x10);
  }
  stream.push_back(0x10);
  stream.push_back(0x03);
  out.Put("engine/fuzz/corpus/fuzz_page_receiver", "mh-page", stream);
}

// One ECM block of 64-byte frames: the FCDs, three RCPs and the PPS, then the receiver's PPR
// handed to a sender, and an MCF.
void EcmSeeds(SeedWriter& out) {
  std::vector<uint8_t> page(700);
  for (size_t i = 0; i < page.size(); ++i) page[i] = uint8_t(i * 13);
  EcmSender tx(nullptr);
  tx.StartPage(page.data(), page.size(), 64, 0);
  std::vector<uint8_t> seed = {1};  // 64-byte frames
  auto record = [&seed](int kind, const std::vector<uint8_t>& bytes) {
    seed.push_back(uint8_t(kind));
    seed.push_back(uint8_t(std::min<size_t>(bytes.size(), 255)));
    seed.insert(seed.end(), bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 255));
  };
  for (int i = 0; i < 300; ++i) {
    std::vector<uint8_t> fcd = tx.BuildFCD();
    if (fcd.empty()) break;
    record(0, fcd);
  }
  for (int i = 0; i < 3; ++i) record(2, tx.BuildRCP());
  record(3, tx.BuildPPS(kEOP, true));
  EcmReceiver rx(nullptr);
  rx.SetFrameSize(64);
  record(4, rx.BuildPPR(true));
  record(5, {});
  out.Put("engine/fuzz/corpus/fuzz_ecm_receiver", "block", seed);
}

}  // namespace

void EngineSeeds(const std::string& build_dir, SeedWriter& out) {
  ScriptSeeds(build_dir, out);
  FrameSeeds(out);
  PageSeeds(out);
  EcmSeeds(out);
}

}  // namespace fuzzseeds
