// The real class 1, 1.0, 2 and 2.0 scripts against a modem that says whatever the input says.
// The first byte picks the script, the entry (send or answer) and error correction; the next four
// are the frames the far end sends (class 1); the rest are the modem's answers, one NUL-separated
// chunk per command the script sends. Once the answers are used up the line goes quiet and then
// dead. The interpreter must end, and never read or write past its registers and buffers.
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/FaxEngine.h"
#include "engine/fuzz/answering_port.h"
#include "engine/tests/support/EngineFakes.h"
#include "tools/testmain/fuzz_build_path.h"

namespace {

using namespace vx::engine;

// Answers each command with the input's next chunk; once they are used up the line goes quiet.
class ChunkPort : public AnsweringPort {
 public:
  explicit ChunkPort(std::deque<std::string> answers) : answers_(std::move(answers)) {}

 protected:
  std::string Answer(const std::string&) override {
    if (answers_.empty()) return {};
    std::string a = std::move(answers_.front());
    answers_.pop_front();
    return a;
  }
  bool Exhausted() const override { return answers_.empty(); }

 private:
  std::deque<std::string> answers_;
};

class FuzzSession : public testing::FakeSession {
 public:
  explicit FuzzSession(std::deque<std::string> answers) : port(std::move(answers)) {}
  ModemIo& Io() override { return port; }
  ChunkPort port;
};

std::vector<uint8_t> ReadScript(const char* name) {
  std::ifstream in(vx::fuzz::BuildPath(std::string("faxscripts/") + name + ".dat"), std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) abort();  // the scripts are built with the target
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<uint8_t> scripts[4] = {ReadScript("class1"), ReadScript("class10"),
                                                  ReadScript("class2"), ReadScript("class20")};
  if (size < 5) return 0;
  const std::vector<uint8_t>& script = scripts[data[0] & 3];
  const int entry = (data[0] >> 2) & 1;
  std::deque<std::string> answers;
  std::string rest(reinterpret_cast<const char*>(data) + 5, size - 5);
  for (size_t at = 0; at <= rest.size() && answers.size() < 200;) {
    size_t end = rest.find('\0', at);
    if (end == std::string::npos) end = rest.size();
    answers.push_back(rest.substr(at, end - at));
    at = end + 1;
  }
  FuzzSession s(std::move(answers));
  s.numbers[89] = (data[0] >> 3) & 1;  // error correction in use
  s.data.ecm_state = &s.numbers[90];
  s.data.fcd_per_block = 3;
  for (int i = 1; i <= 4; ++i) s.data.frames.push_back({1, data[i]});
  FaxEngine engine(script.data(), script.size(), &s, &s.log);
  s.engine = &engine;
  engine.Start(entry);
  engine.Run();
  return 0;
}
